// The history viewer on the offscreen platform: a busy day's file through
// the history log, heading clicks, OK keeping the placement, Help.
#include "Dialogs/RaceDay/HistoryDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/HistoryFileServices.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/RaceDay/QtHistoryFileServices.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace HistoryDlgTests {

namespace {
const char kTitleLine[] =
    "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
    "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";

// A figure of this process's memory in kB ("VmRSS:", the resident size, or
// "VmHWM:", its peak).
long MemoryKb(const char* pszField)
{
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.rfind(pszField, 0) == 0) return std::stol(strLine.substr(std::strlen(pszField)));
    return 0;
}

// The viewer's windows with a fixed file chosen.
class CChosenFileServices : public CQtHistoryFileServices
{
public:
    std::string ChooseFile(const std::string&, const std::string&, const std::string&) override { return strChosen; }
    std::string strChosen;
};

class HistoryDlgTest : public testing::Test, public CFoundationFixture
{
protected:
    HistoryDlgTest()
    {
        g_pSettings = new CProgramSettings(m_context.GetIniFileName());
    }
    ~HistoryDlgTest() override
    {
        CExternalProgram::DestroyInstance();
        CHistory::DestroyInstance();
        CDictionary::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    // Shows the file through the history log; fnWhileShown runs with the
    // viewer open and closes it.
    void Show(const std::string& strPath, const std::function<void(CHistoryDlg&)>& fnWhileShown)
    {
        m_services.strChosen = strPath;
        bool bRan = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pDlg = qobject_cast<CHistoryDlg*>(p); pDlg && pDlg->isVisible()) {
                    bRan = true;
                    fnWhileShown(*pDlg);
                    if (pDlg->isVisible()) pDlg->reject();
                }
        });
        CHistory log;
        log.ShowHistoryFile();
        EXPECT_TRUE(bRan);
    }
    static void Click(CHistoryDlg& dlg, int nId)
    {
        auto* p = dlg.Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p, Qt::LeftButton);
    }
    CFixedCalendar m_calendar{2026, 5, 14, 21, 4, 11};
    CChosenFileServices m_services;
    CScopedService<CHistoryFileServicesSeam> m_historyFileServicesInstalled{&m_services};
};
}  // namespace

TEST_F(HistoryDlgTest, ABusyDaysFileKeepsEveryRowInItsPlace)
{
    // 70,000 lap lines: beyond what 16-bit row numbers can hold.
    std::string strFile = kTitleLine;
    for (int i = 1; i <= 70000; ++i)
        strFile += "20260514\t210411.123\t0\tD" + std::to_string(i) + "\t\t1\t1\t" + std::to_string(i % 8 + 1) +
                   "\t" + std::to_string(i) + "\t" + std::to_string(i) + "\t4.5\t1\t1\t1\t1.000\r\n";
    WriteBytes(m_dir.File("Busy.txt"), strFile);
    // The viewer reads its rows from the file's one copy: the memory it takes
    // from the file's reading to its window grows with the file's size, not
    // with a copy of every cell.
    // (Once on a small file first: what Qt keeps after a first window is not the viewer's.)
    WriteBytes(m_dir.File("Small.txt"), kTitleLine);
    Show(m_dir.File("Small.txt"), [](CHistoryDlg&) {});
    const long nBeforeKb = MemoryKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    Show(m_dir.File("Busy.txt"), [&](CHistoryDlg& dlg) {
        const double dGrowth = (MemoryKb("VmHWM:") - nBeforeKb) * 1024.0 / static_cast<double>(strFile.size());
        EXPECT_LT(dGrowth, 5.0) << "times the file's size";
        CListCtrlEx* pList = dlg.List();
        // What the list shows, row by row.
        auto text = [pList](int nRow, int nColumn) {
            return pList->model()->data(pList->model()->index(nRow, nColumn)).toString().toStdString();
        };
        EXPECT_EQ(dlg.windowTitle().toStdString().find("Busy.txt") != std::string::npos, true);
        ASSERT_EQ(pList->GetColumnCount(), 14);
        ASSERT_EQ(pList->model()->columnCount(), 14);
        ASSERT_EQ(pList->model()->rowCount(), 70001);  // the title line and every lap
        EXPECT_EQ(text(0, 3).substr(0, 6), "Driver");
        EXPECT_EQ(text(65535, 3), "D65535");
        EXPECT_EQ(text(65536, 3), "D65536");
        EXPECT_EQ(text(70000, 3), "D70000");
        EXPECT_EQ(text(70000, 0), "2026/05/14");
        EXPECT_EQ(text(70000, 1), "21:04:11.123");
        EXPECT_EQ(text(70000, 10), "4.5");
        EXPECT_EQ(pList->model()->data(pList->model()->index(65536, 3)).toString(), QStringLiteral("D65536"));
        EXPECT_EQ(pList->model()->headerData(3, Qt::Horizontal).toString().trimmed(), QStringLiteral("Driver"));
        // The log's columns do not sort: a heading click changes nothing.
        QHeaderView* pHeader = pList->horizontalHeader();
        const int x = pHeader->sectionViewportPosition(3) + 5;
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, QPoint(x, pHeader->height() / 2));
        EXPECT_EQ(text(1, 3), "D1");
        EXPECT_EQ(text(70000, 3), "D70000");
        // Each heading as wide as its padded text and a margin.
        EXPECT_EQ(pHeader->sectionSize(3), pList->GetStringWidth(pList->GetColumn(3).strHeading) + 15);
        // Texts and faces of the buttons.
        auto* pOk = dlg.Controls().ItemAs<CColorButton>(IDOK);
        ASSERT_NE(pOk, nullptr);
        EXPECT_EQ(pOk->FaceColor(), CLR_OK_FACE);
        EXPECT_EQ(dlg.Controls().ItemAs<CColorButton>(IDCANCEL)->FaceColor(), CLR_CANCEL_FACE);
        EXPECT_EQ(dlg.Controls().ItemAs<CColorButton>(IDC_HISTORY_HELP)->FaceColor(), CLR_HELP_FACE);
        EXPECT_EQ(pOk->text(), QStringLiteral("OK"));
        if (const char* pszArtifacts = std::getenv("BREXOVANT_ARTIFACTS")) {
            std::filesystem::create_directories(pszArtifacts);
            dlg.grab().save(QString::fromStdString(std::string(pszArtifacts) + "/history-viewer.png"));
        }
    });
    // Closed, it gives its memory back.
    EXPECT_LT((MemoryKb("VmRSS:") - nBeforeKb) * 1024.0 / static_cast<double>(strFile.size()), 0.5)
        << "times the file's size kept after closing";
}

