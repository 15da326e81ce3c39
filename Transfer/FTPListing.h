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

// One entry of an SFTP folder listing as the server sent it: the name's bytes
// and, when the server sent them, the permission bits. The server is outside
// input: the entry is taken only with a plain name (the rule of FTP
// listings), and it is a folder only by its file-type bits.
class CSFTPListing
{
public:
    static bool TakeEntry(const std::string& strName, bool bHasPermissions, unsigned long nPermissions,
                          structFTPListEntry& entry);
};
