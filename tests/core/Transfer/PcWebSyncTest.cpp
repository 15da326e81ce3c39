// The PC-to-web synchronisation: which pages take part, the missing lists and
// the report, the copies each way with their status lines against the
// in-memory server and once against pyftpdlib, and hostile listings that
// must write nothing outside the mirror.
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/RaceModel/EngineInbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "FakeTransfer.h"
#include "FtpServers.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/PcWebSync.h"
#include "Transfer/Publish.h"
#include "Transfer/WebPublishJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace PcWebSyncTests {

namespace {
namespace fs = std::filesystem;

// A session the code under test owns and deletes, over a fake server that
// the test keeps.
class CSharedFakeSession : public IFileTransfer
{
public:
    // Holds only a reference, so when the code under test deletes a session, the fake keeps its
    // files and call log for the test's later checks.
    explicit CSharedFakeSession(CFakeTransfer& fake) : m_fake(fake) {}
    void SetTrace(bool bOn) override { m_fake.SetTrace(bOn); }
    void SetPassive(bool bPassive) override { m_fake.SetPassive(bPassive); }
    // Logs on through the fake, then copies the fake's login folder into the inherited
    // m_strLoginDirectory, so code that reads the session's login folder sees the same one as the
    // fake.
    bool Logon(const std::string& s, const std::string& u, const std::string& p, const std::string& k) override
    {
        const bool bOk = m_fake.Logon(s, u, p, k);
        m_strLoginDirectory = m_fake.m_strLoginDirectory;
        return bOk;
    }
    bool Disconnect() override { return m_fake.Disconnect(); }
    bool IsConnected() override { return m_fake.IsConnected(); }
    // Each transfer call is passed straight on, so the fake logs the call exactly as if the code
    // under test held the fake itself.
    bool SendFile(const std::string& l, const std::string& r) override { return m_fake.SendFile(l, r); }
    bool GetFile(const std::string& r, const std::string& l) override { return m_fake.GetFile(r, l); }
    bool RenameFile(const std::string& f, const std::string& t) override { return m_fake.RenameFile(f, t); }
    bool DeleteFile(const std::string& n) override { return m_fake.DeleteFile(n); }
    bool ChangeDir(const std::string& d) override { return m_fake.ChangeDir(d); }
    bool MakeDir(const std::string& d) override { return m_fake.MakeDir(d); }
    bool ListFiles(std::vector<std::string>& v, bool b) override { return m_fake.ListFiles(v, b); }
    bool GetCurrentDir(std::string& d) override { return m_fake.GetCurrentDir(d); }
    void Cancel() override { m_fake.Cancel(); }

private:
    CFakeTransfer& m_fake;
};

// Keeps every status line in the order it was set, including the empty line that hides the status
// at the end of a run.
class CRecordingStatus : public IWebStatusLine
{
public:
    void SetStatusLine(const std::string& strText) override { lines.push_back(strText); }
    std::vector<std::string> lines;
};

class PcWebSyncTest : public testing::Test
{
protected:
    // The settings object is built from the foundation's ini file and installed as the global
    // before anything reads g_pSettings; the publish run state is cleared so one test's run cannot
    // leave another test busy.
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        CPublish::ResetRunState();
        // The mirror folder must exist, even when empty, before any run lists it.
        fs::create_directories(Mirror());
        g_pSettings->FTPServer.Set(std::string("ftp.example.com"));
        g_pSettings->FTPUserid.Set(std::string("user"));
        g_pSettings->FTPPassword.Set(std::string("secret"));
        // The trailing slash matters: the expected texts quote the folder with it, and remote
        // paths are joined to it directly.
        g_pSettings->FTPHomePath.Set(std::string("ZeruRudado/"));
    }
    // The global is cleared before the fixture's settings object is destroyed, and the watch
    // singleton is dropped so the next test creates a fresh one.
    void TearDown() override
    {
        CPublish::ResetRunState();
        g_pSettings = nullptr;
        CWatch::DestroyInstance();
    }
    // Ends with a slash so a relative name can be appended as is; for example "Same.htm" becomes
    // "<temp>/WebMirror/Same.htm".
    std::string Mirror() { return m_foundation.m_dir.Path() + "WebMirror/"; }
    // Creates the parent folders first, so "Statistics/2026/R.htm" also creates
    // Mirror()/Statistics/2026.
    void PutLocal(const std::string& strName, const std::string& strText)
    {
        fs::create_directories(fs::path(Mirror() + strName).parent_path());
        WriteBytes(Mirror() + strName, strText);
    }
    // Gives the text of every prompt box shown since the last Clear, in the order shown.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& call : m_foundation.m_prompt.Calls()) texts.push_back(call.strText);
        return texts;
    }
    // The box of a run that finds both sides alike, with where it looked.
    static std::string InSyncText()
    {
        return "PC and Website is in sync - No work nessesary.\n\nWebsite: FTP server ftp.example.com, folder "
               "'ZeruRudado/'";
    }
    // rfind with position 0 is a prefix test; only downloads and uploads are kept, so MakeDir,
    // ChangeDir and listing calls do not affect the copy checks.
    std::vector<std::string> Copies()
    {
        std::vector<std::string> copies;
        for (const std::string& strCall : m_fake.Calls())
            if (strCall.rfind("GetFile", 0) == 0 || strCall.rfind("SendFile", 0) == 0) copies.push_back(strCall);
        return copies;
    }

    // Declared first so it exists before SetUp reads its ini name; the hooks below capture this
    // and use m_fake, so they are declared after it and destroyed before it.
    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
    // The fake's login folder: files added under /home/site show up in the call log relative to
    // it, so "/home/site/ZeruRudado/result.htm" is logged as "GetFile /ZeruRudado/result.htm".
    CFakeTransfer m_fake{"/home/site"};
    CRecordingStatus m_status;
    // Fixes the calendar so the year folder that runs and the wizard create is always the one the
    // tests expect.
    CFixedCalendar m_calendar{2026, 5, 1};
    // Sessions on the fake site, unless a test installs transports of its own.
    CScopedHook<CFileTransferFactoryHook> m_fakeTransfers{
        [this](bool) -> IFileTransfer* { return new CSharedFakeSession(m_fake); }};
    // Empty unless a test emplaces a hook of its own; the tests that do expect their factory to be
    // called in place of the fake sessions.
    std::optional<CScopedHook<CFileTransferFactoryHook>> m_transfers;
};
}  // namespace

