/*
 * Tests of the settings-file layer: reading and writing keys, exact bytes on the disk, a cache
 * that follows outside changes, batches that land in one replace, file modes, faults, several
 * threads, another user, links and damaged files. Each test works in its own temporary folder, and
 * the fixture clears the process-wide cache before and after it. Many tests clear it again mid-way
 * so that the next read goes to the disk and not to what the program holds in memory. Crlf, ModeOf
 * and CountFiles let the tests compare exact bytes and permission bits, and see that no temporary
 * file was left beside a target.
 */
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <atomic>
#include <thread>

namespace IniFileTests {

namespace {
// The cache is shared by every test in the process, so it is cleared on both ends; no test then
// reads what an earlier one left in memory.
struct IniFileTest : ::testing::Test
{
    void SetUp() override { IniForgetCache(); }
    void TearDown() override { IniForgetCache(); }
    CTempDir dir;
};

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". A string that already holds CR LF would
// get CR CR LF, and the tests never pass one.
std::string Crlf(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// Keeps the permission, set-id and sticky bits: a regular file of 0100644 gives 0644. A failed
// stat gives 0, which matches no mode the tests expect.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Counts every entry of the folder, subfolders included, without going into them; the tests use it
// to see that no temporary file is left.
size_t CountFiles(const std::string& folder)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}
}  // namespace

TEST_F(IniFileTest, ReadCases)
{
    const std::string path = dir.File("r.ini");
    // A file with a key before any section, two keys and two sections whose names differ only in
    // case and blanks, quoted values, comments, and a value of 3000 characters.
    const std::string text =
        "top=before any section\n"
        "[Main]\n"
        "  Alpha  =  one two  \n"
        "alpha=second alpha\n"
        "Dq=\"x \"\n"
        "Sq='x '\n"
        "Mixed=\"x '\n"
        "Lone=\"\n"
        "Inner=a \"b\" c\n"
        ";Commented=yes\n"
        "  ; Spaced=yes\n"
        "Eq=a=b=c\n"
        "Empty=\n"
        "NoEquals\n"
        "[ main ]\n"
        "OnlyInSecond=2\n"
        "[Other]\n"
        "Alpha=other\n"
        "Long=" + std::string(3000, 'z') + "\n";
    WriteBytes(path, Crlf(text));

    // Each case reads one key with "default" as its fallback. Names match without case, and the
    // first key and the first section of a name win: "[ main ]" is the same section as "[Main]",
    // so OnlyInSecond is never found. Quotes go only when a matching pair encloses the value, a
    // line starting with ';' after blanks is a comment, and values are cut to 2047 characters.
    struct Case { const char* name; const char* section; const char* key; std::string expected; };
    const std::vector<Case> cases = {
        {"blanks trimmed", "Main", "Alpha", "one two"},
        {"names ignore case", "MAIN", "aLPHA", "one two"},
        {"first of two keys wins", "main", "alpha", "one two"},
        {"first of two sections wins", "Main", "OnlyInSecond", "default"},
        {"second section kept apart", "Other", "alpha", "other"},
        {"double quotes removed", "Main", "Dq", "x "},
        {"single quotes removed", "Main", "Sq", "x "},
        {"mismatched quotes kept", "Main", "Mixed", "\"x '"},
        {"lone quote kept", "Main", "Lone", "\""},
        {"inner quotes kept", "Main", "Inner", "a \"b\" c"},
        {"comment is no key", "Main", ";Commented", "default"},
        {"comment is no key (indented)", "Main", "; Spaced", "default"},
        {"value holding '='", "Main", "Eq", "a=b=c"},
        {"empty value", "Main", "Empty", ""},
        {"line without '='", "Main", "NoEquals", "default"},
        {"key before any section", "", "top", "default"},
        {"missing key", "Main", "Nothing", "default"},
        {"missing section", "Nowhere", "Alpha", "default"},
        {"long value cut", "Other", "Long", std::string(2047, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", path), c.expected);
    }
    // LF alone reads the same.
    WriteBytes(path, text);
    EXPECT_EQ(GetPrivateProfileString("main", "dq", "", path), "x ");

    // The default goes through the same trim and cut as a read value: "dflt  " comes back as
    // "dflt", and 3000 characters come back as 2047. Reading a file that is not there makes no
    // file.
    EXPECT_EQ(GetPrivateProfileString("A", "B", "dflt  ", dir.File("none.ini")), "dflt");
    EXPECT_EQ(GetPrivateProfileString("A", "B", std::string(3000, 'd'), dir.File("none.ini")).size(), 2047u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));

    // UTF-16LE with its byte-order mark: "[Sek]\r\nNavn=Dæk\r\n"
    const std::string strUtf16 = std::string("\xFF\xFE", 2) +
                                 std::string("[\0S\0e\0k\0]\0\r\0\n\0N\0a\0v\0n\0=\0D\0\xE6\0k\0\r\0\n\0", 34);
    WriteBytes(dir.File("w.ini"), strUtf16);
    // The UTF-16 text comes back as UTF-8, the non-ASCII letter as its two bytes.
    EXPECT_EQ(GetPrivateProfileString("sek", "navn", "", dir.File("w.ini")), "D\xC3\xA6k");
}

TEST_F(IniFileTest, IntegerReads)
{
    const std::string path = dir.File("i.ini");
    // Leading blanks and a sign are taken and digits read up to the first other character (12abc
    // gives 12). A value with no digits gives 0, not the default; only an empty value gives the
    // default. A 0x prefix is read as hex: 0x1F gives 31.
    WriteBytes(path, "[S]\r\nA=42\r\nB= -7 \r\nC=12abc\r\nD=abc\r\nE=\r\nF=0x1F\r\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "A", 5, path), 42);
    EXPECT_EQ(GetPrivateProfileInt("S", "B", 5, path), -7);
    EXPECT_EQ(GetPrivateProfileInt("S", "C", 5, path), 12);
    EXPECT_EQ(GetPrivateProfileInt("S", "D", 5, path), 0);
    EXPECT_EQ(GetPrivateProfileInt("S", "E", 5, path), 5);
    EXPECT_EQ(GetPrivateProfileInt("S", "F", 5, path), 31);
    EXPECT_EQ(GetPrivateProfileInt("S", "Missing", -3, path), -3);
    EXPECT_TRUE(WritePrivateProfileInt("S", "G", -12, path));
    EXPECT_EQ(GetPrivateProfileInt("S", "G", 0, path), -12);
}

TEST_F(IniFileTest, WriteCasesGiveExactBytes)
{
    struct Write { const char* section; const char* key; const char* value; };
    // Each case starts from its initial bytes (no file when nullopt), makes its writes in order
    // and compares the whole file. A null value deletes a key, a null key deletes the section, and
    // all null only flushes.
    struct Case { const char* name; std::optional<std::string> initial; std::vector<Write> writes; std::string expected; };
    const std::vector<Case> cases = {
        {"new file in write order", std::nullopt,
         {{"S1", "a", "1"}, {"S1", "b", "2"}, {"S2", "c", "3"}, {"S1", "d", "4"}},
         "[S1]\r\na=1\r\nb=2\r\nd=4\r\n[S2]\r\nc=3\r\n"},
        {"in place, comments and unknown keys kept", std::string("; head\r\n[S]\r\nKeep=1\r\n  Key = old \r\n; note\r\nOther=2\r\n"),
         {{"s", "KEY", "new"}},
         "; head\r\n[S]\r\nKeep=1\r\nKey=new\r\n; note\r\nOther=2\r\n"},
        {"new key after the section's last key", std::string("[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"),
         {{"A", "z", "3"}, {"B", "w", "4"}},
         "[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\nw=4\r\n"},
        {"new key into a section without keys", std::string("[A]\r\n; empty\r\n[B]\r\n"),
         {{"A", "k", "v"}},
         "[A]\r\nk=v\r\n; empty\r\n[B]\r\n"},
        {"new section at the end", std::string("[A]\r\nx=1\r\n"),
         {{"New", "k", "v"}},
         "[A]\r\nx=1\r\n[New]\r\nk=v\r\n"},
        {"LF alone read, CR LF written", std::string("[A]\nx=1\ny=2"),
         {{"A", "x", "5"}},
         "[A]\r\nx=5\r\ny=2\r\n"},
        {"delete by null value", std::string("[A]\r\nx=1\r\ny=2\r\nz=3\r\n"),
         {{"A", "y", nullptr}, {"A", "w", "4"}, {"A", "missing", nullptr}},
         "[A]\r\nx=1\r\nz=3\r\nw=4\r\n"},
        {"delete a section by null key", std::string("[A]\r\nx=1\r\n[B]\r\ny=2\r\n"),
         {{"a", nullptr, nullptr}},
         "[B]\r\ny=2\r\n"},
        {"line breaks in a value become blanks", std::nullopt,
         {{"A", "x", "1\r\n[Evil]\r\nk=2"}, {"A", "y", "a\nb"}},
         "[A]\r\nx=1  [Evil]  k=2\r\ny=a b\r\n"},
        {"flush with all null", std::string("[A]\r\nx=1\r\n"),
         {{nullptr, nullptr, nullptr}},
         "[A]\r\nx=1\r\n"},
    };
    // Each case gets its own file, w0.ini, w1.ini and on, so the case of line breaks, the ninth,
    // writes w8.ini.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("w" + std::to_string(n++) + ".ini");
        if (c.initial) WriteBytes(path, *c.initial);
        for (const Write& w : c.writes) EXPECT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, path));
        EXPECT_EQ(ReadBytes(path), c.expected);
    }
    // The CR and LF in the value became blanks, so "[Evil]" stayed inside x's value and no such
    // section was made.
    EXPECT_EQ(GetPrivateProfileString("Evil", "k", "none", dir.File("w8.ini")), "none");
}

