#include "CoreCode/Desktop/RegistryReader.h"
#include "CoreCode/Foundation/TextFile.h"
#include "FullDisk.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace TextFileTests {

TEST(TextFile, Utf16WithByteOrderMarkReadsAndAppends)
{
    CFoundationFixture f;
    const std::string path = f.m_dir.File("w.txt");
    // "Dæk €" in UTF-16LE with its mark
    WriteBytes(path, std::string("\xFF\xFE" "D\0\xE6\0k\0 \0\xAC\x20", 12));
    EXPECT_EQ(ReadWholeTextFile(path), "D\xC3\xA6k \xE2\x82\xAC");
    CTextFile file;
    ASSERT_TRUE(file.Open(path, CTextFile::modeReadWrite));
    EXPECT_TRUE(file.IsWide());
    EXPECT_TRUE(file.WriteString("!"));
    file.Close();
    EXPECT_EQ(ReadBytes(path).substr(12), std::string("!\0", 2));
    EXPECT_EQ(ReadWholeTextFile(path), "D\xC3\xA6k \xE2\x82\xAC!");

    // A file that begins with 0xFF is read as UTF-16 even when it is not.
    WriteBytes(path, std::string("\xFF" "Xa\0", 4));
    EXPECT_EQ(ReadWholeTextFile(path), "a");
}

TEST(TextFile, NarrowReads)
{
    CFoundationFixture f;
    struct Case { const char* name; std::string bytes; std::string text; };
    const std::vector<Case> cases = {
        {"stops at the first NUL", std::string("abc\0def", 7), "abc"},
        {"UTF-8 kept", "Fl\xC3\xB8" "de", "Fl\xC3\xB8" "de"},
        {"Windows-1252 fallback", "Fl\xF8" "de \x80", "Fl\xC3\xB8" "de \xE2\x82\xAC"},
        {"UTF-8 mark skipped", "\xEF\xBB\xBFx=1", "x=1"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(f.m_dir.File("n.txt"), c.bytes);
        EXPECT_EQ(ReadWholeTextFile(f.m_dir.File("n.txt")), c.text);
    }
    EXPECT_EQ(ReadWholeTextFile(f.m_dir.File("nothing.txt")), "");
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

TEST(TextFile, WriteTextFileCreatesTruncatesAndReportsFailure)
{
    CFoundationFixture f;
    const std::string path = f.m_dir.File("out.txt");
    EXPECT_TRUE(WriteTextFile(path, "long text here", false));
    EXPECT_TRUE(WriteTextFile(path, "short", false));
    EXPECT_EQ(ReadBytes(path), "short");
    EXPECT_TRUE(WriteTextFile(path, "", false));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);

    EXPECT_FALSE(WriteTextFile(f.m_dir.File("no/such/dir/x.txt"), "x", true));
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    EXPECT_FALSE(WriteTextFile(f.m_dir.File("no/such/dir/x.txt"), "x", false));
    auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText.rfind("Unable to generate the work file " + f.m_dir.File("no/such/dir/x.txt") + ".\n\n", 0), 0u);
    EXPECT_NE(calls[0].strText.find("\n\n(Have you started the program twice?)"), std::string::npos);

    // EnsureFileExists creates an empty file once and leaves it alone after.
    EXPECT_TRUE(CTextFile::EnsureFileExists(f.m_dir.File("e.ini")));
    WriteBytes(f.m_dir.File("e.ini"), "keep");
    EXPECT_TRUE(CTextFile::EnsureFileExists(f.m_dir.File("e.ini")));
    EXPECT_EQ(ReadBytes(f.m_dir.File("e.ini")), "keep");
}

// A full disk is told with the system's reason alone: the question about a
// second running copy belongs to other failures only.
TEST(TextFile, AFullDiskIsToldAsAFullDisk)
{
    CFoundationFixture f;
    const std::string path = f.m_dir.File("CheckPointHeader_01.txt");
    WriteBytes(path, "old");
    {
        CFullDisk disk("CheckPointHeader_01.txt", 2);
        EXPECT_FALSE(WriteTextFile(path, "Date=26/05/14\r\n", false));
    }
    EXPECT_EQ(ReadBytes(path), "old");
    auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "Unable to generate the work file " + path + ".\n\nNo space left on device");
}

