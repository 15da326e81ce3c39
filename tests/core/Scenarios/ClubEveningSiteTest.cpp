// A club evening published end to end on a real server, once by FTP
// (pyftpdlib) and once by SFTP (a private sshd), each on a port of its own
// typed into the server name: the site is set up as the director does it
// (the set-up wizard, or PC-Web Sync), a heat race runs on the lap-timer
// simulator with the live page going out on its timer, and the result, the
// lap records and the statistics are published (by hand with automatic
// publishing off, or by the unattended run with it on). Then the server's
// tree is walked as a visitor walks it: from the index every link must lead
// to a file on the server, and every style sheet and picture each page
// names must be there. Last, headless Chromium loads the index and the pages
// over HTTP: the style sheet applies and no picture fails to load.
//
// A longer evening loses no page either: a server stopped (SIGSTOP) through
// the race end and resumed, a switch from FTP to SFTP between two heats
// followed by an unattended race end, and a second site built by PC-Web Sync
// alone each end with every page the index links on the server.
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"
#include "Dialogs/Logic/WebPages/ResultPageServices.h"
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "FTPPromptFakes.h"
#include "FtpServers.h"
#include "HeatRaceHarness.h"
#include "SshServer.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/PcWebSync.h"
#include "Transfer/Publish.h"
#include "Transfer/SFTP.h"
#include "WebDriverClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

