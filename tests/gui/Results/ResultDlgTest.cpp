// The result dialog on the offscreen platform over a real engine: the
// buttons without a spreadsheet program, the unattended run through the main
// window's openers, printing to a PDF file, the clipboard and the placement.
#include "Dialogs/Results/ResultDlg.h"

#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/HistoryFileServices.h"
#include "CoreCode/Records/HistoryViewer.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Logic/WebPages/ResultPageServices.h"
#include "Dialogs/Logic/WebPages/ResultWebPages.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "EngineTestBed.h"
#include "PdfListPrinting.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "Transfer/Publish.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>

namespace ResultDlgTests {

namespace {
// Looks up dictionary text number n through the application context, so expectations follow the
// loaded texts instead of fixed strings.
std::string Text(int n) { return AppContext().GetText(n); }

// A race format whose PublishesResults answer is the static flag below; the factory hook at
// m_formats makes every manager the engine creates one of these, so a test decides whether the
// statistics button shows.
class CPublishingFormat : public CRaceManagerBase
{
public:
    bool PublishesResults() override { return bPublishes; }
    // Static so the hook's new managers and the tests share one flag; SetUp sets it back to true,
    // otherwise a test that clears it would carry that into the next test.
    static inline bool bPublishes = true;
};

// The history log's windows: a fixed file is chosen; the viewer and the
// spreadsheet program only record that they were reached.
class CRecordingHistoryServices : public IHistoryFileServices
{
public:
    // Ignores the title, columns and items it is given; only DoModal leaves a mark, appending
    // "Viewer;" to the owner's log and returning IDOK.
    class CViewer : public IHistoryViewer
    {
    public:
        explicit CViewer(std::string& strCalls) : m_strCalls(strCalls) {}
        void AddTitle(const std::string&) override {}
        void AddColumn(int, const std::string&, int, int) override {}
        void AddItem(int, int, const std::string&) override {}
        int DoModal() override
        {
            m_strCalls += "Viewer;";
            return IDOK;
        }

    private:
        // Refers into the owning services' strCalls, so a viewer must not outlive the
        // CRecordingHistoryServices that made it.
        std::string& m_strCalls;
    };
    // Every file prompt answers with strChosen, whatever title, filter or folder it is given.
    std::string ChooseFile(const std::string&, const std::string&, const std::string&) override { return strChosen; }
    void RememberFileDialogFolder(const std::string&, const std::string&) override {}
    // Viewer and spreadsheet both append to strCalls, so the log keeps the order of the clicks
    // across both.
    std::unique_ptr<IHistoryViewer> CreateViewer() override { return std::make_unique<CViewer>(strCalls); }
    void OpenInSpreadsheet(const std::string&) override { strCalls += "Spreadsheet;"; }
    std::string strChosen, strCalls;
};

// Stands in for statistics and web publishing; each call appends one entry, so a test reads back
// both the order and the arguments.
class CRecordingServices : public IResultDlgServices
{
public:
    void RunStatistics(bool bAuto, bool bNoIndex, int nHeat) override
    {
        // The bools print through %d as 0 or 1; RunStatistics(true, false, 2) logs
        // "Stats(1,0,2);".
        strCalls += CUtil::FormatC("Stats(%d,%d,%d);", bAuto, bNoIndex, nHeat);
    }
    void PublishWebPage(CResultDlgLogic& dlg, CReportList& list) override
    {
        // Logs the dialog's report type and the number of rows in the list it was handed, e.g.
        // "Web(3,3);" for type 3 with the three entries from SetUp.
        strCalls += CUtil::FormatC("Web(%d,%d);", dlg.GetReportType(), list.GetItemCount());
    }
    std::string strCalls;
};

class ResultDlgTest : public testing::Test
{
protected:
    // Each test starts with a heat-race engine holding three entries in heat 1, Ann, Bob and Cid,
    // whose results are the strings "20", "21" and "22" (20 + i).
    void SetUp() override
    {
        CPublishingFormat::bPublishes = true;
        m_bed.MakeEngine().SetRaceType(eRaceTypeHeatRace);
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->SetCount(3, true);
        const char* drivers[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i) {
            pEntries->SetDriver(i, drivers[i]);
            pEntries->SetHeat(i, "1");
            pEntries->SetRaceResult(i, std::to_string(20 + i), 1);
        }
    }
    void TearDown() override
    {
        // Only the engine goes here; the scoped hook and services are members and are removed
        // after TearDown, when the fixture is destroyed in reverse declaration order.
        m_bed.DestroyEngine();
    }
    // A result dialog filled by the current format and set up as on opening.
    std::unique_ptr<CResultDlg> MakeDlg()
    {
        // The order matters: the current format fills the dialog's logic first, OnInitDialog then
        // sets the dialog up from it, and show() is needed because Qt reports a child as invisible
        // while its window is hidden.
        auto pDlg = std::make_unique<CResultDlg>();
        m_bed.m_pEngine->GetRaceManager()->BuildResultPage(&pDlg->Logic());
        pDlg->OnInitDialog();
        pDlg->show();
        return pDlg;
    }
    static void Click(CResultDlg& dlg, int nId)
    {
        // ASSERT_NE in a void helper only returns from Click; the calling test goes on.
        auto* p = dlg.Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p, Qt::LeftButton);
    }
    // Reads the whole ini file so tests can look for the [ResultDlg] section, which holds the
    // placement.
    std::string IniText() { return ReadBytes(AppContext().GetIniFileName()); }