// A file written whole goes in beside its place and is renamed over it: it
// keeps its mode, a link in its place is replaced (the file it pointed to
// stays), and a file nobody may write is refused with the message.
TEST(TextFile, WriteTextFileReplacesTheFileWholeAndNeverWritesThroughALink)
{
    CFoundationFixture f;
    CTempDir outside;
    const std::string strOutside = outside.File("elsewhere.txt");
    WriteBytes(strOutside, "elsewhere");
    const std::string strLink = f.m_dir.File("HeatDistributionHistory.txt");
    std::filesystem::create_symlink(strOutside, strLink);
    EXPECT_TRUE(WriteTextFile(strLink, "20,8, 8 8 4\n", false));
    EXPECT_EQ(ReadBytes(strOutside), "elsewhere");
    EXPECT_FALSE(std::filesystem::is_symlink(strLink));
    EXPECT_EQ(ReadBytes(strLink), "20,8, 8 8 4\n");

    const std::string strShared = f.m_dir.File("shared.txt");
    WriteBytes(strShared, "old");
    ::chmod(strShared.c_str(), 0640);
    EXPECT_TRUE(WriteTextFile(strShared, "new", false));
    struct stat st;
    ASSERT_EQ(::stat(strShared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(strShared), "new");

    const std::string strReadOnly = f.m_dir.File("readonly.txt");
    WriteBytes(strReadOnly, "kept");
    ::chmod(strReadOnly.c_str(), 0444);
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    EXPECT_FALSE(WriteTextFile(strReadOnly, "lost", false));
    EXPECT_EQ(ReadBytes(strReadOnly), "kept");
    ASSERT_EQ(f.m_prompt.Count(), 1u);
    EXPECT_EQ(f.m_prompt.Calls()[0].strText.rfind("Unable to generate the work file " + strReadOnly +
                                                      ".\n\nPermission denied\n\n",
                                                  0),
              0u);
    // Nothing but the files themselves is left in the folder.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.m_dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HeatDistributionHistory.txt", "readonly.txt", "shared.txt"}));
}

TEST(TextFile, FactoryCopies)
{
    CFoundationFixture f;
    ::mkdir(f.m_dir.File("MultiMedia").c_str(), 0755);
    ::mkdir(f.m_dir.File("MultiMedia/Factory").c_str(), 0755);
    WriteBytes(f.m_dir.File("MultiMedia/Factory/Result.htm"), "<p>[POS]</p>");

    // Missing factory file: false, nothing created.
    EXPECT_FALSE(EnsureTemplateFromFactory("MultiMedia/", "Nope.htm", "MultiMedia/Factory/"));
    EXPECT_FALSE(FileExists(f.m_dir.File("MultiMedia/Nope.htm")));
    // Copy when missing; with Windows separators too.
    EXPECT_TRUE(EnsureTemplateFromFactory("MultiMedia\\", "Result.htm", "MultiMedia\\Factory\\"));
    EXPECT_EQ(ReadBytes(f.m_dir.File("MultiMedia/Result.htm")), "<p>[POS]</p>");
    // Never replace the user's own copy.
    WriteBytes(f.m_dir.File("MultiMedia/Result.htm"), "mine");
    WriteBytes(f.m_dir.File("MultiMedia/Factory/Result.htm"), "new factory");
    EXPECT_TRUE(EnsureTemplateFromFactory("MultiMedia/", "Result.htm", "MultiMedia/Factory/"));
    EXPECT_EQ(ReadBytes(f.m_dir.File("MultiMedia/Result.htm")), "mine");

    std::string text;
    EXPECT_TRUE(LoadTemplate(text, "MultiMedia/", "Result.htm", "MultiMedia/Factory/"));
    EXPECT_EQ(text, "mine");
    // A template without factory copy is created empty.
    EXPECT_TRUE(LoadTemplate(text, "MultiMedia/", "Empty.htm", "MultiMedia/Factory/"));
    EXPECT_EQ(text, "");
    // A folder that does not exist: the message of texts 806-808.
    EXPECT_FALSE(LoadTemplate(text, "Gone/", "X.htm", "Gone/Factory/"));
    auto calls = f.m_prompt.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().strText, "Unable to find the X.htm model in the Gone/ folder.");
}

