// The publisher against temporary data folders: the shipped files and the
// template copy, the year folder, pages put in place whole and queued, the
// result index, the embed-code text helpers and updates, and the loader
// pages sent to pyftpdlib.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "FtpServers.h"
#include "Platform/Files/AtomicFile.h"
#include "TestSupport.h"
#include "Transfer/FTP.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/Publish.h"
#include "Transfer/UploadQueue.h"
#include "UploadQueueFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace PublishTests {

namespace {
namespace fs = std::filesystem;

const std::string kMark = "<!--INSERTPOINT-DO NOT DELETE-->";
const std::string kGroup = "<!--INSERTPOINT-DO NOT DELETE--><div class=\"group\">";

// Each test gets its own foundation with a temporary data folder, recorded prompts and context,
// plus fresh settings, a fixed calendar and a recording upload queue. The year folder and every
// remote path below are therefore known in advance, and queued units can be inspected instead of
// sent.
class Publish : public testing::Test
{
protected:
    // The settings are read from the foundation's ini file and made visible through g_pSettings,
    // which the publisher reads. Run state is reset so a group opened by an earlier test cannot
    // carry into this one.
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
        CPublish::ResetRunState();
    }
    // g_pSettings is cleared because m_pSettings is destroyed with the fixture, and the global
    // would otherwise point at freed settings.
    void TearDown() override
    {
        CPublish::ResetRunState();
        g_pSettings = nullptr;
        // The transfer trace made the race clock; later tests make their own.
        CWatch::DestroyInstance();
    }
    // Builds a path inside the temporary data folder by plain concatenation, so callers pass
    // relative paths such as "WebMirror/R.htm".
    std::string Data(const std::string& strPath) { return m_foundation.m_dir.Path() + strPath; }
    // Creates any missing parent folders first, so a file can be placed in a folder that does not
    // exist yet, then writes the text byte for byte.
    void Put(const std::string& strPath, const std::string& strText)
    {
        fs::create_directories(fs::path(Data(strPath)).parent_path());
        WriteBytes(Data(strPath), strText);
    }

    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
    // Fixes the year the publisher sees, so its statistics year folder is always 2026 in the paths
    // checked below.
    CFixedCalendar m_calendar{2026, 5, 1};
    CRecordingUploadQueue m_queue;
    // Installs the recording queue as the upload queue for the fixture's life. It is declared
    // after m_queue, so the queue is built before and destroyed after the installation that points
    // at it.
    CScopedService<CUploadQueueSeam> m_uploadQueueInstalled{&m_queue};
};
}  // namespace

