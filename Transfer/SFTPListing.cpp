#include "Transfer/SFTPListing.h"

bool CSFTPListing::TakeEntry(const std::string& strName, bool bHasPermissions, unsigned long nPermissions,
                             structFTPListEntry& entry)
{
    constexpr unsigned long kFileTypeMask = 0xF000;
    constexpr unsigned long kFolderType = 0x4000;
    if (!CFTPListing::IsPlainName(strName)) return false;
    entry.strName = strName;
    // A link, even to a folder, is listed as a file.
    entry.bFolder = bHasPermissions && (nPermissions & kFileTypeMask) == kFolderType;
    return true;
}
