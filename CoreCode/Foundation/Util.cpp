/*
 * Parses time and integer texts and scrambles passwords. The scrambler XORs each byte with a mask
 * made from a fixed key and the byte's position and writes two hex digits; the unscrambler applies
 * the same masks, and also reads an older form, after a leading '*', of four hex digits per UTF-16
 * unit.
 */
#include "CoreCode/Foundation/Util.h"

#include "CoreCode/Foundation/RaceTime.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Files/TextCodec.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------- parsing

int CUtil::ParseLeadingInt(const std::string& strText)
{
    // strtol takes leading blanks and a sign and stops at the first non-digit; values beyond int
    // are held at its limits.
    const long n = std::strtol(strText.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

double CUtil::ConvertCsTimeToNumber(const std::string& strText)
{
    size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || strText[i] == '\t')) ++i;
    if (i == strText.size()) return 0.0;
    // Only a rest of exactly "---" returns here; "---5" reaches the loop, where the second '-'
    // ends the number at 0.
    if (strText.compare(i, std::string::npos, "---") == 0) return 0.0;
    // So "1:30" is 1 times 0.6000000238, then digits 3 and 0 give 90.00000238 seconds.
    const double dMinutesFactor = static_cast<double>(0.6f);
    double dSum = 0.0;
    double dDivisor = 1.0;
    bool bDecimals = false;
    bool bMinus = false;
    for (size_t nFirst = i; i < strText.size(); ++i) {
        const char c = strText[i];
        if (c >= '0' && c <= '9') {
            dSum = dSum * 10.0 + (c - '0');
            // Only digits after the first ',' or '.' raise the divisor, and later separators
            // change nothing: "1.2.3" gives 1.23.
            if (bDecimals) dDivisor *= 10.0;
        } else if (c == ',' || c == '.') {
            bDecimals = true;
        } else if (c == ':') {
            dSum = dSum * dMinutesFactor;
        } else if (c == '-' && i == nFirst) {
            bMinus = true;
        } else {
            break;
        }
    }
    double dResult = bDecimals ? dSum / dDivisor : dSum;
    return bMinus ? -dResult : dResult;
}

double CUtil::ConvertLapTimeText(const std::string& strText)
{
    const double dSeconds = ConvertCsTimeToNumber(strText);
    return dSeconds > 0 ? dSeconds : NO_TIME;
}

// ---------------------------------------------------------------- password scrambler

namespace {
const char kScrambleKey[] = "Brexovant:Lap&Race";
const size_t kScrambleKeyLength = sizeof kScrambleKey - 1;

unsigned ScrambleMask(size_t nPos)
{
    return (static_cast<unsigned char>(kScrambleKey[nPos % kScrambleKeyLength]) ^ (0x5Bu + 37u * nPos)) & 0xFFu;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of nDigits hex digits at nPos, or -1.
long HexValue(const std::string& s, size_t nPos, size_t nDigits)
{
    // Fewer than nDigits characters left, or a non-hex one, gives -1, which ends the unscramble
    // loops.
    if (nPos + nDigits > s.size()) return -1;
    long n = 0;
    for (size_t k = 0; k < nDigits; ++k) {
        int d = HexDigit(s[nPos + k]);
        if (d < 0) return -1;
        n = n * 16 + d;
    }
    return n;
}
}  // namespace

std::string CUtil::ScramblePassword(const std::string& strClear)
{
    std::string strOut;
    strOut.reserve(strClear.size() * 2);
    for (size_t i = 0; i < strClear.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", (static_cast<unsigned char>(strClear[i]) ^ ScrambleMask(i)) & 0xFFu);
        strOut += buf;
    }
    return strOut;
}

std::string CUtil::UnscramblePassword(const std::string& strStored)
{
    std::string strOut;
    if (!strStored.empty() && strStored[0] == '*') {
        std::string strUtf16;
        for (size_t i = 1, nChar = 0;; i += 4, ++nChar) {
            long v = HexValue(strStored, i, 4);
            if (v < 0) break;
            // The mask is at most 0xFF, so only the low byte of each unit changes; the unit is
            // then stored low byte first for the UTF-16LE conversion.
            const unsigned nUnit = (static_cast<unsigned>(v) ^ ScrambleMask(nChar)) & 0xFFFFu;
            strUtf16 += static_cast<char>(nUnit & 0xFF);
            strUtf16 += static_cast<char>(nUnit >> 8);
        }
        return Utf16LeToUtf8(strUtf16);
    }
    // Stops at the first pair that is not two hex digits, dropping an odd trailing digit and
    // anything after it.
    for (size_t i = 0, nChar = 0;; i += 2, ++nChar) {
        long v = HexValue(strStored, i, 2);
        if (v < 0) break;
        strOut += static_cast<char>((static_cast<unsigned>(v) ^ ScrambleMask(nChar)) & 0xFFu);
    }
    return strOut;
}