TEST_F(IniFileTest, Utf16FileIsWrittenBackAsUtf8)
{
    const std::string path = dir.File("u.ini");
    WriteBytes(path, std::string("\xFF\xFE", 2) + std::string("[\0A\0]\0\r\0\n\0x\0=\0\xE6\0\r\0\n\0", 20));
    // A write that changes no value still leaves the file in our own form.
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "\xC3\xA6", path));
    // The byte-order mark is gone and the same setting is written as UTF-8 with CR LF.
    EXPECT_EQ(ReadBytes(path), "[A]\r\nx=\xC3\xA6\r\n");
}

TEST_F(IniFileTest, CacheFollowsChangesMadeOutside)
{
    const std::string path = dir.File("c.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "mine", path));
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "mine");

    // Replaced (as a checkpoint copy does).
    WriteBytes(dir.File("other.ini"), "[S]\r\nk=copied\r\n");
    // The rename gives the path a new file; the read must see it and not the cached copy.
    std::filesystem::rename(dir.File("other.ini"), path);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "copied");

    // Changed in place.
    WriteBytes(path, "[S]\r\nk=edited in place\r\n");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "edited in place");

    // Deleted, then written again: the new file holds only the new key.
    std::filesystem::remove(path);
    // Once the file is removed, a read gives the default, and the next write starts from nothing,
    // not from the copy once cached.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "gone", path), "gone");
    EXPECT_TRUE(WritePrivateProfileString("S", "j", "1", path));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nj=1\r\n");

    // A write after an outside change keeps that change.
    WriteBytes(path, "[S]\r\nj=1\r\nadded=outside\r\n");
    // The write starts from the file as changed outside, so the line added there stays.
    EXPECT_TRUE(WritePrivateProfileString("S", "j", "2", path));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nj=2\r\nadded=outside\r\n");
}

