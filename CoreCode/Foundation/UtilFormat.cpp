// CUtil's text forms, text utilities and names.
// (The time-text parser and the password scrambler are in Util.cpp.)
#include "CoreCode/Foundation/Util.h"

#include <ctime>

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Texts/DefaultTexts.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

CUtil* CUtil::s_pInstance = nullptr;

namespace {
// The "C" locale, made once; used per call with uselocale (thread-local).
locale_t CLocale()
{
    // Made once and never freed; FormatC switches only the calling thread to it, so other threads
    // keep their locale.
    static const locale_t s_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

// The single-precision bound of a whole lap (0.004999999888241291).
const double kWholeLapBound = static_cast<double>(0.005f);

// A fraction under 0.005 counts as whole: 12.003 is whole, 12.01 is not, and 11.999 is not (its
// floor is 11).
bool IsWholeLap(double dLaps)
{
    return dLaps - std::floor(dLaps) < kWholeLapBound;
}

// Race types in the order the name search compares them (0 is the no-match result).
const int kRaceTypeSearch[] = {10, 4, 5, 6, 1, 2, 3, 13, 9, 12, 7, 8, 11, 14, 15, 16};
// Indexed by race type 0 to 16; each entry is a text number read both as built-in English and from
// the dictionary.
const int kRaceTypeText[17] = {158, 159, 730, 160, 110, 163, 164, 355, 636, 162, 161, 620, 329, 312, 749, 779, 787};
// Mode 0 is tried first, so its text and no match both give 0.
const int kQualModeSearch[] = {0, 2, 3, 1, 4};
const int kQualModeText[5] = {21, 166, 362, 363, 579};
const int kStartModeText[6] = {513, 514, 515, 612, 616, 617};

// A name's English text (what the settings file keeps) and the text shown.
std::string English(int nText) { return DefaultText(nText); }

std::string DictionaryText(int nText) { return AppContext().GetText(nText); }

// Appends the text with its non-ASCII and control characters as references;
// with bMarkup also & < > " '.
std::string Escape(const std::string& strText, bool bMarkup)
{
    // Whether a byte stands as it is.
    auto plain = [bMarkup](unsigned char c) {
        // Printable ASCII stands as is unless bMarkup takes out the five markup characters; below
        // 32 only NUL, tab, LF and CR stay, while 127 and every byte from 0x80 up are replaced.
        if (c >= 32 && c < 127)
            return !bMarkup || (c != '&' && c != '<' && c != '>' && c != '"' && c != '\'');
        return c == 0 || c == '\t' || c == '\n' || c == '\r';
    };
    std::string strOut;
    strOut.reserve(strText.size() + strText.size() / 8);
    const size_t nSize = strText.size();
    for (size_t i = 0; i < nSize;) {
        // The run of bytes that stand as they are, in one piece.
        size_t nEnd = i;
        while (nEnd < nSize && plain(static_cast<unsigned char>(strText[nEnd]))) ++nEnd;
        strOut.append(strText, i, nEnd - i);
        i = nEnd;
        if (i >= nSize) break;
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c >= 0x80) {
            // NextCodePoint moves i past the whole UTF-8 sequence, so a two-byte "é" becomes one
            // reference, "&#233;".
            const char32_t cp = NextCodePoint(strText, i);
            strOut += CUtil::FormatC("&#%03u;", static_cast<unsigned>(cp));
            continue;
        }
        ++i;
        if (c == '&') strOut += "&amp;";
        else if (c == '<') strOut += "&lt;";
        else if (c == '>') strOut += "&gt;";
        else if (c == '"') strOut += "&quot;";
        else if (c == '\'') strOut += "&#39;";
        else strOut += CUtil::FormatC("&#%03u;", static_cast<unsigned>(c));
    }
    return strOut;
}
}  // namespace

// ---------------------------------------------------------------- environment

CUtil* CUtil::GetInstance()
{
    // Made on the first call and kept until DestroyInstance.
    if (!s_pInstance) s_pInstance = new CUtil();
    return s_pInstance;
}

void CUtil::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

std::string CUtil::FormatC(const char* pszFormat, ...)
{
    const locale_t previous = ::uselocale(CLocale());
    char buffer[256];
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    // vsnprintf uses up args, so a copy is kept for a second pass when the result is longer than
    // the buffer.
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    std::string strOut;
    // Up to 255 characters fit the stack buffer; a longer result is formatted again into a string
    // sized from the first count plus the terminator, then cut back; a negative count gives the
    // empty text.
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
        strOut.assign(buffer, static_cast<size_t>(n));
    } else if (n > 0) {
        strOut.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(strOut.data(), strOut.size(), pszFormat, copy);
        strOut.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    ::uselocale(previous);
    return strOut;
}