TEST_F(Publish, StartUpPutsShippedFilesAndTemplatesInPlaceNeverOverwriting)
{
    const std::string strProgram = AppContext().GetProgramPath();
    // A fresh data folder gets every shipped factory file and the site files.
    CPublish::CopyShippedFiles(strProgram);
    int nFactory = 0;
    for (const auto& entry : fs::directory_iterator(strProgram + "MultiMedia/Factory/")) {
        ++nFactory;
        const std::string strName = entry.path().filename().string();
        EXPECT_EQ(ReadBytes(Data("MultiMedia/Factory/" + strName)), ReadBytes(entry.path().string())) << strName;
    }
    // This is a lower bound rather than an exact count, so adding factory files keeps the test
    // passing while an empty or partly copied folder still fails.
    EXPECT_GE(nFactory, 24);
    int nSite = 0;
    // SiteFiles returns the name array and reports its length through nSite, as TemplateFiles does
    // below.
    const char* const* ppszSite = CPublish::SiteFiles(nSite);
    for (int i = 0; i < nSite; ++i)
        EXPECT_EQ(ReadBytes(Data(std::string("MultiMedia/") + ppszSite[i])),
                  ReadBytes(strProgram + "MultiMedia/" + ppszSite[i]));
    // Edited copies stay as the user left them.
    Put("MultiMedia/Factory/ScoreBoardLine.htm", "my line");
    Put("MultiMedia/BackArrow.png", "my arrow");
    Put("MultiMedia/ScoreBoardHeader.htm", "my header");
    // A second call with the user's edited copies already in place must leave them byte for byte
    // as written.
    CPublish::CopyShippedFiles(strProgram);
    EXPECT_EQ(ReadBytes(Data("MultiMedia/Factory/ScoreBoardLine.htm")), "my line");
    EXPECT_EQ(ReadBytes(Data("MultiMedia/BackArrow.png")), "my arrow");

    // The publisher: the year folder, then the sixteen templates into the
    // template folder and on into the mirror, never overwriting.
    CPublish publisher;
    // Only constructing the publisher creates this folder; the fixed calendar gives the year.
    EXPECT_TRUE(fs::is_directory(Data("WebMirror/Statistics/2026")));
    int nCount = 0;
    const char* const* ppszFiles = CPublish::TemplateFiles(nCount);
    // This is an assert, not an expect, because the loop below indexes ppszFiles up to nCount.
    ASSERT_EQ(nCount, 16);
    for (int i = 0; i < nCount; ++i) {
        const std::string strName = ppszFiles[i];
        EXPECT_TRUE(fs::exists(Data("MultiMedia/" + strName))) << strName;
        EXPECT_EQ(ReadBytes(Data("WebMirror/" + strName)), ReadBytes(Data("MultiMedia/" + strName))) << strName;
    }
    // The edited header in MultiMedia survived the publisher and also reached the mirror, so the
    // mirror copy is taken from MultiMedia rather than from the shipped file.
    EXPECT_EQ(ReadBytes(Data("MultiMedia/ScoreBoardHeader.htm")), "my header");
    // MultiMedia/ScoreBoardLine.htm was never written directly. It reads "my line" because the
    // template was copied from the user's edited Factory copy.
    EXPECT_EQ(ReadBytes(Data("MultiMedia/ScoreBoardLine.htm")), "my line");
    EXPECT_EQ(ReadBytes(Data("WebMirror/ScoreBoardHeader.htm")), "my header");
    // The paths.
    g_pSettings->FTPHomePath.Set(std::string("club/"));
    EXPECT_EQ(CPublish::GetLocalStatisticsYearPath(), Data("WebMirror/Statistics/2026/"));
    // The remote year path is the home path plus Statistics and the year: "club/" +
    // "Statistics/2026/".
    EXPECT_EQ(CPublish::GetRemoteStatisticsYearPath(), "club/Statistics/2026/");
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);
}

TEST_F(Publish, PagesArePutInPlaceWholeAndQueuedEvenWhenTheWriteFailed)
{
    // The last argument asks for an upload, so exactly one unit should reach the queue.
    CPublish::PublishRawData("<p>one</p>", Data("WebMirror/Statistics/2026/"), "R.htm", "club/Statistics/2026/", true);
    EXPECT_EQ(ReadBytes(Data("WebMirror/Statistics/2026/R.htm")), "<p>one</p>");
    ASSERT_EQ(m_queue.units.size(), 1u);
    const _ftpWorkUnit& unit = m_queue.units[0];
    // The unit names the local file on disk and carries no text of its own, so there is nothing
    // for the queue to free.
    EXPECT_EQ(unit.nKind, 0);
    EXPECT_FALSE(unit.pText);
    EXPECT_EQ(unit.strLocalDir, Data("WebMirror/Statistics/2026/"));
    EXPECT_EQ(unit.strLocalName, "R.htm");
    EXPECT_EQ(unit.strRemoteHome, "club/Statistics/2026/");
    EXPECT_EQ(unit.strRemoteName, "R.htm");
    EXPECT_FALSE(unit.bFreeText);
    // Without the upload flag only the page is written.
    CPublish::PublishRawData("<p>two</p>", Data("WebMirror/"), "S.htm", "club/", false);
    EXPECT_EQ(ReadBytes(Data("WebMirror/S.htm")), "<p>two</p>");
    EXPECT_EQ(m_queue.units.size(), 1u);

    // A folder that is a file: the user is told, the unit is still queued.
    Put("Blocked", "a file");
    CPublish::PublishRawData("<p>three</p>", Data("Blocked/"), "T.htm", "club/", true);
    // The unit is queued even though the write failed: one from the first call, none from the
    // second, one here.
    EXPECT_EQ(m_queue.units.size(), 2u);
    const auto shown = m_foundation.m_prompt.Calls();
    ASSERT_EQ(shown.size(), 1u);
    // A single prompt carries program text 242, the failed path and program text 738.
    EXPECT_NE(shown[0].strText.find(AppContext().GetText(242)), std::string::npos);
    EXPECT_NE(shown[0].strText.find("Blocked/T.htm"), std::string::npos);
    EXPECT_NE(shown[0].strText.find(AppContext().GetText(738)), std::string::npos);
}

