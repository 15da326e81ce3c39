/*
 * Tests the typed settings items, each bound to one key of one INI section. An item parses its
 * stored text when it is built, keeps the value in memory, and writes back only when Set changes
 * that value. Each test writes INI bytes directly with WriteBytes, builds items over them, and
 * checks both Get and the exact file bytes with ReadBytes. The cases cover parsing, defaults,
 * clamping, filename splitting, reading and writing other files, length limits and write failures.
 */
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/PersistBase.h"
#include "CoreCode/Settings/PersistBool.h"
#include "CoreCode/Settings/PersistCString.h"
#include "CoreCode/Settings/PersistDouble.h"
#include "CoreCode/Settings/PersistFilename.h"
#include "CoreCode/Settings/PersistLong.h"
#include "CoreCode/Settings/PersistPassword.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace PersistBaseTests {

namespace {
struct PersistTest : ::testing::Test
{
    // The INI cache is dropped before and after every test, so text cached from one test's file is
    // never read by the next.
    PersistTest() { IniForgetCache(); }
    ~PersistTest() override { IniForgetCache(); }
    CFoundationFixture f;
    // Each test's settings file lives in the fixture's own folder.
    std::string ini = f.m_dir.File("Brexovant.ini");
};
}  // namespace

TEST_F(PersistTest, ValuesParsedFromTheirStoredText)
{
    struct Case { const char* stored; bool flag; double dbl; int lng; };
    // The bool is true only when the text starts with the number 1, as in "1abc" or " 1"; "yes"
    // and "true" are false. The long takes the leading integer clamped to the int range, so
    // 99999999999 gives 2147483647. The double accepts a comma as the decimal point and reads 2:30
    // as 2*60+30, about 150.
    const std::vector<Case> cases = {
        {"1", true, 1.0, 1},
        {"0", false, 0.0, 0},
        {"yes", false, 0.0, 0},
        {"true", false, 0.0, 0},
        {"1abc", true, 1.0, 1},
        {" 1", true, 1.0, 1},  // blanks trimmed by the profile read
        {"1,5", true, 1.5, 1},
        {"2:30", false, 150.00000476837158, 2},
        {"-42", false, -42.0, -42},
        {"99999999999", false, 99999999999.0, 2147483647},
        {"", false, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The same stored text goes under all three keys, so each row shows how the bool, double
        // and long read one text.
        WriteBytes(ini, std::string("[S]\r\nB=") + c.stored + "\r\nD=" + c.stored + "\r\nL=" + c.stored + "\r\n");
        CPersistBool b("S", "B", true, ini);
        // The defaults (true, 7.0, 7) show that an empty or unparsable value gives zero or false,
        // not the default.
        CPersistDouble d("S", "D", 7.0, ini);
        CPersistLong l("S", "L", 7, ini);
        EXPECT_EQ(b.Get(), c.flag);
        EXPECT_EQ(b.IsFalse(), !c.flag);
        EXPECT_DOUBLE_EQ(d.Get(), c.dbl);
        EXPECT_EQ(l.Get(), c.lng);
    }
}

TEST_F(PersistTest, DefaultsAndStoredForms)
{
    CPersistLong l("S", "L", -3, ini);
    CPersistDouble d("S", "D", 1.5, ini);
    CPersistBool b("S", "B", true, ini);
    CPersistCString s("S", "T", "text", ini);
    CPersistPassword p("S", "P", "clear", ini);
    EXPECT_EQ(l.Get(), -3);
    EXPECT_EQ(l.GetDefaultText(), "-3");
    EXPECT_DOUBLE_EQ(d.Get(), 1.5);
    // The double's default text has six decimals, the same form Set writes (0.250000 below).
    EXPECT_EQ(d.GetDefaultText(), "1.500000");
    EXPECT_TRUE(b.IsTrue());
    EXPECT_EQ(b.GetDefaultText(), "1");
    EXPECT_EQ(s.Get(), "text");
    EXPECT_EQ(p.Get(), "clear");  // the key is missing: the default clear text
    // A password's default text is the scrambled form, as stored, while Get gives the clear text.
    EXPECT_EQ(p.GetDefaultText(), CUtil::ScramblePassword("clear"));
    const std::vector<int> types = {l.GetType(), d.GetType(), b.GetType(), s.GetType(), p.GetType()};
    // Type codes: long 0, double 1, bool 2, text 3, password 5; the filename kind is checked later
    // as eFilename.
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_FALSE(std::filesystem::exists(ini));  // reading writes nothing

    // Each Set returns true because it changes the held value, and it writes at once, appending
    // keys in the order they were set.
    EXPECT_TRUE(l.Set(12));
    EXPECT_TRUE(d.Set(0.25));
    EXPECT_TRUE(b.Set(false));
    EXPECT_TRUE(s.Set("Text"));  // case matters
    EXPECT_TRUE(p.Set("s3cret"));
    EXPECT_EQ(ReadBytes(ini), "[S]\r\nL=12\r\nD=0.250000\r\nB=0\r\nT=Text\r\nP=" +
                                  CUtil::ScramblePassword("s3cret") + "\r\n");
    struct stat st;
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // it holds a secret

    CPersistPassword again("S", "P", "clear", ini);
    // A new item reads the scrambled text and returns it unscrambled.
    EXPECT_EQ(again.Get(), "s3cret");
}

TEST_F(PersistTest, UnchangedSetWritesNothing)
{
    CPersistLong l("S", "L", 5, ini);
    CPersistCString s("S", "T", "x", ini);
    // Set returns false and writes nothing when the value equals the one held, so no file is
    // created.
    EXPECT_FALSE(l.Set(5));
    EXPECT_FALSE(s.Set("x"));
    EXPECT_FALSE(std::filesystem::exists(ini));

    EXPECT_TRUE(l.Set(6));
    // Someone else changes the file; setting the value held in memory still writes nothing.
    WriteBytes(ini, "[S]\r\nL=99\r\n");
    // Set compares with memory, not with the file, so the outside change to 99 survives until Load
    // rereads it.
    EXPECT_FALSE(l.Set(6));
    EXPECT_EQ(ReadBytes(ini), "[S]\r\nL=99\r\n");
    EXPECT_EQ(l.Get(), 6);
    l.Load();
    EXPECT_EQ(l.Get(), 99);
}

TEST_F(PersistTest, LongTextWrittenWholeReadBackCut)
{
    CPersistCString s("S", "T", "", ini);
    const std::string strLong(3000, 'q');
    EXPECT_TRUE(s.Set(strLong));
    EXPECT_EQ(s.Get(), strLong);
    EXPECT_NE(ReadBytes(ini).find("T=" + strLong + "\r\n"), std::string::npos);
    s.Load();
    // Set keeps and writes all 3000 letters, but reading from the file yields only 2047 of them.
    EXPECT_EQ(s.Get(), std::string(2047, 'q'));
}

TEST_F(PersistTest, FilenameSplits)
{
    struct Case { const char* value; const char* whole; const char* folder; const char* name; };
    const std::vector<Case> cases = {
        {"C:/Web/Live/index.htm", "C:\\Web\\Live\\index.htm", "C:\\Web\\Live\\", "index.htm"},
        {"results\\day1.htm", "results/day1.htm", "results/", "day1.htm"},
        {"index.htm", "index.htm", "", "index.htm"},
        {"C:index.htm", "C:index.htm", "C:", "index.htm"},
        {"/home/club/web/live.htm", "/home/club/web/live.htm", "/home/club/web/", "live.htm"},
    };
    // Set normalises separators: with a drive prefix such as C: they become backslashes, otherwise
    // forward slashes. GetFolder keeps the trailing separator and is empty when there is none.
    CPersistFilename fn("ScoreBoard", "F", "", ini);
    EXPECT_EQ(fn.GetType(), CPersistBase::eFilename);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(fn.Set(c.value));
        EXPECT_EQ(fn.Get(), c.whole);
        EXPECT_EQ(fn.GetFolder(), c.folder);
        EXPECT_EQ(fn.GetFileName(), c.name);
        // The stored text is the normalised form, read straight from the profile.
        EXPECT_EQ(GetPrivateProfileString("ScoreBoard", "F", "", ini), c.whole);
    }
}

