// "As WEB page" of the statistics window as the user meets it: the logon
// prompt offscreen, filled with the page's file name and index line; OK
// publishes the page under the edited index line, Cancel publishes nothing.
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "EngineTestBed.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace StatisticsWebPagesWindowTests {

namespace {
// Each test starts from a fresh engine with two lanes, auto-publish off, a server and home path
// set, and four statistics results: one for Anna and one for Ben in each pass of the loop. The Qt
// prompt runner is installed, so the real logon prompt opens.
class StatisticsManualPageWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->AutoPublish.Set(false);
        g_pSettings->FTPServer.Set(std::string("ftp.club.example"));
        g_pSettings->FTPHomePath.Set(std::string("club/"));
        CStatistics* pStats = CStatistics::GetInstance();
        // Cleared first so that results left by an earlier test do not show up on the page.
        pStats->Clear();
        for (int i = 0; i < 2; ++i) {
            pStats->AddResult("Anna", "Club", i, 1, 10.0f, 10.0f * (i + 1), 0.0f, 5.0f + i, "", 0);
            pStats->AddResult("Ben", "Club", i, 1, 9.0f, 9.0f * (i + 1), 0.0f, 5.5f + i, "", 0);
        }
        // Reset both here and in TearDown, so no publishing run state passes from one test to the
        // next.
        CPublish::ResetRunState();
    }
    void TearDown() override
    {
        CPublish::ResetRunState();
        m_bed.DestroyEngine();
    }
    // The mirrored link page, where the published page must appear as a link.
    std::string Index() { return ReadBytes(m_bed.m_data.File("WebMirror/BrexovantResultLink.htm")); }

    CEngineTestBed m_bed{false};
    // Declared before the scoped service that holds its address, so it is built first and
    // destroyed only after that member is gone.
    CQtFTPPromptRunner m_service;
    CScopedService<CFTPPromptRunnerSeam> m_fTPPromptRunnerInstalled{&m_service};
};

QLineEdit* Edit(CFTPPromptDlg* pDlg, int nId) { return pDlg->Controls().ItemAs<QLineEdit>(nId); }
}  // namespace

TEST_F(StatisticsManualPageWindow, PromptShowsThePageAndOkPublishesIt)
{
    // The factory page with its insert marker must exist before publishing, because the index link
    // is written into a copy of it.
    std::filesystem::create_directories(m_bed.m_data.File("MultiMedia/Factory"));
    WriteBytes(m_bed.m_data.File("MultiMedia/Factory/BrexovantResultLink.htm"),
               "top\r\n<!--INSERTPOINT-DO NOT DELETE-->\r\nend");
    CStatisticsDlgLogic dlg;
    dlg.InitDialog();
    dlg.ShowView(CStatisticsDlgLogic::eSourceLapTime, CStatisticsDlgLogic::eDirectionOverall);
    const std::string strName = CStatisticsWebPages::GenerateFileName(dlg);
    // Fixing the name here pins the path that both the Cancel check and the OK check look at.
    ASSERT_EQ(strName, "_Stats00001_TimeOverall_Round-1_Heat-All.htm");
    const std::string strFolder = CPublish::GetLocalStatisticsYearPath();

    // Cancel: nothing written.
    WhenModalShows<CFTPPromptDlg>([](CFTPPromptDlg* pDlg) {
        QTest::mouseClick(pDlg->Controls().ItemAs<QAbstractButton>(IDCANCEL), Qt::LeftButton);
    });
    // The handler clicks Cancel, so no page may appear in the year folder.
    CStatisticsWebPages().ManualSaveToWeb(dlg);
    EXPECT_FALSE(std::filesystem::exists(strFolder + strName));

    // OK after the index line was edited.
    bool bShown = false;
    WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pDlg) {
        bShown = true;
        EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_FILENAME)->text().toStdString(), strName);
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_FTPPROMPT_AUTOINDEX)->isVisible());
        EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_AUTOINDEX)->text().toStdString(), CStatisticsWebPages::GenerateIndexName(dlg));
        // The ampersand must come out as "&amp;" in the page heading and in the index link, as the
        // checks below require.
        Edit(pDlg, IDC_FTPPROMPT_AUTOINDEX)->setText(QStringLiteral("Lap times & more"));
        QTest::mouseClick(pDlg->Controls().ItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
    });
    CStatisticsWebPages().ManualSaveToWeb(dlg);
    EXPECT_TRUE(bShown);
    // No busy cursor may be left once the page is published.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const std::string strPage = ReadBytes(strFolder + strName);
    EXPECT_NE(strPage.find("<center><b><p>Lap times &amp; more</p></b></center>"), std::string::npos);
    EXPECT_NE(strPage.find(">Anna<"), std::string::npos);
    EXPECT_NE(Index().find("<a href=\"Statistics/" + CPublish::GetYear4Digit() + "/" + strName +
                           "\" class=\"stats\">Lap times &amp; more</a>"),
              std::string::npos)
        << Index();
    // Publishing must not raise any message box.
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
}

}  // namespace StatisticsWebPagesWindowTests