TEST_F(IniFileTest, BatchLandsInOneReplace)
{
    const std::string path = dir.File("b.ini");
    WriteBytes(path, "[E]\r\nNoOfEntries=0\r\n");
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    {
        // Writes inside the batch are held until the outer batch ends; the inner batch ending at
        // 830 writes nothing, as the unchanged bytes at 832 show.
        CIniBatch batch(path);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(WritePrivateProfileString("E", "Driver" + std::to_string(i), "name " + std::to_string(i), path));
        EXPECT_TRUE(WritePrivateProfileString("E", "NoOfEntries", "50", path));
        {
            CIniBatch inner(path);
            EXPECT_TRUE(WritePrivateProfileString("E", "Nested", "1", path));
        }
        // Nothing on disk yet; reads inside the program see the pending values.
        EXPECT_EQ(ReadBytes(path), "[E]\r\nNoOfEntries=0\r\n");
        EXPECT_EQ(GetPrivateProfileString("E", "Driver7", "", path), "name 7");
    }
    const std::string strBytes = ReadBytes(path);
    // NoOfEntries was already in the file, so it changes where it stands; the new keys follow in
    // write order after it, Nested last.
    EXPECT_EQ(strBytes.find("[E]\r\nNoOfEntries=50\r\nDriver0=name 0\r\n"), 0u);
    EXPECT_NE(strBytes.find("Driver49=name 49\r\nNested=1\r\n"), std::string::npos);
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A new inode means a new file was renamed over the old one.
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not rewritten in place
    EXPECT_EQ(CountFiles(dir.Path()), 1u);   // no temporary file left behind

    // A flush inside a batch writes the pending values at once.
    {
        CIniBatch batch(path);
        EXPECT_TRUE(WritePrivateProfileString("E", "NoOfEntries", "51", path));
        // The flush writes what the batch holds at once, without waiting for the batch to end.
        EXPECT_TRUE(FlushPrivateProfile(path));
        EXPECT_NE(ReadBytes(path).find("NoOfEntries=51"), std::string::npos);
    }
}

