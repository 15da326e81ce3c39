/*
 * Checks that reading a whole INI section returns the same trimmed, unquoted and truncated
 * key/value pairs as reading each key alone. It also checks that a write made inside a batch shows
 * up in the section before the batch ends.
 */
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace IniSectionTests {

TEST(IniFile, WholeSectionReadsLikeSingleKeys)
{
    CFoundationFixture f;
    const std::string path = f.m_dir.File("s.ini");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Before anything is written to the path, the section reads empty.
    EXPECT_TRUE(GetPrivateProfileSection("List", path).empty());

    const std::string strLong(3000, 'x');
    WriteBytes(path, "[Other]\r\nA=0\r\n"
                     "[list]\r\n"
                     "  Key One  =  spaced value  \r\n"
                     "; a comment=no\r\n"
                     "Quoted=' both ends '\r\n"
                     "Mixed='open\"\r\n"
                     "NoValue\r\n"
                     "key one=second\r\n"
                     "Long=" + strLong + "\r\n"
                     "[LIST]\r\nLater=ignored\r\n");
    IniForgetCache();
    const Pairs pairs = GetPrivateProfileSection("List", path);
    // Only the first section matching "List" case-insensitively is read. The comment line and the
    // line without '=' give no pair, and quotes go only when both ends match. Duplicate keys both
    // appear, and the 3000 x's keep only 2047.
    const Pairs expected = {{"Key One", "spaced value"}, {"Quoted", " both ends "}, {"Mixed", "'open\""},
                            {"key one", "second"},       {"Long", strLong.substr(0, 2047)}};
    EXPECT_EQ(pairs, expected);
    // The same answers as the single-key read.
    for (const auto& pair : pairs) {
        if (pair.first == "key one") continue;  // the first "Key One" wins
        EXPECT_EQ(GetPrivateProfileString("list", pair.first, "-", path), pair.second);
    }
    // An absent section gives an empty list.
    EXPECT_TRUE(GetPrivateProfileSection("Missing", path).empty());

    // Writes made inside a batch are seen before the batch ends.
    {
        CIniBatch batch(path);
        WritePrivateProfileString("List", "Added", "1", path);
        EXPECT_EQ(GetPrivateProfileSection("List", path).back(), (std::pair<std::string, std::string>("Added", "1")));
    }
}

}  // namespace IniSectionTests
