// The FTP transport against real servers on 127.0.0.1: pyftpdlib serving a
// folder as "/", and vsftpd, whose login folder is the account's home.
#include "CoreCode/Singletons/Watch.h"
#include "FtpServers.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace FTPTransportTests {

namespace fs = std::filesystem;

namespace {
// The established connections of this machine to a local port (a client's
// side of them), as the system lists them.
int ConnectionsTo(int nPort)
{
    // Reads the kernel's TCP table. Each row after the header gives a slot, a local address, a
    // remote address and a state, with addresses written as hexadecimal IP:port. If the file
    // cannot be opened, the first getline fails and the count stays 0.
    std::ifstream tcp("/proc/net/tcp");
    std::string strLine;
    std::getline(tcp, strLine);  // the titles
    int nCount = 0;
    while (std::getline(tcp, strLine)) {
        std::istringstream fields(strLine);
        std::string strSlot, strLocal, strRemote, strState;
        fields >> strSlot >> strLocal >> strRemote >> strState;
        const size_t nColon = strRemote.find(':');
        // Rows whose remote field has no colon are skipped, and so are rows whose state is not
        // "01", the established state named above.
        if (nColon == std::string::npos || strState != "01") continue;
        // The port after the colon is hexadecimal: a remote field "0100007F:0015" gives 0x15 = 21.
        // Only the remote side is compared, so a counted row is a connection this machine opened
        // toward the port, not the server's accepting side.
        if (std::stoi(strRemote.substr(nColon + 1), nullptr, 16) == nPort) ++nCount;
    }
    return nCount;
}
// What a test needs to know of the server it talks to.
struct structServer {
    int nPort = 0;
    std::string strUser;
    std::string strPassword;
    // Compared with both m_strLoginDirectory after a logon and the answer of GetCurrentDir.
    std::string strLoginDir;  // as the server names it
    // RunSequence builds paths by plain concatenation (R + "old.htm"), which is why the trailing
    // '/' is needed.
    std::string strRoot;      // the same folder on this disk, ends with '/'
    std::string strLog;       // the server's log file
    // Left empty for pyftpdlib. RunSequence calls it only when set, after laying out every file
    // and before the first FTP call.
    std::function<void()> handOver;  // gives what the test made to the server's account
};

// Splits on CRLF. A final CRLF adds no empty line, because the loop stops once nStart reaches the
// size, but an empty line in the middle does: "a\r\n\r\nb\r\n" gives "a", "", "b". A last piece
// without CRLF is still taken whole.
std::vector<std::string> TraceLines(const std::string& strTrace)
{
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    while (nStart < strTrace.size()) {
        size_t nEnd = strTrace.find("\r\n", nStart);
        if (nEnd == std::string::npos) nEnd = strTrace.size();
        vecLines.push_back(strTrace.substr(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
    return vecLines;
}

// The text of a trace line after its two numbers ("" for the empty line).
std::string TraceText(const std::string& strLine)
{
    // A line such as "1234 00005 Before logon" gives "Before logon". Blanks inside the text are
    // kept, since only the first two are looked for. A line with fewer than two blanks, such as
    // the empty separator line, gives "".
    const size_t nFirst = strLine.find(' ');
    if (nFirst == std::string::npos) return std::string();
    const size_t nSecond = strLine.find(' ', nFirst + 1);
    return nSecond == std::string::npos ? std::string() : strLine.substr(nSecond + 1);
}

// False both for a missing path and for a folder, so checks can tell "file exists" apart from
// "folder exists".
bool IsFile(const std::string& strPath) { return fs::is_regular_file(strPath); }

class FTPTransportTest : public ::testing::Test
{
protected:
    // Destroys the CWatch singleton so the next test starts with a fresh instance.
    void TearDown() override { CWatch::DestroyInstance(); }

    // The file is read whole each time, so each call sees every line appended so far.
    std::string Trace() { return ReadBytes(m_foundation.m_dir.File("FTPTrace.txt")); }
    // Only the texts are kept, without the clock and gap numbers, so comparisons do not depend on
    // timing.
    std::vector<std::string> TraceTexts()
    {
        std::vector<std::string> vecTexts;
        for (const std::string& strLine : TraceLines(Trace())) vecTexts.push_back(TraceText(strLine));
        return vecTexts;
    }
    // The trace texts written since the mark.
    std::vector<std::string> TraceSince(size_t nMark)
    {
        std::vector<std::string> vecTexts = TraceTexts();
        // The mark is a line count taken earlier. It is clamped to the size, so a mark past the
        // end gives an empty result instead of an out-of-range iterator.
        return std::vector<std::string>(vecTexts.begin() + static_cast<long>(std::min(nMark, vecTexts.size())),
                                        vecTexts.end());
    }

    // One sequence over every operation, step by step; the same for both servers.
    void RunSequence(const structServer& server, bool bLoginIsRoot);

    // Provides the data folder that holds FTPTrace.txt; a fresh one for each test.
    CFoundationFixture m_foundation;
    CTempDir m_local;
};

// The steps run in order and share one CFTP, names and strDir, so each depends on what earlier
// steps left: page.htm, made/, and the current folder. bLoginIsRoot says whether the login folder
// is "/", which changes GetCurrentDir's answers: "/made" rather than "<home>/made".
void FTPTransportTest::RunSequence(const structServer& server, bool bLoginIsRoot)
{
    // Files written under R appear to the server directly, and the results are checked there on
    // disk rather than through FTP.
    const std::string& R = server.strRoot;
    const std::string L = m_local.Path();
    WriteBytes(L + "first.htm", "first page");
    WriteBytes(L + "second.htm", "second page");
    WriteBytes(L + "kept.htm", "my own copy");
    // old.htm serves the rename and delete steps. The tree holds files at three depths plus a
    // sibling folder, for the recursive listing.
    WriteBytes(R + "old.htm", "old page");
    fs::create_directories(R + "tree/sub/deeper");
    fs::create_directories(R + "tree/other");
    WriteBytes(R + "tree/a.htm", "a");
    WriteBytes(R + "tree/top.htm", "top");
    WriteBytes(R + "tree/sub/b.htm", "b");
    WriteBytes(R + "tree/sub/deeper/c.htm", "c");
    WriteBytes(R + "tree/other/d.htm", "d");
    if (server.handOver) server.handOver();

    // A refused logon is answered only after the server's own delays
    // (vsftpd's and PAM's: seconds on a loaded machine), and the limits are
    // another test's: a minute to connect and log on.
    CFTP ftp(server.nPort, 60);
    // Tracing is on from the start, so the first step can check what is traced while not logged
    // on.
    ftp.SetTrace(true);
    // Starts non-empty to prove that ListFiles empties it even when not logged on.
    std::vector<std::string> names{"left over"};
    std::string strDir;

    // Each step has a name so SCOPED_TRACE can tag its failures, and so the loop can stop after a
    // fatal one.
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"every operation fails while not logged on, and still traces",
         [&] {
             // The mark is taken before the calls, so only their trace lines are compared.
             const size_t nMark = TraceTexts().size();
             EXPECT_FALSE(ftp.SendFile(L + "first.htm", "x.htm"));
             EXPECT_FALSE(ftp.GetFile("old.htm", L + "x.htm"));
             EXPECT_FALSE(ftp.RenameFile("old.htm", "y.htm"));
             EXPECT_FALSE(ftp.DeleteFile("old.htm"));
             EXPECT_FALSE(ftp.ChangeDir("tree"));
             EXPECT_FALSE(ftp.MakeDir("made"));
             // Unlike the other operations, ListFiles returns true while not logged on, with an
             // empty list.
             EXPECT_TRUE(ftp.ListFiles(names, true));
             EXPECT_TRUE(names.empty());
             EXPECT_FALSE(ftp.GetCurrentDir(strDir));
             EXPECT_FALSE(ftp.Disconnect());
             // Only the six operations that take a name write a "Before" line and a result line.
             // ListFiles, GetCurrentDir and Disconnect trace nothing while disconnected.
             const std::vector<std::string> vecExpected = {
                 "Before SendFile", "SendFile=" + L + "first.htm -> x.htm ok=0",
                 "Before GetFile", "GetFile=old.htm -> " + L + "x.htm ok=0",
                 "Before RenameFile", "RenameFile=old.htm -> y.htm ok=0",
                 "Before DeleteFile", "DeleteFile=old.htm ok=0",
                 "Before ChangeDir", "ChangeDir=tree ok=0",
                 "Before MakeDir", "MakeDir=made ok=0"};
             EXPECT_EQ(TraceSince(nMark), vecExpected);
             EXPECT_FALSE(IsFile(L + "x.htm"));
             EXPECT_TRUE(IsFile(R + "old.htm"));
         }},
        {"a refused logon traces the server's answer and stays disconnected",
         [&] {
             const size_t nMark = TraceTexts().size();
             // Uses the right user with a wrong password.
             EXPECT_FALSE(ftp.Logon("127.0.0.1", server.strUser, "wrong-" + server.strPassword, ""));
             EXPECT_FALSE(ftp.IsConnected());
             EXPECT_TRUE(ftp.m_strLoginDirectory.empty());
             const auto vecTexts = TraceSince(nMark);
             // Three lines: the empty separator, "Before logon", and a failure line that carries
             // the server's reply.
             ASSERT_EQ(vecTexts.size(), 3u);
             EXPECT_EQ(vecTexts[0], "");
             EXPECT_EQ(vecTexts[1], "Before logon");
             const std::string strFail = "Logon 127.0.0.1 " + server.strUser + " *FAIL* ";
             // Only the prefix is fixed. The rest is the server's own reply text, which differs
             // between servers but contains the 530 code.
             EXPECT_EQ(vecTexts[2].substr(0, strFail.size()), strFail);
             EXPECT_NE(vecTexts[2].find("530"), std::string::npos) << vecTexts[2];
         }},
        {"a server name that is not one, or credentials with line breaks, are refused before any connection",
         [&] {
             // A host with '/' and '@' in it is not a plain server name and is refused without
             // connecting.
             EXPECT_FALSE(ftp.Logon("127.0.0.1/x@evil", server.strUser, server.strPassword, ""));
             EXPECT_FALSE(ftp.IsConnected());
             // Nor does a line break in the user name or password add a command.
             EXPECT_FALSE(ftp.Logon("127.0.0.1", server.strUser + "\r\nMKD injected", server.strPassword, ""));
             EXPECT_FALSE(ftp.Logon("127.0.0.1", server.strUser, server.strPassword + "\r\nMKD injected", ""));
             EXPECT_FALSE(ftp.IsConnected());
             // Checked on disk: no folder named injected appeared, so no MKD reached the server.
             EXPECT_FALSE(fs::exists(R + "injected"));
         }},
        {"a passive logon lands in the login folder",
         [&] {
             const size_t nMark = TraceTexts().size();
             ASSERT_TRUE(ftp.Logon("127.0.0.1", server.strUser, server.strPassword, ""));
             EXPECT_TRUE(ftp.IsConnected());
             EXPECT_EQ(ftp.m_strLoginDirectory, server.strLoginDir);
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             EXPECT_EQ(strDir, server.strLoginDir);
             const std::vector<std::string> vecExpected = {
                 "", "Before logon",
                 "Logon 127.0.0.1 " + server.strUser + " Path=" + server.strLoginDir};
             EXPECT_EQ(TraceSince(nMark), vecExpected);
         }},
        {"SendFile onto an existing name replaces it",
         [&] {
             EXPECT_TRUE(ftp.SendFile(L + "first.htm", "page.htm"));
             EXPECT_EQ(ReadBytes(R + "page.htm"), "first page");
             // The second send to the same name replaces the first content.
             EXPECT_TRUE(ftp.SendFile(L + "second.htm", "page.htm"));
             EXPECT_EQ(ReadBytes(R + "page.htm"), "second page");
             // A missing local file fails and leaves no empty file on the server.
             EXPECT_FALSE(ftp.SendFile(L + "missing.htm", "never.htm"));
             EXPECT_FALSE(IsFile(R + "never.htm"));
         }},
        {"GetFile never touches an existing local file and makes none of a missing remote one",
         [&] {
             // Refuses to overwrite an existing local file even though the remote file exists.
             EXPECT_FALSE(ftp.GetFile("page.htm", L + "kept.htm"));
             EXPECT_EQ(ReadBytes(L + "kept.htm"), "my own copy");
             // A missing remote file fails and leaves no partial local file behind.
             EXPECT_FALSE(ftp.GetFile("missing.htm", L + "got.htm"));
             EXPECT_FALSE(fs::exists(L + "got.htm"));
             EXPECT_TRUE(ftp.GetFile("page.htm", L + "got.htm"));
             EXPECT_EQ(ReadBytes(L + "got.htm"), "second page");
         }},
        {"RenameFile, also onto an existing name",
         [&] {
             EXPECT_TRUE(ftp.RenameFile("page.htm", "renamed.htm"));
             EXPECT_FALSE(IsFile(R + "page.htm"));
             EXPECT_EQ(ReadBytes(R + "renamed.htm"), "second page");
             // old.htm from the fixture still exists; renaming onto it succeeds and replaces its
             // content.
             EXPECT_TRUE(ftp.RenameFile("renamed.htm", "old.htm"));
             EXPECT_EQ(ReadBytes(R + "old.htm"), "second page");
             // Fails because the source was already renamed away.
             EXPECT_FALSE(ftp.RenameFile("renamed.htm", "again.htm"));
         }},
        {"DeleteFile, also of a missing file; a failed command leaves the session usable",
         [&] {
             EXPECT_TRUE(ftp.DeleteFile("old.htm"));
             EXPECT_FALSE(IsFile(R + "old.htm"));
             // The second delete fails. The send that follows shows the session still works after
             // a failed command.
             EXPECT_FALSE(ftp.DeleteFile("old.htm"));
             EXPECT_TRUE(ftp.SendFile(L + "first.htm", "after.htm"));
             EXPECT_EQ(ReadBytes(R + "after.htm"), "first page");
         }},
        {"MakeDir makes a folder once",
         [&] {
             EXPECT_TRUE(ftp.MakeDir("made"));
             EXPECT_TRUE(fs::is_directory(R + "made"));
             // Making the same folder again fails, and so does making a folder where a file
             // already has the name.
             EXPECT_FALSE(ftp.MakeDir("made"));
             EXPECT_FALSE(ftp.MakeDir("after.htm"));
         }},
        {"ChangeDir: a missing folder fails, names land in the folder entered, '..' goes back",
         [&] {
             EXPECT_FALSE(ftp.ChangeDir("nothere"));
             // ChangeDir onto a file fails, and the current folder stays the login folder, as
             // checked below.
             EXPECT_FALSE(ftp.ChangeDir("after.htm"));
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             EXPECT_EQ(strDir, server.strLoginDir);
             ASSERT_TRUE(ftp.ChangeDir("made"));
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             // With "/" as the login folder the answer is "/made", not "//made"; with a home
             // folder it is home + "/made".
             EXPECT_EQ(strDir, (bLoginIsRoot ? "" : server.strLoginDir) + "/made");
             EXPECT_TRUE(ftp.SendFile(L + "first.htm", "inner.htm"));
             // A sent name is placed relative to the current folder.
             EXPECT_EQ(ReadBytes(R + "made/inner.htm"), "first page");
             EXPECT_TRUE(ftp.RenameFile("inner.htm", "moved.htm"));
             EXPECT_TRUE(IsFile(R + "made/moved.htm"));
             EXPECT_TRUE(ftp.ChangeDir(".."));
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             EXPECT_EQ(strDir, server.strLoginDir);
         }},
        {"a name starting with '/' lands inside the login folder",
         [&] {
             // Starting inside made/ shows that the leading '/' is resolved against the login
             // folder, not against the current one.
             ASSERT_TRUE(ftp.ChangeDir("made"));
             EXPECT_TRUE(ftp.SendFile(L + "second.htm", "/rooted.htm"));
             EXPECT_EQ(ReadBytes(R + "rooted.htm"), "second page");
             EXPECT_TRUE(ftp.ChangeDir("/tree"));
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             EXPECT_EQ(strDir, (bLoginIsRoot ? "" : server.strLoginDir) + "/tree");
             // Returns to the login folder by its full server name; for pyftpdlib that name is
             // "/".
             EXPECT_TRUE(ftp.ChangeDir(server.strLoginDir));
         }},
        {"a recursive listing: the folder's files first, then each sub-folder's, back where it began",
         [&] {
             // The mark is taken after entering tree, so only the listings' trace lines count.
             ASSERT_TRUE(ftp.ChangeDir("tree"));
             const size_t nMark = TraceTexts().size();
             // A listing that is not recursive gives only this folder's plain files, without the
             // sub-folder names, and writes no trace line.
             ASSERT_TRUE(ftp.ListFiles(names, false));
             std::sort(names.begin(), names.end());
             EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "top.htm"}));
             EXPECT_TRUE(TraceSince(nMark).empty());

             // The recursive listing joins names with '/' relative to the folder it starts in,
             // giving five files: a, top, sub/b, sub/deeper/c and other/d.
             ASSERT_TRUE(ftp.ListFiles(names, true));
             ASSERT_EQ(names.size(), 5u);
             // The first two are this folder's; then each folder's files stand
             // together, a sub-folder's after its parent's.
             EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
                       (std::set<std::string>{"a.htm", "top.htm"}));
             EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
                       (std::set<std::string>{"a.htm", "top.htm", "sub/b.htm", "sub/deeper/c.htm", "other/d.htm"}));
             // deeper is walked right after sub's own files, so c directly follows b. Whether sub
             // or other comes first is not fixed.
             const auto sub = std::find(names.begin(), names.end(), "sub/b.htm");
             EXPECT_EQ(*(sub + 1), "sub/deeper/c.htm");
             // The walk ends back in tree, where it began.
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             EXPECT_EQ(strDir, (bLoginIsRoot ? "" : server.strLoginDir) + "/tree");
             // The walk moves through ChangeDir, which traces as usual.
             const auto vecTexts = TraceSince(nMark);
             EXPECT_NE(std::find(vecTexts.begin(), vecTexts.end(), "ChangeDir=sub ok=1"), vecTexts.end());
             EXPECT_NE(std::find(vecTexts.begin(), vecTexts.end(), "ChangeDir=.. ok=1"), vecTexts.end());
         }},
        {"a sub-folder that cannot be entered is left out of a recursive listing",
         [&] {
             // Only where the server's account is not root can a folder be shut.
             if (bLoginIsRoot) return;
             // Mode 0 shuts sub to the account. It is opened again right after the listing, so
             // later steps and the cleanup can read it. An ASSERT here returns only from this
             // step.
             ASSERT_EQ(::chmod((R + "tree/sub").c_str(), 0), 0);
             // The listing still succeeds, but without sub and without deeper below it.
             ASSERT_TRUE(ftp.ListFiles(names, true));
             ::chmod((R + "tree/sub").c_str(), 0755);
             std::sort(names.begin(), names.end());
             EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "other/d.htm", "top.htm"}));
             ASSERT_TRUE(ftp.GetCurrentDir(strDir));
             // Even though entering sub failed, the walk returns to tree.
             EXPECT_EQ(strDir, server.strLoginDir + "/tree");
         }},
        {"names with a blank, a '#' and a '%'",
         [&] {
             // Goes from tree back to the login folder.
             ASSERT_TRUE(ftp.ChangeDir(".."));
             // Blank, '#' and '%' are passed as they are. The on-disk path below shows "%20" stays
             // literal and is not turned into a blank.
             EXPECT_TRUE(ftp.MakeDir("x y#z%"));
             ASSERT_TRUE(ftp.ChangeDir("x y#z%"));
             EXPECT_TRUE(ftp.SendFile(L + "first.htm", "a b#c%20.htm"));
             EXPECT_EQ(ReadBytes(R + "x y#z%/a b#c%20.htm"), "first page");
             ASSERT_TRUE(ftp.ListFiles(names, false));
             EXPECT_EQ(names, std::vector<std::string>{"a b#c%20.htm"});
             EXPECT_TRUE(ftp.GetFile("a b#c%20.htm", L + "odd.htm"));
             EXPECT_EQ(ReadBytes(L + "odd.htm"), "first page");
             EXPECT_TRUE(ftp.RenameFile("a b#c%20.htm", "d e#f.htm"));
             EXPECT_TRUE(IsFile(R + "x y#z%/d e#f.htm"));
             EXPECT_TRUE(ftp.DeleteFile("d e#f.htm"));
             EXPECT_FALSE(IsFile(R + "x y#z%/d e#f.htm"));
             // A line break in a name never becomes a command of its own.
             EXPECT_FALSE(ftp.DeleteFile("x\r\nDELE /after.htm"));
             EXPECT_FALSE(ftp.MakeDir("x\nMKD injected"));
             EXPECT_TRUE(IsFile(R + "after.htm"));
             EXPECT_FALSE(fs::exists(R + "injected"));
             ASSERT_TRUE(ftp.ChangeDir(".."));
         }},
        {"an active-mode logon transfers through a data connection the server opens",
         [&] {
             // Affects only the next logon, not the open connection.
             ftp.SetPassive(false);
             EXPECT_TRUE(ftp.IsConnected());  // no effect on the open connection
             // Logs on again over the open connection; from then on the server opens the data
             // connections.
             ASSERT_TRUE(ftp.Logon("127.0.0.1", server.strUser, server.strPassword, ""));
             EXPECT_TRUE(ftp.SendFile(L + "second.htm", "active.htm"));
             EXPECT_EQ(ReadBytes(R + "active.htm"), "second page");
             ASSERT_TRUE(ftp.ListFiles(names, false));
             EXPECT_NE(std::find(names.begin(), names.end(), "active.htm"), names.end());
             // EPRT in the server's log, the extended active-mode command, shows the mode really
             // changed.
             EXPECT_NE(ReadBytes(server.strLog).find("EPRT"), std::string::npos);
             // Back to passive, so the object ends in the mode it started with.
             ftp.SetPassive(true);
         }},
        {"Disconnect closes once; afterwards every operation fails again",
         [&] {
             const size_t nMark = TraceTexts().size();
             // The first Disconnect succeeds and traces; the second returns false and traces
             // nothing.
             EXPECT_TRUE(ftp.Disconnect());
             EXPECT_FALSE(ftp.IsConnected());
             EXPECT_FALSE(ftp.Disconnect());
             EXPECT_FALSE(ftp.SendFile(L + "first.htm", "late.htm"));
             // As before the logon, ListFiles returns true with an empty list.
             EXPECT_TRUE(ftp.ListFiles(names, false));
             EXPECT_TRUE(names.empty());
             const std::vector<std::string> vecExpected = {"Before Disconnect", "Disconnect", "Before SendFile",
                                                           "SendFile=" + L + "first.htm -> late.htm ok=0"};
             EXPECT_EQ(TraceSince(nMark), vecExpected);
             EXPECT_FALSE(IsFile(R + "late.htm"));
         }},
    };
    // Ensures the logs are printed only once, at the first failing step.
    bool bLogsShown = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // The first failure shows both sides' own times: the server's log
        // (with each reply it sent) and the program's trace.
        if (HasFailure() && !bLogsShown) {
            bLogsShown = true;
            std::cout << "The server's log:\n" << ReadBytes(server.strLog) << "The program's trace:\n" << Trace();
        }
        // A fatal failure ends the sequence, since every later step relies on the state the failed
        // step should have left.
        if (HasFatalFailure()) return;
    }

    // The whole trace: each logon after an empty line, the password nowhere.
    const std::string strTrace = Trace();
    // This also covers the refused logon, whose wrong password ends with the right one.
    EXPECT_EQ(strTrace.find(server.strPassword), std::string::npos);
    const auto vecLines = TraceLines(strTrace);
    int nLogons = 0;
    // Each "Before logon" must follow an empty line, so every logon starts its own block.
    for (size_t i = 0; i < vecLines.size(); ++i) {
        if (TraceText(vecLines[i]) != "Before logon") continue;
        ++nLogons;
        // A "Before logon" on the very first line would have no line before it.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(vecLines[i - 1], "");
    }
    // Six logons, each tracing "Before logon": the wrong password, the three refused before
    // connecting (host, user, password), the passive one and the active one.
    EXPECT_EQ(nLogons, 6);
}
}  // namespace

