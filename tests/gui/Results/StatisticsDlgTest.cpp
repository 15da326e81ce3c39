// The statistics window on the offscreen platform over a real engine and
// statistics store: the unattended run opened through the result dialog's
// seam, the radios and the heat selector, heading clicks, the web buttons,
// export and import through the file dialogs, and printing the coloured grid
// to a PDF file.
#include "Dialogs/Results/StatisticsDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/Results/StatisticsDlgServices.h"
#include "EngineTestBed.h"
#include "PdfListPrinting.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace StatisticsDlgTests {

namespace {
std::string Text(int n) { return AppContext().GetText(n); }

// Counts the calls and notes what the logic held at the batch; the batch of
// the test empties the store and regenerates, so the window must redraw.
class CCountingWebServices : public IStatisticsDlgServices
{
public:
    void AutoToWeb(CStatisticsDlgLogic& dlg) override
    {
        ++nAuto;
        nHeatFilterAtBatch = dlg.GetHeatFilter();
        if (bEmptyTheStore) {
            CStatistics::GetInstance()->Clear();
            dlg.GenerateStatistics();
        }
    }
    void ManualSaveToWeb(CStatisticsDlgLogic& dlg) override
    {
        ++nManual;
        nSourceAtPage = dlg.GetSource();
    }
    int nAuto = 0, nManual = 0, nHeatFilterAtBatch = -1, nSourceAtPage = -1;
    bool bEmptyTheStore = false;
};

// A click where a user clicks a radio: on its indicator.
void ClickRadio(QWidget* pRadio)
{
    QTest::mouseClick(pRadio, Qt::LeftButton, Qt::NoModifier, QPoint(6, pRadio->height() / 2));
}

class StatisticsDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        g_pSettings->NumberOfLanes.Set(4);
        for (int i = 0; i < 8; ++i) g_pSettings->LaneRotation[i].Set(i < 4 ? (i + 1) % 4 + 1 : 0);
        g_pSettings->RaceDurationStyle.Set(0);
        CStatistics* pStats = CStatistics::GetInstance();
        pStats->Clear();
        const char* names[] = {"Ann", "Bob", "Cid"};
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 4; ++i)
                pStats->AddResult(names[d], "Club", i, 1, 10.0f + d, (10.0f + d) * (i + 1), 0.0f,
                                  5.0f + 0.1f * static_cast<float>(d + i), "", 0);
        g_pEngine->SetHeat(2);
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    std::string IniText() { return ReadBytes(AppContext().GetIniFileName()); }

    CEngineTestBed m_bed{false};
    CCountingWebServices m_web;
    CScopedService<CStatisticsDlgServicesSeam> m_statisticsDlgServicesInstalled{&m_web};
};

TEST_F(StatisticsDlgTest, TheUnattendedRunKeepsOnlyTheSourcesAndOkPublishesOnceAndCloses)
{
    int nShown = 0;
    WhenModalShows<CStatisticsDlg>([&](CStatisticsDlg* pDlg) {
        ++nShown;
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Text(402));
        EXPECT_TRUE(pDlg->IsAutomaticRunPending());
        for (int nId : std::initializer_list<int>{IDC_STAT_RADIO_OVERALL, IDC_STAT_RADIO_PERSONAL, IDC_STAT_RADIO_NONE, IDC_STAT_HEATSELECT,
                        IDC_STAT_HELP, IDC_STAT_PRINT, IDC_STAT_SAVE, IDC_STAT_LOAD, IDC_STAT_MANUAL_WEB,
                        IDC_STAT_AUTO_WEB})
            EXPECT_FALSE(pDlg->GetDlgItem(nId)->isEnabled()) << nId;
        for (int nId : std::initializer_list<int>{IDOK, IDC_STAT_RADIO_LAPTIMES, IDC_STAT_RADIO_LAPS, IDC_STAT_RADIO_POTENTIAL,
                        IDC_STAT_RADIO_DEVELOPMENT})
            EXPECT_TRUE(pDlg->GetDlgItem(nId)->isEnabled()) << nId;
        EXPECT_EQ(pDlg->Logic().GetHeatFilter(), 1);
        EXPECT_EQ(m_web.nAuto, 0);  // the batch waits for the timer
        // The heat selector still shows all heats.
        EXPECT_EQ(pDlg->HeatSelector()->currentText().toStdString(), Text(557));
    });
    // The result dialog's unattended run reaches the window through its seam.
    CQtStatisticsOpener opener;
    CScopedService<CResultDlgServicesSeam> resultDlgServicesInstalled(&opener);
    ResultDlgServices().RunStatistics(true, false, 1);
    EXPECT_EQ(nShown, 1);
    EXPECT_EQ(m_web.nAuto, 1);
    EXPECT_EQ(m_web.nHeatFilterAtBatch, 1);
}

