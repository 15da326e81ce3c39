// What the maker's web server answers (outside input): the raw headers of a
// redirect give either no target or a plain-HTTP address without blanks or
// control characters, and a page gives a version without bytes of 32 or
// less, which is never both newer and older than another.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Transfer/HTTP.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strText(reinterpret_cast<const char*>(data), size);
    std::string strUrl;
    if (CHTTP::RedirectTarget(strText, strUrl)) {
        if (strUrl.rfind("http://", 0) != 0) std::abort();
        for (unsigned char c : strUrl)
            if (c <= 0x20 || c == 0x7F) std::abort();
    } else if (!strUrl.empty()) {
        std::abort();
    }
    std::string strVersion;
    if (CBrexovantDlgLogic::ExtractPublishedVersion(strText, strVersion)) {
        for (char c : strVersion)
            if (static_cast<signed char>(c) <= 32) std::abort();
        if (CBrexovantDlgLogic::IsNewerVersion(strVersion, "2.15.6") &&
            CBrexovantDlgLogic::IsNewerVersion("2.15.6", strVersion))
            std::abort();
        if (CBrexovantDlgLogic::IsNewerVersion(strVersion, strVersion)) std::abort();
    }
    return 0;
}