TEST_F(IniFileTest, UnchangedWriteLeavesTheFileAlone)
{
    const std::string path = dir.File("n.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", path));
    struct stat a, b;
    ASSERT_EQ(::stat(path.c_str(), &a), 0);
    // The same value again, and the deletion of a key that is not there, change nothing, so the
    // file is not replaced and keeps its inode.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", path));
    EXPECT_TRUE(WritePrivateProfileString("S", "gone", nullptr, path));
    ASSERT_EQ(::stat(path.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST_F(IniFileTest, FileModes)
{
    const std::string secret = dir.File("secret.ini");
    // A file marked private is made with mode 0600 on its first write.
    IniSetPrivate(secret);
    EXPECT_TRUE(WritePrivateProfileString("S", "Password", "41", secret));
    EXPECT_EQ(ModeOf(secret), 0600u);

    // An existing private file that was readable by others is tightened.
    const std::string old = dir.File("old.ini");
    WriteBytes(old, "[S]\r\n");
    ::chmod(old.c_str(), 0644);
    IniSetPrivate(old);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", old));
    EXPECT_EQ(ModeOf(old), 0600u);

    // Other files keep their mode; new ones get 0644.
    const std::string shared = dir.File("shared.ini");
    WriteBytes(shared, "[S]\r\n");
    ::chmod(shared.c_str(), 0640);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", shared));
    EXPECT_EQ(ModeOf(shared), 0640u);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", dir.File("fresh.ini")));
    EXPECT_EQ(ModeOf(dir.File("fresh.ini")), 0644u);
}

TEST_F(IniFileTest, FailedWriteIsReportedAndNotCached)
{
    // The folder is missing, so the write fails; the read after it gives the default, so the
    // failed value was not kept in memory.
    const std::string path = dir.File("no-such-folder/x.ini");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path));
    EXPECT_EQ(GetPrivateProfileString("S", "k", "default", path), "default");
    // Windows separators in the path are accepted.
    const std::string strBackslashed = dir.Path() + "sub\\y.ini";
    std::filesystem::create_directory(dir.File("sub"));
    // The backslash is taken as a folder separator, so the file lands in sub.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", strBackslashed));
    EXPECT_EQ(ReadBytes(dir.File("sub/y.ini")), "[S]\r\nk=v\r\n");
}

TEST_F(IniFileTest, WritersOnSeveralThreadsLoseNothing)
{
    // Four writers each put 50 keys in their own section, every tenth inside a batch, while a
    // reader keeps reading one key. Once all are joined the cache is cleared, so every key must be
    // on the disk, with no temporary file left.
    const std::string path = dir.File("t.ini");
    std::vector<std::thread> threads;
    // Atomic, as the reader tests it while the main thread sets it.
    std::atomic<bool> bStop{false};
    std::thread reader([&] {
        while (!bStop) GetPrivateProfileString("T0", "k0", "", path);
    });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &path] {
            for (int k = 0; k < 50; ++k) {
                if (k % 10 == 0) {
                    CIniBatch batch(path);
                    WritePrivateProfileString("T" + std::to_string(t), "k" + std::to_string(k), "v", path);
                } else {
                    WritePrivateProfileString("T" + std::to_string(t), "k" + std::to_string(k), "v", path);
                }
            }
        });
    for (std::thread& th : threads) th.join();
    // The reader stops only after every writer has ended, so its reads overlap all the writes.
    bStop = true;
    reader.join();
    IniForgetCache();
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 50; ++k)
            EXPECT_EQ(GetPrivateProfileString("T" + std::to_string(t), "k" + std::to_string(k), "", path), "v");
    EXPECT_EQ(CountFiles(dir.Path()), 1u);
}

