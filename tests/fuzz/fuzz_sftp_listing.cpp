// SFTP folder listings come from the server: whatever names and attributes
// it sends, an entry is taken exactly when its name is a plain name (not
// blanks only, not "." or "..", no '/', no control character), unchanged, and
// it is a folder exactly when its file-type bits say so; the folders of a
// walk always resolve below the folder the walk started in.
//
// Input: entries of a flag byte (bit 0: permissions sent, bit 1: the next
// folder taken is entered), two permission bytes, a length byte and the name.
#include "Transfer/FTPListing.h"
#include "Transfer/SFTP.h"
#include "Transfer/SFTPListing.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
bool Plain(const std::string& strName)
{
    if (strName.find_first_not_of(' ') == std::string::npos || strName == "." || strName == "..") return false;
    for (unsigned char c : strName)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strLogin = "/home/racer";
    const std::string strCurrent = strLogin + "/site";
    std::string strPrefix;
    size_t n = 0;
    while (n + 4 <= size) {
        const uint8_t nFlags = data[n];
        const unsigned long nPermissions = static_cast<unsigned long>(data[n + 1]) << 8 | data[n + 2];
        const size_t nLength = data[n + 3];
        n += 4;
        const std::string strName(reinterpret_cast<const char*>(data + n), nLength <= size - n ? nLength : size - n);
        n += strName.size();
        const bool bHasPermissions = nFlags & 1;
        structFTPListEntry entry;
        const bool bTaken = CSFTPListing::TakeEntry(strName, bHasPermissions, nPermissions, entry);
        if (bTaken != Plain(strName)) std::abort();
        if (!bTaken) continue;
        if (entry.strName != strName) std::abort();
        if (entry.bFolder != (bHasPermissions && (nPermissions & 0xF000) == 0x4000)) std::abort();
        if (!entry.bFolder || !(nFlags & 2)) continue;
        // The walk enters the folder: its path stays below the starting folder.
        strPrefix += entry.strName + "/";
        const std::string strPath = CSFTP::ResolvePath(strLogin, strCurrent, strPrefix);
        if (strPath != strCurrent + "/" + strPrefix) std::abort();
    }
    return 0;
}