TEST_F(Publish, AReaderNeverSeesAPartialPage)
{
    const std::string strFolder = Data("WebMirror/");
    std::set<std::string> versions;
    // There are 100 versions with distinct lengths, 20000 + 997·n characters after the "v" and n
    // prefix. For example, n=0 gives 20000 'a's and n=1 gives 20997 'b's, so a truncated page or a
    // page mixing two versions matches none of them.
    for (int n = 0; n < 100; ++n) versions.insert("v" + std::to_string(n) + std::string(20000 + 997 * n, 'a' + n % 26));
    // The set's smallest element, the "v0" version, is written before the reader starts. A read
    // that finds no file is therefore not counted as bad.
    CPublish::PublishRawData(*versions.begin(), strFolder, "Live.htm", "", false);
    std::atomic<bool> bDone{false};
    std::atomic<int> nBad{0}, nReads{0};
    std::thread reader([&] {
        while (!bDone.load()) {
            // Any content that is not exactly one whole version counts as a partial page seen by
            // the reader.
            if (versions.count(ReadBytes(strFolder + "Live.htm")) == 0) ++nBad;
            ++nReads;
        }
    });
    for (int nRound = 0; nRound < 3; ++nRound)
        for (const std::string& strVersion : versions) CPublish::PublishRawData(strVersion, strFolder, "Live.htm", "", false);
    bDone = true;
    reader.join();
    // This guards against a pass where the reader never got to read during the 300 writes.
    EXPECT_GT(nReads.load(), 0);
    EXPECT_EQ(nBad.load(), 0);
}