TEST_F(PersistTest, FilenameWritesBackWhatItReads)
{
    const std::string other = f.m_dir.File("setup.ini");
    CPersistFilename fn("ScoreBoard", "FTPAutoFilename", "ZeruRudado.htm", ini);
    // Building the item writes its default into its own file, though nothing was set.
    EXPECT_EQ(ReadBytes(ini), "[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n");
    // Loading from another file takes its value and saves it to the item's own file.
    WriteBytes(other, "[ScoreBoard]\r\nFTPAutoFilename=web\\live.htm\r\n");
    // LoadFrom turns the backslash into a slash and writes the result to the item's own file; the
    // other file keeps its text.
    fn.LoadFrom(other);
    EXPECT_EQ(fn.Get(), "web/live.htm");
    EXPECT_EQ(ReadBytes(ini), "[ScoreBoard]\r\nFTPAutoFilename=web/live.htm\r\n");
    EXPECT_EQ(ReadBytes(other), "[ScoreBoard]\r\nFTPAutoFilename=web\\live.htm\r\n");
}

TEST_F(PersistTest, LoadFromAndSaveToTouchOnlyTheOtherFile)
{
    const std::string other = f.m_dir.File("race.ini");
    CPersistLong l("Options", "Heat", 1, ini);
    CPersistCString s("Options", "Event", "", ini);
    EXPECT_TRUE(l.Set(3));
    WriteBytes(other, "[Options]\r\nHeat=7\r\n");
    l.LoadFrom(other);
    s.LoadFrom(other);
    // The long's own file still says 3, and the key missing from the other file leaves the text
    // empty.
    EXPECT_EQ(l.Get(), 7);
    EXPECT_EQ(s.Get(), "");
    EXPECT_EQ(ReadBytes(ini), "[Options]\r\nHeat=3\r\n");
    EXPECT_TRUE(s.Set("Club night"));
    // SaveTo adds the key to the other file after the keys already there.
    s.SaveTo(other);
    EXPECT_EQ(ReadBytes(other), "[Options]\r\nHeat=7\r\nEvent=Club night\r\n");
}

