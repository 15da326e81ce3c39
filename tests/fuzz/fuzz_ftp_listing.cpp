// LIST replies come from the server: whatever the bytes, every entry taken
// is a plain name (never '/', a control character, "." or ".."), and a name
// taken reads back the same from a line written in the Unix form.
#include "Transfer/FTPListing.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    for (const structFTPListEntry& entry : CFTPListing::Parse(reply)) {
        const std::string& name = entry.strName;
        if (name.empty() || name == "." || name == "..") std::abort();
        for (unsigned char c : name)
            if (c == '/' || c < 0x20 || c == 0x7F) std::abort();
        structFTPListEntry again;
        const std::string line = std::string(entry.bFolder ? "drwxr-xr-x" : "-rw-r--r--") +
                                 " 1 owner group 5 Jan 01 2024 " + name + "\r\n";
        if (!CFTPListing::ParseLine(line, again)) std::abort();
        if (again.strName != name || again.bFolder != entry.bFolder) std::abort();
    }
    return 0;
}
