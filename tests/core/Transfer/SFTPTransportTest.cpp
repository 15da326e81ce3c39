// The SFTP transport against a private sshd on 127.0.0.1, and its path rules.
#include "CoreCode/Singletons/Watch.h"
#include "SshServer.h"
#include "TestSupport.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/SFTP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <thread>

namespace SFTPTransportTests {

namespace fs = std::filesystem;

namespace {
// Splits the trace on CRLF and keeps, for each line, the text after its second space; for example
// "X Y Before logon" gives "Before logon". A line with fewer than two spaces still adds an empty
// string, so counts taken by Mark keep lining up with TraceSince.
std::vector<std::string> TraceTexts(const std::string& strTrace)
{
    std::vector<std::string> vecTexts;
    size_t nStart = 0;
    while (nStart < strTrace.size()) {
        size_t nEnd = strTrace.find("\r\n", nStart);
        if (nEnd == std::string::npos) nEnd = strTrace.size();
        const std::string strLine = strTrace.substr(nStart, nEnd - nStart);
        const size_t nFirst = strLine.find(' ');
        const size_t nSecond = nFirst == std::string::npos ? nFirst : strLine.find(' ', nFirst + 1);
        vecTexts.push_back(nSecond == std::string::npos ? std::string() : strLine.substr(nSecond + 1));
        // Skipping the two-byte separator; a final piece without CRLF sets nStart past the end,
        // which also ends the loop.
        nStart = nEnd + 2;
    }
    return vecTexts;
}

bool Contains(const std::vector<std::string>& vecTexts, const std::string& strText)
{
    return std::find(vecTexts.begin(), vecTexts.end(), strText) != vecTexts.end();
}

// Builds a deterministic byte string of any length, so an upload or download can be compared with
// a fresh call using the same size; for example bytes 0 and 1 are 0 and 7.
std::string Pattern(size_t nSize)
{
    std::string str(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i) str[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return str;
}

// Every process below pid, read from /proc.
std::vector<pid_t> Descendants(pid_t pidRoot)
{
    // Repeats full scans of /proc, adding any process whose parent is already in the set, until a
    // pass adds nothing; this also catches a child listed before its parent. The root is only the
    // seed and is removed before returning.
    std::vector<pid_t> vecFound{pidRoot};
    bool bMore = true;
    while (bMore) {
        bMore = false;
        std::error_code ec;
        // With an error code, a failed /proc scan ends the pass quietly instead of throwing.
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string strName = entry.path().filename();
            if (strName.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string strStat = ReadBytes(entry.path().string() + "/stat");
            // The command name in stat is in parentheses and may contain spaces or ')', so parsing
            // starts after the last ')', where the state and the parent pid follow.
            const size_t nClose = strStat.rfind(')');
            if (nClose == std::string::npos) continue;
            int nParent = 0;
            char cState = 0;
            if (std::sscanf(strStat.c_str() + nClose + 1, " %c %d", &cState, &nParent) != 2) continue;
            const pid_t pid = static_cast<pid_t>(std::stoi(strName));
            if (std::find(vecFound.begin(), vecFound.end(), nParent) != vecFound.end() &&
                std::find(vecFound.begin(), vecFound.end(), pid) == vecFound.end()) {
                vecFound.push_back(pid);
                bMore = true;
            }
        }
    }
    vecFound.erase(vecFound.begin());
    return vecFound;
}

// Starts a private sshd for each test, or skips the test when one cannot be run, and reads the
// client's trace file back as lines without their first two fields.
class SFTPTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhy = CSshServer::WhyUnavailable();
        if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
        // The server works in m_work; its log is printed if it fails to start.
        ASSERT_TRUE(m_server.Start(m_work.Path())) << m_server.Log();
        if (!CSshServer::HasPasswordAccount())
            std::printf("Not root: only the key cases run, as the current user.\n");
    }
    void TearDown() override
    {
        m_server.Stop();
        CWatch::DestroyInstance();
    }

