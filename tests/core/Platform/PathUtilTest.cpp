#include "CoreCode/Foundation/Program/DevelopmentLayout.h"
#include "Platform/Files/PathUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// The source tree's Resources/ counts only for a program beside a note of its
// build that names the program's own folder: an installed copy, or one copied
// out with the note, looks only in its own share/brexovant/ and the install
// prefix's.
TEST(PathUtil, TheSourceTreeOnlyForAProgramWhereItsBuildMadeIt)
{
    CTempDir tree;
    const std::string strBin = tree.File("bin/");
    const std::string strSource = tree.File("clone/Resources/");
    ASSERT_TRUE(CreateFolders(strBin));
    ASSERT_TRUE(CreateFolders(tree.File("elsewhere/")));
    const std::string strShare = tree.File("share/brexovant/");
    const std::vector<std::string> installed = {strShare, BREXOVANT_INSTALL_RESOURCES};
    const std::vector<std::string> built = {strShare, strSource, BREXOVANT_INSTALL_RESOURCES};
    // Where the program was built and started: a debug build runs as on a
    // developer's desk only in the build folder that made it.
    const struct
    {
        const char* what;
        std::string note;  // empty: none
        std::vector<std::string> folders;
        bool bBuiltHere;
    } cases[] = {
        {"no note", "", installed, false},
        {"a note naming the program's folder", strBin + "\n" + strSource + "\n", built, true},
        {"the same folder named another way", tree.File("bin/../bin") + "\n" + strSource, built, true},
        {"a note copied with the program", tree.File("elsewhere/") + "\n" + strSource + "\n", installed, false},
        {"a note naming a missing folder", tree.File("gone/") + "\n" + strSource + "\n", installed, false},
        {"a note without the source line", strBin + "\n", installed, true},
        {"an empty note", "\n", installed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(strBin + kSourceTreeNote);
        if (!c.note.empty()) WriteBytes(strBin + kSourceTreeNote, c.note);
        EXPECT_EQ(ResourceFoldersOf(strBin + "brexovant"), c.folders);
        EXPECT_EQ(RunsWhereItWasBuilt(strBin + "brexovant"), c.bBuiltHere);
        EXPECT_EQ(IsDevelopmentLayout(strBin + "brexovant", true), c.bBuiltHere);
        EXPECT_FALSE(IsDevelopmentLayout(strBin + "brexovant", false));
    }
    EXPECT_FALSE(RunsWhereItWasBuilt(""));

    // The test program itself runs where the build made it.
    const std::vector<std::string> own = ProgramResourceFolders();
    EXPECT_NE(std::find(own.begin(), own.end(), SourceDir() + "/Resources/"), own.end());
    EXPECT_TRUE(RunsWhereItWasBuilt(OwnProgramFile()));
}

}  // namespace PathUtilTests