TEST_F(Publish, ResultIndexLinksGoNewestFirstOneGroupPerRun)
{
    Put("MultiMedia/Factory/BrexovantResultLink.htm", "top\r\n" + kMark + "\r\nend");
    CPublish publisher;
    ::unlink(Data("WebMirror/BrexovantResultLink.htm").c_str());
    g_pSettings->FTPHomePath.Set(std::string("club/"));
    // The link format the index writes: the anchor with its class, then a break and CRLF.
    auto link = [](const std::string& strHref, const std::string& strClass, const std::string& strText) {
        return "<a href=\"" + strHref + "\" class=\"" + strClass + "\">" + strText + "</a><br />\r\n";
    };
    const std::string strBr = "<br />\r\n";
    // The text that closes a group; each run's first group ends with it.
    const std::string strClose = "</div>\r\n<br />\r\n\r\n";
    const std::string strIndex = "WebMirror/BrexovantResultLink.htm";

    // The first link of a run opens and closes a group of its own; the link
    // loses the remote home in front of it.
    CPublish::AddToIndex("club/Statistics/2026/R1.htm", "Race 1", "result", true, 0);
    std::string strPage = "top\r\n" + kGroup + "\r\n" + link("Statistics/2026/R1.htm", "result", "Race 1") + strClose +
                          "\r\nend";
    EXPECT_EQ(ReadBytes(Data(strIndex)), strPage);
    // Later links of the run join it at its top; spacing 1 before, -1 after;
    // a link text shows as text.
    CPublish::AddToIndex("elsewhere/R2.htm", "A & <B>", "qualify", true, 1);
    const std::string strRun1Tail = "\r\n" + link("Statistics/2026/R1.htm", "result", "Race 1") + strClose + "\r\nend";
    std::string strRun1 = kGroup + "\r\n" + strBr + link("elsewhere/R2.htm", "qualify", "A &amp; &lt;B&gt;") + strRun1Tail;
    EXPECT_EQ(ReadBytes(Data(strIndex)), "top\r\n" + strRun1);
    // Spacing -1 puts the break after the link. The R3 link, its break, a CRLF, and then R2's
    // leading break follow each other. With the upload flag false, this call queues nothing, which
    // is why the queue below holds five pages for six calls.
    CPublish::AddToIndex("club/R3.htm", "Race 3", "stats", false, -1);
    strRun1 = kGroup + "\r\n" + link("R3.htm", "stats", "Race 3") + strBr + "\r\n" + strBr +
              link("elsewhere/R2.htm", "qualify", "A &amp; &lt;B&gt;") + strRun1Tail;
    EXPECT_EQ(ReadBytes(Data(strIndex)), "top\r\n" + strRun1);

    // A new run opens a new group above the old one.
    CPublish::ResetRunState();
    CPublish::AddToIndex("club/R4.htm", "Race 4", "result", true, 0);
    // The old run keeps its group and links but loses the mark in front of it. Only the new group
    // at the top sits after the single mark.
    const std::string strOld = strRun1.substr(kGroup.size());
    EXPECT_EQ(ReadBytes(Data(strIndex)),
              "top\r\n" + kGroup + "\r\n" + link("R4.htm", "result", "Race 4") + strClose + "<div class=\"group\">" + strOld);

    // Another result set: its page is made from the factory's model, and the
    // run's next link joins it without a group of its own.
    g_pSettings->ResultSet.Set(std::string("Club"));
    g_pSettings->FTPHomePath.Set(std::string());
    // With the home path now empty, nothing is stripped: the href keeps "club/", and the page is
    // queued under its bare name.
    CPublish::AddToIndex("club/R5.htm", "Race 5", "result", true, 0);
    EXPECT_EQ(ReadBytes(Data("WebMirror/BrexovantResultLinkClub.htm")),
              "top\r\n" + kGroup + "\r\n" + link("club/R5.htm", "result", "Race 5") + "\r\nend");

    // A page that lost its mark is republished unchanged.
    g_pSettings->ResultSet.Set(std::string("Lost"));
    Put("WebMirror/BrexovantResultLinkLost.htm", "no mark here");
    // With no mark to insert at, the page is still republished and queued, as the last queued
    // entry shows.
    CPublish::AddToIndex("R6.htm", "Race 6", "result", true, 0);
    EXPECT_EQ(ReadBytes(Data("WebMirror/BrexovantResultLinkLost.htm")), "no mark here");

    // Every page went to the queue for the remote home, unless not asked.
    std::vector<std::string> queued;
    // Each queued page is recorded as its remote home joined to its remote name, in queue order.
    for (const _ftpWorkUnit& unit : m_queue.units) queued.push_back(unit.strRemoteHome + unit.strRemoteName);
    EXPECT_EQ(queued, (std::vector<std::string>{"club/BrexovantResultLink.htm", "club/BrexovantResultLink.htm",
                                                "club/BrexovantResultLink.htm", "BrexovantResultLinkClub.htm",
                                                "BrexovantResultLinkLost.htm"}));
    // None of the publishing above showed a prompt.
    EXPECT_EQ(m_foundation.m_prompt.Count(), 0u);
}

TEST_F(Publish, ArgumentHelpers)
{
    const struct
    {
        const char *pszText, *pszKey, *pszValue;
    } args[] = {
        {"<!-- video width=480 video height=296 -->", "video width=", "480"},
        {"<!-- video width=480,video height=296 -->", "video height=", "296"},
        {"x chat width=320", "chat width=", "320"},
        {"nothing here", "video width=", ""},
        {"video width= 480", "video width=", ""},
    };
    // The cases show the value starts right after the key and ends at a space, a comma or the end
    // of the text. A space right after the key, or a missing key, gives an empty string.
    for (const auto& a : args) EXPECT_EQ(CPublish::GetArgument(a.pszText, a.pszKey), a.pszValue) << a.pszText;
    const struct
    {
        const char *pszText, *pszKey, *pszReplacement, *pszResult;
    } mods[] = {
        {"<iframe width=\"100\" height=\"50\">", " width=", " width=480", "<iframe width=480 height=\"50\">"},
        {"<iframe src=x height=\"50\">", " height=", " height=296", "<iframe src=x height=296>"},
        {"<iframe src=x>", " width=", " width=480", "<iframe src=x>"},
        {"<embed width=1", " width=", " width=2", "<embed width=2"},
    };
    // The cases show the key and its value, quoted or bare, are replaced up to the next space or
    // '>' or the end of the text. A missing key leaves the text unchanged.
    for (const auto& m : mods)
        EXPECT_EQ(CPublish::StringArgModify(m.pszText, m.pszKey, m.pszReplacement), m.pszResult) << m.pszText;
}