// Checks the pure helpers that need no server: which names take part, the missing-list arithmetic,
// the report lists and which remote names may be joined to the mirror.
TEST(PcWebSyncLists, WhichPagesTakePartAndWhatIsMissing)
{
    // The table shows that names starting with "_", the site's own loader and live pages, names
    // without a final ".htm", and the shared files anywhere below the home folder are all left
    // out.
    const struct
    {
        const char* pszName;
        bool bExcluded;
    } names[] = {
        {".htm", false},          {"Results.HTM", true},           {"_old.htm", true},
        {"ZeruRudado.htm", true},
        {"ZeruRudadoLoader.htm", true}, {"ZeruRudadoLoaderNoLogo.htm", true}, {"ZeruRudadoLoaderNoPHP.htm", true},
        {"ZeruRudadoLoaderUStream.htm", true}, {"ZeruRudadoLoaderSimple.htm", true}, {"RacewayDescriptor.htm", true},
        {"htm", true},            {"a.ht", true},                  {"", true},
        {"BrexovantResultLink.htm", false}, {"Statistics/2024/index.htm", false}, {"Result.htm", false},
        {"x.htm.bak", true},
        // A name with a leading "_" stays off the web in a sub-folder too.
        {"Statistics/_x.htm", true}, {"Statistics\\2026\\_x.htm", true}, {"Statistics/x_.htm", false},
        // The site's shared files in the home folder take part, only there.
        {"BrexovantStyle.css", false}, {"YourLogo.png", false}, {"BackArrow.png", false},
        {"poweredbybrexovant.gif", false}, {"LiveMobileLogo.jpg", false}, {"MobileStyle.css", false},
        {"GetBrexovantInfo.php", false}, {"Statistics/2026/BrexovantStyle.css", true}, {"Other.css", true},
        {"_YourLogo.png", true},
    };
    // The name goes into the failure message so a failing row can be found in the table.
    for (const auto& n : names) EXPECT_EQ(CPcWebSync::IsExcluded(n.pszName), n.bExcluded) << n.pszName;
    // "index.htm" is one of the site pages.
    EXPECT_TRUE(CPcWebSync::IsExcluded("index.htm"));

    // Starting from "stale" shows the output is cleared first; the result keeps the first list's
    // order and its duplicates and drops only the entries found in the second list, giving a, a,
    // A.
    std::vector<std::string> result = {"stale"};
    CPcWebSync::FindMissing(result, {"a", "b", "a", "c", "A"}, {"b", "c"});
    EXPECT_EQ(result, (std::vector<std::string>{"a", "a", "A"}));

    // The local names use backslashes and the web names use slashes, yet "Statistics\\2026\\R.htm"
    // matches "Statistics/2026/R.htm", so separators are made equal before the lists are compared.
    CPcWebSync sync;
    sync.localFiles = {"Statistics\\2026\\R.htm", "Local.htm", "Same.htm"};
    sync.webFiles = {"Statistics/2026/R.htm", "Same.htm", "Statistics/2025/Old.htm", "Web.htm"};
    sync.BuildMissingLists();
    EXPECT_EQ(sync.missingOnWeb, (std::vector<std::string>{"Local.htm"}));
    // Names missing on the disk come back in backslash form and names missing on the web in slash
    // form; for example "Sub\\Only.htm" becomes "Sub/Only.htm" below.
    EXPECT_EQ(sync.missingOnDisk, (std::vector<std::string>{"Statistics\\2025\\Old.htm", "Web.htm"}));
    sync.localFiles = {"Sub\\Only.htm"};
    sync.webFiles = {};
    sync.BuildMissingLists();
    EXPECT_EQ(sync.missingOnWeb, (std::vector<std::string>{"Sub/Only.htm"}));

    // Twenty names with a limit of 15 give a leading blank line, the title, the first fifteen
    // names and then a line "...". Exactly fifteen names give no "..." line, and an empty list
    // gives just "\nT\n".
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back("P" + std::to_string(i) + ".htm");
    std::string strExpected = "\nMissing Web files:\n";
    for (int i = 1; i <= 15; ++i) strExpected += "P" + std::to_string(i) + ".htm\n";
    EXPECT_EQ(CPcWebSync::FormatFileList("Missing Web files:", twenty, 15), strExpected + "...\n");
    twenty.resize(15);
    EXPECT_EQ(CPcWebSync::FormatFileList("Missing Web files:", twenty, 15), strExpected);
    EXPECT_EQ(CPcWebSync::FormatFileList("T", {}, 15), "\nT\n");

    // Names joined to the mirror.
    for (const char* pszBad : {"", "../x.htm", "a/../../x.htm", "/etc/x.htm", "\\x.htm", "..\\x.htm", "a\\..\\x.htm",
                               "C:x.htm", "c:\\x.htm", "a//b.htm", "./x.htm", "a/", "bad\x01.htm", "tab\t.htm",
                               "del\x7f.htm"})
        EXPECT_FALSE(CPcWebSync::IsSafeRelativeName(pszBad)) << pszBad;
    // Accepted names may use either separator, may contain spaces and "%", and may start with ".."
    // when it is part of a longer name. Rejected names are empty, absolute or drive names; names
    // with ".", "..", a doubled or trailing separator; and names with control characters, tab or
    // DEL.
    for (const char* pszGood : {"x.htm", "Statistics\\2026\\R.htm", "Statistics/2026/R.htm", "..x.htm", "a b%d.htm"})
        EXPECT_TRUE(CPcWebSync::IsSafeRelativeName(pszGood)) << pszGood;
}

// Both sides hold the same pages and shared file; the web's index.htm is left out of the
// comparison, so it does not count as missing on the disk.
TEST_F(PcWebSyncTest, EqualSetsNeedNoWork)
{
    PutLocal("Same.htm", "same");
    PutLocal("Statistics/2026/R.htm", "r");
    PutLocal("BrexovantStyle.css", "css");
    m_fake.AddFile("/home/site/ZeruRudado/BrexovantStyle.css", "css");
    m_fake.AddFile("/home/site/ZeruRudado/Same.htm", "same");
    m_fake.AddFile("/home/site/ZeruRudado/Statistics/2026/R.htm", "r");
    m_fake.AddFile("/home/site/ZeruRudado/index.htm", "start");
    CPcWebSync sync;
    // No answer is queued: the in-sync box asks nothing, and the run neither copies nor sets a
    // status line, and it logs off when it is done.
    sync.Run(WebPublishParams::FromSettings(), &m_status);
    EXPECT_EQ(Texts(), (std::vector<std::string>{InSyncText()}));
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(m_status.lines.empty());
    EXPECT_FALSE(m_fake.IsConnected());
}

// Both directions at once, with a name that differs only in case, a "%" in a name, and pages that
// are left out on each side.
TEST_F(PcWebSyncTest, MissingPagesAreReportedAndCopiedEachWay)
{
    // Result.htm on the PC and result.htm on the web count as two different names, so each side
    // will get the other's page.
    PutLocal("Result.htm", "local result");
    PutLocal("Statistics/2026/Only.htm", "only here");
    // The draft page (leading "_") and the non-.htm file stay on the PC.
    PutLocal("_draft.htm", "draft");
    PutLocal("TempNotepad.txt", "temp");
    m_fake.AddFile("/home/site/ZeruRudado/result.htm", "web result");
    // The "%d" in the name checks that file names are copied literally and never used as a format.
    m_fake.AddFile("/home/site/ZeruRudado/Statistics/2025/Old%d.htm", "old");
    // A loader page on the web is left out, so it is not downloaded into the mirror.
    m_fake.AddFile("/home/site/ZeruRudado/ZeruRudadoLoader.htm", "loader");
    // The one answer queued is for the sync question; OK lets the copies run.
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);

    // The mirror's pages come in the file system's order.
    ASSERT_EQ(sync.missingOnWeb.size(), 2u);
    EXPECT_EQ(std::set<std::string>(sync.missingOnWeb.begin(), sync.missingOnWeb.end()),
              (std::set<std::string>{"Result.htm", "Statistics/2026/Only.htm"}));
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The report starts with the where-line, gives both counts and the question, then lists the
    // disk side (web names, in backslash form) before the web side.
    EXPECT_EQ(texts[0], "Website: FTP server ftp.example.com, folder 'ZeruRudado/'\n\n"
                        "2 files are missing on the PC.\n2 files are missing on your Website.\n\n"
                        "Do you want to perform the sync ?\n\n\nMissing Disk files:\nresult.htm\n"
                        "Statistics\\2025\\Old%d.htm\n\nMissing Web files:\n" +
                            sync.missingOnWeb[0] + "\n" + sync.missingOnWeb[1] + "\n");
    // The question box offers OK and Cancel, and IDCANCEL is the answer the second run below uses.
    EXPECT_EQ(m_foundation.m_prompt.Calls()[0].nFlags & MB_TYPEMASK, unsigned(MB_OKCANCEL));
    // Result.htm and result.htm are two pages; both sides now hold both.
    EXPECT_EQ(ReadBytes(Mirror() + "result.htm"), "web result");
    EXPECT_EQ(ReadBytes(Mirror() + "Result.htm"), "local result");
    EXPECT_EQ(ReadBytes(Mirror() + "Statistics/2025/Old%d.htm"), "old");
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/Result.htm"), "local result");
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/Statistics/2026/Only.htm"), "only here");
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/_draft.htm"));
    EXPECT_FALSE(fs::exists(Mirror() + "ZeruRudadoLoader.htm"));
    // The sub-folder page went up after its folders were made.
    const std::vector<std::string> calls = m_fake.Calls();
    // The fake logs MakeDir with the last folder name only, so "MakeDir 2026" marks the deepest
    // folder of the upload path being created.
    const auto made = std::find(calls.begin(), calls.end(), "MakeDir 2026");
    const auto sent = std::find(calls.begin(), calls.end(), "SendFile /ZeruRudado/Statistics/2026/Only.htm");
    ASSERT_NE(made, calls.end());
    EXPECT_LT(made, sent);
    // All downloads come first, in the web listing's order, and then the uploads in missingOnWeb
    // order.
    std::vector<std::string> expectedCopies = {"GetFile /ZeruRudado/result.htm",
                                               "GetFile /ZeruRudado/Statistics/2025/Old%d.htm"};
    for (const std::string& strName : sync.missingOnWeb) expectedCopies.push_back("SendFile /ZeruRudado/" + strName);
    EXPECT_EQ(Copies(), expectedCopies);
    // Status lines: one level per line, then the line hidden.
    const std::string strMirrorLines = CPcWebSync::StatusText("", Mirror(), '/');
    std::vector<std::string> expectedLines = {"To Disk:\n" + strMirrorLines + "result.htm",
                                              "To Disk:\n" + strMirrorLines + "Statistics\n  /2025\n  /Old%d.htm"};
    for (const std::string& strName : sync.missingOnWeb)
        expectedLines.push_back(strName == "Result.htm" ? "To Web:\n  /ZeruRudado\n  /Result.htm"
                                                        : "To Web:\n  /ZeruRudado\n  /Statistics\n  /2026\n  /Only.htm");
    // The last status line is empty, which hides the line once the copies are done.
    expectedLines.push_back("");
    EXPECT_EQ(m_status.lines, expectedLines);
    // Each path level goes on its own indented line: "/a/b.htm" gives "To Web:", "  /a" and "
    // /b.htm".
    EXPECT_EQ(CPcWebSync::StatusText("To Web:", "/a/b.htm", '/'), "To Web:\n  /a\n  /b.htm");
    EXPECT_FALSE(m_fake.IsConnected());

    // Cancel copies nothing.
    m_foundation.m_prompt.Clear();
    m_fake.ClearCalls();
    // A new page makes sure there is work, so the question is asked again.
    PutLocal("Later.htm", "later");
    // With Cancel, the report box is still shown once, but no file goes either way.
    m_foundation.m_prompt.QueueAnswer(IDCANCEL);
    CPcWebSync second;
    second.Run(WebPublishParams::FromSettings(), &m_status);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Copies().empty());
}

