#include "Platform/PathUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace PathUtilTests {

// Each path cut at its last '/' and its name's last '.', edge cases first.
TEST(PathUtil, PartsOfAPath)
{
    // path, folder, folder without slash, name, extension, name without extension
    const char* const cases[][6] = {
        {"", "", "", "", "", ""},
        {"/", "/", "", "", "", ""},
        {"name", "", "", "name", "", "name"},
        {"name.txt", "", "", "name.txt", ".txt", "name"},
        {"/name.txt", "/", "", "name.txt", ".txt", "name"},
        {"a/b/", "a/b/", "a/b", "", "", ""},
        {"a//b", "a//", "a/", "b", "", "b"},
        {"/home/club/Drivers/Bob.Smith.bmp", "/home/club/Drivers/", "/home/club/Drivers", "Bob.Smith.bmp", ".bmp",
         "Bob.Smith"},
        {"x.y/Cy", "x.y/", "x.y", "Cy", "", "Cy"},
        {"dir/.ini", "dir/", "dir", ".ini", ".ini", ""},
        {"dir/name.", "dir/", "dir", "name.", ".", "name"},
        {"dir/..", "dir/", "dir", "..", ".", "."},
        {"a\\b.txt", "", "", "a\\b.txt", ".txt", "a\\b"},
    };
    for (const auto& c : cases) {
        const std::string strPath = c[0];
        SCOPED_TRACE(strPath);
        EXPECT_EQ(FolderOf(strPath), c[1]);
        EXPECT_EQ(FolderOfWithoutSlash(strPath), c[2]);
        EXPECT_EQ(NameOf(strPath), c[3]);
        EXPECT_EQ(ExtensionOf(strPath), c[4]);
        EXPECT_EQ(NameWithoutExtension(strPath), c[5]);
        // The folder part and the name part make the path again.
        EXPECT_EQ(FolderOf(strPath) + NameOf(strPath), strPath);
    }
}

// A name from outside keeps only its last part; "." and ".." and a NUL give nothing.
TEST(PathUtil, PlainFileNameOfANameFromOutside)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},          {"page.htm", "page.htm"}, {"a/b/page.htm", "page.htm"}, {"a\\b\\page.htm", "page.htm"},
        {"a/b/", ""},      {".", ""},                {"..", ""},                  {"a/..", ""},
        {"..\\x", "x"},    {std::string("a\0b", 3), ""},
    };
    for (const auto& [strName, strPlain] : cases) EXPECT_EQ(PlainFileName(strName), strPlain) << strName;
}

}  // namespace PathUtilTests