TEST_F(IniFileTest, CarriageReturnsAreBlanks)
{
    // Line ends converted twice: CR CR LF.
    const std::string path = dir.File("crcrlf.ini");
    // A CR before CR LF, and the one after "Key", are taken as blanks and trimmed: "Key\r" is read
    // as Key.
    WriteBytes(path, "[PgmSetup]\r\r\nName=Club\r\r\nCOM_A = /dev/ttyUSB0 \r\r\nKey\r=v\r\r\n");
    EXPECT_EQ(GetPrivateProfileString("PgmSetup", "Name", "", path), "Club");
    EXPECT_EQ(GetPrivateProfileString("PgmSetup", "COM_A", "", path), "/dev/ttyUSB0");
    EXPECT_EQ(GetPrivateProfileString("PgmSetup", "Key", "", path), "v");
    // The section comes as pairs in file order; its first is Name with its trimmed value.
    EXPECT_EQ(GetPrivateProfileSection("PgmSetup", path).at(0), std::make_pair(std::string("Name"), std::string("Club")));
}

TEST_F(IniFileTest, KeysThatWouldNotReadBackAreRefused)
{
    const std::string path = dir.File("k.ini");
    WriteBytes(path, "[S]\r\nx=1\r\n");
    struct Case { const char* section; const char* key; };
    // Refused: an empty key, blanks only, a ';' at the start even after blanks, a '[' at the
    // start, an '=' or a line break in the key, and a ']' in the section name. None would read
    // back as the same key.
    const std::vector<Case> cases = {
        {"S", ""}, {"S", "   "}, {"S", ";comment"}, {"S", " ;x"}, {"S", "[Evil"}, {"S", "a=b"}, {"S", "\r\n"}, {"A]B", "k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, "v", path));
        // Refused for a new file as well, and no file is made, as 955 checks.
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, "v", dir.File("new.ini")));
    }
    EXPECT_EQ(ReadBytes(path), "[S]\r\nx=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.ini")));
    // What the cache gives is what a fresh read gives.
    IniForgetCache();
    // A fresh read of S finds only x, as the cache did.
    EXPECT_EQ(GetPrivateProfileSection("S", path).size(), 1u);
    // The blanks around " y " are trimmed; the key is written as y.
    EXPECT_TRUE(WritePrivateProfileString("S", " y ", "2", path));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, TheCutCountsCharactersNotBytes)
{
    // Each "\xC3\xA9" is one character of two bytes.
    std::string e2000, e3000;
    for (int i = 0; i < 2000; ++i) e2000 += "\xC3\xA9";
    for (int i = 0; i < 3000; ++i) e3000 += "\xC3\xA9";
    const std::string path = dir.File("e.ini");
    EXPECT_TRUE(WritePrivateProfileString("S", "Two", e2000, path));
    EXPECT_TRUE(WritePrivateProfileString("S", "Three", e3000, path));
    IniForgetCache();
    EXPECT_EQ(GetPrivateProfileString("S", "Two", "", path), e2000);
    // 3000 characters are cut to 2047 characters, 4094 bytes, and never inside a character; a
    // default of 3000 is cut the same way.
    EXPECT_EQ(GetPrivateProfileString("S", "Three", "", path), e3000.substr(0, 2 * 2047));
    EXPECT_EQ(GetPrivateProfileString("S", "Missing", e3000, path), e3000.substr(0, 2 * 2047));
}