TEST_F(PersistTest, LongSetClampsToTheStoredRangeAsTheParserDoes)
{
    CPersistLong l("S", "L", 0, ini);
    struct Case { long set; int held; const char* stored; };
    const std::vector<Case> cases = {
        {3000000000L, 2147483647, "L=2147483647\r\n"},
        {-3000000000L, -2147483647 - 1, "L=-2147483648\r\n"},
        {2147483647L, 2147483647, "L=2147483647\r\n"},
        {-12L, -12, "L=-12\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Set clamps a long to the int range; the stored text and a reload give the same clamped
        // value.
        l.Set(c.set);
        EXPECT_EQ(l.Get(), c.held);
        EXPECT_NE(ReadBytes(ini).find(c.stored), std::string::npos);
        l.Load();
        EXPECT_EQ(l.Get(), c.held);
    }
    // A value read from the file beyond the range is its nearest limit too.
    WriteBytes(ini, "[S]\r\nL=3000000000\r\n");
    l.Load();
    EXPECT_EQ(l.Get(), 2147483647);
}

TEST_F(PersistTest, TwoThousandAccentedLettersRoundTrip)
{
    std::string strValue;
    // 2000 two-byte letters make 4000 bytes, all read back, whereas 3000 one-byte letters were cut
    // to 2047, so that cut is not a byte count.
    for (int i = 0; i < 2000; ++i) strValue += "\xC3\xA9";
    {
        CPersistCString s("S", "T", "", ini);
        EXPECT_TRUE(s.Set(strValue));
    }
    // The first item is gone and the cache dropped, so the second item really reads the file.
    IniForgetCache();
    CPersistCString again("S", "T", "", ini);
    EXPECT_EQ(again.Get(), strValue);
}

TEST_F(PersistTest, AFailedWriteIsToldOncePerFile)
{
    // Nobody may write a file of mode 0444: the value stays in memory, the file
    // stays as it is, and the user hears of it once.
    WriteBytes(ini, "[S]\r\nL=1\r\n");
    ::chmod(ini.c_str(), 0444);
    CPersistLong l("S", "L", 0, ini);
    CPersistCString s("S", "T", "", ini);
    // Set still returns true: the change is kept in memory though the write fails.
    EXPECT_TRUE(l.Set(2));
    EXPECT_TRUE(s.Set("x"));
    EXPECT_TRUE(l.Set(3));
    EXPECT_EQ(l.Get(), 3);
    EXPECT_EQ(ReadBytes(ini), "[S]\r\nL=1\r\n");
    const auto calls = f.m_prompt.Calls();
    // Three failed writes to one file produce a single non-modal prompt.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "Unable to save the file " + ini +
                                    ".\n\nPermission denied\n\nChanges are kept while Brexovant runs but are not saved "
                                    "to this file.");
    EXPECT_TRUE(calls[0].bNonModal);
}

}  // namespace PersistBaseTests