// The shared style sheet and pictures come from the template folder. They take part only in the
// home folder, and a copy already in the mirror is kept in preference to the template.
TEST_F(PcWebSyncTest, TheSiteSharedFilesAreCountedAndSentLikeThePages)
{
    // The template folder holds the style sheet and pictures the pages use;
    // the mirror has its own logo already and a style sheet in a sub-folder.
    const std::string strTemplates = m_foundation.m_dir.Path() + "MultiMedia/";
    fs::create_directories(strTemplates);
    // Other.css is in the template folder but is not a shared name, so it is never copied
    // anywhere.
    for (const char* pszFile : {"BrexovantStyle.css", "YourLogo.png", "BackArrow.png", "Other.css"})
        WriteBytes(strTemplates + pszFile, std::string("template ") + pszFile);
    // The mirror already has its own logo, so the template's logo does not replace it.
    PutLocal("YourLogo.png", "painted logo");
    // A shared name below the home folder is left out, so this copy stays on the PC.
    PutLocal("Statistics/2026/BrexovantStyle.css", "stray");
    PutLocal("Index.htm", "page");
    m_fake.AddFile("/home/site/ZeruRudado/Index.htm", "page");
    m_fake.AddFile("/home/site/ZeruRudado/BackArrow.png", "web arrow");
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);

    // Missing on the web: the style sheet (copied into the mirror first) and
    // the logo; the arrow is on the web, so only the mirror gets its copy.
    EXPECT_EQ(std::set<std::string>(sync.missingOnWeb.begin(), sync.missingOnWeb.end()),
              (std::set<std::string>{"BrexovantStyle.css", "YourLogo.png"}));
    // The arrow is on the web but not in the mirror; it is copied from the template into the
    // mirror before the lists are built, so nothing counts as missing on the disk.
    EXPECT_TRUE(sync.missingOnDisk.empty());
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/BrexovantStyle.css"), "template BrexovantStyle.css");
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/YourLogo.png"), "painted logo");
    EXPECT_EQ(ReadBytes(Mirror() + "YourLogo.png"), "painted logo");
    EXPECT_EQ(ReadBytes(Mirror() + "BackArrow.png"), "template BackArrow.png");
    // The web's arrow is left as it was, because only the mirror lacked one.
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/BackArrow.png"), "web arrow");
    // Other files and shared names below the home folder take no part.
    EXPECT_FALSE(fs::exists(Mirror() + "Other.css"));
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/Statistics/2026/BrexovantStyle.css"));

    // Now both sides hold the same: nothing to do.
    m_foundation.m_prompt.Clear();
    // The template copies made by the first run now sit on both sides, so a second run finds
    // nothing to do.
    CPcWebSync again;
    again.Run(WebPublishParams::FromSettings(), &m_status);
    EXPECT_EQ(Texts(), (std::vector<std::string>{InSyncText()}));
}

// A site the index pages on the PC describe: every page an index links goes
// up, also one published by hand ("_" in front); an index page the program
// writes replaces the server's older copy, after the pages it links; a site
// without a start page or live page gets them. Pages nothing links keep
// their rule, and nothing outside the site is followed.
TEST_F(PcWebSyncTest, TheSiteGetsEveryPageItsIndexLinksAndTheCurrentIndexPages)
{
    // The links cover double and single quotes, extra attributes and a query string. The outside
    // address and the "../" link must not be followed, and the "_Gone" page has no file on the PC,
    // so it cannot be listed.
    const std::string strIndex =
        "<html><!--INSERTPOINT-DO NOT DELETE-->\n"
        "<a href=\"Statistics/2026/_Result00002_R1.htm\" class=\"result\">R2</a>\n"
        "<a href='Statistics/2026/_Track_Record00002_R1.htm?x=1'>T2</a>\n"
        "<a href=\"Statistics/2026/Result00001_R1.htm\">R1</a>\n"
        "<a href=\"http://example.org/_Elsewhere.htm\">out</a> <a href=\"../_Above.htm\">up</a>\n"
        "<a href=\"Statistics/2026/_Gone.htm\">not on the PC</a></html>";
    PutLocal("BrexovantResultLink.htm", strIndex);
    PutLocal("Statistics/2026/_Result00002_R1.htm", "result 2");
    PutLocal("Statistics/2026/_Track_Record00002_R1.htm", "records 2");
    PutLocal("Statistics/2026/Result00001_R1.htm", "result 1");
    // A "_" page that no index links stays off the web.
    PutLocal("Statistics/2026/_Draft.htm", "draft");
    // The live page is normally left out; it is still sent below because the server does not have
    // it.
    PutLocal("ZeruRudado.htm", "live page");
    WriteBytes(m_foundation.m_dir.Path() + "_Above.htm", "above");
    fs::create_directories(m_foundation.m_dir.Path() + "MultiMedia");
    // The template loader page is the source of the site's start page.
    WriteBytes(m_foundation.m_dir.Path() + "MultiMedia/ZeruRudadoLoader.htm", "start page");
    // The server has the first result and the index as it was then.
    const std::string strHome = "/home/site/ZeruRudado/";
    // The server's index holds only the first link, so it differs from the PC's copy and must be
    // replaced.
    m_fake.AddFile(strHome + "BrexovantResultLink.htm", "<html><a href=\"Statistics/2026/Result00001_R1.htm\"></html>");
    m_fake.AddFile(strHome + "Statistics/2026/Result00001_R1.htm", "result 1");
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);

    // Only the two linked "_" pages are missing on the web; the first result is already there, and
    // the unlinked draft does not count.
    EXPECT_EQ(std::set<std::string>(sync.missingOnWeb.begin(), sync.missingOnWeb.end()),
              (std::set<std::string>{"Statistics/2026/_Result00002_R1.htm",
                                     "Statistics/2026/_Track_Record00002_R1.htm"}));
    EXPECT_TRUE(sync.missingOnDisk.empty());
    // Each entry pairs a remote name with the local file it is sent from. The start page comes
    // from the template folder, not the mirror. The order is the order the pages are listed in and
    // sent.
    EXPECT_EQ(sync.replaceOnWeb, (std::vector<CPcWebSync::structOwnPage>{
                                     {"BrexovantResultLink.htm", Mirror() + "BrexovantResultLink.htm"},
                                     {"index.htm", m_foundation.m_dir.Path() + "MultiMedia/ZeruRudadoLoader.htm"},
                                     {"ZeruRudado.htm", Mirror() + "ZeruRudado.htm"}}));
    ASSERT_EQ(Texts().size(), 1u);
    // The index pages get a count line of their own after the two missing counts.
    EXPECT_NE(Texts()[0].find("0 files are missing on the PC.\n2 files are missing on your Website.\n3 index pages "
                              "are missing or out of date on your Website and will be sent from the PC.\n"),
              std::string::npos)
        << Texts()[0];
    EXPECT_NE(Texts()[0].find("Index pages to send:\nBrexovantResultLink.htm\nindex.htm\nZeruRudado.htm\n"),
              std::string::npos)
        << Texts()[0];
    EXPECT_EQ(m_fake.FileContent(strHome + "Statistics/2026/_Result00002_R1.htm"), "result 2");
    EXPECT_EQ(m_fake.FileContent(strHome + "Statistics/2026/_Track_Record00002_R1.htm"), "records 2");
    EXPECT_EQ(m_fake.FileContent(strHome + "BrexovantResultLink.htm"), strIndex);
    EXPECT_EQ(m_fake.FileContent(strHome + "index.htm"), "start page");
    EXPECT_EQ(m_fake.FileContent(strHome + "ZeruRudado.htm"), "live page");
    // The mirror lacked the site's start page: it now holds the same one.
    EXPECT_EQ(sync.replaceOnDisk, (std::vector<CPcWebSync::structOwnPage>{
                                      {"index.htm", m_foundation.m_dir.Path() + "MultiMedia/ZeruRudadoLoader.htm"}}));
    EXPECT_EQ(ReadBytes(Mirror() + "index.htm"), "start page");
    EXPECT_FALSE(m_fake.HasFile(strHome + "Statistics/2026/_Draft.htm"));
    // The link that leads above the mirror is not followed, so nothing appears above the home
    // folder.
    EXPECT_FALSE(m_fake.HasFile("/home/site/_Above.htm"));
    // The index went up after the pages it links.
    const std::vector<std::string> copies = Copies();
    // An index sent before its pages could link pages not yet on the server, so the linked result
    // must come first.
    const auto index = std::find(copies.begin(), copies.end(), "SendFile /ZeruRudado/BrexovantResultLink.htm");
    const auto page = std::find(copies.begin(), copies.end(), "SendFile /ZeruRudado/Statistics/2026/_Result00002_R1.htm");
    ASSERT_NE(index, copies.end());
    EXPECT_LT(page, index);

    // Both sides now agree: nothing to do, and the linked pages stay counted.
    m_foundation.m_prompt.Clear();
    // The linked "_" pages are now on both sides and still take part, so they are not reported as
    // missing on the PC.
    CPcWebSync again;
    again.Run(WebPublishParams::FromSettings(), &m_status);
    EXPECT_EQ(Texts(), (std::vector<std::string>{InSyncText()}));
}

