// Lines of an FTP LIST reply, which the server writes as it likes: the Unix
// "ls -l" form and the DOS form with "<DIR>" are understood, enough to tell
// folders from files. The reply comes from outside: a name is taken only when
// it is a plain name (no '/', no control character, not "." or "..").
#pragma once

#include <string>
#include <vector>

struct structFTPListEntry
{
    std::string strName;
    bool bFolder = false;
};

class CFTPListing
{
public:
    // One line (its line end may be present); false for a line that names
    // nothing usable (totals, blank lines, unknown forms, unsafe names).
    static bool ParseLine(const std::string& strLine, structFTPListEntry& entry);
    // Every usable entry of a whole reply, in the order of its lines.
    static std::vector<structFTPListEntry> Parse(const std::string& strReply);
    // A name a listing may hand on: not blanks only, not "." or "..", no '/'
    // and no control character.
    static bool IsPlainName(const std::string& strName);
};