    // The transport writes its trace to FTPTrace.txt in the foundation's folder, so this rereads
    // the whole file each time.
    std::string Trace() { return ReadBytes(m_foundation.m_dir.File("FTPTrace.txt")); }
    // Returns only the lines written after Mark returned nMark; the mark is clamped, so a mark
    // past the end gives an empty list instead of a bad iterator.
    std::vector<std::string> TraceSince(size_t nMark)
    {
        std::vector<std::string> vecTexts = TraceTexts(Trace());
        return std::vector<std::string>(vecTexts.begin() + static_cast<long>(std::min(nMark, vecTexts.size())),
                                        vecTexts.end());
    }
    size_t Mark() { return TraceTexts(Trace()).size(); }
    // Key logon: the passphrase goes in the password argument and the client key path in the last
    // one.
    bool LogonByKey(CSFTP& sftp)
    {
        return sftp.Logon("127.0.0.1", m_server.User(), m_server.Passphrase(), m_server.ClientKey());
    }
    // Waits until the server has logged the end of nConnections connections
    // since the log's size was nLogMark: what it logs of them is all there.
    bool WaitForServerToLogEnds(size_t nLogMark, int nConnections)
    {
        // Counts every occurrence of any of the three phrases after the mark and succeeds once the
        // total reaches nConnections, so the log is complete before tests search it for what must
        // not be there.
        return WaitUntil([&] {
            const std::string strLog = m_server.Log().substr(nLogMark);
            int nEnds = 0;
            for (const char* pszEnd : {"Connection closed by ", "Connection reset by ", "Disconnected from "})
                for (size_t n = strLog.find(pszEnd); n != std::string::npos; n = strLog.find(pszEnd, n + 1)) ++nEnds;
            return nEnds >= nConnections;
        });
    }

    // m_local holds the client-side files, separate from m_work, which the server is started with.
    CFoundationFixture m_foundation;
    CTempDir m_work;
    CTempDir m_local;
    CSshServer m_server;
};
}  // namespace