// The site's start page after the wizard of an older version: the server has
// the loader page of the web-cam mode (live timing), the mirror the simple
// loader (three links). The sync compares the mirror's start page with the
// loader page of the web-cam mode, says so, and the mirror gets the loader
// page; the server's stays.
TEST_F(PcWebSyncTest, TheMirrorsStartPageFollowsTheSitesWhenItDiffers)
{
    // The template loader and the server's index hold the same text, while the mirror's index
    // differs from both.
    fs::create_directories(m_foundation.m_dir.Path() + "MultiMedia");
    WriteBytes(m_foundation.m_dir.Path() + "MultiMedia/ZeruRudadoLoader.htm", "live timing loader");
    PutLocal("index.htm", "three links");
    PutLocal("Same.htm", "same");
    m_fake.AddFile("/home/site/ZeruRudado/Same.htm", "same");
    m_fake.AddFile("/home/site/ZeruRudado/index.htm", "live timing loader");
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);
    // The server's start page matches the loader, so nothing goes up; only the mirror's start page
    // is replaced.
    EXPECT_TRUE(sync.replaceOnWeb.empty());
    EXPECT_EQ(sync.replaceOnDisk.size(), 1u);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("The site's start page on the PC (index.htm) differs from the start page of the "
                              "web-cam mode (ZeruRudadoLoader.htm) and will be replaced by it.\n"),
              std::string::npos)
        << Texts()[0];
    // After the run, the mirror's start page holds the loader text and the server's copy is
    // unchanged.
    EXPECT_EQ(ReadBytes(Mirror() + "index.htm"), "live timing loader");
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/index.htm"), "live timing loader");
    // A second run finds both sides alike.
    m_foundation.m_prompt.Clear();
    CPcWebSync again;
    again.Run(WebPublishParams::FromSettings(), &m_status);
    EXPECT_EQ(Texts(), (std::vector<std::string>{InSyncText()}));
}

// PC-Web Sync pressed with SFTP ticked but not yet stored goes by SFTP, and
// the other way round: the transport the window shows.
TEST_F(PcWebSyncTest, TheRunGoesByTheTransportTheWindowShows)
{
    // Records the SFTP flag that each session request receives.
    std::vector<bool> kinds;
    m_transfers.emplace([&](bool bSFTP) -> IFileTransfer* {
        kinds.push_back(bSFTP);
        return new CSharedFakeSession(m_fake);
    });
    // The stored flag and the window's flag are always opposite here, so the recorded {true,
    // false} shows that the window's flag decides and the stored one does not.
    for (bool bStored : {false, true}) {
        g_pSettings->SFTP.Set(bStored);
        WebPublishParams params = WebPublishParams::FromSettings();
        params.sftp = bStored ? 0 : 1;
        CPcWebSync().Run(params, &m_status);
    }
    EXPECT_EQ(kinds, (std::vector<bool>{true, false}));
}

// Calls CopyToWeb directly with the fake, which the test logged on itself, and with the recording
// status set as the dialog. The first folder that cannot be made stops the whole list.
TEST_F(PcWebSyncTest, AFolderThatCannotBeMadeStopsTheCopiesToTheWeb)
{
    PutLocal("A.htm", "a");
    PutLocal("Statistics/2026/B.htm", "b");
    PutLocal("Z.htm", "z");
    m_fake.FailName(CFakeTransfer::eMakeDir, "Statistics");
    ASSERT_TRUE(m_fake.Logon("ftp.example.com", "user", "secret", ""));
    CPcWebSync sync;
    sync.dialog = &m_status;
    // The order is A, then the page below the failing folder, then Z; Z never goes, so the copying
    // stops rather than skipping the failed page.
    sync.CopyToWeb(&m_fake, {"A.htm", "Statistics/2026/B.htm", "Z.htm"}, Mirror(), "ZeruRudado/");
    // Two boxes: first the folder that failed, then the full remote path that could not be built.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Unexpected failure to create the 'Statistics' directory. Process aborted.",
                           "Unable to build FTP directory:/ZeruRudado/Statistics/2026"}));
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/A.htm"), "a");
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/Statistics/2026/B.htm"));
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/Z.htm"));
    EXPECT_EQ(Copies(), (std::vector<std::string>{"SendFile /ZeruRudado/A.htm"}));
    // Only A got a status line, and this direct call adds no empty closing line.
    EXPECT_EQ(m_status.lines, (std::vector<std::string>{"To Web:\n  /ZeruRudado\n  /A.htm"}));
}