    // The factory hook ignores its argument and returns a new CPublishingFormat for every request;
    // it is declared before m_bed, so it is in place before the engine is built.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) -> CRaceManagerBase* { return new CPublishingFormat(); }};
    CEngineTestBed m_bed{false};
    CRecordingHistoryServices m_history;
    // Each CScopedService installs the member declared just above it for the fixture's lifetime;
    // that member is built before and destroyed after its installation.
    CScopedService<CHistoryFileServicesSeam> m_historyFileServicesInstalled{&m_history};
    CRecordingServices m_services;
    CScopedService<CResultDlgServicesSeam> m_resultDlgServicesInstalled{&m_services};
    CQtResultDlgOpener m_opener;
    CScopedService<CResultDlgOpenerSeam> m_resultDlgOpenerInstalled{&m_opener};
};
}  // namespace

TEST_F(ResultDlgTest, WithoutASpreadsheetProgramOnlyHistoryOpensTheViewer)
{
    // The chosen history file holds one tab-separated line, so the viewer has a record to open.
    m_history.strChosen = m_bed.m_data.File("History.txt");
    WriteBytes(m_history.strChosen, "20260514\t210411.123\t0\tAnn\r\n");
    // With the spreadsheet setting emptied, both spreadsheet buttons are expected hidden and the
    // other buttons shown.
    g_pSettings->Excel.Set("");
    {
        auto pDlg = MakeDlg();
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Text(27));
        EXPECT_EQ(pDlg->List()->GetItemCount(), 3);
        // No button without a caption: the lower history button, which would
        // only repeat History, is not there.
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_RESULT_HISTORY_SPREADSHEET)->isVisible());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_RESULT_TO_EXCEL)->isVisible());
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_RESULT_TO_NOTEPAD)->isVisible());
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_RESULT_STATS)->isVisible());  // the format publishes
        EXPECT_EQ(pDlg->Controls().ItemAs<QAbstractButton>(IDOK)->text().toStdString(), Text(231));
        EXPECT_EQ(pDlg->Controls().ItemAs<CColorButton>(IDOK)->FaceColor(), RGB(204, 255, 204));
        EXPECT_EQ(pDlg->Controls().ItemAs<CColorButton>(IDC_RESULT_HELP)->FaceColor(), RGB(204, 255, 255));
        // Saves a picture of the dialog as a test artifact.
        pDlg->grab().save(ArtifactFile("result-dialog.png"));
        // With no spreadsheet program, History reaches the viewer only.
        Click(*pDlg, IDC_RESULT_HISTORY);
        EXPECT_EQ(m_history.strCalls, "Viewer;");
    }
    // With a spreadsheet program: both spreadsheet buttons have their caption;
    // a format that does not publish has no statistics button.
    g_pSettings->Excel.Set("/usr/bin/true");
    CPublishingFormat::bPublishes = false;
    m_bed.m_pEngine->SetRaceType(eRaceTypeFreePractice);
    auto pDlg = MakeDlg();
    EXPECT_EQ(pDlg->Controls().ItemAs<QAbstractButton>(IDC_RESULT_HISTORY_SPREADSHEET)->text().toStdString(),
              Text(545));
    EXPECT_TRUE(pDlg->GetDlgItem(IDC_RESULT_TO_EXCEL)->isVisible());
    EXPECT_FALSE(pDlg->GetDlgItem(IDC_RESULT_STATS)->isVisible());
    Click(*pDlg, IDC_RESULT_HISTORY_SPREADSHEET);
    Click(*pDlg, IDC_RESULT_HISTORY);
    // The first "Viewer;" is left from the first dialog; the spreadsheet button adds only
    // "Spreadsheet;" and History adds "Viewer;" again.
    EXPECT_EQ(m_history.strCalls, "Viewer;Spreadsheet;Viewer;");
}