TEST_F(Publish, EmbedCodesGoBetweenTheMarksOrTheEditorOpens)
{
    const std::string strLoader = "MultiMedia/ZeruRudadoLoaderUStream.htm";
    // The template holds video sizes in its comment but no chat sizes, and both mark pairs wrap
    // old code.
    Put(strLoader, "<!-- video width=480 video height=296 -->\r\nA<!-- LiveStreamStartMark -->old<!-- "
                   "LiveStreamEndMark -->B<!-- ChatStartMark -->old chat<!-- ChatEndMark -->C");
    WebPublishParams params;
    params.liveStreamEmbedCode = "<iframe src=\"s\" width=\"100\" height=\"50\"></iframe>";
    params.chatEmbedCode = "<iframe src=\"c\" width=\"10\"></iframe>";
    // The live-stream code in params is rewritten in place with the template's sizes. Each code
    // then goes between its marks on lines of its own, separated by CRLF.
    CPublish::UpdateZeruRudadoLoaderUStreamWithLiveStream(params);
    // A template without chat sizes leaves the chat code's sizes alone.
    CPublish::UpdateZeruRudadoLoaderUStreamWithChat(params);
    EXPECT_EQ(params.liveStreamEmbedCode, "<iframe src=\"s\" width=480 height=296></iframe>");
    EXPECT_EQ(params.chatEmbedCode, "<iframe src=\"c\" width=\"10\"></iframe>");
    EXPECT_EQ(ReadBytes(Data(strLoader)),
              "<!-- video width=480 video height=296 -->\r\nA<!-- LiveStreamStartMark -->\r\n" +
                  params.liveStreamEmbedCode + "\r\n<!-- LiveStreamEndMark -->B<!-- ChatStartMark -->\r\n" +
                  params.chatEmbedCode + "\r\n<!-- ChatEndMark -->C");

    // Marks in the wrong order: the page stays, the editor gets the file as
    // its one argument.
    const std::string strArgs = Data("editor-args.txt");
    const std::string strEditor = Data("editor.sh");
    // The script writes its argument count and then each argument, one per line, to the args file.
    WriteBytes(strEditor, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + strArgs + "'\nsleep 1.2\n");
    ::chmod(strEditor.c_str(), 0755);
    g_pSettings->Notepad.Set(strEditor);
    const std::string strSwapped = "<!-- ChatEndMark --> x <!-- ChatStartMark -->";
    Put(strLoader, strSwapped);
    CPublish::UpdateZeruRudadoLoaderUStreamWithChat(params);
    EXPECT_EQ(ReadBytes(Data(strLoader)), strSwapped);
    EXPECT_EQ(ReadBytes(strArgs), "1\n" + Data(strLoader) + "\n");
    // From a worker thread the editor is the one of the copied record.
    ::unlink(strArgs.c_str());
    // The setting now points to no program, so only the copied record's editorProgram can produce
    // the args file again.
    g_pSettings->Notepad.Set(std::string("/nonexistent/editor"));
    WebPublishParams copied = params;
    copied.editorProgram = strEditor;
    std::thread([&copied] { CPublish::UpdateZeruRudadoLoaderUStreamWithLiveStream(copied); }).join();
    EXPECT_EQ(ReadBytes(strArgs), "1\n" + Data(strLoader) + "\n");
    const auto shown = m_foundation.m_prompt.Calls();
    ASSERT_FALSE(shown.empty());
    // The first recorded prompt came from the chat update with swapped marks.
    EXPECT_NE(shown[0].strText.find("from your CHAT account"), std::string::npos);

    // Without the live-stream mode or the logon data nothing happens.
    const struct
    {
        int nMode;
        const char *pszServer, *pszUser, *pszPassword;
    } refused[] = {{0, "s", "u", "p"}, {1, "s", "u", "p"}, {2, "", "u", "p"}, {2, "s", "", "p"}, {2, "s", "u", ""}};
    for (const auto& r : refused) {
        WebPublishParams p;
        p.webCamMode = r.nMode;
        p.ftpServer = r.pszServer;
        p.ftpUserId = r.pszUser;
        p.ftpPassword = r.pszPassword;
        EXPECT_FALSE(CPublish::WebPublishUpdateLiveStreamEmbedCode(p));
        EXPECT_FALSE(CPublish::WebPublishUpdateChatEmbedCode(p));
        // Refused calls leave the home path and the interval at their defaults.
        EXPECT_EQ(p.ftpHomePath, "");
        EXPECT_EQ(p.updateInterval, 0);
    }
}

