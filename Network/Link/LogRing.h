// The newest lines of a log of the instance link, as its windows show them:
// the link log's level-1 lines (LinkLog.h) and the chat lines (ChatLog.h).
#pragma once

#include <string>

// Control characters replaced by a blank: a text from a peer (a client
// name, a chat line) cannot start a line of its own in a log.
std::string BlankControlCharacters(const std::string& strText);

// A ring of the newest 50 lines with its new-lines flag.
class CLogRing
{
public:
    enum { eLineCount = 50 };

    // Advances to the next slot (0 after 49) and stores the text there.
    void Add(const std::string& strText);
    // The newest n lines (at most 50), oldest first, separated by CR LF;
    // clears the new-lines flag.
    std::string GetLastLines(int n);
    // Empties every slot and clears the flag; the newest slot stays where it is.
    void Clear();
    bool HasNewLines() const { return bNewLines; }
    int GetIndex() const { return nIndex; }

private:
    std::string lines[eLineCount];
    int nIndex = 0;
    bool bNewLines = false;
};
