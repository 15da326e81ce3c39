// Conversions shared by every part: the parser of time and number texts and
// the password scrambler of the secret settings. (More formats join CUtil as
// the program grows; every member here is reentrant and keeps no state.)
#pragma once

#include "CoreCode/Foundation/UtilEnvironment.h"

#include <ctime>
#include <string>
#include <vector>

class CUtil
{
public:
    // ---- parsing of time and number texts
    // "12,5" and "12.5" give 12.5; "1:30" gives minutes and seconds as seconds
    // (the ':' multiplies by 0.6 in single precision, so 1:30 is 90.00000238...);
    // a leading '-' negates; "---" (the no-time mark) gives 0; the first other
    // character ends the number.
    static double ConvertCsTimeToNumber(const std::string& strText);
    // A lap time kept as text (an entry's best time) in seconds, or the
    // no-time value (99.999 at single precision) when the text holds no time:
    // the empty text, "---" (what a stint without a timed lap leaves) or
    // anything else that reads as 0 or less. Any timed lap beats it.
    static double ConvertLapTimeText(const std::string& strText);
    // A number typed into a dialog field: its leading integer (leading blanks
    // and a sign allowed), 0 without digits, beyond the int range its limit.
    static int ParseLeadingInt(const std::string& strText);

    // ---- the password scrambler
    // A reversible scramble of a clear text into hexadecimal text, two digits
    // ("%02X") per byte. It hides nothing from anyone who tries; the secret
    // settings are protected by their file's mode and by never being logged.
    static std::string ScramblePassword(const std::string& strClear);
    // The inverse. Also reads the older form "*" followed by four hex digits
    // per UTF-16 unit. A text that is no scramble gives the clear text of its
    // leading valid part.
    static std::string UnscramblePassword(const std::string& strStored);

    static CUtil* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CUtil* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();  // by the core's wiring at shut-down

    // The environment in use (never null).
    static IUtilEnvironment& Environment() { return CUtilEnvironmentSeam::Get(); }

    // printf-style formatting in the "C" locale.
    static std::string FormatC(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

    // ---- formats
    // " 1:02:05.500", " 1:01.250", " 0.000"; negative counts as 0; rounded to ms.
    static std::string FormatRaceTime(double dSeconds);
    // "" for 0, "---" above 99 or below 0, else "%5.3f" ("%5.4f" with four decimals).
    static std::string FormatLapTime(double dSeconds);
    // "%d:%02d:%02d", "%d:%02d" or "%d".
    static std::string FormatDuration(int nSeconds);
    static std::string FormatDistance(double dLaps);
    static std::string FormatLaps(double dLaps, bool bShowZero);
    static std::string FormatTwoDecimals(double dValue);
    static std::string FormatCountOrBlank(int nCount);
    // A date as the windows show it (a track record's date): "%02d/%02d/%02d"
    // of day, month and the year modulo 100.
    static std::string FormatDate(int nYear, int nMonth, int nDay);
    // A wall-clock time stamp in local time: that date, a blank and the
    // locale's time of day ("%X"); empty when it cannot be converted.
    static std::string FormatDateAndTime(std::time_t nStamp);
    // The parts that are not empty, joined by the separator (a title with
    // an empty event or class shows no empty part between two separators).
    static std::string JoinNonEmpty(const std::vector<std::string>& parts, const std::string& strSeparator);
    // Kind 0 lap time, 1 race time, 2 two decimals, 3 distance, 4 laps; other "???".
    static std::string FormatResultValue(double dValue, int nKind, bool bShowZero);
    static std::string FormatBestValue(double dValue);
    // Blanks appended up to nWidth characters.
    static std::string PadRight(const std::string& strText, int nWidth);
    // White space as the trims take it unless told otherwise: blank, tab, CR and LF.
    static constexpr const char* kWhiteSpace = " \t\r\n";
    // The text without the leading and trailing characters of pszChars;
    // TrimLeft and TrimRight cut one end only.
    static std::string Trim(const std::string& strText, const char* pszChars = kWhiteSpace);
    static std::string TrimLeft(const std::string& strText, const char* pszChars = kWhiteSpace);
    static std::string TrimRight(const std::string& strText, const char* pszChars = kWhiteSpace);
    // The text is empty or holds blanks (' ') only.
    static bool IsBlank(const std::string& strText);
    // Every occurrence of strFrom replaced by strTo, left to right; replaced
    // text is not searched again. An empty strFrom changes nothing.
    static void ReplaceAll(std::string& strText, const std::string& strFrom, const std::string& strTo);
    // ReplaceAll of a template's placeholder that may stand between " - "
    // separators (a page's "[TRACK] - [EVENT] - [CLASS]"): an empty value
    // takes one separator beside the placeholder with it, so no empty part
    // stands between two separators.
    static void ReplacePart(std::string& strText, const std::string& strPlaceholder, const std::string& strValue);

    // ---- conversions
    static double ApplyResultFactor(double dDistance);
    // The value behind a key that includes its "=" ("Round="): a quoted value
    // up to the closing quote, else up to the line end or a blank.
    static std::string GetKeyValue(const std::string& strText, const std::string& strKey);
    static int GetKeyValueInt(const std::string& strText, const std::string& strKey);
    // Non-ASCII characters and control characters (other than NUL, TAB, LF,
    // CR) become numeric references ("&#233;"); markup is left alone, so a
    // whole finished page may pass through.
    static std::string HtmlEscape(const std::string& strText);
    // As HtmlEscape, and also & < > " ' become references: for outside text
    // (names, comments, texts from linked copies) put into a page.
    static std::string HtmlEscapeText(const std::string& strText);
    // Outside text as the inside of a quoted script string: backslash, both
    // quotes, line breaks and other control characters escaped, '<' as
    // "\x3C" (no text can end the script), every non-ASCII character as
    // "\u" escapes (a page's character references are not decoded inside a
    // script).
    static std::string ScriptStringEscape(const std::string& strText);
    // Scanner text to our text: valid UTF-8 unchanged, other bytes read as Windows-1252.
    static std::string Utf8ToAnsi(const std::string& strText);
    // Creates the folder and, first, its missing parents; failures are ignored.
    static void CreateFolderPath(const std::string& strPath);

    // ---- names of race types, qualifying modes and start modes
    static std::string QualModeToText(int nMode);
    static int QualModeFromText(const std::string& strText);
    static std::string RaceTypeToText(int nRaceType);
    static std::string RaceTypeToEnglish(int nRaceType);
    static int RaceTypeFromText(const std::string& strText);
    static int RaceTypeFromEnglish(const std::string& strText);
    static std::string StartModeToText(int nMode);
    static int StartModeFromText(const std::string& strText);

private:
    CUtil() = default;
    static CUtil* s_pInstance;
};

// The time-text parser under its common name.
inline double ConvertCsTimeToNumber(const std::string& strText)
{
    return CUtil::ConvertCsTimeToNumber(strText);
}