namespace ClubEveningSiteTests {

namespace {
namespace fs = std::filesystem;

// What a visitor finds: the pages reached and every reference that leads nowhere.
struct structWalk
{
    std::set<std::string> pages;
    std::vector<std::string> missing;
};

// Walks the site from a page, as paths below strRoot (the server's login
// folder on this disk, ending with '/'): every href and src of each page
// reached (links, style sheets, pictures, frames, scripts), following the
// pages it links.
structWalk WalkSite(const std::string& strRoot, const std::string& strStart)
{
    static const std::regex kReference(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    structWalk walk;
    std::deque<std::string> toVisit{strStart};
    if (!fs::is_regular_file(strRoot + strStart)) walk.missing.push_back("(start) -> " + strStart);
    while (!toVisit.empty()) {
        const std::string strPage = toVisit.front();
        toVisit.pop_front();
        if (!walk.pages.insert(strPage).second || !fs::is_regular_file(strRoot + strPage)) continue;
        const std::string strText = ReadBytes(strRoot + strPage);
        for (std::sregex_iterator it(strText.begin(), strText.end(), kReference), end; it != end; ++it) {
            std::string strRef = (*it)[1].str();
            if (strRef.empty() || strRef[0] == '#' || strRef.find("://") != std::string::npos ||
                strRef.rfind("mailto:", 0) == 0 || strRef.rfind("javascript:", 0) == 0)
                continue;
            strRef = strRef.substr(0, strRef.find_first_of("?#"));
            const std::string strTarget =
                (fs::path(strPage).parent_path() / strRef).lexically_normal().generic_string();
            if (strTarget.empty() || strTarget.rfind("..", 0) == 0 || strTarget[0] == '/') {
                walk.missing.push_back(strPage + " -> " + strRef + " (outside the site)");
                continue;
            }
            if (!fs::is_regular_file(strRoot + strTarget)) {
                walk.missing.push_back(strPage + " -> " + strRef);
                continue;
            }
            const std::string strExt = fs::path(strTarget).extension().string();
            if (strExt == ".htm" || strExt == ".html") toVisit.push_back(strTarget);
        }
    }
    return walk;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string strText;
    for (const std::string& strLine : lines) strText += strLine + "\n";
    return strText;
}

size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) ++n;
    return n;
}

// The server's files over HTTP for the browser: GET only, inside the root.
CTestHttpServer::structReply ServeFile(const std::string& strRoot, const std::string& strRequest)
{
    const size_t nStart = strRequest.find(' ') + 1;
    std::string strPath = strRequest.substr(nStart, strRequest.find(' ', nStart) - nStart);
    strPath = strPath.substr(0, strPath.find_first_of("?#"));
    if (strRequest.rfind("GET ", 0) != 0 || strPath.find("..") != std::string::npos || strPath.empty() ||
        strPath[0] != '/' || !fs::is_regular_file(strRoot + strPath.substr(1)))
        return {{CTestHttpServer::Response("404 Not Found", "not here")}};
    static const std::map<std::string, std::string> kTypes = {
        {".htm", "text/html"}, {".css", "text/css"}, {".png", "image/png"}, {".gif", "image/gif"},
        {".jpg", "image/jpeg"}, {".php", "text/plain"}};
    const auto type = kTypes.find(fs::path(strPath).extension().string());
    return {{CTestHttpServer::Response("200 OK", ReadBytes(strRoot + strPath.substr(1)),
                                       "Content-Type: " + (type == kTypes.end() ? "application/octet-stream" : type->second) +
                                           "\r\n")}};
}

// A screenshot for a person to look at, when the run keeps pictures
// ($BREXOVANT_ARTIFACTS).
void Picture(CWebDriverClient& browser, const std::string& strName)
{
    const char* pszFolder = std::getenv("BREXOVANT_ARTIFACTS");
    if (!pszFolder || !*pszFolder) return;
    fs::create_directories(pszFolder);
    const std::string strTest = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    browser.SaveScreenshot(std::string(pszFolder) + "/" + strTest + "-" + strName + ".png");
}

// An environment variable set for the test's time and put back afterwards.
class CScopedEnv
{
public:
    CScopedEnv(const char* pszName, const std::string& strValue) : m_strName(pszName)
    {
        if (const char* pszOld = std::getenv(pszName)) m_old = pszOld;
        ::setenv(pszName, strValue.c_str(), 1);
    }
    ~CScopedEnv()
    {
        if (m_old) ::setenv(m_strName.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

enum class ESetUp { Wizard, PcWebSync };

class ClubEveningSite : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        if (HasFatalFailure()) return;
        CPublish::ResetRunState();
        // The program's start-up: the shipped web files, then the publisher.
        CPublish::CopyShippedFiles(AppContext().GetProgramPath());
        m_pPublisher = std::make_unique<CPublish>();
        // The live scoreboard, with its timed upload, in the main tick.
        m_pBoard = std::make_unique<CScoreBoardDlgLogic>(*m_pEngine);
        m_pEngine->m_pScoreboard = m_pBoard.get();
        m_pBoard->LoadTemplates();
        g_pSettings->Event.Set(std::string("Club night"));
        g_pSettings->RaceClass.Set(std::string("Open"));
        g_pSettings->RacewayName.Set(std::string("Home track"));
    }
    void TearDown() override
    {
        CFTPProcessor::DestroyInstance();
        if (m_pEngine) m_pEngine->m_pScoreboard = nullptr;
        m_pBoard.reset();
        m_pPublisher.reset();
        CPublish::ResetRunState();
        m_ftp.Stop();
        m_secondFtp.Stop();
        m_ssh.Stop();
        CHeatRaceHarness::TearDown();
    }

    // The publishing window as the director fills it and confirms it.
    void EnterLogon(bool bSFTP, const std::string& strServer, const std::string& strUser,
                    const std::string& strPassword)
    {
        m_web.PopulateDialogData();
        WebPublishParams& params = m_web.Params();
        params.sftp = bSFTP ? 1 : 0;
        params.ftpServer = strServer;
        params.ftpUserId = strUser;
        params.ftpPassword = strPassword;
        params.ftpHomePath = "club";
        params.webSite = "www.example-raceway.org";
        params.webCamMode = 0;
        params.updateInterval = CWEBPublishDlgLogic::IntervalValue(5);  // "5 sec"
        params.ftpTrace = 1;
        m_web.AcceptDialogData();
    }

    void SetUpSite(ESetUp eSetUp)
    {
        // No picture program: the banner stays the shipped one.
        CTempDir desktop;
        CScopedEnv config("XDG_CONFIG_HOME", desktop.Path()), configDirs("XDG_CONFIG_DIRS", desktop.Path()),
            data("XDG_DATA_HOME", desktop.Path()), dataDirs("XDG_DATA_DIRS", desktop.Path());
        if (eSetUp == ESetUp::Wizard) {
            m_bed.m_prompt.QueueAnswer(IDYES);  // keep the home path "club/"
            CPublish::WebPublishWizard(m_web.Params());
            ASSERT_EQ(m_web.Params().updateInterval, 5000) << Join(PromptTexts());
        } else {
            CPcWebSync().Run(m_web.Params(), nullptr);
        }
        m_web.AcceptDialogData();  // OK
    }

    // Four drivers, one heat of four stints on the simulator; afterStint
    // runs after each stint but the last (1, 2, 3).
    void RunHeatRace(const std::function<void(int)>& afterStint = {})
    {
        AddHeat(1, 4);
        ShowRace();
        const std::vector<int> passes = {3, 4, 5, 2};
        for (int s = 1; s <= 4; ++s) {
            m_pTick->OnButtonStart();
            std::vector<int> laps(4);
            for (int k = 0; k < 4; ++k) laps[k] = passes[m_pEngine->GetLane(k).nEntry];
            DriveStint(laps);
            if (HasFatalFailure()) return;
            if (afterStint && s < 4) afterStint(s);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(Race().IsRaceOver());
        // The board's last rows go out on the next timer.
        for (int i = 0; i < 3; ++i) {
            Step(6000);
            Tick();
        }
    }

    // The result page and the lap-record page, each as its window shows it.
    void PublishResults(bool bAutomaticRun)
    {
        for (bool bRecords : {false, true}) {
            CResultDlgLogic dlg;
            dlg.m_bAutomaticRun = bAutomaticRun;
            if (bRecords) dlg.BuildLapRecordDataPage();
            else m_pEngine->GetRaceManager()->BuildResultPage(&dlg);
            CReportList list;
            dlg.FillList(list);
            if (!bRecords) dlg.InitialSort(list, m_pEngine->GetRaceManager());
            CResultPageServices().PublishWebPage(dlg, list);
        }
    }

    // By hand: the lap times and the race development (with its graph); else
    // the unattended run's batch.
    void PublishStatistics(bool bAutomaticRun)
    {
        CStatisticsDlgLogic dlg;
        dlg.m_bAutomaticRun = bAutomaticRun;
        dlg.InitDialog();
        if (bAutomaticRun) {
            CStatisticsWebPages().AutoToWeb(dlg);
            return;
        }
        dlg.ShowView(CStatisticsDlgLogic::eSourceLapTime, CStatisticsDlgLogic::eDirectionOverall);
        CStatisticsWebPages().ManualSaveToWeb(dlg);
        dlg.ShowView(CStatisticsDlgLogic::eSourceDevelopment, CStatisticsDlgLogic::eDirectionOverall);
        CStatisticsWebPages().ManualSaveToWeb(dlg);
    }

    std::vector<std::string> PromptTexts()
    {
        std::vector<std::string> texts;
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) texts.push_back(call.strText);
        return texts;
    }

    // The whole evening on one transport; strRoot is the server's login
    // folder on this disk.
    void RunEvening(bool bSFTP, const std::string& strServer, const std::string& strUser,
                    const std::string& strPassword, const std::string& strRoot, ESetUp eSetUp, bool bAutoPublish,
                    size_t nIndexLinks);
    // Its steps: the publishing window and the site's set-up; the race end's
    // pages; the visitor's and the browser's look at the site (from the
    // start page too when bStartPage). With bStalled the server stopped
    // answering once: the director was told so once, and told when uploading
    // resumed; otherwise no box spoke of a suspension.
    void StartEvening(bool bSFTP, const std::string& strServer, const std::string& strUser,
                      const std::string& strPassword, const std::string& strRoot, ESetUp eSetUp, bool bAutoPublish);
    void PublishRaceEnd(bool bAutoPublish)
    {
        PublishResults(bAutoPublish);
        PublishStatistics(bAutoPublish);
    }
    void CheckSite(const std::string& strRoot, bool bStartPage, bool bAutoPublish, size_t nIndexLinks,
                   bool bStalled = false);
    std::string ServerAddress(int nPort) { return "127.0.0.1:" + std::to_string(nPort); }

    // A test's transports, installed until the upload worker has ended.
    std::optional<CScopedHook<CFileTransferFactoryHook>> m_transferFactory;
    std::unique_ptr<CPublish> m_pPublisher;
    std::unique_ptr<CScoreBoardDlgLogic> m_pBoard;
    CWEBPublishDlgLogic m_web;
    CScriptedFTPPrompt m_promptRunner;
    CScopedService<CFTPPromptRunnerSeam> m_fTPPromptRunnerInstalled{&m_promptRunner};
    CTempDir m_work;
    CPyFtpServer m_ftp;
    CPyFtpServer m_secondFtp;
    CSshServer m_ssh;
};

void ClubEveningSite::RunEvening(bool bSFTP, const std::string& strServer, const std::string& strUser,
                                 const std::string& strPassword, const std::string& strRoot, ESetUp eSetUp,
                                 bool bAutoPublish, size_t nIndexLinks)
{
    ASSERT_NO_FATAL_FAILURE(StartEvening(bSFTP, strServer, strUser, strPassword, strRoot, eSetUp, bAutoPublish));
    ASSERT_NO_FATAL_FAILURE(RunHeatRace());
    PublishRaceEnd(bAutoPublish);
    CheckSite(strRoot, eSetUp == ESetUp::Wizard, bAutoPublish, nIndexLinks);
}

void ClubEveningSite::StartEvening(bool bSFTP, const std::string& strServer, const std::string& strUser,
                                   const std::string& strPassword, const std::string& strRoot, ESetUp eSetUp,
                                   bool bAutoPublish)
{
    // The publishing window: the server with its port, the home folder, then
    // the set-up.
    EnterLogon(bSFTP, strServer, strUser, strPassword);
    ASSERT_NO_FATAL_FAILURE(SetUpSite(eSetUp));
    ASSERT_TRUE(fs::is_regular_file(strRoot + "club/BrexovantStyle.css")) << Join(PromptTexts());
    // The upload queue comes with the scoreboard window; OK in the prompt
    // changes nothing the director sees.
    CFTPProcessor::GetInstance();
    m_promptRunner.edit = [](structFTPPromptData&) {};
    g_pSettings->AutoPublish.Set(bAutoPublish);
}

void ClubEveningSite::CheckSite(const std::string& strRoot, bool bStartPage, bool bAutoPublish, size_t nIndexLinks,
                                bool bStalled)
{
    // The visitor's walk, once the queue has sent the index as the mirror
    // holds it (with every link) and each page it links.
    const std::string strYear = CPublish::GetYear4Digit();
    const std::string strMirrorIndex = ReadBytes(CPublish::GetLocalWebMirrorPath() + "BrexovantResultLink.htm");
    ASSERT_EQ(CountOf(strMirrorIndex, "<a href=\"Statistics/" + strYear + "/"), nIndexLinks) << strMirrorIndex;
    std::vector<std::string> starts = {"club/BrexovantResultLink.htm"};
    if (bStartPage) starts.push_back("club/index.htm");
    std::vector<std::string> missing;
    std::set<std::string> pages;
    auto walk = [&] {
        missing.clear();
        pages.clear();
        for (const std::string& strStart : starts) {
            const structWalk site = WalkSite(strRoot, strStart);
            missing.insert(missing.end(), site.missing.begin(), site.missing.end());
            pages.insert(site.pages.begin(), site.pages.end());
        }
        return missing.empty();
    };
    auto serverIndex = [&] { return ReadBytes(strRoot + "club/BrexovantResultLink.htm"); };
    // Once the queue has sent everything (the index goes out with each
    // line, and may be sent whole again while the walk reads it), the final
    // index first: the walk then follows every link it has.
    WaitUntil([&] { return CFTPProcessor::GetInstance()->IsIdle() && serverIndex() == strMirrorIndex && walk(); },
              120000);
    walk();
    EXPECT_EQ(serverIndex(), strMirrorIndex) << "boxes:\n" << Join(PromptTexts());
    EXPECT_TRUE(missing.empty()) << "missing on the server:\n"
                                 << Join(missing) << "boxes:\n"
                                 << Join(PromptTexts()) << "trace:\n"
                                 << ReadBytes(m_bed.m_data.File("FTPTrace.txt")).substr(0, 20000);
    // The index's pages, the style sheet and pictures were all walked to.
    EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                            [&](const std::string& p) { return p.rfind("club/Statistics/" + strYear + "/", 0) == 0; }),
              static_cast<long>(nIndexLinks));
    if (bStartPage) {
        EXPECT_TRUE(pages.count("club/ZeruRudado.htm")) << "the live page";
    }
    size_t nSuspended = 0, nResumed = 0;
    for (const structPromptCall& call : m_bed.m_prompt.Calls()) {
        nSuspended += call.strText.find("suspended") != std::string::npos;
        nResumed += call.strText.rfind("The web server answers again", 0) == 0;
    }
    EXPECT_EQ(nSuspended, bStalled ? 1u : 0u) << Join(PromptTexts());
    EXPECT_EQ(nResumed, bStalled ? 1u : 0u) << Join(PromptTexts());