// Hostile names in the web listing, and links in the mirror that lead outside it, must not cause a
// write outside the mirror, while the ordinary pages still arrive.
TEST_F(PcWebSyncTest, HostileListingsWriteNothingOutsideTheMirror)
{
    CTempDir outside;
    // A folder link inside the mirror points to a temporary folder outside it, so a download of
    // out/y.htm would land outside.
    fs::create_directory_symlink(outside.Path(), Mirror() + "out");
    // A dangling link inside the mirror; writing through it would create a file outside the
    // mirror.
    fs::create_symlink(outside.Path() + "dangling.htm", Mirror() + "dangling.htm");
    m_fake.AddFile("/home/site/ZeruRudado/Good.htm", "good");
    m_fake.AddFile("/home/site/ZeruRudado/out/y.htm", "through the link");
    m_fake.AddFile("/home/site/ZeruRudado/dangling.htm", "through the dangling link");
    // These names appear only in the listing, with the content "hostile", which the scan below
    // looks for.
    for (const char* pszName : {"../x.htm", "a/../../x.htm", "/etc/x.htm", "..\\x.htm", "bad\x01.htm", "c:x.htm"})
        m_fake.AddListedName(pszName, "hostile");
    // A page listed after the hostile names shows that the run goes on past the names it refuses.
    m_fake.AddFile("/home/site/ZeruRudado/Sub/Later.htm", "later");
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);
    // The remaining pages arrive.
    EXPECT_EQ(ReadBytes(Mirror() + "Good.htm"), "good");
    EXPECT_EQ(ReadBytes(Mirror() + "Sub/Later.htm"), "later");
    // Nothing lands outside: not beside the mirror, not behind a link.
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_FALSE(fs::exists(m_foundation.m_dir.Path() + "x.htm"));
    EXPECT_FALSE(fs::exists(m_foundation.m_dir.Path() + "..\\x.htm"));
    EXPECT_FALSE(fs::exists(Mirror() + "..\\x.htm"));
    EXPECT_FALSE(fs::exists("/etc/x.htm"));
    // No file in the mirror may hold the hostile content under any name.
    for (const auto& entry : fs::recursive_directory_iterator(Mirror()))
        if (entry.is_regular_file()) {
            EXPECT_NE(ReadBytes(entry.path().string()), "hostile") << entry.path();
        }
    // No copy request sent to the server contains a parent step.
    for (const std::string& strCopy : Copies()) EXPECT_EQ(strCopy.find(".."), std::string::npos) << strCopy;
}

TEST_F(PcWebSyncTest, ARefusedLogonTellsWhyAndListsNothing)
{
    // A wrong password, and a non-zero update interval so that the failure text includes the
    // automatic-update line.
    g_pSettings->FTPPassword.Set(std::string("Wrong-Pass-42"));
    g_pSettings->FTPUpdate.Set(5000L);
    PutLocal("A.htm", "a");
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], CPublish::LogonFailureText(WebPublishParams::FromSettings()));
    EXPECT_NE(texts[0].find("(Since you already have enabled 'Automatic update'"), std::string::npos);
    // The box must not repeat the password that was typed.
    EXPECT_EQ(texts[0].find("Wrong-Pass-42"), std::string::npos);
    // The logon comes before the mirror is listed, so a refused logon leaves the local list empty.
    EXPECT_TRUE(sync.localFiles.empty());
}

// PC-Web Sync goes by what the publishing window shows: a home folder typed
// and not stored (no OK) is where the site is compared and sent, the stored
// one is not touched, and the report names the server and the folder.
TEST_F(PcWebSyncTest, ASyncGoesToTheFolderTypedInTheWindowStoredOrNot)
{
    // Skipped when the Python FTP server cannot be started on this machine.
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    // Sessions go to the local server on its port instead of the fake.
    m_transfers.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
    g_pSettings->FTPUserid.Set(std::string("tester"));
    g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    PutLocal("Result.htm", "pc");
    PutLocal("Statistics/2026/Heat.htm", "heat");

    // The window is filled from the settings, then its home folder is changed in memory only.
    CWEBPublishDlgLogic window;
    window.PopulateDialogData();
    // Typed with backslashes and without a trailing slash; it is reported and used as "club/new/",
    // as the where-line below shows.
    window.Params().ftpHomePath = "club\\new";  // typed; the window not confirmed
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(window.ParamsForSync(), &m_status);
    EXPECT_EQ(ReadBytes(work.Path() + "root/club/new/Result.htm"), "pc");
    EXPECT_EQ(ReadBytes(work.Path() + "root/club/new/Statistics/2026/Heat.htm"), "heat");
    // Nothing was created in the stored folder on the server, and the stored setting below is
    // unchanged.
    EXPECT_FALSE(fs::exists(work.Path() + "root/ZeruRudado"));
    EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "ZeruRudado/");
    const std::string strWhere = "Website: FTP server 127.0.0.1, folder 'club/new/'";
    ASSERT_FALSE(Texts().empty());
    // The report box starts with the where-line for the typed folder, followed by a blank line.
    EXPECT_EQ(Texts()[0].rfind(strWhere + "\n\n", 0), 0u) << Texts()[0];

    // Again: in sync, and the box says where.
    m_foundation.m_prompt.Clear();
    CPcWebSync again;
    again.Run(window.ParamsForSync(), &m_status);
    // The in-sync box is dictionary entry 661, a blank line, and the where-line for the typed
    // folder.
    EXPECT_EQ(Texts(), (std::vector<std::string>{CDictionary::GetInstance()->Get(661) + "\n\n" + strWhere}));
}

TEST_F(PcWebSyncTest, BothSidesMeetOnARealServer)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    // The server side starts with a lower-case result page and last year's page, which the mirror
    // lacks.
    fs::create_directories(work.Path() + "root/ZeruRudado/Statistics/2025");
    WriteBytes(work.Path() + "root/ZeruRudado/Statistics/2025/Old.htm", "old");
    WriteBytes(work.Path() + "root/ZeruRudado/result.htm", "web");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    m_transfers.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
    g_pSettings->FTPUserid.Set(std::string("tester"));
    g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    PutLocal("Result.htm", "pc");
    PutLocal("Statistics/2026/New.htm", "new");
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CPcWebSync sync;
    sync.Run(WebPublishParams::FromSettings(), &m_status);
    // Missing disk names come in the server's listing order, in backslash form.
    EXPECT_EQ(sync.missingOnDisk, (std::vector<std::string>{"result.htm", "Statistics\\2025\\Old.htm"}));
    EXPECT_EQ(ReadBytes(Mirror() + "result.htm"), "web");
    EXPECT_EQ(ReadBytes(Mirror() + "Statistics/2025/Old.htm"), "old");
    EXPECT_EQ(ReadBytes(work.Path() + "root/ZeruRudado/Result.htm"), "pc");
    EXPECT_EQ(ReadBytes(work.Path() + "root/ZeruRudado/Statistics/2026/New.htm"), "new");
    // A second look finds both sides equal.
    m_foundation.m_prompt.Clear();
    CPcWebSync again;
    again.Run(WebPublishParams::FromSettings(), &m_status);
    EXPECT_EQ(Texts(), (std::vector<std::string>{CDictionary::GetInstance()->Get(661) + "\n\n" +
                                                 CPcWebSync::WhereText(WebPublishParams::FromSettings())}));
    // The trace was on, and holds no password.
    const std::string strTrace = ReadBytes(m_foundation.m_dir.Path() + "FTPTrace.txt");
    EXPECT_FALSE(strTrace.empty());
    EXPECT_EQ(strTrace.find("Sesame-4711"), std::string::npos);
}

// ---------------------------------------------------------------- the set-up wizard

