// One entry of an SFTP folder listing as the server sent it: the name's bytes
// and, when the server sent them, the permission bits. The server is outside
// input: the entry is taken only with a plain name (the rule of FTP
// listings, FTPListing.h), and it is a folder only by its file-type bits.
#pragma once

#include "Transfer/FTPListing.h"

#include <string>

class CSFTPListing
{
public:
    static bool TakeEntry(const std::string& strName, bool bHasPermissions, unsigned long nPermissions,
                          structFTPListEntry& entry);
};