TEST_F(FTPTransportTest, SequenceAgainstPyftpdlib)
{
    // An empty reason means the tool is there; otherwise the test is skipped with that reason.
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root");
    CPyFtpServer pyftpd;
    // Serves work/root as "/" to the user tester.
    ASSERT_TRUE(pyftpd.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log"))
        << pyftpd.WhyNot();
    // The login folder is "/" and no handOver is needed.
    structServer server{pyftpd.Port(), "tester", "Sesame-4711", "/", work.Path() + "root/", work.Path() + "pyftpd.log", {}};
    RunSequence(server, true);
}

TEST_F(FTPTransportTest, SequenceAgainstVsftpd)
{
    const std::string strWhy = CVsftpdServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    CVsftpdServer vsftpd;
    // If Start fails, the server's output in vsftpd.out is printed.
    ASSERT_TRUE(vsftpd.Start(work.Path())) << ReadBytes(work.File("vsftpd.out"));
    // The tree is made by this test, as root: the account must own it.
    structServer server{vsftpd.Port(), vsftpd.User(), vsftpd.Password(), vsftpd.Home(), vsftpd.Home() + "/",
                        work.File("vsftpd.log"), [&] { vsftpd.GiveHomeToAccount(); }};
    // false: folders below the login folder are reported with the home path in front.
    RunSequence(server, false);
}

TEST_F(FTPTransportTest, AStoppedServerFailsWithinTheLimitsAndCancelEndsAtOnce)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root");
    CPyFtpServer pyftpd;
    ASSERT_TRUE(pyftpd.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << pyftpd.WhyNot();
    const std::string R = work.Path() + "root/";
    const std::string strSmall = m_local.File("small.htm");
    WriteBytes(strSmall, "small page");
    // Larger than every socket buffer on the way, without using the disk.
    const std::string strLarge = m_local.File("large.bin");
    WriteBytes(strLarge, "");
    // Truncating the empty file to 256 MiB (268435456 bytes) makes the large upload.
    ASSERT_EQ(::truncate(strLarge.c_str(), 256L * 1024 * 1024), 0);

    using Clock = std::chrono::steady_clock;
    // Seconds since a given moment, as a fraction.
    auto seconds = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    enum EStall { eBeforeLogon, eBeforeCommand, eInUpload };
    struct Case {
        const char* name;
        EStall eStall;
        bool bCancel;      // cancelled 300 ms after the stall (the limits are a minute then)
        double dAtLeast;   // seconds from the stall (or the cancel) to the failure
        double dAtMost;
    };
    // Without a cancel the limits are 2 s, so each failure must land between 1.5 and 8 s (6 s for
    // the upload). With a cancel the limits are 60 s, so failing within 5 s shows the cancel ended
    // the call, not a timeout.
    const Case cases[] = {
        {"a logon without greeting ends at the connect limit", eBeforeLogon, false, 1.5, 8},
        {"a command without reply ends at the no-progress limit", eBeforeCommand, false, 1.5, 8},
        {"an upload without progress ends at the no-progress limit", eInUpload, false, 1.5, 6},
        {"cancel during a logon", eBeforeLogon, true, 0, 5},
        {"cancel while waiting for a reply", eBeforeCommand, true, 0, 5},
        {"cancel in a stalled upload", eInUpload, true, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's upload, so the file_size wait below sees only this case's
        // bytes.
        std::remove((R + "large.bin").c_str());
        const int nLimit = c.bCancel ? 60 : 2;
        // Both limits the case names get the same value.
        auto ftp = std::make_unique<CFTP>(pyftpd.Port(), nLimit, nLimit);
        if (c.eStall != eBeforeLogon) {
            // For the command and upload stalls, the logon happens while the server still runs.
            ASSERT_TRUE(ftp->Logon("127.0.0.1", "tester", "Sesame-4711", ""));
        }
        if (c.eStall != eInUpload) {
            // A stopped process cannot answer, but the kernel still completes TCP connections to
            // its listening port, so connects succeed and no greeting or reply ever comes.
            ASSERT_TRUE(pyftpd.Process().Signal(SIGSTOP));
        }

        // Starts true, so a false after the join shows the call itself returned false.
        std::atomic<bool> bResult{true};
        std::atomic<bool> bDone{false};
        // The call runs on its own thread, so the test can time it, cancel it and join it.
        std::thread worker([&] {
            if (c.eStall == eBeforeLogon)
                bResult = ftp->Logon("127.0.0.1", "tester", "Sesame-4711", "");
            else
                bResult = ftp->SendFile(c.eStall == eInUpload ? strLarge : strSmall,
                                        c.eStall == eInUpload ? "large.bin" : "small.htm");
            bDone = true;
        });
        // The server is stopped only once bytes have arrived, so the stall falls in the middle of
        // the transfer.
        if (c.eStall == eInUpload) {
            // Stopped once the upload is under way.
            WaitUntil(
                [&] {
                    std::error_code ec;
                    // The error_code form makes a missing file an error rather than an exception,
                    // so the wait keeps polling.
                    return fs::file_size(R + "large.bin", ec) != 0 && !ec;
                },
                10000);
            ASSERT_TRUE(pyftpd.Process().Signal(SIGSTOP));
        }
        // Without a cancel, the time is counted from the stall.
        auto from = Clock::now();
        if (c.bCancel) {
            // Cancelled once the logon is under way: its connection to the
            // stopped server stands (the system answers for the server). A
            // logon's start clears an earlier cancel, so one before it
            // would be no cancel of the logon.
            if (c.eStall == eBeforeLogon) {
                // A connection from this machine to the port shows the logon has reached the
                // stopped server.
                ASSERT_TRUE(WaitUntil([&] { return ConnectionsTo(pyftpd.Port()) > 0; }, 60000));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            // The call must still be running, or the cancel would not interrupt a stalled call.
            EXPECT_FALSE(bDone.load());
            // With a cancel, the time is counted from the cancel instead.
            from = Clock::now();
            ftp->Cancel();
        }
        worker.join();
        const double dElapsed = seconds(from);
        EXPECT_FALSE(bResult.load());
        EXPECT_GE(dElapsed, c.dAtLeast);
        EXPECT_LE(dElapsed, c.dAtMost);
        if (c.bCancel) {
            // Cancelled, it fails at once until the next logon.
            const auto start = Clock::now();
            // There is no logon after the cancel, so this send must fail quickly without talking
            // to the stopped server.
            EXPECT_FALSE(ftp->SendFile(strSmall, "later.htm"));
            EXPECT_LT(seconds(start), 2.0);  // trying the stalled server, it would take a minute
        }
        // Closing never waits long for a server that does not answer.
        const auto start = Clock::now();
        // Destroying the transport closes its connection, which must not wait long for the stopped
        // server.
        ftp.reset();
        EXPECT_LT(seconds(start), 3.0);
        // Resumes the server so the next case can log on.
        ASSERT_TRUE(pyftpd.Process().Signal(SIGCONT));
    }
    // The server is fine afterwards, and so is a cancelled transport after a new logon.
    CFTP ftp(pyftpd.Port());
    // This cancel comes before a logon, which clears it, so the logon and send below succeed.
    ftp.Cancel();
    ASSERT_TRUE(ftp.Logon("127.0.0.1", "tester", "Sesame-4711", ""));
    EXPECT_TRUE(ftp.SendFile(strSmall, "small.htm"));
    EXPECT_EQ(ReadBytes(R + "small.htm"), "small page");
}

}  // namespace FTPTransportTests