// ---------------------------------------------------------------- formats

std::string CUtil::FormatRaceTime(double dSeconds)
{
    // Negative and undefined count as 0; absurd values are held at a bound
    // that still converts to whole milliseconds exactly.
    if (!(dSeconds > 0)) dSeconds = 0;
    // 1e12 seconds is 1e15 milliseconds, below 2 to the 53rd, so every whole millisecond is exact
    // in a double.
    if (dSeconds > 1e12) dSeconds = 1e12;
    // Rounded to milliseconds, then split: 3725.5 s is 3725500 ms, so 1 h, 2 min, 5 s and 500 ms,
    // shown " 1:02:05.500".
    const long long nMs = static_cast<long long>(std::floor(dSeconds * 1000.0 + 0.5));
    const long long nHours = nMs / 3600000;
    const int nMinutes = static_cast<int>(nMs / 60000 % 60);
    const int nSecs = static_cast<int>(nMs / 1000 % 60);
    const int nThousandths = static_cast<int>(nMs % 1000);
    if (nHours > 0) return FormatC("%2lld:%02d:%02d.%03d", nHours, nMinutes, nSecs, nThousandths);
    if (nMinutes > 0) return FormatC("%2d:%02d.%03d", nMinutes, nSecs, nThousandths);
    return FormatC("%2d.%03d", nSecs, nThousandths);
}

std::string CUtil::FormatLapTime(double dSeconds)
{
    if (dSeconds == 0) return std::string();
    // NaN fails both comparisons before it, so it needs its own check.
    if (dSeconds > 99 || dSeconds < 0 || std::isnan(dSeconds)) return "---";
    // 12.3456 gives "12.346", or "12.3456" with four decimals.
    return Environment().ShowTimeWith4Decimals() ? FormatC("%5.4f", dSeconds) : FormatC("%5.3f", dSeconds);
}

std::string CUtil::FormatDuration(int nSeconds)
{
    // 3725 gives "1:02:05", 125 gives "2:05" and 59 gives "59"; negatives also take the last form.
    if (nSeconds >= 3600) return FormatC("%d:%02d:%02d", nSeconds / 3600, nSeconds / 60 % 60, nSeconds % 60);
    if (nSeconds >= 60) return FormatC("%d:%02d", nSeconds / 60, nSeconds % 60);
    return FormatC("%d", nSeconds);
}

std::string CUtil::FormatDistance(double dLaps)
{
    // Ten or fewer sections show one decimal, else two: 3.5 gives " 3.5" or " 3.50".
    return Environment().TrackSections() <= 10 ? FormatC("%4.1f", dLaps) : FormatC("%5.2f", dLaps);
}

std::string CUtil::FormatLaps(double dLaps, bool bShowZero)
{
    if (dLaps == 0 && !bShowZero) return std::string();
    IUtilEnvironment& env = Environment();
    const int nRaceType = env.CurrentRaceType();
    // Whole laps show without decimals, 12 as " 12", except in race types 4 and 15, which always
    // show the fraction.
    if (IsWholeLap(dLaps) && nRaceType != 4 && nRaceType != 15) return FormatC("%3.0f", dLaps);
    // The cut below 11 sections is the same as FormatDistance's 10 or fewer.
    return env.TrackSections() < 11 ? FormatC("%4.1f", dLaps) : FormatC("%5.2f", dLaps);
}

std::string CUtil::FormatTwoDecimals(double dValue)
{
    return FormatC("%0.2f", dValue);
}

std::string CUtil::FormatCountOrBlank(int nCount)
{
    return nCount == 0 ? std::string() : FormatC("%d", nCount);
}

std::string CUtil::FormatDate(int nYear, int nMonth, int nDay)
{
    return FormatC("%02d/%02d/%02d", nDay, nMonth, nYear % 100);
}

std::string CUtil::FormatDateAndTime(std::time_t nStamp)
{
    std::tm local{};
    char szTime[128];
    if (!::localtime_r(&nStamp, &local) || std::strftime(szTime, sizeof(szTime), "%X", &local) == 0)
        return std::string();
    return FormatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + " " + szTime;
}

std::string CUtil::JoinNonEmpty(const std::vector<std::string>& parts, const std::string& strSeparator)
{
    std::string strText;
    for (const std::string& strPart : parts) {
        if (strPart.empty()) continue;
        if (!strText.empty()) strText += strSeparator;
        strText += strPart;
    }
    return strText;
}