    // The pages by their names: "_" in front while automatic publishing is off.
    const std::string strPrefix = bAutoPublish ? "" : "_";
    const std::string strNumber = CUtil::FormatC("%05d", static_cast<int>(g_pSettings->RaceNumber.Get()));
    const std::string strResultPage = "Statistics/" + strYear + "/" + strPrefix + "Result" + strNumber + "_R1.htm";
    const std::string strRecordPage =
        "Statistics/" + strYear + "/" + strPrefix + "Track_Record" + strNumber + "_R1.htm";
    EXPECT_EQ(CountOf(strMirrorIndex, "<a href=\"" + strResultPage + "\" class=\"result\">"), 1u);
    EXPECT_EQ(CountOf(strMirrorIndex, "<a href=\"" + strRecordPage + "\""), 1u);

    // The browser: over HTTP, the style sheet applies and every picture loads.
    CWebDriverClient browser;
    std::string strWhyNot;
    if (!browser.Start(strWhyNot)) {
        std::printf("No browser check: %s\n", strWhyNot.c_str());
        return;
    }
    CTestHttpServer web([strRoot](const std::string& strRequest) { return ServeFile(strRoot, strRequest); });
    const std::string strSite = "http://" + web.Host() + "/club/";
    const std::string strAllLoaded =
        "var links = document.querySelectorAll('link[rel=stylesheet]');"
        "for (var i = 0; i < links.length; ++i) { var s = links[i].sheet;"
        "  try { if (!s || s.cssRules.length === 0) return 'style sheet ' + links[i].href; }"
        "  catch (e) { return 'style sheet ' + links[i].href; } }"
        "for (var i = 0; i < document.images.length; ++i) { var m = document.images[i];"
        "  if (!m.complete || m.naturalWidth === 0) return 'picture ' + m.src; }"
        "return 'ok';";
    auto computed = [](const std::string& strSelector, const std::string& strProperty) {
        return "var e = document.querySelector('" + strSelector + "'); return e ? getComputedStyle(e)." + strProperty +
               " : 'no " + strSelector + "';";
    };
    // The index: its links in the group, styled by the site's style sheet.
    ASSERT_TRUE(browser.Open(strSite + "BrexovantResultLink.htm"));
    EXPECT_EQ(browser.Execute(strAllLoaded), "\"ok\"");
    EXPECT_EQ(browser.Execute(computed(".group", "borderLeftColor")), "\"rgb(48, 96, 160)\"");
    EXPECT_EQ(browser.Execute("return document.querySelectorAll('.group a').length;"), std::to_string(nIndexLinks));
    Picture(browser, "index");
    // The result page: its own colours, and the banner and back arrow of the site.
    ASSERT_TRUE(browser.Open(strSite + strResultPage));
    EXPECT_EQ(browser.Execute(strAllLoaded), "\"ok\"");
    EXPECT_EQ(browser.Execute("return document.images.length;"), "2");
    EXPECT_EQ(browser.Execute(computed("body", "backgroundColor")), "\"rgb(204, 204, 204)\"");
    EXPECT_NE(browser.Execute("return document.body.innerText;").find("D1"), std::string::npos);
    Picture(browser, "result");
    // The lap-record page: the site's style sheet from two folders up.
    ASSERT_TRUE(browser.Open(strSite + strRecordPage));
    EXPECT_EQ(browser.Execute(strAllLoaded), "\"ok\"");
    EXPECT_EQ(browser.Execute(computed("table.live th", "backgroundColor")), "\"rgb(48, 96, 160)\"");
    Picture(browser, "records");
    if (bStartPage) {
        // The site's start page with the live page in its frame.
        ASSERT_TRUE(browser.Open(strSite + "index.htm"));
        EXPECT_EQ(browser.Execute(strAllLoaded), "\"ok\"");
        EXPECT_EQ(browser.Execute(computed("body", "fontFamily")), "\"Arial, Helvetica, sans-serif\"");
        Picture(browser, "start");
    }
}
}  // namespace

