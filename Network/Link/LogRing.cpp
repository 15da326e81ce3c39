/*
 * Keeps the newest 50 log lines in a fixed ring, the oldest overwritten, and joins the newest of
 * them oldest first; a helper blanks control characters, tab, CR and LF among them.
 */
#include "Network/Link/LogRing.h"

std::string BlankControlCharacters(const std::string& strText)
{
    std::string s = strText;
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return s;
}

void CLogRing::Add(const std::string& strText)
{
    // The index moves before the store: the first line goes to slot 1, the 50th to slot 0.
    nIndex = (nIndex + 1) % eLineCount;
    lines[nIndex] = strText;
    bNewLines = true;
}

std::string CLogRing::GetLastLines(int n)
{
    const int nCount = n < eLineCount ? n : eLineCount;
    std::string strResult;
    int nSlot = nIndex;
    for (int i = 0; i < nCount; ++i) {
        // Each older line goes in front, so the text reads oldest first; a slot never written
        // counts as an empty line.
        if (strResult.empty()) strResult = lines[nSlot];
        else strResult = lines[nSlot] + "\r\n" + strResult;
        nSlot = nSlot == 0 ? eLineCount - 1 : nSlot - 1;
    }
    bNewLines = false;
    return strResult;
}

void CLogRing::Clear()
{
    for (std::string& s : lines) s.clear();
    bNewLines = false;
}