TEST_F(IniFileTest, UnreadableOrReadOnlyFilesAreNeverReplaced)
{
    // Nobody may write a file of mode 0444, whoever runs the program.
    const std::string ro = dir.File("ro.ini");
    WriteBytes(ro, "[S]\r\nk=old\r\n");
    ::chmod(ro.c_str(), 0444);
    // The write of a 0444 file fails with EACCES kept as its write fault, while the read still
    // works with no read fault and the mode stays.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", ro));
    EXPECT_EQ(ReadBytes(ro), "[S]\r\nk=old\r\n");
    EXPECT_EQ(ModeOf(ro), 0444u);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", ro), "old");
    EXPECT_EQ(IniGetFault(ro).nWriteError, EACCES);
    EXPECT_EQ(IniGetFault(ro).nReadError, 0);
    // Writable again: the write goes through and the fault is gone.
    ::chmod(ro.c_str(), 0644);
    // Once the file is writable again, the next write goes through and clears the fault.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", ro));
    EXPECT_EQ(ReadBytes(ro), "[S]\r\nk=new\r\n");
    EXPECT_EQ(IniGetFault(ro).nWriteError, 0);

    // A folder where the file should be cannot be read: not taken as empty.
    const std::string folder = dir.File("folder.ini");
    std::filesystem::create_directory(folder);
    // A folder at the path reads as the default, fails to be written or flushed, stays a folder,
    // and is kept as a read fault of EISDIR.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "default", folder), "default");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", folder));
    EXPECT_FALSE(FlushPrivateProfile(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(IniGetFault(folder).nReadError, EISDIR);
}

TEST_F(IniFileTest, AsAnotherUserUnreadableAndUnwritableFilesStayUnchanged)
{
    // The data folder belongs to the user; the files do not.
    const std::string strOwn = dir.File("own/");
    std::filesystem::create_directory(strOwn);
    ::chmod(dir.Path().c_str(), 0755);
    GiveToOtherUser(strOwn);
    const std::string strSecret = strOwn + "Brexovant.ini";  // what one start under sudo leaves
    const std::string strShared = strOwn + "shared.ini";
    const std::string strSecretBytes = "[PgmSetup]\r\nCOM_A=/dev/ttyUSB0\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n";
    WriteBytes(strSecret, strSecretBytes);
    ::chmod(strSecret.c_str(), 0600);
    WriteBytes(strShared, "[S]\r\nk=old\r\n");
    ::chmod(strShared.c_str(), 0644);
    // A read-only folder with the user's own file in it.
    const std::string strLocked = dir.File("locked/");
    std::filesystem::create_directory(strLocked);
    ::chmod(strLocked.c_str(), 0755);
    WriteBytes(strLocked + "mine.ini", "[S]\r\nk=old\r\n");
    GiveToOtherUser(strLocked + "mine.ini");

    // The steps run as another user and return one string; the result is empty when no other user
    // can be had, and the test is skipped. The cache is cleared first so the reads go to the disk
    // as that user.
    const auto result = RunAsOtherUser([&] {
        IniForgetCache();
        std::string s;
        s += "secret:" + GetPrivateProfileString("TrkSetup", "NumberOfLanes", "none", strSecret);
        s += WritePrivateProfileString("TrkSetup", "NumberOfLanes", "8", strSecret) ? " written" : " refused";
        s += WritePrivateProfileString("New", "k", "v", strSecret) ? " written" : " refused";
        s += " read error " + std::to_string(IniGetFault(strSecret).nReadError);
        s += "; shared:" + GetPrivateProfileString("S", "k", "none", strShared);
        s += WritePrivateProfileString("S", "k", "new", strShared) ? " written" : " refused";
        s += " write error " + std::to_string(IniGetFault(strShared).nWriteError);
        s += "; locked:" + GetPrivateProfileString("S", "k", "none", strLocked + "mine.ini");
        s += WritePrivateProfileString("S", "k", "new", strLocked + "mine.ini") ? " written" : " refused";
        s += " write error " + std::to_string(IniGetFault(strLocked + "mine.ini").nWriteError);
        return s;
    });
    if (!result) GTEST_SKIP() << kNoOtherUser;
    const std::string strAccess = std::to_string(EACCES);
    // The secret file reads as "none" and both writes are refused with EACCES as read fault; the
    // shared and the locked file read their old value and refuse the write with EACCES.
    EXPECT_EQ(*result, "secret:none refused refused read error " + strAccess + "; shared:old refused write error " +
                           strAccess + "; locked:old refused write error " + strAccess);
    EXPECT_EQ(ReadBytes(strSecret), strSecretBytes);
    EXPECT_EQ(ModeOf(strSecret), 0600u);
    EXPECT_EQ(ReadBytes(strShared), "[S]\r\nk=old\r\n");
    EXPECT_EQ(ReadBytes(strLocked + "mine.ini"), "[S]\r\nk=old\r\n");
    // Nothing was made in own/: no temporary file and no new file.
    EXPECT_EQ(CountFiles(strOwn), 2u);
}

TEST_F(IniFileTest, StaleTemporaryFilesAreRemovedBeforeAReplace)
{
    const std::string path = dir.File("Brexovant.ini");
    WriteBytes(path, "[S]\r\nk=1\r\n");
    // Stale names are a dot, the file's whole name, a dot and six letters or digits; the kept
    // names differ in one of these and are left alone.
    const std::vector<std::string> stale = {".Brexovant.ini.a1B2c3", ".Brexovant.ini.zzzzzz"};
    const std::vector<std::string> kept = {".Brexovant.ini.keep", ".Other.ini.abcdef", "Brexovant.ini.abcdef"};
    for (const std::string& s : stale) WriteBytes(dir.File(s), "[S]\r\nk=half");
    for (const std::string& s : kept) WriteBytes(dir.File(s), "x");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", path));
    for (const std::string& s : stale) EXPECT_FALSE(std::filesystem::exists(dir.File(s))) << s;
    for (const std::string& s : kept) EXPECT_TRUE(std::filesystem::exists(dir.File(s))) << s;
    // Only the settings file and the kept names remain.
    EXPECT_EQ(CountFiles(dir.Path()), 1u + kept.size());
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=2\r\n");
}

// A settings file that is a symbolic link is replaced by the new file; the
// file it pointed to stays as it was. A data folder that is a link is used.
TEST_F(IniFileTest, ALinkIsReplacedNotFollowed)
{
    CTempDir outside;
    const std::string strOutside = outside.File("elsewhere.ini");
    WriteBytes(strOutside, "[S]\r\nk=outside\r\n");
    const std::string path = dir.File("Brexovant.ini");
    std::filesystem::create_symlink(strOutside, path);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "outside");
    // The write makes a plain file where the link was; the file it pointed to keeps its old bytes.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", path));
    EXPECT_EQ(ReadBytes(strOutside), "[S]\r\nk=outside\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=new\r\n");

    const std::string strLinkedFolder = dir.File("data");
    // A linked folder in the path is followed, so this write lands in the outside file.
    std::filesystem::create_directory_symlink(outside.Path(), strLinkedFolder);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "through", strLinkedFolder + "/elsewhere.ini"));
    EXPECT_EQ(ReadBytes(strOutside), "[S]\r\nk=through\r\n");
}

