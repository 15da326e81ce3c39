// The web-publishing window's logic against a temporary data folder: the
// record stored back into the settings file, the interval list, the field
// states, the FTP enable button and the restart of a suspended upload queue,
// and the factory reset of the page templates.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/Publish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace WEBPublishDlgLogicTests {

namespace {
namespace fs = std::filesystem;

// Each test gets a fresh settings store over the fixture's ini file in its temporary data folder,
// published through the global settings pointer that the dialog logic reads.
class WEBPublishDlgLogic : public testing::Test
{
protected:
    void SetUp() override
    {
        // The store must exist and be installed before any logic object is built, because
        // PopulateDialogData and the static face and reset helpers read g_pSettings.
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
    }
    void TearDown() override
    {
        // The FTP processor is a singleton, so a bSuspended flag set by one test would otherwise
        // carry over into the next test's enable-button face.
        CFTPProcessor::DestroyInstance();
        g_pSettings = nullptr;
    }
    // Relative paths such as "MultiMedia/X.htm" are joined to the temporary folder; the folder
    // path supplies the separator.
    std::string Data(const std::string& strPath) { return m_foundation.m_dir.Path() + strPath; }
    void Put(const std::string& strPath, const std::string& strText)
    {
        // Parent folders are made first so a test can place a file in a folder like
        // MultiMedia/Factory that the fixture never created.
        fs::create_directories(fs::path(Data(strPath)).parent_path());
        WriteBytes(Data(strPath), strText);
    }
    std::string Get(const std::string& strPath)
    {
        // An absent file reads as the text "<missing>", so absence can be compared like any file
        // content in EXPECT_EQ.
        return fs::exists(Data(strPath)) ? ReadBytes(Data(strPath)) : std::string("<missing>");
    }
    // A second store over the same file: what really reached the disk.
    std::unique_ptr<CProgramSettings> Reread()
    {
        return std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
    }

