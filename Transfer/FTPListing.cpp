/*
 * Turns the text of an FTP LIST reply into entries of a name and a folder flag. Parse splits the
 * reply at '\n' and hands each line to ParseLine, which drops the line end, cuts the line into
 * blank-separated tokens and tries the Unix "ls -l" form before the DOS form. Both parsers find
 * fields by their shape, using the small month, clock, year and DOS date and time tests, and take
 * the name only if IsPlainName accepts it.
 */
#include "Transfer/FTPListing.h"

#include "Transfer/RemotePath.h"

#include <cctype>
#include <cstring>

namespace {
// A token is kept as an offset and length into the line, so a name can be taken as the rest of the
// line with its inner blanks intact.
struct structToken
{
    size_t nStart;
    size_t nLength;
};

// Only spaces and tabs separate tokens, and runs of them give no empty tokens: "a  bc" gives {0,1}
// and {3,2}.
std::vector<structToken> Tokens(const std::string& strLine)
{
    std::vector<structToken> vecTokens;
    size_t i = 0;
    while (i < strLine.size()) {
        while (i < strLine.size() && (strLine[i] == ' ' || strLine[i] == '\t')) ++i;
        if (i >= strLine.size()) break;
        const size_t nStart = i;
        while (i < strLine.size() && strLine[i] != ' ' && strLine[i] != '\t') ++i;
        vecTokens.push_back({nStart, i - nStart});
    }
    return vecTokens;
}

bool AllDigits(const std::string& strText)
{
    if (strText.empty()) return false;
    for (unsigned char c : strText)
        if (!std::isdigit(c)) return false;
    return true;
}

bool IsMonth(const std::string& strText)
{
    static const char* const s_months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
    if (strText.size() != 3) return false;
    std::string strLower;
    for (unsigned char c : strText) strLower += static_cast<char>(std::tolower(c));
    for (const char* pszMonth : s_months)
        if (strLower == pszMonth) return true;
    return false;
}

// "17:05" or "5:05".
bool IsClock(const std::string& strText)
{
    const size_t nColon = strText.find(':');
    // The hour has one or two digits, so the colon must be at index 1 or 2, and exactly two digits
    // must follow it: "17:05" passes, "123:05" and "17:5" fail.
    if (nColon == std::string::npos || nColon == 0 || nColon > 2) return false;
    return AllDigits(strText.substr(0, nColon)) && strText.size() - nColon - 1 == 2 &&
           AllDigits(strText.substr(nColon + 1));
}

// "17:05" or "2024".
bool IsTimeOrYear(const std::string& strText)
{
    return (strText.size() == 4 && AllDigits(strText)) || IsClock(strText);
}

// "12-14-26" or "12-14-2026" (also with '/').
bool IsDosDate(const std::string& strText)
{
    if (strText.size() < 8 || strText.size() > 10) return false;
    int nDigits = 0, nSeparators = 0;
    for (unsigned char c : strText) {
        if (std::isdigit(c)) ++nDigits;
        else if (c == '-' || c == '/') ++nSeparators;
        else return false;
    }
    // With 8 to 10 characters and exactly two separators, every other character is a digit:
    // "12-14-26" has 6 digits and passes.
    return nSeparators == 2 && nDigits >= 6;
}

// "05:00PM", "5:00AM" or "17:00".
bool IsDosTime(const std::string& strText)
{
    std::string strClock = strText;
    // Only an all-upper or all-lower suffix is stripped, so "05:00PM" is tested as "05:00" while
    // "05:00Pm" fails.
    if (strClock.size() > 2) {
        const std::string strTail = strClock.substr(strClock.size() - 2);
        if (strTail == "AM" || strTail == "PM" || strTail == "am" || strTail == "pm")
            strClock.resize(strClock.size() - 2);
    }
    return IsClock(strClock);
}

bool ParseUnix(const std::string& strLine, const std::vector<structToken>& vecTokens, structFTPListEntry& entry)
{
    // The mode text: a type letter and nine permission letters.
    const std::string strMode = strLine.substr(vecTokens[0].nStart, vecTokens[0].nLength);
    if (strMode.size() < 10 || !std::strchr("-dlbcpsD", strMode[0])) return false;
    // The date: month, day, then time or year, after the size.
    for (size_t i = 2; i + 2 < vecTokens.size(); ++i) {
        auto text = [&](size_t n) { return strLine.substr(vecTokens[n].nStart, vecTokens[n].nLength); };
        if (!AllDigits(text(i - 1)) || !IsMonth(text(i))) continue;
        const std::string strDay = text(i + 1);
        if (!AllDigits(strDay) || strDay.size() > 2) continue;
        if (!IsTimeOrYear(text(i + 2))) continue;
        if (i + 3 >= vecTokens.size()) return false;
        // The name begins one blank after the time or year.
        const size_t nNameStart = vecTokens[i + 2].nStart + vecTokens[i + 2].nLength + 1;
        std::string strName = strLine.substr(nNameStart);
        const bool bLink = strMode[0] == 'l';
        if (bLink) {
            // A link line "a -> b" keeps only "a"; it is cut at the first arrow.
            const size_t nArrow = strName.find(" -> ");
            if (nArrow != std::string::npos) strName.resize(nArrow);
        }
        if (!CFTPListing::IsPlainName(strName)) return false;
        entry.strName = strName;
        // Only 'd' and 'D' mark folders, so links count as files.
        entry.bFolder = strMode[0] == 'd' || strMode[0] == 'D';
        return true;
    }
    return false;
}

bool ParseDos(const std::string& strLine, const std::vector<structToken>& vecTokens, structFTPListEntry& entry)
{
    auto text = [&](size_t n) { return strLine.substr(vecTokens[n].nStart, vecTokens[n].nLength); };
    // Example: "12-14-26  05:00PM  <DIR>  My Docs" gives the folder "My Docs"; a third token that
    // is neither "<DIR>" nor all digits rejects the line.
    if (vecTokens.size() < 4 || !IsDosDate(text(0)) || !IsDosTime(text(1))) return false;
    const std::string strKind = text(2);
    const bool bFolder = strKind == "<DIR>";
    if (!bFolder && !AllDigits(strKind)) return false;
    // The name runs to the end of the line, so trailing blanks stay in it.
    const std::string strName = strLine.substr(vecTokens[3].nStart);
    if (!CFTPListing::IsPlainName(strName)) return false;
    entry.strName = strName;
    entry.bFolder = bFolder;
    return true;
}
}  // namespace