std::string CUtil::FormatResultValue(double dValue, int nKind, bool bShowZero)
{
    // Values from 100000 up keep their remainder modulo 100000: 123456.5 becomes 23456.5. This
    // comes before the zero check, so 100000 itself shows blank unless bShowZero.
    if (dValue >= 100000) dValue -= std::floor(dValue / 100000) * 100000;
    if (dValue == 0 && !bShowZero) return std::string();
    switch (nKind) {
    case 0: return FormatLapTime(dValue);
    case 1: return FormatRaceTime(dValue);
    case 2: return FormatTwoDecimals(dValue);
    case 3: return FormatDistance(dValue);
    // Passes true because the zero case was already settled above.
    case 4: return FormatLaps(dValue, true);
    default: return "???";
    }
}

std::string CUtil::FormatBestValue(double dValue)
{
    // Zero, negatives and NaN give the empty text; the race format picks laps or a lap time.
    if (!(dValue > 0)) return std::string();
    return Environment().IsResultInLaps() ? FormatLaps(dValue, false) : FormatLapTime(dValue);
}

std::string CUtil::PadRight(const std::string& strText, int nWidth)
{
    // Width in characters, so that accented names line up too.
    long nLength = 0;
    // Counts each byte that is not a UTF-8 continuation byte, so "é" counts once; a text at or
    // over nWidth comes back unchanged.
    for (char c : strText)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++nLength;
    std::string strOut = strText;
    if (nLength < nWidth) strOut.append(static_cast<size_t>(nWidth - nLength), ' ');
    return strOut;
}

// ---------------------------------------------------------------- conversions

double CUtil::ApplyResultFactor(double dDistance)
{
    IUtilEnvironment& env = Environment();
    // With 4 sections and factor 2, 3.2 gives 3.5 laps, then 7.
    return env.SectionsToLapFraction(dDistance) * env.ResultFactor();
}

std::string CUtil::GetKeyValue(const std::string& strText, const std::string& strKey)
{
    TRACE_ENTER();
    // The first occurrence wins, even inside a longer key: "Round=" also matches "LastRound=5".
    const size_t nKey = strText.find(strKey);
    if (strKey.empty() || nKey == std::string::npos) return std::string();
    const size_t nStart = nKey + strKey.size();
    // A quoted value runs to the next quote, or to the text's end when none closes it, without the
    // quotes.
    if (nStart < strText.size() && strText[nStart] == '"') {
        const size_t nEnd = strText.find('"', nStart + 1);
        return strText.substr(nStart + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nStart - 1);
    }
    // A CR of a CR LF line end belongs to the line end, not to the value.
    const size_t nEnd = strText.find_first_of("\n\r ", nStart);
    // So "Round=3 Heat=1" gives "3".
    return strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
}

int CUtil::GetKeyValueInt(const std::string& strText, const std::string& strKey)
{
    TRACE_ENTER();
    const size_t nKey = strText.find(strKey);
    if (strKey.empty() || nKey == std::string::npos) return 0;
    long long nValue = 0;
    // Only digits right after the key are read, with no sign or blanks: "Round=x" gives 0.
    for (size_t i = nKey + strKey.size(); i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i) {
        nValue = nValue * 10 + (strText[i] - '0');
        // Stops at the first value past INT_MAX, long before long long could overflow.
        if (nValue > INT_MAX) return INT_MAX;  // too many digits: held at the largest value
    }
    return static_cast<int>(nValue);
}

std::string CUtil::HtmlEscape(const std::string& strText)
{
    return Escape(strText, false);
}

// Only ' ' counts, so a tab makes the text not blank.
bool CUtil::IsBlank(const std::string& strText) { return strText.find_first_not_of(' ') == std::string::npos; }

std::string CUtil::Trim(const std::string& strText, const char* pszChars)
{
    const size_t nFirst = strText.find_first_not_of(pszChars);
    if (nFirst == std::string::npos) return std::string();
    // Empty text, or text of pszChars only, gives the empty text.
    return strText.substr(nFirst, strText.find_last_not_of(pszChars) - nFirst + 1);
}

std::string CUtil::TrimLeft(const std::string& strText, const char* pszChars)
{
    const size_t nFirst = strText.find_first_not_of(pszChars);
    return nFirst == std::string::npos ? std::string() : strText.substr(nFirst);
}

std::string CUtil::TrimRight(const std::string& strText, const char* pszChars)
{
    // No character to keep: npos + 1 is 0.
    return strText.substr(0, strText.find_last_not_of(pszChars) + 1);
}