namespace {
// The wizard's world: the shipped web files in place, the desktop's picture
// program a recording stand-in (found through a stand-in xdg-mime).
class WebSetupWizardTest : public PcWebSyncTest
{
protected:
    // The base SetUp runs first so the settings exist. The shipped web files are then put in
    // place, and a recording desktop setup is installed ahead of the real one on PATH and in
    // XDG_DATA_HOME.
    void SetUp() override
    {
        PcWebSyncTest::SetUp();
        CPublish::CopyShippedFiles(AppContext().GetProgramPath());
        m_pPublisher = std::make_unique<CPublish>();
        // PATH may be unset; an empty string is saved in that case so TearDown can still set it.
        m_strSavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        fs::create_directories(m_tools.Path() + "bin");
        fs::create_directories(m_tools.Path() + "share/applications");
        SetPictureProgram(true);
        // The desktop entry runs the recording program with the file as its argument (%f); the
        // wizard tests read that argument back from the runs file.
        WriteBytes(m_tools.Path() + "share/applications/bxpaint.desktop",
                   std::string("[Desktop Entry]\nName=Paint\nExec=\"") + BREXOVANT_ARG_RECORDER + "\" %f\n");
        ::setenv("PATH", (m_tools.Path() + "bin:" + m_strSavedPath).c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_tools.Path() + "share").c_str(), 1);
        ::setenv("BXREC_FILE", m_tools.File("runs.txt").c_str(), 1);
    }
    // Undoes SetUp in reverse order; the external-program singleton is dropped so the next test
    // looks up the picture program again.
    void TearDown() override
    {
        ::unsetenv("BXREC_FILE");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("PATH", m_strSavedPath.c_str(), 1);
        CExternalProgram::DestroyInstance();
        m_pPublisher.reset();
        PcWebSyncTest::TearDown();
    }
    // The stand-in xdg-mime names the picture program for PNG images, or none.
    void SetPictureProgram(bool bKnown)
    {
        const std::string strTool = m_tools.Path() + "bin/xdg-mime";
        WriteBytes(strTool, std::string("#!/bin/sh\n[ \"$1 $2 $3\" = \"query default image/png\" ] && ") +
                                (bKnown ? "echo bxpaint.desktop\n" : "exit 1\n") + "exit 0\n");
        // owner_all sets the execute bit, so the script can run.
        fs::permissions(strTool, fs::perms::owner_all);
    }
    // The boxes shown, leaving out the stand-in's "handed on" confirmation.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const std::string& strText : Texts())
            if (strText.rfind("The file was handed to another program", 0) != 0) texts.push_back(strText);
        return texts;
    }
    // Starts from the stored settings and sets the home folder, the mode and the site address that
    // the completion text quotes.
    WebPublishParams Record(const std::string& strHome, int nMode)
    {
        WebPublishParams params = WebPublishParams::FromSettings();
        params.ftpHomePath = strHome;
        params.webCamMode = nMode;
        params.webSite = "www.example-raceway.org";
        return params;
    }
    std::string Template(const std::string& strName) { return ReadBytes(m_foundation.m_dir.Path() + "MultiMedia/" + strName); }
    // The banner that the wizard passes to the picture program is the template folder's logo.
    std::string Banner() { return m_foundation.m_dir.Path() + "MultiMedia/YourLogo.png"; }
    // What the wizard says while the stand-in picture program has the banner.
    std::string BannerWait()
    {
        // The text uses only the recording program's file name, not its full path.
        return CPublish::BannerWaitText(fs::path(BREXOVANT_ARG_RECORDER).filename().string(), Banner());
    }

    std::unique_ptr<CPublish> m_pPublisher;
    CTempDir m_tools;
    std::string m_strSavedPath;
};

const char kPaintText[] = "Please paint your Raceway banner with your raceway name and address\nor any other decoration "
                          "you would like.\nWhen you end this message, PAINT will load.";
// Asked when the home folder is not the standard one; YES keeps the folder and NO resets it to the
// default.
const char kHomeQuestion[] = "You are using a non-standard path for the ZeruRudado setup.\n\nVery good reasons for this "
                             "might be to compensate for your \nwebsite not being implemented in the same directory "
                             "as the FTP access.\n\nWould you like to keep your own definitions?\n  - YES will keep "
                             "your definitions.\n  - NO will reset the names to the default setup.\n";
const char kCompletion[] = "The wizard has completed.\n\nTo view the ZeruRudado, please use this link:\n    "
                           "http://www.example-raceway.org/ZeruRudado/\n\nTo create a link to this page from your own "
                           "WEB-page,\nInsert the following HTML code into your WEB-site:\n    <a href=\"ZeruRudado\" "
                           "target=\"_top\">";
}  // namespace

// When the server, user or password is empty, the wizard shows only the welcome box: it changes no
// field, contacts no server and starts no program.
TEST_F(WebSetupWizardTest, WithoutLogonDataOnlyTheWelcomeText)
{
    const std::string strWelcome =
        "Welcome to the WEB Publish wizard.\n\nThis might help you with the initial setup of the Brexovant "
        "'ZeruRudado' feature.\n\nIt will create directories and copy files to your WEB-page\nBefore it can do so, "
        "you must initially have filled out:\n    - Your WEB-PAGE ADDRESS. (Like: www.example-raceway.org)\n    - "
        "The FTP ADDRESS you use to update your WEB page.\n          (Like: ftp.example-raceway.org)\n    - The FTP "
        "USERID used for your WEB page.\n    - The FTP PASSWORD used for your WEB page.\n\n    - Finally you must "
        "have selected the type of WEB-CAM SUPPORT you want to use.\n\nPlease end this message, fill out the "
        "required data, and restart the wizard";
    // The noted form inserts a line after the first line of the welcome text and keeps the rest
    // unchanged.
    const std::string strNoted = "Welcome to the WEB Publish wizard.\n(Unfortunately this is in English only.)\n" +
                                 strWelcome.substr(strWelcome.find('\n') + 1);
    // Only the exact "English" is spared the note; "english" in lower case gets the note too.
    const struct
    {
        const char *pszServer, *pszUser, *pszPassword, *pszLanguage;
        bool bNote;
    } cases[] = {{"", "user", "secret", "English", false},
                 {"ftp.example.com", "", "secret", "Deutsch", true},
                 {"ftp.example.com", "user", "", "english", true},
                 {"", "", "", "Dansk (Danish)", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLanguage);
        m_foundation.m_prompt.Clear();
        g_pSettings->Language.Set(std::string(c.pszLanguage));
        WebPublishParams params = Record("", 0);
        params.ftpServer = c.pszServer;
        params.ftpUserId = c.pszUser;
        params.ftpPassword = c.pszPassword;
        CPublish::WebPublishWizard(params);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.bNote ? strNoted : strWelcome}));
        // The home folder and the interval stay as they were passed in.
        EXPECT_EQ(params.ftpHomePath, "");
        EXPECT_EQ(params.updateInterval, 0);
    }
    EXPECT_TRUE(m_fake.Calls().empty());
    EXPECT_FALSE(fs::exists(m_tools.File("runs.txt")));
}