TEST_F(StatisticsDlgTest, RadiosSelectorAndHeadingClicksDriveTheGrid)
{
    CStatisticsDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QComboBox* pCombo = dlg.HeatSelector();
    ASSERT_NE(pCombo, nullptr);
    ASSERT_EQ(pCombo->count(), 3);  // All, 1, 2
    EXPECT_EQ(pCombo->currentText().toStdString(), Text(557));
    QTableWidget* pGrid = dlg.Grid();
    ASSERT_EQ(pGrid->rowCount(), 4);  // three drivers and the summary row
    // The laps view: sorted by total, the start lane marked.
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_LAPS));
    EXPECT_NE(IniText().find("Source=1"), std::string::npos);
    EXPECT_EQ(dlg.Logic().GetSource(), 1);
    EXPECT_EQ(pGrid->item(0, 1)->text().toStdString(), "Cid");
    EXPECT_EQ(pGrid->item(0, 3)->text().back(), '*');
    EXPECT_NE(pGrid->item(0, 4)->text().back(), '*');
    // Lap-time view by overall direction: Ann is the best on every lane.
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_LAPTIMES));
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_OVERALL));
    EXPECT_NE(IniText().find("Source=0"), std::string::npos);
    EXPECT_NE(IniText().find("Direction=0"), std::string::npos);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_STAT_RADIO_LAPTIMES)->property("checked").toBool());
    EXPECT_EQ(pGrid->item(0, 1)->text().toStdString(), "Ann");
    EXPECT_EQ(pGrid->item(0, 3)->background().color(), QColor(135, 254, 88));
    EXPECT_EQ(pGrid->item(0, 3)->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(pGrid->item(1, 3)->font().weight(), QFont::Normal);
    EXPECT_EQ(pGrid->item(0, 1)->background().color(), QColor(Qt::white));  // a default cell
    EXPECT_EQ(pGrid->item(3, 1)->text().toStdString(), " " + Text(23) + " ->");
    EXPECT_EQ(pGrid->item(3, 1)->background().color(), QColor(153, 153, 153));
    EXPECT_TRUE(pGrid->item(3, 3)->font().italic());
    // The sort column's heading is bold, the headings grey or in lane colours.
    EXPECT_EQ(pGrid->horizontalHeaderItem(7)->text().toStdString(), Text(23));
    EXPECT_EQ(pGrid->horizontalHeaderItem(7)->font().weight(), QFont::ExtraBold);
    EXPECT_EQ(pGrid->horizontalHeaderItem(7)->background().color(), QColor(153, 153, 153));
    EXPECT_EQ(pGrid->horizontalHeaderItem(1)->font().weight(), QFont::Normal);
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_PERSONAL));
    EXPECT_NE(IniText().find("Direction=1"), std::string::npos);
    EXPECT_EQ(dlg.Logic().GetDirection(), 1);
    EXPECT_EQ(pGrid->item(0, 6)->background().color(), QColor(251, 85, 105));  // Ann's slowest lane
    EXPECT_TRUE(dlg.windowTitle().startsWith(QString::fromStdString(Text(370))));
    // A click on a heading sorts by its text, the summary row with the
    // others; the next click on it reverses the order.
    QHeaderView* pHeader = pGrid->horizontalHeader();
    const QPoint ptDriver(pHeader->sectionViewportPosition(1) + pHeader->sectionSize(1) / 2, pHeader->height() / 2);
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, ptDriver);
    std::vector<std::string> column;
    for (int r = 0; r < pGrid->rowCount(); ++r) column.push_back(pGrid->item(r, 1)->text().toStdString());
    EXPECT_EQ(column, (std::vector<std::string>{" " + Text(23) + " ->", "Ann", "Bob", "Cid"}));
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, ptDriver);
    EXPECT_EQ(pGrid->item(0, 1)->text().toStdString(), "Cid");
    EXPECT_EQ(pGrid->item(3, 1)->text().toStdString(), " " + Text(23) + " ->");
    // Heat 2 holds no record: the headings only.
    pCombo->setCurrentIndex(2);
    emit pCombo->activated(2);
    EXPECT_EQ(pGrid->rowCount(), 0);
    EXPECT_EQ(pGrid->columnCount(), 4 + 5);
    EXPECT_NE(IniText().find("HeatSelector=2"), std::string::npos);
    dlg.grab().save(ArtifactFile("statistics-dialog-empty.png"));
}