// A file that holds no settings the reader understands is kept as NAME.bad
// before its first replace, and the notice handler hears of it once.
TEST_F(IniFileTest, AFileOfNoSettingsIsKeptAsBadBeforeItsFirstReplace)
{
    // Static, so the hook's lambda, which takes no captures, can add to it.
    static std::vector<std::string> s_notices;
    s_notices.clear();
    CScopedHook<CIniNoticeHook> noticeRecorder([](const std::string& strFile) { s_notices.push_back(strFile); });
    struct Case {
        const char* name;
        std::string bytes;
        bool bBad;
    };
    // bBad is whether the file counts as holding no settings: text outside any section and bytes
    // that are not text count; an empty file, comments only, a section, and UTF-16 with its mark
    // do not.
    const std::vector<Case> cases = {
        {"random bytes", std::string("\x8f\x00\xd3k=\x01\xfe\r\n[\x00\x99", 12), true},
        {"text without a section", "just some text\r\nkey=value\r\n", true},
        {"empty", "", false},
        {"comments and blank lines", "; note\r\n\r\n", false},
        {"a section", "[S]\r\nold=1\r\n", false},
        {"UTF-16 with its mark", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_notices.clear();
        const std::string path = dir.File("case.ini");
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".bad");
        IniForgetCache();
        WriteBytes(path, c.bytes);
        // The fault is known from the read, before any write.
        EXPECT_EQ(IniGetFault(path).bNoSettings, c.bBad);
        // Two writes, yet the file is kept as bad and the notice heard only once, on the first
        // replace.
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", path));
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", path));
        EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "2");
        // The new file holds no NUL byte, whatever the old one held.
        EXPECT_EQ(ReadBytes(path).find('\0'), std::string::npos);
        EXPECT_EQ(std::filesystem::exists(path + ".bad"), c.bBad);
        EXPECT_EQ(IniGetFault(path).bBadKept, c.bBad);
        if (c.bBad) {
            EXPECT_EQ(ReadBytes(path + ".bad"), c.bytes);
            // The kept copy has the old bytes and is closed to others.
            EXPECT_EQ(ModeOf(path + ".bad"), 0600u);
            EXPECT_EQ(s_notices, std::vector<std::string>{path});
        } else {
            EXPECT_TRUE(s_notices.empty());
        }
    }
}

