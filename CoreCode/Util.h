// Conversions shared by every part: the parser of time and number texts and
// the password scrambler of the secret settings. (More formats join CUtil as
// the program grows; every member here is reentrant and keeps no state.)
#pragma once

#include <string>

class CUtil
{
public:
    // ---- parsing of time and number texts
    // "12,5" and "12.5" give 12.5; "1:30" gives minutes and seconds as seconds
    // (the ':' multiplies by 0.6 in single precision, so 1:30 is 90.00000238...);
    // a leading '-' negates; "---" (the no-time mark) gives 0; the first other
    // character ends the number.
    static double ConvertCsTimeToNumber(const std::string& strText);

    // ---- the password scrambler
    // A reversible scramble of a clear text into hexadecimal text, two digits
    // ("%02X") per byte. It hides nothing from anyone who tries; the secret
    // settings are protected by their file's mode and by never being logged.
    static std::string ScramblePassword(const std::string& strClear);
    // The inverse. Also reads the older form "*" followed by four hex digits
    // per UTF-16 unit. A text that is no scramble gives the clear text of its
    // leading valid part.
    static std::string UnscramblePassword(const std::string& strStored);
};

// The time-text parser under its common name.
inline double ConvertCsTimeToNumber(const std::string& strText)
{
    return CUtil::ConvertCsTimeToNumber(strText);
}
