// Page names from a web server's listing (outside input) joined to the local
// mirror by the PC-to-web synchronisation: a name that is let through never
// names a place outside the mirror, and never holds a control character.
#include "FuzzTempDir.h"
#include "Transfer/PcWebSync.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_strMirror = [] {
        const std::string strMirror = FuzzTempDir("fuzz_web_names") + "WebMirror/";
        std::filesystem::create_directories(strMirror + "Statistics/2026");
        return strMirror;
    }();
    const std::string strName(reinterpret_cast<const char*>(data), size);
    if (!CPcWebSync::IsSafeRelativeName(strName)) return 0;
    for (unsigned char c : strName)
        if (c < 0x20 || c == 0x7F) std::abort();
    const std::string strPath = CPcWebSync::PathInsideMirror(s_strMirror, strName);
    if (strPath.empty()) return 0;
    const std::filesystem::path relative =
        std::filesystem::path(strPath).lexically_normal().lexically_relative(s_strMirror);
    if (relative.empty() || *relative.begin() == "..") std::abort();
    return 0;
}
