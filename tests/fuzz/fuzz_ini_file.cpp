// INI files from outside: whatever a file holds, reading never fails, a value
// read is at most 2047 characters, and a value written reads back as written (with
// line breaks turned into blanks) while it stays in one line of the file.
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
size_t Characters(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempDir("fuzz_ini") + "fuzzed.ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    IniForgetCache();
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string section = text.size() > 4 ? text.substr(1, 3) : "S";
    if (Characters(GetPrivateProfileString(section, "Key", "", path)) > 2047) std::abort();
    if (Characters(GetPrivateProfileString("Options", "RaceType", "", path)) > 2047) std::abort();
    const std::string value = "v" + text.substr(0, 40) + "v";
    const bool bPlainSection = section.find_first_of(std::string("[]=;\r\n\t \"'\0", 11)) == std::string::npos;
    if (bPlainSection && value.find('\0') == std::string::npos && IsValidUtf8(value) && IsValidUtf8(section)) {
        WritePrivateProfileString(section, "Fuzzed", value, path);
        std::string expected = value;
        for (char& c : expected)
            if (c == '\r' || c == '\n') c = ' ';
        if (GetPrivateProfileString(section, "Fuzzed", "", path) != expected.substr(0, 2047)) std::abort();
    }
    return 0;
}