// Each case runs the wizard in full against the fake server: an optional home-folder question, the
// banner painting, the site upload and the completion box.
TEST_F(WebSetupWizardTest, HomePathQuestionBannerAndLoaderPageOfEachMode)
{
    // Saved so each case can show that modes 0 and 1 leave the live-stream template untouched.
    const std::string strUStream = Template("ZeruRudadoLoaderUStream.htm");
    const struct
    {
        const char* pszHome;
        // Rows with a non-zero answer expect the home-folder question; an empty or standard folder
        // is not asked about, but a lower-case "zerurudado/" is.
        int nAnswer;  // 0: no question expected
        int nMode;
        const char* pszResult;
        const char* pszLoader;
    } cases[] = {
        {"", 0, 0, "ZeruRudado/", "ZeruRudadoLoader.htm"},
        {"ZeruRudado/", 0, 1, "ZeruRudado/", "ZeruRudadoLoaderNoLogo.htm"},
        {"Web\\ZeruRudado\\", IDYES, 1, "Web/ZeruRudado/", "ZeruRudadoLoaderNoLogo.htm"},
        {"Web\\ZeruRudado\\", IDNO, 0, "ZeruRudado/", "ZeruRudadoLoader.htm"},
        {"zerurudado/", IDYES, 0, "zerurudado/", "ZeruRudadoLoader.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszHome) + " mode " + std::to_string(c.nMode));
        m_foundation.m_prompt.Clear();
        // The runs file is removed so the wait below sees only this case's run.
        fs::remove(m_tools.File("runs.txt"));
        if (c.nAnswer) m_foundation.m_prompt.QueueAnswer(c.nAnswer);
        WebPublishParams params = Record(c.pszHome, c.nMode);
        // Set to zero so that the 5000 checked below must come from the wizard.
        params.updateInterval = 0;
        CPublish::WebPublishWizard(params);
        EXPECT_EQ(params.ftpHomePath, c.pszResult);
        std::vector<std::string> expected;
        if (c.nAnswer) expected.push_back(kHomeQuestion);
        expected.push_back(kPaintText);
        expected.push_back(BannerWait());
        expected.push_back(kCompletion);
        EXPECT_EQ(Boxes(), expected);
        if (c.nAnswer) {
            EXPECT_EQ(m_foundation.m_prompt.Calls()[0].nFlags & MB_TYPEMASK, unsigned(MB_YESNO));
        }
        // The banner went to the picture program as its one argument (the
        // wizard does not wait for the program).
        EXPECT_TRUE(WaitUntil([&] {
            // The recording program writes "arg=" and the argument, then "end", so this checks
            // that the banner path was its only argument.
            return ReadBytes(m_tools.File("runs.txt")).find("arg=" + Banner() + "\nend\n") != std::string::npos;
        }));
        // The site stands in the corrected home; its start page is the mode's loader.
        const std::string strHome = "/home/site/" + std::string(c.pszResult);
        EXPECT_EQ(m_fake.FileContent(strHome + "index.htm"), Template(c.pszLoader));
        EXPECT_TRUE(m_fake.HasFolder(strHome + "Statistics/2026"));
        EXPECT_EQ(m_fake.FileContent(strHome + "YourLogo.png"), Template("YourLogo.png"));
        // A completed wizard sets the update interval to 5000.
        EXPECT_EQ(params.updateInterval, 5000);
        // No embed step outside the live-stream mode.
        EXPECT_EQ(Template("ZeruRudadoLoaderUStream.htm"), strUStream);
    }
    // Without a picture program the wizard says so and goes on.
    SetPictureProgram(false);
    m_foundation.m_prompt.Clear();
    fs::remove(m_tools.File("runs.txt"));
    WebPublishParams params = Record("ZeruRudado/", 2);
    // Mode 2 is the live-stream mode; its embed code is written into the live-stream template
    // before that template is sent.
    params.liveStreamEmbedCode = "<iframe src=\"live\" width=\"1\" height=\"2\"></iframe>";
    testing::internal::CaptureStderr();
    CPublish::WebPublishWizard(params);
    const std::string strTold = testing::internal::GetCapturedStderr();
    EXPECT_NE(strTold.find("Brexovant: No picture program is associated with PNG images\n"), std::string::npos)
        << strTold;
    EXPECT_EQ(Texts(), (std::vector<std::string>{CPublish::NoPictureProgramText(Banner()), kCompletion}));
    // No program was started, so no runs file exists.
    EXPECT_FALSE(fs::exists(m_tools.File("runs.txt")));
    // The live-stream mode fits the codes into its loader page and sends it as the start page.
    EXPECT_NE(Template("ZeruRudadoLoaderUStream.htm").find("src=\"live\""), std::string::npos);
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/index.htm"), Template("ZeruRudadoLoaderUStream.htm"));
}

// A picture program that stays (its window closed, its process lingering)
// holds nothing up: the wizard says what it waits for, the director's OK.
TEST_F(WebSetupWizardTest, APictureProgramThatStaysOpenDoesNotHoldTheWizard)
{
    // The script records its process id and then replaces itself with a long sleep, so the
    // recorded id is the lingering process.
    const std::string strPaint = m_tools.Path() + "bin/lingering-paint";
    WriteBytes(strPaint, "#!/bin/sh\necho $$ > \"" + m_tools.File("paint.pid") + "\"\nexec sleep 120\n");
    fs::permissions(strPaint, fs::perms::owner_all);
    // Replaces the fixture's desktop entry, so this script is the picture program.
    WriteBytes(m_tools.Path() + "share/applications/bxpaint.desktop",
               "[Desktop Entry]\nName=Paint\nExec=\"" + strPaint + "\" %f\n");
    std::atomic<bool> bDone{false};
    WebPublishParams params = Record("ZeruRudado/", 0);
    // The wizard runs on its own thread so the test can notice if it blocks.
    std::thread wizard([&] {
        CPublish::WebPublishWizard(params);
        bDone = true;
    });
    // Waits up to 30 s for the wizard to end; the result is checked only after the thread has been
    // joined.
    const bool bEnded = WaitUntil([&] { return bDone.load(); }, 30000);
    // The stand-in goes, whatever the outcome, so the thread can end.
    WaitUntil([&] { return fs::exists(m_tools.File("paint.pid")); });
    const int nPid = std::atoi(ReadBytes(m_tools.File("paint.pid")).c_str());
    // Kills the sleeping process so that nothing outlives the test.
    if (nPid > 0) ::kill(nPid, SIGKILL);
    // Joined before any ASSERT: returning early with a joinable std::thread would call
    // std::terminate when the thread object is destroyed.
    wizard.join();
    ASSERT_TRUE(bEnded) << "the wizard waited for the picture program";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{
                           kPaintText, CPublish::BannerWaitText("lingering-paint", Banner()), kCompletion}));
    EXPECT_EQ(m_fake.FileContent("/home/site/ZeruRudado/YourLogo.png"), Template("YourLogo.png"));
}

// Calls BuildFTPServerSetup directly to show that each failing step ends the setup with its own
// text and that the interval passed in is never reset.
TEST_F(WebSetupWizardTest, AFailedStepEndsTheSetUpAndKeepsTheInterval)
{
    // A refused logon: its text, with the automatic-update line.
    WebPublishParams params = Record("ZeruRudado/", 0);
    params.ftpPassword = "Wrong-Pass-42";
    params.updateInterval = 2500;
    CPublish::BuildFTPServerSetup(params);
    EXPECT_EQ(Texts(), (std::vector<std::string>{CPublish::LogonFailureText(params)}));
    EXPECT_NE(Texts()[0].find("(Since you already have enabled 'Automatic update'"), std::string::npos);
    // With no interval, the failure text drops the automatic-update line.
    params.updateInterval = 0;
    EXPECT_EQ(CPublish::LogonFailureText(params).find("Automatic update"), std::string::npos);

    // A folder that cannot be made.
    m_foundation.m_prompt.Clear();
    m_fake.FailName(CFakeTransfer::eMakeDir, "Statistics");
    params = Record("Club/", 0);
    params.updateInterval = 2500;
    CPublish::BuildFTPServerSetup(params);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Unexpected failure to create the 'Statistics' directory. Process aborted.",
                           "Unable to build FTP directory:Club/Statistics/2026/"}));
    EXPECT_EQ(params.updateInterval, 2500);

    // A file that cannot be sent: the ones before it stay, none after it goes.
    m_foundation.m_prompt.Clear();
    // The year folder already exists, so this run gets past the folders and fails at the file
    // copies.
    m_fake.AddFolder("/home/site/ZeruRudado/Statistics/2026");
    m_fake.FailName(CFakeTransfer::eSendFile, "BrexovantStyle.css");
    params = Record("ZeruRudado/", 0);
    params.updateInterval = 2500;
    CPublish::BuildFTPServerSetup(params);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Unexpected failure to copy the '" + m_foundation.m_dir.Path() +
                                                 "MultiMedia/BrexovantStyle.css' file. Process aborted."}));
    EXPECT_EQ(params.updateInterval, 2500);
    // The file sent before the style sheet stays on the server; the one after it and the start
    // page are never sent.
    EXPECT_TRUE(m_fake.HasFile("/home/site/ZeruRudado/GetBrexovantInfo.php"));
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/LiveMobileLogo.jpg"));
    EXPECT_FALSE(m_fake.HasFile("/home/site/ZeruRudado/index.htm"));
    // The session is logged off even though the setup failed.
    EXPECT_FALSE(m_fake.IsConnected());
    // No box and no trace line shows a password.
    for (const std::string& strText : Texts()) EXPECT_EQ(strText.find("secret"), std::string::npos);
    const std::string strTrace = ReadBytes(m_foundation.m_dir.Path() + "FTPTrace.txt");
    EXPECT_EQ(strTrace.find("Wrong-Pass-42"), std::string::npos);
}