TEST_F(ClubEveningSite, ByFtpOnItsOwnPortSetUpByTheWizardAndPublishedByHand)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    fs::create_directories(m_work.Path() + "root");
    ASSERT_TRUE(m_ftp.Start(m_work.Path() + "root", "club", "Pit-Lane-7", m_work.Path() + "pyftpd.log", false))
        << m_ftp.WhyNot();
    ASSERT_NE(m_ftp.Port(), 21);
    // Automatic publishing off: the pages go out because the director asked.
    RunEvening(false, "127.0.0.1:" + std::to_string(m_ftp.Port()), "club", "Pit-Lane-7", m_work.Path() + "root/",
               ESetUp::Wizard, false, 4);
}

TEST_F(ClubEveningSite, BySftpOnItsOwnPortSetUpByPcWebSyncAndPublishedUnattended)
{
    const std::string strWhy = CSshServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    // The site lands in the login folder: a test account's, never a real one.
    if (!CSshServer::HasPasswordAccount()) GTEST_SKIP() << "needs root for a test account";
    ASSERT_TRUE(m_ssh.Start(m_work.Path())) << m_ssh.Log();
    ASSERT_NE(m_ssh.Port(), 22);
    // Automatic publishing on: the unattended run sends the result, the lap
    // records and the batch of four statistics pages.
    RunEvening(true, "127.0.0.1:" + std::to_string(m_ssh.Port()), m_ssh.User(), m_ssh.Password(),
               m_ssh.Home() + "/", ESetUp::PcWebSync, true, 6);
}