TEST_F(StatisticsDlgTest, HeatSelectorOpensOnAllHeatsEveryTime)
{
    struct Case { int nHeat; int nItems; };
    for (const Case& c : {Case{0, 1}, Case{-1, 1}, Case{4, 5}}) {
        SCOPED_TRACE(c.nHeat);
        g_pEngine->SetHeat(c.nHeat);
        CStatisticsDlg dlg;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.HeatSelector()->count(), c.nItems);
        EXPECT_EQ(dlg.HeatSelector()->currentText().toStdString(), Text(557));
        EXPECT_EQ(dlg.Logic().GetHeatFilter(), 0);
        if (c.nItems > 3) {
            dlg.HeatSelector()->setCurrentIndex(3);
            emit dlg.HeatSelector()->activated(3);
            EXPECT_EQ(GetPrivateProfileInt("Statistics", "HeatSelector", -1, CStatisticsDlgLogic::IniFile()), 3);
            EXPECT_EQ(dlg.Logic().GetHeatFilter(), 3);
            EXPECT_EQ(dlg.Grid()->rowCount(), 0);  // no record in heat 3
        }
    }
    // The next opening shows all heats again.
    CStatisticsDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.HeatSelector()->currentIndex(), 0);
    EXPECT_EQ(dlg.Grid()->rowCount(), 4);
}

TEST_F(StatisticsDlgTest, SpeedLinesMakeEveryRowTwoLinesHigh)
{
    int nPlainHeight = 0;
    for (bool bSpeed : {false, true}) {
        g_pSettings->ShowVelocity.Set(bSpeed);
        CStatisticsDlg dlg;
        dlg.OnInitDialog();
        QTableWidget* pGrid = dlg.Grid();
        ASSERT_EQ(pGrid->rowCount(), 4);
        const int nLineHeight = pGrid->fontMetrics().lineSpacing();
        EXPECT_EQ(pGrid->item(0, 3)->text().contains('\n'), bSpeed);
        EXPECT_GE(pGrid->rowHeight(0), (bSpeed ? 2 : 1) * nLineHeight);
        EXPECT_EQ(pGrid->rowHeight(3), pGrid->rowHeight(0));
        if (!bSpeed) nPlainHeight = pGrid->rowHeight(0);
        else EXPECT_GE(pGrid->rowHeight(0), nPlainHeight + nLineHeight);
    }
    g_pSettings->ShowVelocity.Set(false);
}

TEST_F(StatisticsDlgTest, WebButtonsHandTheLogicToThePagesAndRedraw)
{
    CStatisticsDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_POTENTIAL));
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_MANUAL_WEB), Qt::LeftButton);
    EXPECT_EQ(m_web.nManual, 1);
    EXPECT_EQ(m_web.nSourceAtPage, 2);
    EXPECT_EQ(dlg.Grid()->rowCount(), 4);
    // The batch leaves a regenerated grid behind: the window shows it.
    m_web.bEmptyTheStore = true;
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_AUTO_WEB), Qt::LeftButton);
    EXPECT_EQ(m_web.nAuto, 1);
    EXPECT_EQ(m_web.nHeatFilterAtBatch, 0);
    EXPECT_EQ(dlg.Grid()->rowCount(), 0);
    EXPECT_TRUE(dlg.isVisible());  // only the unattended run closes
}