TEST_F(Publish, EmbedCodeUpdateSendsBothLoaderPagesToTheServer)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    // Skips when the pyftpdlib server cannot run here, giving the reason it reported.
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    fs::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    const int nPort = server.Port();
    // Every transfer the publisher opens becomes a CFTP on the local server's port; the flag
    // passed to the hook is ignored.
    CScopedHook<CFileTransferFactoryHook> transferFactory([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    // Fills MultiMedia with the shipped loader pages that are uploaded below.
    CPublish::CopyShippedFiles(AppContext().GetProgramPath());
    CPublish publisher;
    for (int nMode : {2, 1, 0}) {
        WebPublishParams params;
        params.ftpServer = "127.0.0.1";
        params.ftpUserId = "tester";
        params.ftpPassword = "Sesame-4711";
        // Mode 2 is given backslashes and must return the path with forward slashes. The other
        // modes are given forward slashes directly.
        params.ftpHomePath = "site\\live";
        params.webCamMode = nMode;
        params.liveStreamEmbedCode = "<iframe src=\"stream\" width=\"1\" height=\"2\"></iframe>";
        if (nMode == 2) {
            EXPECT_TRUE(CPublish::WebPublishUpdateLiveStreamEmbedCode(params));
            EXPECT_EQ(params.ftpHomePath, "site/live");
        } else {
            params.ftpHomePath = "site/live";
            CPublish::UpdateFTPEmbedCode(params);
        }
        // Each successful update sets the interval to 5000.
        EXPECT_EQ(params.updateInterval, 5000);
        const char* pszLoader = nMode == 2   ? "ZeruRudadoLoaderUStream.htm"
                                : nMode == 1 ? "ZeruRudadoLoaderNoLogo.htm"
                                             : "ZeruRudadoLoader.htm";
        // The loader page for the mode goes up as index.htm; the live-stream loader goes up beside
        // it in every mode.
        EXPECT_EQ(ReadBytes(work.Path() + "root/site/live/index.htm"), ReadBytes(Data(std::string("MultiMedia/") + pszLoader)));
        EXPECT_EQ(ReadBytes(work.Path() + "root/site/live/ZeruRudadoLoaderUStream.htm"),
                  ReadBytes(Data("MultiMedia/ZeruRudadoLoaderUStream.htm")));
    }
    // The shipped live-stream loader supplied the sizes 480 and 296, which replaced the code's 1
    // and 2.
    EXPECT_NE(ReadBytes(Data("MultiMedia/ZeruRudadoLoaderUStream.htm")).find("src=\"stream\" width=480 height=296"),
              std::string::npos);
    // A refused logon tells the user and changes nothing.
    WebPublishParams wrong;
    wrong.ftpServer = "127.0.0.1";
    wrong.ftpUserId = "tester";
    wrong.ftpPassword = "wrong";
    // The interval is preset to 2500, so a failed logon can be seen leaving it unchanged instead
    // of setting 5000.
    wrong.updateInterval = 2500;
    CPublish::UpdateFTPEmbedCode(wrong);
    EXPECT_EQ(wrong.updateInterval, 2500);
    const auto shown = m_foundation.m_prompt.Calls();
    ASSERT_FALSE(shown.empty());
    // The last prompt is exactly the failure text built from the same refused params.
    EXPECT_EQ(shown.back().strText, CPublish::LogonFailureText(wrong));
    // The trace file beside the web mirror must not contain the correct password used by the
    // earlier logons.
    EXPECT_EQ(std::string::npos, ReadBytes(CPublish::GetLocalWebMirrorPath() + "../FTPTrace.txt").find("Sesame-4711"));
}

}  // namespace PublishTests