TEST(TextFile, RegistryHasNothing)
{
    EXPECT_EQ(CRegistryReader::GetInstance()->ReadString(CRegistryReader::eLocalMachine, "Software\\X", "Path"), "");
    CRegistryReader::DestroyInstance();
}

TEST(TextCodec, RoundTripsAndCuts)
{
    const std::string s = "a\xC3\xA6\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(s)), s);
    EXPECT_EQ(CutUtf8(s, 2), "a");
    EXPECT_EQ(CutUtf8(s, 3), "a\xC3\xA6");
    EXPECT_EQ(ToUtf8Lenient("\xE6\xF8\xE5"), "\xC3\xA6\xC3\xB8\xC3\xA5");
    EXPECT_TRUE(IsValidUtf8(s));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
}

TEST(TextFile, EnsureFileExistsNeverReplacesAFileItCannotRead)
{
    CFoundationFixture f;
    // A folder in the file's place: told once, left as it is.
    const std::string folder = f.m_dir.File("Brexovant.ini");
    ::mkdir(folder.c_str(), 0755);
    EXPECT_FALSE(CTextFile::EnsureFileExists(folder));
    EXPECT_FALSE(CTextFile::EnsureFileExists(folder));
    auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText.rfind("Unable to read the file " + folder + ".\n\nIs a directory\n\n", 0), 0u);

    // A file of another user that this one may not read (one start under sudo).
    const std::string own = f.m_dir.File("own/");
    ::mkdir(own.c_str(), 0755);
    ::chmod(f.m_dir.Path().c_str(), 0755);
    GiveToOtherUser(own);
    const std::string entry = own + "BrexovantEntry.ini";
    const std::string bytes = "[Entry]\r\nNoOfEntries=2\r\nDriver0=Ann\r\nDriver1=Bob\r\n";
    WriteBytes(entry, bytes);
    ::chmod(entry.c_str(), 0600);
    f.m_prompt.Clear();
    const auto result = RunAsOtherUser([&] {
        const bool bFirst = CTextFile::EnsureFileExists(entry);
        const bool bSecond = CTextFile::EnsureFileExists(entry);
        std::string s = std::string(bFirst ? "true" : "false") + (bSecond ? " true" : " false");
        for (const structPromptCall& call : f.m_prompt.Calls()) s += "|" + call.strText;
        return s;
    });
    if (!result) GTEST_SKIP() << kNoOtherUser;
    EXPECT_EQ(*result, "false false|Unable to read the file " + entry +
                           ".\n\nPermission denied\n\nBrexovant keeps running with what it could read and leaves "
                           "this file unchanged.");
    EXPECT_EQ(ReadBytes(entry), bytes);
}

TEST(TextFile, FactoryCopyAppearsWholeOrNotAtAll)
{
    CFoundationFixture f;
    ::mkdir(f.m_dir.File("Setups").c_str(), 0755);
    ::mkdir(f.m_dir.File("Setups/Factory").c_str(), 0755);
    // A source that fails part-way (a folder fails at its first read).
    ::mkdir(f.m_dir.File("Setups/Factory/Broken").c_str(), 0755);
    EXPECT_FALSE(EnsureTemplateFromFactory("Setups/", "Broken", "Setups/Factory/"));
    // A temporary file a killed copy left is removed by the next copy.
    WriteBytes(f.m_dir.File("Setups/.Club race.Ab12Cd"), "[Opt");
    WriteBytes(f.m_dir.File("Setups/Factory/Club race"), "[Options]\r\nRaceType=Heat race\r\n");
    EXPECT_TRUE(EnsureTemplateFromFactory("Setups/", "Club race", "Setups/Factory/"));
    EXPECT_EQ(ReadBytes(f.m_dir.File("Setups/Club race")), "[Options]\r\nRaceType=Heat race\r\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.m_dir.File("Setups"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Club race", "Factory"}));
}

}  // namespace TextFileTests