void CUtil::ReplacePart(std::string& strText, const std::string& strPlaceholder, const std::string& strValue)
{
    // The placeholder with its following separator goes first, then with a leading one: "[TRACK] -
    // [EVENT] - [CLASS]" with an empty event becomes "[TRACK] - [CLASS]".
    if (strValue.empty()) {
        ReplaceAll(strText, strPlaceholder + " - ", std::string());
        ReplaceAll(strText, " - " + strPlaceholder, std::string());
    }
    ReplaceAll(strText, strPlaceholder, strValue);
}

void CUtil::ReplaceAll(std::string& strText, const std::string& strFrom, const std::string& strTo)
{
    if (strFrom.empty()) return;
    // The search resumes after the inserted text, so replacing "a" by "aa" in "aa" gives "aaaa"
    // instead of looping.
    for (size_t n = strText.find(strFrom); n != std::string::npos; n = strText.find(strFrom, n + strTo.size()))
        strText.replace(n, strFrom.size(), strTo);
}

std::string CUtil::HtmlEscapeText(const std::string& strText)
{
    return Escape(strText, true);
}

std::string CUtil::ScriptStringEscape(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size() + strText.size() / 8);
    auto unit = [&](unsigned nUnit) { strOut += FormatC("\\u%04x", nUnit); };
    for (size_t i = 0; i < strText.size();) {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c >= 0x80) {
            const char32_t cp = NextCodePoint(strText, i);
            if (cp >= 0x10000) {
                // Beyond the basic plane: a surrogate pair.
                const unsigned n = static_cast<unsigned>(cp) - 0x10000;
                unit(0xD800 + (n >> 10));
                unit(0xDC00 + (n & 0x3FF));
            } else {
                unit(static_cast<unsigned>(cp));
            }
            continue;
        }
        ++i;
        switch (c) {
        case '\\': strOut += "\\\\"; break;
        case '"': strOut += "\\\""; break;
        case '\'': strOut += "\\'"; break;
        case '\n': strOut += "\\n"; break;
        case '\r': strOut += "\\r"; break;
        case '<': strOut += "\\x3C"; break;
        default:
            if (c < 32 || c == 127) unit(c);
            else strOut += static_cast<char>(c);
            break;
        }
    }
    return strOut;
}

std::string CUtil::Utf8ToAnsi(const std::string& strText)
{
    return ToUtf8Lenient(strText);
}

void CUtil::CreateFolderPath(const std::string& strPath)
{
    TRACE_ENTER();
    std::string strFolder = ToNativePath(strPath);
    while (strFolder.size() > 1 && strFolder.back() == '/') strFolder.pop_back();
    if (!strFolder.empty()) CreateFolders(strFolder);
}

// ---------------------------------------------------------------- names

std::string CUtil::QualModeToText(int nMode)
{
    // Out-of-range modes give the empty text before the table is read.
    if (nMode < 0 || nMode > 4) return std::string();
    return DictionaryText(kQualModeText[nMode]);
}

int CUtil::QualModeFromText(const std::string& strText)
{
    TRACE_ENTER();
    for (int nMode : kQualModeSearch)
        if (strText == DictionaryText(kQualModeText[nMode])) return nMode;
    return 0;
}

std::string CUtil::RaceTypeToText(int nRaceType)
{
    if (nRaceType < 0 || nRaceType > 16) return std::string();
    return DictionaryText(kRaceTypeText[nRaceType]);
}

std::string CUtil::RaceTypeToEnglish(int nRaceType)
{
    if (nRaceType < 0 || nRaceType > 16) return std::string();
    return English(kRaceTypeText[nRaceType]);
}

int CUtil::RaceTypeFromText(const std::string& strText)
{
    TRACE_ENTER();
    // Race type 0 is not in the search order, so its text gives 0 like no match; when two types
    // share a text, the earlier in the order wins.
    for (int nType : kRaceTypeSearch)
        if (strText == DictionaryText(kRaceTypeText[nType])) return nType;
    return 0;
}

int CUtil::RaceTypeFromEnglish(const std::string& strText)
{
    TRACE_ENTER();
    // The same search against the built-in English, as the settings file keeps it.
    for (int nType : kRaceTypeSearch)
        if (strText == English(kRaceTypeText[nType])) return nType;
    return 0;
}

std::string CUtil::StartModeToText(int nMode)
{
    if (nMode < 0 || nMode > 5) return std::string();
    return DictionaryText(kStartModeText[nMode]);
}

int CUtil::StartModeFromText(const std::string& strText)
{
    TRACE_ENTER();
    // Modes in number order; no match gives 0, as mode 0 does.
    for (int nMode = 0; nMode <= 5; ++nMode)
        if (strText == DictionaryText(kStartModeText[nMode])) return nMode;
    return 0;
}