// The FTP server stops during the race and answers again only after the
// unattended run published the race end: the director is told once that
// uploading is suspended and that no page is lost, and once that it resumed;
// then every page the index links is on the server.
TEST_F(ClubEveningSite, ByFtpAServerStoppedThroughTheRaceEndLosesNoPage)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    // Short transport limits and a quick second question to the server.
    m_transferFactory.emplace([](bool bSFTP) -> IFileTransfer* {
        if (bSFTP) return new CSFTP(CSFTP::eDefaultPort, 1, 2);
        return new CFTP(CFTP::eDefaultPort, 1, 2);
    });
    const std::string strRoot = m_work.Path() + "root/";
    fs::create_directories(strRoot);
    ASSERT_TRUE(m_ftp.Start(strRoot, "club", "Pit-Lane-7", m_work.Path() + "pyftpd.log", false)) << m_ftp.WhyNot();
    ASSERT_NO_FATAL_FAILURE(
        StartEvening(false, ServerAddress(m_ftp.Port()), "club", "Pit-Lane-7", strRoot, ESetUp::Wizard, true));
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->SetProbeIntervals(500, 1000);
    ASSERT_NO_FATAL_FAILURE(RunHeatRace([&](int nStint) {
        if (nStint == 1) {
            ASSERT_TRUE(m_ftp.Process().Signal(SIGSTOP));
        }
    }));
    PublishRaceEnd(true);
    // Everything the race end published waits in the queue's keeping.
    ASSERT_TRUE(WaitUntil([&] { return pQueue->bSuspended.load() && pQueue->IsIdle(); }, 120000))
        << Join(PromptTexts());
    EXPECT_GE(pQueue->HeldCount(), 7u);
    EXPECT_NE(ReadBytes(strRoot + "club/BrexovantResultLink.htm"),
              ReadBytes(CPublish::GetLocalWebMirrorPath() + "BrexovantResultLink.htm"));
    ASSERT_TRUE(m_ftp.Process().Signal(SIGCONT));
    CheckSite(strRoot, true, true, 6, true);
    EXPECT_FALSE(pQueue->bSuspended.load());
    EXPECT_EQ(pQueue->HeldCount(), 0u);
}