// Replacing a file kept as bad keeps every line the reader understood: only
// lines that hold a NUL byte are left out, every other line stays as it was.
TEST_F(IniFileTest, AReplacedBadFileKeepsWhatWasUnderstood)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string after;  // the file once S/k=1 is written
    };
    // Lines with a NUL byte are dropped and every other line stays as it was; S/k goes after the
    // keys of an S already there, or into a new section at the end.
    const std::vector<Case> cases = {
        {"text without a section", "just some text\r\nkey=value\r\n",
         "just some text\r\nkey=value\r\n[S]\r\nk=1\r\n"},
        {"zeros inside one section", "[A]\r\na=1\r\n\0\0\0\0\r\n[B]\r\nb=2\r\n"s,
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n[S]\r\nk=1\r\n"},
        {"zeros at the end, no line end", "[S]\r\nold=7\r\n[T]\r\nt=3\r\n\0\0\0"s,
         "[S]\r\nold=7\r\nk=1\r\n[T]\r\nt=3\r\n"},
        {"zeros after a section name", "[S]\0\0\r\nold=7\r\n"s, "[S]\r\nold=7\r\nk=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("kept.ini");
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".bad");
        IniForgetCache();
        WriteBytes(path, c.bytes);
        // Each case counts as a file of no settings before the write.
        ASSERT_TRUE(IniGetFault(path).bNoSettings);
        EXPECT_TRUE(WritePrivateProfileString("S", "k", "1", path));
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_EQ(ReadBytes(path + ".bad"), c.bytes);
        // What was written is no damaged file: it is not kept as bad again.
        IniForgetCache();
        EXPECT_FALSE(IniGetFault(path).bNoSettings);
        EXPECT_EQ(GetPrivateProfileString("S", "k", "", path), "1");
    }
}

// A line that holds a NUL byte is no setting: it is not read, as it is not
// written back when the damaged file is replaced, so a value never shows up
// first and is gone after the next write.
TEST_F(IniFileTest, ALineWithANulIsNeverReadAsAKey)
{
    using namespace std::string_literals;
    const std::string path = dir.File("nul.ini");
    // Lines b, c and d hold a NUL byte, so only a and e are keys.
    WriteBytes(path, "[S]\r\na=1\r\nb=2\0\0\0\r\nc\0=3\r\n\0\0d=4\r\ne=5\r\n"s);
    const auto Read = [&] {
        std::vector<std::string> keys;
        for (const auto& pair : GetPrivateProfileSection("S", path)) keys.push_back(pair.first + "=" + pair.second);
        return keys;
    };
    const std::vector<std::string> expected = {"a=1", "e=5"};
    EXPECT_EQ(Read(), expected);
    // b is not read, though its text before the NUL looks like a key.
    EXPECT_EQ(GetPrivateProfileString("S", "b", "none", path), "none");
    // The write replaces the file and leaves out the NUL lines, so a, e and the new f are all that
    // remain.
    EXPECT_TRUE(WritePrivateProfileString("S", "f", "6", path));
    IniForgetCache();
    EXPECT_EQ(Read(), (std::vector<std::string>{"a=1", "e=5", "f=6"}));
    EXPECT_EQ(ReadBytes(path), "[S]\r\na=1\r\ne=5\r\nf=6\r\n");
}

}  // namespace IniFileTests