// Relative names join the current folder; a leading slash is taken from the login folder unless
// the name already begins with the login folder as a whole component. "/home/uvw" only shares
// characters with "/home/u", so it gets the prefix; "." and ".." stay as written.
TEST(SFTPResolvePath, FollowsItsRulesAndRemovesNothing)
{
    struct Case {
        const char* login;
        const char* current;
        const char* name;
        const char* expected;
    };
    // A login folder of "/" or with a trailing slash adds no doubled slash, and an empty login and
    // current folder leave names as given.
    const Case cases[] = {
        {"/home/u", "/home/u/site", "index.htm", "/home/u/site/index.htm"},
        {"/home/u", "/home/u/site", "/home/u/x", "/home/u/x"},
        {"/home/u", "/home/u/site", "/www", "/home/u/www"},
        {"/home/u", "/home/u/site", "", "/home/u/site"},
        {"/home/u", "/home/u/site", "/home/u", "/home/u"},
        {"/home/u", "/home/u/site", "/home/uvw", "/home/u/home/uvw"},
        {"/home/u", "/home/u/site", "../up/./x", "/home/u/site/../up/./x"},
        {"/", "/", "a.htm", "/a.htm"},
        {"/", "/", "/a.htm", "/a.htm"},
        {"/home/u/", "/home/u/", "/www", "/home/u/www"},
        {"", "", "/www", "/www"},
        {"", "", "a.htm", "a.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSFTP::ResolvePath(c.login, c.current, c.name), c.expected)
            << c.login << " | " << c.current << " | " << c.name;
}

TEST_F(SFTPTransportTest, EveryOperationAgainstARealServer)
{
    const std::string L = m_local.Path();
    const std::string H = m_server.Home() + "/";
    // Each CSFTP here is bound to the private server's port.
    CSFTP sftp(m_server.Port());
    sftp.SetTrace(true);

    // Disconnected: everything fails, and traces.
    {
        const size_t nMark = Mark();
        WriteBytes(L + "a.htm", "a");
        // The list starts non-empty to show that a failed ListFiles still clears it.
        std::vector<std::string> names{"left over"};
        std::string strDir;
        EXPECT_FALSE(sftp.SendFile(L + "a.htm", "x.htm"));
        EXPECT_FALSE(sftp.GetFile("x.htm", L + "x.htm"));
        EXPECT_FALSE(sftp.RenameFile("x.htm", "y.htm"));
        EXPECT_FALSE(sftp.DeleteFile("x.htm"));
        EXPECT_FALSE(sftp.ChangeDir("tree"));
        EXPECT_FALSE(sftp.MakeDir("made"));
        EXPECT_FALSE(sftp.ListFiles(names, true));
        EXPECT_TRUE(names.empty());
        EXPECT_FALSE(sftp.GetCurrentDir(strDir));
        EXPECT_FALSE(sftp.Disconnect());
        // ListFiles, GetCurrentDir and Disconnect write no trace while disconnected; each of the
        // other operations writes a "Before" line and a result with ok=0.
        const std::vector<std::string> vecExpected = {
            "Before SendFile", "SendFile=" + L + "a.htm -> x.htm ok=0", "Before GetFile",
            "GetFile=x.htm -> " + L + "x.htm ok=0", "Before RenameFile", "RenameFile=x.htm -> y.htm ok=0",
            "Before DeleteFile", "DeleteFile=x.htm ok=0", "Before ChangeDir", "ChangeDir=tree ok=0",
            "Before MakeDir", "MakeDir=made ok=0"};
        EXPECT_EQ(TraceSince(nMark), vecExpected);
        EXPECT_FALSE(fs::exists(L + "x.htm"));
    }

    // Logons: a wrong password, the password, a wrong passphrase, the key.
    if (CSshServer::HasPasswordAccount()) {
        // Password cases need an account with a password on the server; without one only the key
        // cases below run.
        size_t nMark = Mark();
        EXPECT_FALSE(sftp.Logon("127.0.0.1", m_server.User(), "wrong-" + m_server.Password(), ""));
        EXPECT_FALSE(sftp.IsConnected());
        std::vector<std::string> vecTexts = TraceSince(nMark);
        ASSERT_GE(vecTexts.size(), 3u);
        EXPECT_EQ(vecTexts.front(), "Before logon");
        EXPECT_EQ(vecTexts.back(), "Logon 127.0.0.1 " + m_server.User() + " mode=password ok=0");
        // The line before the logon result carries the authentication error, and it must give a
        // concrete reason rather than "unknown".
        EXPECT_EQ(vecTexts[vecTexts.size() - 2].rfind("PasswordAuth failed: ", 0), 0u) << vecTexts[vecTexts.size() - 2];
        EXPECT_NE(vecTexts[vecTexts.size() - 2], "PasswordAuth failed: unknown");

        nMark = Mark();
        ASSERT_TRUE(sftp.Logon("127.0.0.1", m_server.User(), m_server.Password(), ""));
        EXPECT_EQ(TraceSince(nMark).back(), "Logon 127.0.0.1 " + m_server.User() + " mode=password ok=1");
        // A successful logon stores the server's home folder as the login folder.
        EXPECT_EQ(sftp.m_strLoginDirectory, m_server.Home());
        EXPECT_TRUE(sftp.Disconnect());
        EXPECT_EQ(TraceSince(nMark).back(), "Disconnect");
        EXPECT_FALSE(sftp.IsConnected());
    }
    {
        size_t nMark = Mark();
        EXPECT_FALSE(sftp.Logon("127.0.0.1", m_server.User(), "not-the-phrase", m_server.ClientKey()));
        std::vector<std::string> vecTexts = TraceSince(nMark);
        ASSERT_GE(vecTexts.size(), 2u);
        // A failed key logon names the key file in its error line, but the passphrase never
        // appears.
        EXPECT_EQ(vecTexts[vecTexts.size() - 2].rfind("PublicKeyAuth failed (key=" + m_server.ClientKey() + "): ", 0),
                  0u);
        EXPECT_EQ(vecTexts.back(), "Logon 127.0.0.1 " + m_server.User() + " mode=key ok=0");

        nMark = Mark();
        ASSERT_TRUE(LogonByKey(sftp));
        EXPECT_EQ(TraceSince(nMark).back(), "Logon 127.0.0.1 " + m_server.User() + " mode=key ok=1");
        std::string strDir;
        EXPECT_TRUE(sftp.GetCurrentDir(strDir));
        EXPECT_EQ(strDir, m_server.Home());
        EXPECT_EQ(sftp.m_strLoginDirectory, m_server.Home());
    }

    // Uploads arrive byte for byte, in and around whole blocks.
    for (size_t nSize : {size_t(0), size_t(32768), size_t(32769), size_t(1000000)}) {
        const std::string strName = "up" + std::to_string(nSize) + ".bin";
        WriteBytes(L + strName, Pattern(nSize));
        EXPECT_TRUE(sftp.SendFile(L + strName, strName)) << nSize;
        EXPECT_EQ(ReadBytes(H + strName), Pattern(nSize)) << nSize;
        // Uploaded files get owner read and write and read for group and others.
        EXPECT_EQ(fs::status(H + strName).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
    // A replaced upload is cut to its new length.
    WriteBytes(L + "short.bin", "short");
    // Replacing the 32769-byte file with 5 bytes must leave exactly those 5 bytes, not a tail of
    // the old content.
    EXPECT_TRUE(sftp.SendFile(L + "short.bin", "up32769.bin"));
    EXPECT_EQ(ReadBytes(H + "up32769.bin"), "short");
    // A missing local source fails before any remote file is made.
    EXPECT_FALSE(sftp.SendFile(L + "missing.bin", "m.bin"));
    EXPECT_FALSE(fs::exists(H + "m.bin"));

    // Downloads; a missing remote file makes no local file, and an existing
    // local file stays as it was.
    EXPECT_TRUE(sftp.GetFile("up1000000.bin", L + "down.bin"));
    EXPECT_EQ(ReadBytes(L + "down.bin"), Pattern(1000000));
    EXPECT_FALSE(sftp.GetFile("nothing.bin", L + "nothing.bin"));
    EXPECT_FALSE(fs::exists(L + "nothing.bin"));
    WriteBytes(L + "kept.bin", "mine");
    EXPECT_FALSE(sftp.GetFile("nothing.bin", L + "kept.bin"));
    EXPECT_EQ(ReadBytes(L + "kept.bin"), "mine");
    // A successful download overwrites an existing local file.
    EXPECT_TRUE(sftp.GetFile("up32769.bin", L + "kept.bin"));
    EXPECT_EQ(ReadBytes(L + "kept.bin"), "short");

    // Rename, onto a new name and onto an existing file.
    EXPECT_TRUE(sftp.RenameFile("up0.bin", "renamed.bin"));
    EXPECT_TRUE(fs::exists(H + "renamed.bin"));
    // Renaming onto an existing name replaces that file.
    EXPECT_TRUE(sftp.RenameFile("up32768.bin", "renamed.bin"));
    EXPECT_EQ(ReadBytes(H + "renamed.bin"), Pattern(32768));
    EXPECT_FALSE(fs::exists(H + "up32768.bin"));
    // A missing source leaves the target alone.
    EXPECT_FALSE(sftp.RenameFile("gone.bin", "renamed.bin"));
    EXPECT_EQ(ReadBytes(H + "renamed.bin"), Pattern(32768));

    // Folders, deletion, and the current directory.
    EXPECT_TRUE(sftp.MakeDir("tree"));
    // New folders get full owner rights plus read and execute for group and others.
    EXPECT_EQ(fs::status(H + "tree").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    // Creating a folder that already exists fails.
    EXPECT_FALSE(sftp.MakeDir("tree"));
    EXPECT_TRUE(sftp.DeleteFile("renamed.bin"));
    EXPECT_FALSE(fs::exists(H + "renamed.bin"));
    EXPECT_FALSE(sftp.DeleteFile("renamed.bin"));
    // The leading slash puts this under the login folder, so it lands in the home's tree folder.
    EXPECT_TRUE(sftp.MakeDir("/tree/sub"));
    EXPECT_TRUE(fs::is_directory(H + "tree/sub"));
    EXPECT_FALSE(sftp.ChangeDir("no-such"));
    EXPECT_TRUE(sftp.ChangeDir("tree"));
    std::string strDir;
    EXPECT_TRUE(sftp.GetCurrentDir(strDir));
    EXPECT_EQ(strDir, m_server.Home() + "/tree");
    EXPECT_TRUE(sftp.ChangeDir(".."));
    EXPECT_TRUE(sftp.GetCurrentDir(strDir));
    // The current folder is kept as a joined string, not normalised, so ".." stays in it.
    EXPECT_EQ(strDir, m_server.Home() + "/tree/..");
    // A file's name counts too: only existence matters.
    EXPECT_TRUE(sftp.ChangeDir("/up1000000.bin"));
    EXPECT_TRUE(sftp.GetCurrentDir(strDir));
    EXPECT_EQ(strDir, m_server.Home() + "/up1000000.bin");
    EXPECT_TRUE(sftp.ChangeDir(m_server.Home()));

    // A recursive listing: files first in the order read, then each folder;
    // a link to a folder is a file.
    fs::remove_all(H + "tree");
    fs::create_directories(H + "tree/sub/deeper");
    WriteBytes(H + "tree/a.htm", "a");
    WriteBytes(H + "tree/sub/b.htm", "b");
    WriteBytes(H + "tree/sub/deeper/c.htm", "c");
    // A link to the sub folder, which the listing must report as a file and not walk into.
    fs::create_directory_symlink(H + "tree/sub", H + "tree/link");
    m_server.GiveHomeToAccount();
    ASSERT_TRUE(sftp.ChangeDir("tree"));
    std::vector<std::string> names{"left over"};
    ASSERT_TRUE(sftp.ListFiles(names, true));
    // Only the first two entries are files, and their order follows the server's read order, so
    // they are sorted before comparing.
    std::vector<std::string> vecSorted(names.begin(), names.begin() + std::min<size_t>(2, names.size()));
    std::sort(vecSorted.begin(), vecSorted.end());
    EXPECT_EQ(vecSorted, (std::vector<std::string>{"a.htm", "link"}));
    // sub's files appear once, under "sub/", because the link is not followed; deeper folders
    // follow their parent's files.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "sub/b.htm");
    EXPECT_EQ(names[3], "sub/deeper/c.htm");
    // A non-recursive listing replaces the four names with the current folder's files only.
    ASSERT_TRUE(sftp.ListFiles(names, false));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "link"}));

    EXPECT_TRUE(sftp.Disconnect());
    // A second Disconnect reports failure, and operations after it fail.
    EXPECT_FALSE(sftp.Disconnect());
    EXPECT_FALSE(sftp.SendFile(L + "a.htm", "a.htm"));

    // No secret ever reaches the trace.
    const std::string strTrace = Trace();
    EXPECT_EQ(strTrace.find(m_server.Passphrase()), std::string::npos);
    if (!m_server.Password().empty()) {
        EXPECT_EQ(strTrace.find(m_server.Password()), std::string::npos);
    }
}

// Control characters in names come from the server; each such file is dropped, and the folder
// "bad\x01folder" is not walked, so inside.htm is absent.
TEST_F(SFTPTransportTest, AListingTakesOnlyPlainNames)
{
    // The server's names are outside input: a name with a control character
    // names no file here, and a folder with one is not entered.
    const std::string H = m_server.Home() + "/";
    fs::create_directories(H + "site/sub");
    fs::create_directories(H + "site/bad\x01" "folder");
    for (const char* pszName : {"site/ok.htm", "site/line\nbreak.htm", "site/tab\tname.htm", "site/bell\x07.htm",
                                "site/sub/deep.htm", "site/bad\x01" "folder/inside.htm"})
        WriteBytes(H + pszName, "x");
    m_server.GiveHomeToAccount();
    CSFTP sftp(m_server.Port());
    ASSERT_TRUE(LogonByKey(sftp));
    ASSERT_TRUE(sftp.ChangeDir("site"));
    std::vector<std::string> names;
    ASSERT_TRUE(sftp.ListFiles(names, true));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ok.htm", "sub/deep.htm"}));
}

TEST_F(SFTPTransportTest, HostKeysAreRecordedThenChecked)
{
    const std::string strKnown = CSFTP::KnownHostsPath();
    // The known-hosts file must not exist yet, so the first logon has to record the server.
    EXPECT_FALSE(fs::exists(strKnown));
    {
        CSFTP sftp(m_server.Port());
        sftp.SetTrace(true);
        const size_t nMark = Mark();
        ASSERT_TRUE(LogonByKey(sftp));
        bool bRecorded = false;
        for (const std::string& strText : TraceSince(nMark))
            bRecorded |= strText.rfind("HostKey recorded for [127.0.0.1]:" + std::to_string(m_server.Port()) +
                                           " SHA256:", 0) == 0;
        EXPECT_TRUE(bRecorded) << Trace();
    }
    ASSERT_TRUE(fs::exists(strKnown));
    // The recorded list is readable and writable by the owner only.
    EXPECT_EQ(fs::status(strKnown).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(strKnown).rfind("[127.0.0.1]:" + std::to_string(m_server.Port()) + " ssh-ed25519 ", 0), 0u);
    const std::string strRecorded = ReadBytes(strKnown);
    {
        CSFTP sftp(m_server.Port());
        EXPECT_TRUE(LogonByKey(sftp));
    }
    // A later logon with the same key checks the record without rewriting it or asking anything.
    EXPECT_EQ(ReadBytes(strKnown), strRecorded);
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);

    // The server gets a new key: no authentication is even tried.
    ASSERT_TRUE(m_server.MakeHostKey());
    ASSERT_TRUE(m_server.Restart());
    const size_t nLogMark = m_server.Log().size();
    CSFTP sftp(m_server.Port());
    sftp.SetTrace(true);
    const size_t nMark = Mark();
    EXPECT_FALSE(sftp.Logon("127.0.0.1", m_server.User(), m_server.Password(), ""));
    EXPECT_FALSE(LogonByKey(sftp));
    EXPECT_FALSE(sftp.IsConnected());
    const std::vector<std::string> vecTexts = TraceSince(nMark);
    const std::string strMismatch = "HostKey mismatch for [127.0.0.1]:" + std::to_string(m_server.Port());
    // Each of the two logons traces one mismatch and no authentication line, so the refusal comes
    // before authenticating.
    EXPECT_EQ(std::count(vecTexts.begin(), vecTexts.end(), strMismatch), 2);
    EXPECT_FALSE(Contains(vecTexts, "PasswordAuth failed: unknown"));
    for (const std::string& strText : vecTexts) EXPECT_EQ(strText.find("Auth failed"), std::string::npos) << strText;
    // The server log must hold both connections' ends before it is searched for signs of
    // authentication.
    ASSERT_TRUE(WaitForServerToLogEnds(nLogMark, 2)) << m_server.Log().substr(nLogMark);
    const std::string strLog = m_server.Log().substr(nLogMark);
    // No "Failed", "Accepted" or user name in the server log shows that no credentials were sent.
    EXPECT_EQ(strLog.find("Failed"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("Accepted"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("user " + m_server.User()), std::string::npos) << strLog;
    // Told once, with the host and the file to edit.
    const std::vector<structPromptCall> calls = m_foundation.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].bNonModal);
    EXPECT_NE(calls[0].strText.find("[127.0.0.1]:" + std::to_string(m_server.Port())), std::string::npos);
    EXPECT_NE(calls[0].strText.find(strKnown), std::string::npos);
    EXPECT_EQ(ReadBytes(strKnown), strRecorded);

    // A transport made for the upload queue refuses the same way.
    CScopedHook<CFileTransferFactoryHook> transferFactory(
        [&](bool) -> IFileTransfer* { return new CSFTP(m_server.Port()); });
    std::unique_ptr<IFileTransfer> queued(CreateFileTransfer());
    EXPECT_FALSE(queued->Logon("127.0.0.1", m_server.User(), m_server.Passphrase(), m_server.ClientKey()));
    // This refusal adds no second box; the count stays at one.
    EXPECT_EQ(m_foundation.m_prompt.Count(), 1u);
    EXPECT_EQ(ReadBytes(strKnown), strRecorded);
}

TEST_F(SFTPTransportTest, ADamagedHostListRefusesAndNamesTheFileAndItsLine)
{
    const std::string strKnown = CSFTP::KnownHostsPath();
    const std::string strDamaged = "# servers\n[127.0.0.1]:" + std::to_string(m_server.Port()) + " ssh-ed25519\n";
    WriteBytes(strKnown, strDamaged);
    const size_t nLogMark = m_server.Log().size();
    // Two refused logons, to show the message is given once and the file is left as written.
    for (int i = 0; i < 2; ++i) {
        CSFTP sftp(m_server.Port());
        EXPECT_FALSE(LogonByKey(sftp));
    }
    ASSERT_TRUE(WaitForServerToLogEnds(nLogMark, 2)) << m_server.Log().substr(nLogMark);
    EXPECT_EQ(m_server.Log().substr(nLogMark).find("Accepted"), std::string::npos);
    EXPECT_EQ(ReadBytes(strKnown), strDamaged);
    // Told once, with the file and its faulty line.
    const std::vector<structPromptCall> calls = m_foundation.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].bNonModal);
    // The text gives the path and the line number and says how to recover.
    EXPECT_EQ(calls[0].strText, "The list of known SFTP servers " + strKnown +
                                    " is damaged: line 2 is no host line (host names, key type, key). No server's "
                                    "key can be checked, so the connection was refused. Correct or remove that "
                                    "line and connect again (a server without a line is recorded anew).");
}