// The club moves its site from FTP to SFTP (the same host, the same folder)
// between two stints: the window's OK is enough, and the unattended race end
// goes out by SFTP with nothing lost and no box.
TEST_F(ClubEveningSite, AChangeFromFtpToSftpMidEveningThenAnUnattendedRaceEnd)
{
    for (const std::string& strWhy : {CPyFtpServer::WhyUnavailable(), CSshServer::WhyUnavailable()})
        if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    if (!CSshServer::HasPasswordAccount()) GTEST_SKIP() << "needs root for a test account";
    ASSERT_TRUE(m_ssh.Start(m_work.Path())) << m_ssh.Log();
    // One host, two ways in: the FTP server serves the SSH account's home.
    const std::string strRoot = m_ssh.Home() + "/";
    ASSERT_TRUE(m_ftp.Start(strRoot, "club", "Pit-Lane-7", m_work.Path() + "pyftpd.log", false)) << m_ftp.WhyNot();
    ASSERT_NO_FATAL_FAILURE(
        StartEvening(false, ServerAddress(m_ftp.Port()), "club", "Pit-Lane-7", strRoot, ESetUp::Wizard, true));
    ASSERT_NO_FATAL_FAILURE(RunHeatRace([&](int nStint) {
        if (nStint != 2) return;
        ASSERT_TRUE(WaitUntil([] { return CFTPProcessor::GetInstance()->IsIdle(); }));
        // What FTP made belongs to the account, as on the club's host.
        m_ssh.GiveHomeToAccount();
        // WEB Publish: SFTP ticked, the SSH server, OK. FTP then goes away.
        EnterLogon(true, ServerAddress(m_ssh.Port()), m_ssh.User(), m_ssh.Password());
        m_ftp.Stop();
    }));
    // With the FTP server gone, the race end can only go by SFTP.
    PublishRaceEnd(true);
    CheckSite(strRoot, true, true, 6);
}