TEST_F(ResultDlgTest, TheUnattendedRunDisablesItsButtonsPublishesAndClosesItself)
{
    // Every action button of the dialog; during the automatic run only OK stays enabled.
    const int kDisabled[] = {IDC_RESULT_HELP,   IDC_RESULT_HISTORY, IDC_RESULT_HISTORY_SPREADSHEET,
                             IDC_RESULT_PRINT,  IDC_RESULT_SAVE,    IDC_RESULT_DIPLOMA,
                             IDC_RESULT_WEB,    IDC_RESULT_STATS,   IDC_RESULT_CLIPBOARD,
                             IDC_RESULT_TO_NOTEPAD, IDC_RESULT_TO_EXCEL};
    int nShown = 0;
    // Arms a check on the next modal result dialog; it is armed before each publish, and nShown
    // must reach 4 for the four publishes below.
    auto watch = [&] {
        WhenModalShows<CResultDlg>([&](CResultDlg* pDlg) {
            ++nShown;
            EXPECT_EQ(pDlg->windowTitle().toStdString(), Text(402));
            EXPECT_TRUE(pDlg->IsAutomaticRunPending());
            for (int nId : kDisabled) EXPECT_FALSE(pDlg->GetDlgItem(nId)->isEnabled()) << nId;
            EXPECT_TRUE(pDlg->GetDlgItem(IDOK)->isEnabled());
        });
    };
    // The main window's automatic publishing after a heat: the whole race
    // (statistics, then the web page), then a heat's page (statistics only).
    CMainDlgServices services;
    watch();
    services.PublishResultPage(0, true);
    // One automatic run without index for heat 0, then web type 3 with the three rows.
    EXPECT_EQ(m_services.strCalls, "Stats(1,1,0);Web(3,3);");
    watch();
    services.PublishResultPage(2, false);
    // The heat's page adds statistics for heat 2 with index and no web page.
    EXPECT_EQ(m_services.strCalls, "Stats(1,1,0);Web(3,3);Stats(1,0,2);");
    // The lap-record page: no index.
    m_services.strCalls.clear();
    watch();
    services.PublishTrackRecordPage();
    // Web type 7 here, with 8 rows in its list.
    EXPECT_EQ(m_services.strCalls, "Stats(1,1,0);Web(7,8);");
    // Qualifying: no statistics.
    m_services.strCalls.clear();
    m_bed.m_pEngine->SetRaceType(eRaceTypeQualifying);
    watch();
    services.PublishResultPage(0, false);
    EXPECT_EQ(m_services.strCalls, "Web(3,3);");
    EXPECT_EQ(nShown, 4);
    // Closed as with OK, but the placement is not kept.
    EXPECT_EQ(IniText().find("[ResultDlg]"), std::string::npos);
}