TEST_F(WebSetupWizardTest, TheSiteArrivesInOrderOnARealServer)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    m_transfers.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    // The result index of a named result set, with the links collected so far.
    g_pSettings->ResultSet.Set(std::string("Club"));
    const std::string strIndex = "<html><!--INSERTPOINT-DO NOT DELETE--><a href=\"R1.htm\">R1</a></html>";
    PutLocal("BrexovantResultLinkClub.htm", strIndex);
    WebPublishParams params = WebPublishParams::FromSettings();
    params.ftpServer = "127.0.0.1";
    params.ftpUserId = "tester";
    params.ftpPassword = "Sesame-4711";
    params.ftpHomePath = "ZeruRudado/";
    params.webSite = "www.example-raceway.org";
    params.webCamMode = 1;
    CPublish::WebPublishWizard(params);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kPaintText, BannerWait(), kCompletion}));
    EXPECT_EQ(params.updateInterval, 5000);
    const std::string strRemote = work.Path() + "root/ZeruRudado/";
    EXPECT_TRUE(fs::is_directory(strRemote + "Statistics/2026"));
    EXPECT_EQ(ReadBytes(strRemote + "BrexovantResultLinkClub.htm"), strIndex);
    EXPECT_EQ(ReadBytes(Mirror() + "BrexovantResultLinkClub.htm"), strIndex);
    // Mode 1 sends the no-logo loader as the start page.
    EXPECT_EQ(ReadBytes(strRemote + "index.htm"), Template("ZeruRudadoLoaderNoLogo.htm"));
    // The site's start page is the same in the mirror as on the server.
    EXPECT_EQ(ReadBytes(Mirror() + "index.htm"), Template("ZeruRudadoLoaderNoLogo.htm"));
    // Every site file arrived, in order, and has its copy in the mirror.
    std::vector<std::string> expected = {"BrexovantResultLinkClub.htm"};
    int nCount = 0;
    const char* const* ppszFiles = CPublish::SetupFiles(nCount);
    // The list holds twelve files, and each one must match its template on the server and in the
    // mirror.
    ASSERT_EQ(nCount, 12);
    for (int i = 0; i < nCount; ++i) {
        expected.push_back(ppszFiles[i]);
        EXPECT_EQ(ReadBytes(strRemote + ppszFiles[i]), Template(ppszFiles[i])) << ppszFiles[i];
        EXPECT_EQ(ReadBytes(Mirror() + ppszFiles[i]), Template(ppszFiles[i])) << ppszFiles[i];
    }
    expected.push_back("index.htm");
    std::vector<std::string> sent;
    const std::string strTrace = ReadBytes(m_foundation.m_dir.Path() + "FTPTrace.txt");
    // Each successful send in the trace is read as the text between " -> " and the next " ok=1".
    // For example, "SendFile=x -> a.htm ok=1" gives "a.htm". ++nPos moves the search past the
    // current match.
    for (size_t nPos = 0; (nPos = strTrace.find("SendFile=", nPos)) != std::string::npos; ++nPos) {
        const size_t nArrow = strTrace.find(" -> ", nPos);
        const size_t nEnd = strTrace.find(" ok=1", nArrow);
        ASSERT_NE(nEnd, std::string::npos);
        sent.push_back(strTrace.substr(nArrow + 4, nEnd - nArrow - 4));
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(strTrace.find("Sesame-4711"), std::string::npos);
    for (const std::string& strText : Texts()) EXPECT_EQ(strText.find("Sesame-4711"), std::string::npos);
}

// Background jobs hand their work to an inbox that a 50 ms tick drains, so a frozen server blocks
// only the worker; the tick keeps running until the transport's 4 s limit ends the job.
TEST_F(WebSetupWizardTest, JobsRunBesideTheTickAndEndWithinTheTransportsLimits)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root/ZeruRudado");
    WriteBytes(work.Path() + "root/ZeruRudado/Web.htm", "web");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    // Short limits: 4 s to connect and log on, 4 s without progress.
    m_transfers.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort, 4, 4); });
    g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
    g_pSettings->FTPUserid.Set(std::string("tester"));
    g_pSettings->FTPPassword.Set(std::string("Sesame-4711"));
    g_pSettings->FTPUpdate.Set(2500L);
    PutLocal("Local.htm", "pc");

    // The GUI thread's side: a 50 ms tick that drains the hand-offs.
    CEngineInbox inbox;
    std::vector<std::string> statusLines;
    std::optional<WebPublishParams> done;
    // Ticks until a job reports done or the limit runs out, and returns the number of ticks and
    // the longest gap between two ticks.
    auto runTicks = [&](int nLimitMs) {
        done.reset();
        long nTicks = 0, nLongestGapMs = 0;
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(nLimitMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            inbox.Drain();
            const auto now = std::chrono::steady_clock::now();
            nLongestGapMs = std::max<long>(nLongestGapMs,
                                           std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            ++nTicks;
        }
        return std::make_pair(nTicks, nLongestGapMs);
    };
    auto onStatus = [&](const std::string& strText) { statusLines.push_back(strText); };
    auto onDone = [&](const WebPublishParams& record) { done = record; };

    // The server freezes: each job waits on the worker, the tick goes on.
    ASSERT_TRUE(server.Process().Signal(SIGSTOP));
    {
        CWebPublishJob job([&inbox](CWebPublishJob::Work w) { inbox.Post(std::move(w)); });
        ASSERT_TRUE(job.StartSync(WebPublishParams::FromSettings(), onStatus, onDone));
        // While the sync job is still running, a second job is refused.
        EXPECT_FALSE(job.StartWizard(WebPublishParams::FromSettings(), onStatus, onDone));
        const auto [nTicks, nGapMs] = runTicks(30000);
        ASSERT_TRUE(done.has_value());
        EXPECT_GE(nTicks, 20);  // the 4 s logon limit passed beside the tick
        // A tick that waited for the logon would stand still for its 4 s; a
        // loaded machine holds it up for a few hundred milliseconds.
        EXPECT_LT(nGapMs, 2000);
        EXPECT_FALSE(job.IsRunning());
        // The done record is the one the sync used, so its logon failure text is the box shown.
        EXPECT_EQ(Texts(), (std::vector<std::string>{CPublish::LogonFailureText(*done)}));

        m_foundation.m_prompt.Clear();
        WebPublishParams record = Record("ZeruRudado/", 0);
        // Now the sync has ended, so the wizard may start on the same job object.
        ASSERT_TRUE(job.StartWizard(record, onStatus, onDone));
        const auto [nWizardTicks, nWizardGapMs] = runTicks(30000);
        ASSERT_TRUE(done.has_value());
        EXPECT_GE(nWizardTicks, 20);
        EXPECT_LT(nWizardGapMs, 2000);
        // The worker's questions were answered; the record comes back unchanged in its interval.
        EXPECT_EQ(Boxes(), (std::vector<std::string>{kPaintText, BannerWait(), CPublish::LogonFailureText(record)}));
        EXPECT_EQ(done->updateInterval, 2500);
        // No file was copied, so no status line was passed on.
        EXPECT_TRUE(statusLines.empty());
    }
    // The server resumes before the job that should succeed runs.
    ASSERT_TRUE(server.Process().Signal(SIGCONT));

    // Running again: the copies' status lines and the end reach the tick.
    m_foundation.m_prompt.Clear();
    m_foundation.m_prompt.QueueAnswer(IDOK);
    CWebPublishJob job([&inbox](CWebPublishJob::Work w) { inbox.Post(std::move(w)); });
    ASSERT_TRUE(job.StartSync(WebPublishParams::FromSettings(), onStatus, onDone));
    runTicks(60000);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(ReadBytes(Mirror() + "Web.htm"), "web");
    EXPECT_EQ(ReadBytes(work.Path() + "root/ZeruRudado/Local.htm"), "pc");
    // (The mirror's shipped pages went up too.)
    ASSERT_GE(statusLines.size(), 3u);
    // The first status line is the download of the web's page; the upload of the local page is
    // among the later lines, and an empty line closes the run.
    EXPECT_EQ(statusLines[0].rfind("To Disk:\n", 0), 0u);
    EXPECT_NE(std::find(statusLines.begin(), statusLines.end(), "To Web:\n  /ZeruRudado\n  /Local.htm"),
              statusLines.end());
    EXPECT_EQ(statusLines.back(), "");

    // A job object that goes first: what it handed over does nothing.
    statusLines.clear();
    {
        CWebPublishJob gone([&inbox](CWebPublishJob::Work w) { inbox.Post(std::move(w)); });
        ASSERT_TRUE(gone.StartSync(WebPublishParams::FromSettings(), onStatus, onDone));
        ASSERT_TRUE(WaitUntil([&] { return !gone.IsRunning(); }, 30000));
    }
    // Cleared first, so the check below can tell whether the drained work called onDone.
    done.reset();
    // The drain runs some posted work, but the callbacks of the destroyed job have no effect.
    EXPECT_GT(inbox.Drain(), 0u);
    EXPECT_FALSE(done.has_value());
}

}  // namespace PcWebSyncTests
