// Decoding of file bytes: whatever comes in, the result is valid UTF-8 and
// survives a UTF-16 round trip.
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text = DecodeFileText(bytes);
    if (!IsValidUtf8(text)) std::abort();
    if (Utf16LeToUtf8(Utf8ToUtf16Le(text)) != text) std::abort();
    std::string cut = CutUtf8(text, size / 2);
    if (!IsValidUtf8(cut)) std::abort();
    return 0;
}