TEST_F(SFTPTransportTest, AFolderInTheHostListsPlaceRefusesAndIsToldAsAFolder)
{
    const std::string strKnown = CSFTP::KnownHostsPath();
    // A folder stands where the known-hosts file belongs, so the list can be neither read nor
    // written.
    ASSERT_TRUE(fs::create_directory(strKnown));
    const size_t nLogMark = m_server.Log().size();
    for (int i = 0; i < 2; ++i) {
        CSFTP sftp(m_server.Port());
        EXPECT_FALSE(LogonByKey(sftp));
    }
    ASSERT_TRUE(WaitForServerToLogEnds(nLogMark, 2)) << m_server.Log().substr(nLogMark);
    EXPECT_EQ(m_server.Log().substr(nLogMark).find("Accepted"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(strKnown));
    // The refusals neither replace the folder nor write anything into it.
    EXPECT_TRUE(fs::is_empty(strKnown));
    // Told once, as a folder at that path (no word of logon info).
    const std::vector<structPromptCall> calls = m_foundation.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].bNonModal);
    EXPECT_EQ(calls[0].strText, CSFTP::KnownHostsNotFileText(strKnown));
    EXPECT_NE(calls[0].strText.find(strKnown + " is not a file but a folder"), std::string::npos);
}

// The first logon records the host key, so the stalled logon below can fail only by waiting.
TEST_F(SFTPTransportTest, AStalledServerEndsWithinTheLimitsAndCancelEndsATransfer)
{
    {
        // Recorded first, so that the stalled logon fails on time alone.
        CSFTP sftp(m_server.Port());
        ASSERT_TRUE(LogonByKey(sftp));
    }
    // Built with two extra arguments of 2; with the server stopped by SIGSTOP, the logon must give
    // up within 15 seconds.
    CSFTP stalled(m_server.Port(), 2, 2);
    ASSERT_TRUE(m_server.Process().Signal(SIGSTOP));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LogonByKey(stalled));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ASSERT_TRUE(m_server.Process().Signal(SIGCONT));

    // A transfer cut short by Cancel, from another thread.
    CSFTP sftp(m_server.Port());
    ASSERT_TRUE(LogonByKey(sftp));
    const std::string strBig = m_local.File("big.bin");
    WriteBytes(strBig, Pattern(8 * 1024 * 1024));
    // The server's processes for this connection stop: the transfer stalls.
    const std::vector<pid_t> vecChildren = Descendants(m_server.Process().Pid());
    ASSERT_FALSE(vecChildren.empty());
    // Only the per-connection processes below the server are stopped; the listening server keeps
    // running, which allows the logon after Cancel.
    for (pid_t pid : vecChildren) ::kill(pid, SIGSTOP);
    std::atomic<bool> bResult{true};
    std::atomic<bool> bDone{false};
    std::thread sender([&] {
        bResult = sftp.SendFile(strBig, "big.bin");
        bDone = true;
    });
    // Half a second later the upload must still be blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(bDone.load());
    start = std::chrono::steady_clock::now();
    // Cancel comes from this thread while SendFile waits in the other; the upload must end within
    // 3 seconds and return false.
    sftp.Cancel();
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(bResult.load());
    for (pid_t pid : vecChildren) ::kill(pid, SIGCONT);
    // Until the next logon every operation fails at once.
    EXPECT_FALSE(sftp.MakeDir("after"));
    EXPECT_TRUE(LogonByKey(sftp));
    EXPECT_TRUE(sftp.MakeDir("after"));
}

}  // namespace SFTPTransportTests