TEST_F(StatisticsDlgTest, ExportAndImportThroughTheFileDialogsRoundTripTheStore)
{
    const std::string strMirror = AppContext().GetDataPath() + "WebMirror/";
    std::filesystem::create_directories(strMirror);
    CTempDir dir;
    const std::string strFile = dir.File("stats.txt");
    CStatisticsDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    // Cancelled: nothing written.
    WhenModalShows<QFileDialog>([](QFileDialog* pFiles) { pFiles->reject(); });
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_SAVE), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(strFile));
    QString strFolder;
    WhenModalShows<QFileDialog>([&](QFileDialog* pFiles) {
        EXPECT_EQ(pFiles->windowTitle().toStdString(), Text(234));
        EXPECT_EQ(pFiles->acceptMode(), QFileDialog::AcceptSave);
        strFolder = pFiles->directory().absolutePath();
        ChooseInFileDialog(pFiles, QString::fromStdString(strFile));
    });
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_SAVE), Qt::LeftButton);
    EXPECT_EQ(strFolder, QDir(QString::fromStdString(strMirror)).absolutePath());
    const std::string strText = ReadBytes(strFile);
    EXPECT_NE(strText.find("Bob"), std::string::npos);
    // The chosen folder is remembered for the next dialog.
    EXPECT_EQ(GetPrivateProfileString("Path", "WebMirror", "", AppContext().GetIniFileName()), dir.Path());
    // Emptied, then imported: the grid is rebuilt from the file.
    CStatistics::GetInstance()->Clear();
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_OVERALL));
    ASSERT_EQ(dlg.Grid()->rowCount(), 0);
    WhenModalShows<QFileDialog>([&](QFileDialog* pFiles) {
        EXPECT_EQ(pFiles->windowTitle().toStdString(), Text(377));
        EXPECT_EQ(pFiles->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(pFiles->directory().absolutePath(), QDir(QString::fromStdString(dir.Path())).absolutePath());
        ChooseInFileDialog(pFiles, QString::fromStdString(strFile));
    });
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_LOAD), Qt::LeftButton);
    EXPECT_EQ(dlg.Grid()->rowCount(), 4);
    const std::string strAgain = dir.File("again.txt");
    ASSERT_TRUE(CStatistics::GetInstance()->ExportText(strAgain));
    EXPECT_EQ(ReadBytes(strAgain), strText);
}

TEST_F(StatisticsDlgTest, PrintingToPdfKeepsTheCellColours)
{
    CPdfPrinting printing;
    CTempDir dir;
    printing.strPath = dir.File("statistics.pdf");
    CScopedService<CListPrintingSeam> listPrintingInstalled(&printing);
    CStatisticsDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_LAPTIMES));
    ClickRadio(dlg.GetDlgItem(IDC_STAT_RADIO_PERSONAL));
    dlg.grab().save(ArtifactFile("statistics-dialog.png"));
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_PRINT), Qt::LeftButton);
    EXPECT_EQ(printing.strPrintedTitle, Text(370));
    EXPECT_EQ(printing.nRows, 4);
    QProcess p;
    p.start("pdftoppm", {"-r", "50", "-png", "-f", "1", "-l", "1", QString::fromStdString(printing.strPath),
                         QString::fromStdString(dir.File("page"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    QImage page;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().extension() == ".png") page.load(QString::fromStdString(e.path().string()));
    ASSERT_FALSE(page.isNull());
    // The rank colours of the personal direction are on the page.
    int nFirst = 0, nLast = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c == QColor(135, 254, 88)) ++nFirst;
            if (c == QColor(251, 85, 105)) ++nLast;
        }
    EXPECT_GT(nFirst, 20);
    EXPECT_GT(nLast, 20);
    // A heat without records hands over the headings only (the list
    // printer prints no page for a list without rows).
    dlg.HeatSelector()->setCurrentIndex(2);
    emit dlg.HeatSelector()->activated(2);
    QTest::mouseClick(dlg.GetDlgItem(IDC_STAT_PRINT), Qt::LeftButton);
    EXPECT_EQ(printing.nRows, 0);
    EXPECT_EQ(printing.arrHeadings.size(), 4u + 5u);
    EXPECT_EQ(printing.arrHeadings[1], Text(50));
}
}  // namespace

}  // namespace StatisticsDlgTests