bool CFTPListing::IsPlainName(const std::string& strName)
{
    // A name of blanks only (a link line with nothing before its arrow) names nothing.
    return strName.find_first_not_of(' ') != std::string::npos && strName != "." && strName != ".." &&
           strName.find('/') == std::string::npos && !CRemotePath::HasControlCharacter(strName);
}

bool CFTPListing::ParseLine(const std::string& strLine, structFTPListEntry& entry)
{
    std::string strText = strLine;
    while (!strText.empty() && (strText.back() == '\r' || strText.back() == '\n')) strText.pop_back();
    const std::vector<structToken> vecTokens = Tokens(strText);
    // Fewer than four tokens, as with "total 12" or a blank line, is rejected before either parser
    // runs.
    if (vecTokens.size() < 4) return false;
    structFTPListEntry parsed;
    if (!ParseUnix(strText, vecTokens, parsed) && !ParseDos(strText, vecTokens, parsed)) return false;
    // The caller's entry is written only on success, so a rejected line leaves it as it was.
    entry = parsed;
    return true;
}

std::vector<structFTPListEntry> CFTPListing::Parse(const std::string& strReply)
{
    std::vector<structFTPListEntry> vecEntries;
    size_t nStart = 0;
    while (nStart < strReply.size()) {
        size_t nEnd = strReply.find('\n', nStart);
        // A last line without '\n' is still parsed; a "\r" left before each '\n' is removed by
        // ParseLine.
        if (nEnd == std::string::npos) nEnd = strReply.size();
        structFTPListEntry entry;
        if (ParseLine(strReply.substr(nStart, nEnd - nStart), entry)) vecEntries.push_back(entry);
        nStart = nEnd + 1;
    }
    return vecEntries;
}