TEST_F(ResultDlgTest, APrintedPageHoldsTheHeaderTexts)
{
    g_pSettings->RaceClass.Set("Open class");
    g_pSettings->RacewayName.Set("Home raceway");
    g_pSettings->Event.Set("Club night");
    CPdfPrinting printing;
    printing.strPath = m_bed.m_data.File("result.pdf");
    CScopedService<CListPrintingSeam> listPrintingInstalled(&printing);
    auto pDlg = MakeDlg();
    Click(*pDlg, IDC_RESULT_PRINT);
    EXPECT_EQ(printing.strPrintedTitle, Text(27));
    QProcess p;
    // "-" makes pdftotext write the text to standard output.
    p.start("pdftotext", {QString::fromStdString(printing.strPath), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string strText = p.readAllStandardOutput().toStdString();
    // The three setting texts, dictionary text 197 followed by "=1", the title and one driver's
    // name must all be in the page.
    for (const std::string& s : {std::string("Open class"), std::string("Home raceway"), std::string("Club night"),
                                 Text(197) + "=1", Text(27), std::string("Bob")})
        EXPECT_NE(strText.find(s), std::string::npos) << s << "\n" << strText;
    const std::string strInfo = [&] {
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(printing.strPath)});
        // If pdfinfo yields nothing, strInfo is empty and the ASSERT below fails, printing the
        // output.
        info.waitForFinished(30000);
        return info.readAllStandardOutput().toStdString();
    }();
    // One landscape page.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strInfo, m, std::regex("Pages:\\s+(\\d+)"))) << strInfo;
    EXPECT_EQ(m[1], "1");
    ASSERT_TRUE(std::regex_search(strInfo, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) << strInfo;
    // pdfinfo prints "Page size: W x H"; width above height means landscape, e.g. 841.89 x 595.28
    // passes.
    EXPECT_GT(std::stod(m[1]), std::stod(m[2])) << "landscape";
}

TEST_F(ResultDlgTest, ClipboardHeadingClicksAndThePlacementOnOkOnly)
{
    auto pDlg = MakeDlg();
    CListCtrlEx* pList = pDlg->List();
    // Looks up which list column shows the driver, so the test does not depend on the column
    // order.
    const int nDriver = pDlg->Logic().GetColManager().GetPhysCol(eResultDriver, false);
    // Two clicks on the driver's heading: descending, renumbered.
    pDlg->OnHeaderClicked(nDriver);
    pDlg->OnHeaderClicked(nDriver);
    EXPECT_EQ(pList->GetItemText(0, nDriver), "Cid");
    EXPECT_EQ(pList->GetItemText(0, 0), "  1");
    Click(*pDlg, IDC_RESULT_CLIPBOARD);
    const std::string strClip = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(strClip, pDlg->Logic().ClipboardText(*pList));
    // Eight characters: "  1" (3), a tab, "Cid" (3), a tab, so the copied text starts with the
    // sorted first row.
    EXPECT_EQ(strClip.substr(0, 8), "  1\tCid\t");
    // Escape: closed, placement not kept; OK keeps it.
    QTest::keyClick(pDlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_EQ(IniText().find("[ResultDlg]"), std::string::npos);
    auto pSecond = MakeDlg();
    Click(*pSecond, IDOK);
    EXPECT_FALSE(pSecond->isVisible());
    EXPECT_NE(IniText().find("[ResultDlg]"), std::string::npos);
}

TEST_F(ResultDlgTest, AsWebPageAsksForTheLogonThenPublishesWhatThePromptHolds)
{
    // The program's services and prompt, as the main window installs them.
    CResultPageServices pageServices;
    CQtFTPPromptRunner runner;
    CScopedService<CResultDlgServicesSeam> resultDlgServicesInstalled(&pageServices);
    CScopedService<CFTPPromptRunnerSeam> fTPPromptRunnerInstalled(&runner);
    // Automatic publishing is off, so clicking the web button goes through the logon prompt.
    g_pSettings->AutoPublish.Set(false);
    g_pSettings->FTPServer.Set(std::string("old.example"));
    auto pDlg = MakeDlg();
    // The local folder the page is written to; the checks below look for files in it.
    const std::string strDir = CPublish::GetLocalStatisticsYearPath();
    auto edit = [](CFTPPromptDlg* pPrompt, int nId) { return pPrompt->Controls().ItemAs<QLineEdit>(nId); };

    // Cancel: nothing written.
    std::string strShownName;
    WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pPrompt) {
        strShownName = edit(pPrompt, IDC_FTPPROMPT_FILENAME)->text().toStdString();
        QTest::mouseClick(pPrompt->Controls().ItemAs<QAbstractButton>(IDCANCEL), Qt::LeftButton);
    });
    Click(*pDlg, IDC_RESULT_WEB);
    // The prompt proposes the same name CResultWebPage generates for the dialog's rows.
    EXPECT_EQ(strShownName, CResultWebPage(pDlg->Logic(), *pDlg->List()).GenerateFileName());
    // rfind with start 0 matches only at position 0, so this checks that "_Result" is a prefix.
    EXPECT_EQ(strShownName.rfind("_Result", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(strDir + strShownName));

    // OK with a name of the user's: that page, with the rows on screen.
    WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pPrompt) {
        edit(pPrompt, IDC_FTPPROMPT_FILENAME)->setText(QStringLiteral("Mine.htm"));
        QTest::mouseClick(pPrompt->Controls().ItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
    });
    Click(*pDlg, IDC_RESULT_WEB);
    const std::string strPage = ReadBytes(strDir + "Mine.htm");
    // Each driver's name must appear as the text of a font element in the written page.
    for (const char* pszName : {"Ann", "Bob", "Cid"}) EXPECT_NE(strPage.find(std::string(">") + pszName + "</font>"), std::string::npos);
    EXPECT_EQ(g_pSettings->FTPServer.Get(), "old.example");
}

}  // namespace ResultDlgTests