    // A test's fixed moment, installed until the upload queue has ended.
    std::optional<CFixedCalendar> m_calendar;
    // Supplies the temporary folder, the app context that names the ini file, and the scripted
    // prompt used by the factory-reset tests.
    CFoundationFixture m_foundation;
    // Declared after m_foundation, so it is destroyed first, while the fixture that owns its file
    // still exists.
    std::unique_ptr<CProgramSettings> m_pSettings;
};

// Backslashes become slashes and exactly one trailing slash is added; for example "club\\live\\"
// stores "club/live/", and an empty path stores "./".
TEST_F(WEBPublishDlgLogic, HomePathIsNormalisedWhenStored)
{
    struct
    {
        const char* input;
        const char* stored;
    } const cases[] = {
        {"ZeruRudado", "ZeruRudado/"},   {"club\\live\\timing", "club/live/timing/"},
        {"club\\live\\", "club/live/"},  {"", "./"},
        {"web/", "web/"},                {"Åsa\\Bane", "Åsa/Bane/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // A new logic object per case means each case starts from what the previous case wrote to
        // the file and then overwrites the path.
        CWEBPublishDlgLogic logic;
        logic.PopulateDialogData();
        logic.Params().ftpHomePath = c.input;
        logic.AcceptDialogData();
        EXPECT_EQ(logic.Params().ftpHomePath, c.stored);
        // The normalised value must appear both in the in-memory record and in the file that a
        // fresh store reads back.
        EXPECT_EQ(Reread()->FTPHomePath.Get(), c.stored);
    }
}

// Every field is set away from its default, so a field that AcceptDialogData skipped would show up
// as a mismatch after the reread.
TEST_F(WEBPublishDlgLogic, EveryValueOfTheRecordReachesTheSettingsFile)
{
    CWEBPublishDlgLogic logic;
    logic.PopulateDialogData();
    WebPublishParams& p = logic.Params();
    p.sftp = 1;
    p.privateKeyFile = "/home/club/key.pem";
    p.ftpServer = "ftp.example.org";
    p.ftpUserId = "club";
    p.ftpPassword = "s3cret";
    p.ftpHomePath = "live";
    p.updateInterval = 5000;
    p.webSite = "www.example.org";
    p.liveStreamEmbedCode = "<iframe src=\"a\"></iframe>";
    p.chatEmbedCode = "<iframe src=\"b\"></iframe>";
    p.webCamMode = 2;
    p.autoDisable = 0;
    p.ftpTrace = 1;
    logic.AcceptDialogData();

    auto pStored = Reread();
    EXPECT_TRUE(pStored->SFTP.Get());
    EXPECT_EQ(pStored->SFTP_PrivateKeyFile.Get(), "/home/club/key.pem");
    EXPECT_EQ(pStored->FTPServer.Get(), "ftp.example.org");
    EXPECT_EQ(pStored->FTPUserid.Get(), "club");
    EXPECT_EQ(pStored->FTPPassword.Get(), "s3cret");
    // The home path goes through the same normalisation here: "live" comes back as "live/".
    EXPECT_EQ(pStored->FTPHomePath.Get(), "live/");
    EXPECT_EQ(pStored->FTPUpdate.Get(), 5000);
    EXPECT_EQ(pStored->WebSite.Get(), "www.example.org");
    EXPECT_EQ(pStored->LiveStreamEmbedCode.Get(), "<iframe src=\"a\"></iframe>");
    EXPECT_EQ(pStored->ChatEmbedCode.Get(), "<iframe src=\"b\"></iframe>");
    EXPECT_EQ(pStored->WEBCam.Get(), 2);
    EXPECT_FALSE(pStored->FTPAutoDisable.Get());
    EXPECT_TRUE(pStored->FTPTrace.Get());
    // The password is not kept in clear in the file.
    EXPECT_EQ(ReadBytes(m_foundation.m_context.GetIniFileName()).find("s3cret"), std::string::npos);
}

TEST_F(WEBPublishDlgLogic, IntervalListShowsExactMatchesAndKeepsOtherValues)
{
    // Index 0 is the "(No)" entry with value 0; the other entries fall from 120000 down to 2500,
    // and each value maps back to its own index.
    const int values[] = {0, 120000, 60000, 30000, 10000, 5000, 2500};
    for (int i = 0; i < CWEBPublishDlgLogic::INTERVAL_COUNT; ++i) {
        EXPECT_EQ(CWEBPublishDlgLogic::IntervalValue(i), values[i]);
        EXPECT_EQ(CWEBPublishDlgLogic::SetDropDownForUpdateInterval(values[i]), i);
    }
    EXPECT_EQ(CWEBPublishDlgLogic::IntervalText(0), 303);
    EXPECT_EQ(CWEBPublishDlgLogic::IntervalText(6), 595);
    // Indexes outside 0..6 give 0, the same value as "(No)".
    EXPECT_EQ(CWEBPublishDlgLogic::IntervalValue(7), 0);
    EXPECT_EQ(CWEBPublishDlgLogic::IntervalValue(-1), 0);

    // 15000 is none of them: "(No)" shows, OK stores it again.
    g_pSettings->FTPUpdate.Set(15000L);
    CWEBPublishDlgLogic logic;
    logic.PopulateDialogData();
    // 15000 matches no entry, so the list shows index 0, yet the record still holds 15000 and
    // AcceptDialogData writes it back unchanged.
    EXPECT_EQ(CWEBPublishDlgLogic::SetDropDownForUpdateInterval(logic.Params().updateInterval), 0);
    logic.AcceptDialogData();
    EXPECT_EQ(Reread()->FTPUpdate.Get(), 15000);
    // Choosing "(No)" stores 0; choosing "2 min" stores 120000.
    logic.OnCbnSelchangeComboSendToFtp(1);
    // Selection 1 replaced the record's interval with IntervalValue(1), that is 120000, dropping
    // the 15000.
    logic.AcceptDialogData();
    EXPECT_EQ(Reread()->FTPUpdate.Get(), 120000);
    logic.OnCbnSelchangeComboSendToFtp(0);
    logic.AcceptDialogData();
    EXPECT_EQ(Reread()->FTPUpdate.Get(), 0);
}

TEST_F(WEBPublishDlgLogic, HiddenEmbedCodesAreStillStored)
{
    // In every webcam mode both embed codes are stored, even when the dialog hides their fields.
    for (int nMode : {0, 1, 2}) {
        SCOPED_TRACE(nMode);
        CWEBPublishDlgLogic logic;
        logic.PopulateDialogData();
        logic.Params().webCamMode = nMode;
        logic.Params().liveStreamEmbedCode = "live" + std::to_string(nMode);
        logic.Params().chatEmbedCode = "chat" + std::to_string(nMode);
        // Only mode 2 makes the live-stream fields the optional ones.
        EXPECT_EQ(logic.LiveStreamOptionalFields(), nMode == 2);
        logic.AcceptDialogData();
        auto pStored = Reread();
        EXPECT_EQ(pStored->WEBCam.Get(), nMode);
        EXPECT_EQ(pStored->LiveStreamEmbedCode.Get(), "live" + std::to_string(nMode));
        EXPECT_EQ(pStored->ChatEmbedCode.Get(), "chat" + std::to_string(nMode));
    }
    CWEBPublishDlgLogic logic;
    // The SFTP fields depend on the sftp flag alone; no PopulateDialogData call is needed for
    // this.
    logic.Params().sftp = 0;
    EXPECT_FALSE(logic.EnableSftpFields());
    logic.Params().sftp = 1;
    EXPECT_TRUE(logic.EnableSftpFields());
}

TEST_F(WEBPublishDlgLogic, EnableButtonStatesToggleAndRestart)
{
    // Off: light red "FTP Disabled".
    g_pSettings->FTPEnable.Set(false);
    // The face is static: it depends only on the global FTPEnable setting and the processor's
    // suspension flag.
    structFtpEnableFace face = CWEBPublishDlgLogic::FtpEnableFace();
    EXPECT_EQ(face.nText, 741);
    EXPECT_EQ(face.face, RGB(255, 204, 204));
    // On and running: light green "FTP Enabled".
    g_pSettings->FTPEnable.Set(true);
    face = CWEBPublishDlgLogic::FtpEnableFace();
    EXPECT_EQ(face.nText, 740);
    EXPECT_EQ(face.face, RGB(204, 255, 204));
    // On and suspended: orange "FTP suspended", and the restart is offered.
    CFTPProcessor::GetInstance()->bSuspended = true;
    face = CWEBPublishDlgLogic::FtpEnableFace();
    EXPECT_EQ(face.nText, 825);
    EXPECT_EQ(face.face, RGB(255, 165, 0));
    EXPECT_TRUE(CWEBPublishDlgLogic::IsQueueSuspended());

    // The toggle stores the record first, then flips the setting at once.
    CWEBPublishDlgLogic logic;
    logic.PopulateDialogData();
    logic.Params().ftpServer = "ftp.club.example";
    // The setting was on, so the first click turns it off; the server typed into the record
    // reaches the file in the same click.
    face = logic.OnBnClickedButtonFTPEnable();
    EXPECT_EQ(face.nText, 741);
    EXPECT_FALSE(Reread()->FTPEnable.Get());
    EXPECT_EQ(Reread()->FTPServer.Get(), "ftp.club.example");
    face = logic.OnBnClickedButtonFTPEnable();
    EXPECT_EQ(face.nText, 740);
    EXPECT_TRUE(Reread()->FTPEnable.Get());

    // The restart stores the record and clears the suspension; the window
    // is opened again to show the new state.
    logic.Params().ftpUserId = "newuser";
    // The queue is still suspended from above; the restart writes the edited user id and clears
    // the flag.
    logic.OnBnClickedButtonFTPRestart();
    EXPECT_FALSE(CFTPProcessor::GetInstance()->bSuspended.load());
    EXPECT_FALSE(CWEBPublishDlgLogic::IsQueueSuspended());
    EXPECT_EQ(Reread()->FTPUserid.Get(), "newuser");
    // With the setting on and no suspension, the face returns to the enabled state.
    EXPECT_EQ(CWEBPublishDlgLogic::FtpEnableFace().nText, 740);
}

TEST_F(WEBPublishDlgLogic, PrivateKeyChoiceIsStoredAtOnce)
{
    CWEBPublishDlgLogic logic;
    logic.PopulateDialogData();
    // This value stays in the record only, because choosing a key file stores that one setting and
    // not the whole record.
    logic.Params().ftpServer = "not stored yet";
    logic.SetPrivateKeyFile("/keys/club.pem");
    auto pStored = Reread();
    EXPECT_EQ(pStored->SFTP_PrivateKeyFile.Get(), "/keys/club.pem");
    EXPECT_EQ(pStored->FTPServer.Get(), "");
    EXPECT_EQ(logic.Params().privateKeyFile, "/keys/club.pem");
}

TEST_F(WEBPublishDlgLogic, FactoryResetByAnswer)
{
    // The fixed moment plus ResultSet "Club" fix the timestamped name under which the old index
    // page is expected.
    m_calendar.emplace(2026, 3, 7, 9, 5, 2);
    g_pSettings->ResultSet.Set(std::string("Club"));
    const std::string strSaved = "WebMirror/BrexovantResultLinkClub_Saved_20260307_090502.htm";
    // Working copies the reset deletes, one it keeps, and a shipped file of
    // the user's own.
    const char* const deleted[] = {"ScoreBoardHeader.htm", "ScoreBoardHeaderWEBCam.htm", "ScoreBoardLine.htm",
                                   "ScoreBoardLineEven.htm", "ScoreBoardFoot.htm", "YourLogo.png",
                                   "BrexovantStyle.css", "MobileStyle.css", "LiveMobileLogo.jpg",
                                   "poweredbybrexovant.gif", "ZeruRudadoLoaderUStream.htm"};
    struct
    {
        int answer;
        bool bDeletes;
        bool bSetsIndexAside;
    } const cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Both folders are cleared so each case starts from the same files and none sees the
        // previous case's saved copy.
        fs::remove_all(Data("MultiMedia"));
        fs::remove_all(Data("WebMirror"));
        int nCount = 0;
        // The count comes back through the out-parameter; each template gets the text "factory",
        // so a copied-back file can be told apart from a custom one.
        const char* const* pTemplates = CPublish::TemplateFiles(nCount);
        for (int i = 0; i < nCount; ++i) Put(std::string("MultiMedia/Factory/") + pTemplates[i], "factory");
        for (const char* pszFile : deleted) Put(std::string("MultiMedia/") + pszFile, "custom");
        // This custom loader is the one working copy that every answer keeps.
        Put("MultiMedia/ZeruRudadoLoader.htm", "custom");
        // ZeruRudadoLoaderSimple.htm is missing: every answer copies it back.
        Put("WebMirror/BrexovantResultLinkClub.htm", "my results");

        // Called with the answer directly, so no prompt is involved here.
        CWEBPublishDlgLogic::FactoryReset(c.answer);

        for (const char* pszFile : deleted)
            EXPECT_EQ(Get(std::string("MultiMedia/") + pszFile), c.bDeletes ? "factory" : "custom") << pszFile;
        EXPECT_EQ(Get("MultiMedia/ZeruRudadoLoader.htm"), "custom");
        EXPECT_EQ(Get("MultiMedia/ZeruRudadoLoaderSimple.htm"), "factory");
        EXPECT_EQ(Get("WebMirror/BrexovantResultLinkClub.htm"), c.bSetsIndexAside ? "<missing>" : "my results");
        EXPECT_EQ(Get(strSaved), c.bSetsIndexAside ? "my results" : "<missing>");
    }
}

// The real button path asks the prompt once, with Yes/No/Cancel buttons and the second button, No,
// as the default.
TEST_F(WEBPublishDlgLogic, FactoryResetAsksWithNoPreselected)
{
    for (int nAnswer : {IDCANCEL, IDNO}) {
        Put("MultiMedia/ScoreBoardLine.htm", "custom");
        m_foundation.m_prompt.Clear();
        // The prompt returns the queued answer, standing in for the user's choice.
        m_foundation.m_prompt.QueueAnswer(nAnswer);
        CWEBPublishDlgLogic logic;
        logic.OnBnClickedButtonWebFactoryReset();
        ASSERT_EQ(m_foundation.m_prompt.Count(), 1u);
        const structPromptCall call = m_foundation.m_prompt.Calls()[0];
        EXPECT_EQ(call.strText, AppContext().GetText(594) + AppContext().GetText(777));
        // The low four bits of the flags hold the button set.
        EXPECT_EQ(call.nFlags & 0xF, static_cast<unsigned>(MB_YESNOCANCEL));
        EXPECT_TRUE(call.nFlags & MB_DEFBUTTON2);
        // No deletes the working copy, and with no factory folder in this test nothing replaces
        // it, so it reads as missing.
        EXPECT_EQ(Get("MultiMedia/ScoreBoardLine.htm"), nAnswer == IDCANCEL ? "custom" : "<missing>");
    }
}
}  // namespace

}  // namespace WEBPublishDlgLogicTests
