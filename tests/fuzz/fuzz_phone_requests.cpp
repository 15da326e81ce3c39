// The phone server's HTTP request lines and lap lines: any bytes give an
// answer that is well formed and never a file outside the served folder.
#include "FuzzTempDir.h"
#include "Network/Phones/PhoneMessages.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
const std::string& Root()
{
    static const std::string strRoot = [] {
        // A folder of this run, removed as the target ends.
        const std::string s = FuzzTempDir("bxfuzz-phone") + "root";
        std::filesystem::create_directories(s + "/img");
        std::ofstream(s + "/index.html") << "<html></html>";
        std::ofstream(s + "/img/x.png") << "png";
        std::ofstream(std::filesystem::path(s).parent_path() / "outside.txt") << "no";
        return s;
    }();
    return strRoot;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    const structHttpDecision d = DecideHttpRequest(strInput, Root());
    if (d.nStatus == 200) {
        const std::string strCanonical = std::filesystem::canonical(Root()).string() + "/";
        if (d.strFile.compare(0, strCanonical.size(), strCanonical) != 0) std::abort();
    } else if (d.nStatus != 400 && d.nStatus != 404 && d.nStatus != 405) {
        std::abort();
    }
    (void)GetMimeType(strInput);
    const structLapLineRecord r = ParseLapLine(strInput);
    if (r.bValid) (void)BuildLapJson(r);
    return 0;
}