TEST_F(HistoryDlgTest, HeadingClicksSortTheColumnsThatAllowIt)
{
    CHistoryDlg dlg;
    dlg.AddTitle("Sorts");
    dlg.AddColumn(0, "Time", HISTORY_COL_NUMERIC, 0);
    dlg.AddColumn(1, "Name", 0, 0);
    const char* rows[][2] = {{"10.25", "b"}, {"9.5", "a"}, {"1:02.000", "c"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) dlg.AddItem(r, c, rows[r][c]);
    dlg.OnInitDialog();
    dlg.show();
    CListCtrlEx* pList = dlg.List();
    QHeaderView* pHeader = pList->horizontalHeader();
    auto clickHeading = [&](int nColumn) {
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                          QPoint(pHeader->sectionViewportPosition(nColumn) + 5, pHeader->height() / 2));
    };
    auto column = [&](int nColumn) {
        std::string s;
        for (int r = 0; r < pList->GetItemCount(); ++r) s += pList->GetItemText(r, nColumn) + " ";
        return s;
    };
    clickHeading(0);
    EXPECT_EQ(column(0), "9.5 10.25 1:02.000 ");
    EXPECT_EQ(column(1), "a b c ");  // rows move whole
    clickHeading(0);
    EXPECT_EQ(column(0), "1:02.000 10.25 9.5 ");
    clickHeading(1);
    EXPECT_EQ(column(1), "a b c ");
    // What the view shows follows the list.
    EXPECT_EQ(pList->model()->data(pList->model()->index(0, 0)).toString(), QStringLiteral("9.5"));
}

TEST_F(HistoryDlgTest, OkKeepsThePlacementCancelDoesNot)
{
    WriteBytes(m_dir.File("Day.txt"), std::string(kTitleLine) + "20260514\t210411.123\t1\t*** Start ***\r\n");
    QRect rcMoved;
    Show(m_dir.File("Day.txt"), [&](CHistoryDlg& dlg) {
        // Modal although the placement showed it before it ran: the rest of the program waits.
        EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
        // Somewhere else on the screen, larger (a smaller one gives the template's size).
        dlg.setGeometry(10, 20, dlg.width() + 40, dlg.height() + 30);
        rcMoved = dlg.geometry();
        Click(dlg, IDOK);
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_NE(GetPrivateProfileString("HistoryDlg", "Right", "", m_context.GetIniFileName()), "");
    // Reopened where it was; then moved again and cancelled: the next opening ignores that.
    Show(m_dir.File("Day.txt"), [&](CHistoryDlg& dlg) {
        EXPECT_EQ(dlg.geometry().size(), rcMoved.size());
        EXPECT_EQ(dlg.geometry().topLeft(), rcMoved.topLeft());
        dlg.resize(dlg.width() + 20, dlg.height());
        Click(dlg, IDCANCEL);
    });
    Show(m_dir.File("Day.txt"), [&](CHistoryDlg& dlg) { EXPECT_EQ(dlg.geometry().size(), rcMoved.size()); });
}

TEST_F(HistoryDlgTest, HelpOpensTheViewersPageInTheBrowser)
{
    CTempDir tools;
    ::setenv("BXREC_FILE", tools.File("record.txt").c_str(), 1);
    WriteBytes(m_dir.File("Day.txt"), kTitleLine);
    Show(m_dir.File("Day.txt"), [&](CHistoryDlg& dlg) {
        Click(dlg, IDC_HISTORY_HELP);
        WaitUntil([&] { return ReadBytes(tools.File("record.txt")).find("end\n") != std::string::npos; }, 2000,
                  PumpEvents);
    });
    ::unsetenv("BXREC_FILE");
    EXPECT_NE(ReadBytes(tools.File("record.txt"))
                  .find("arg=" + m_context.GetProgramPath() + "BrexovantHelp/BrexovantHelp_History.htm\n"),
              std::string::npos);
}

}  // namespace HistoryDlgTests