// A second site, empty, built by PC-Web Sync alone from what the PC has after
// an evening published by hand: its start page, the hand-published result
// and record pages its index links, the live page.
TEST_F(ClubEveningSite, ASecondSiteBuiltByPcWebSyncAlone)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    fs::create_directories(m_work.Path() + "root");
    fs::create_directories(m_work.Path() + "second");
    ASSERT_TRUE(m_ftp.Start(m_work.Path() + "root", "club", "Pit-Lane-7", m_work.Path() + "pyftpd.log", false))
        << m_ftp.WhyNot();
    ASSERT_TRUE(m_secondFtp.Start(m_work.Path() + "second", "club", "Pit-Lane-7", m_work.Path() + "second.log", false))
        << m_secondFtp.WhyNot();
    ASSERT_NO_FATAL_FAILURE(StartEvening(false, ServerAddress(m_ftp.Port()), "club", "Pit-Lane-7",
                                         m_work.Path() + "root/", ESetUp::Wizard, false));
    ASSERT_NO_FATAL_FAILURE(RunHeatRace());
    PublishRaceEnd(false);
    ASSERT_TRUE(WaitUntil([] { return CFTPProcessor::GetInstance()->IsIdle(); }, 120000));
    // The new site: its logon in the window, then PC-Web Sync, OK to the report.
    EnterLogon(false, ServerAddress(m_secondFtp.Port()), "club", "Pit-Lane-7");
    m_bed.m_prompt.QueueAnswer(IDOK);
    CPcWebSync().Run(m_web.Params(), nullptr);
    CheckSite(m_work.Path() + "second/", true, false, 4);
}

}  // namespace ClubEveningSiteTests
