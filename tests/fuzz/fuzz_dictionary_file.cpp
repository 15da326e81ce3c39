// Translation files: whatever the bytes, the element parser stores at most
// the count asked for, and texts written as elements read back unchanged.
#include "CoreCode/Dictionary/Dictionary.h"
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = DecodeFileText(std::string(reinterpret_cast<const char*>(data), size));
    std::string link;
    CDictionary::GetLinkTarget(text, link);
    if (link.find('\n') != std::string::npos) std::abort();

    std::vector<std::string> elements;
    const int stored = CDictionary::ParseElements(text, elements, CDictionary::eTextCount);
    if (stored < 0 || stored > CDictionary::eTextCount || elements.size() != static_cast<size_t>(stored)) std::abort();

    std::vector<std::string> again;
    if (CDictionary::ParseElements(CDictionary::FormatElements(elements), again, CDictionary::eTextCount) != stored)
        std::abort();
    if (again != elements) std::abort();
    return 0;
}
