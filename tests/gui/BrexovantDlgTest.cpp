#include "BrexovantDlg.h"

#include "ColorButton.h"
#include "Dictionary.h"
#include "Engine.h"
#include "LargeField.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {
class BrexovantDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        SetUserPrompt(&m_prompt);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        SetUserPrompt(nullptr);
    }
    CBrexovantDlg& Open(const std::string& strIni = "[PgmSetup]\r\nCOM_A=(None)\r\n")
    {
        WriteBytes(m_data.File("Brexovant.ini"), strIni);
        m_pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        m_pDlg->OnInitDialog();
        m_pDlg->show();
        QApplication::processEvents();
        return *m_pDlg;
    }
    static std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

    CTempDir m_data, m_runtime;
    CRecordingPrompt m_prompt;
    std::unique_ptr<CBrexovantDlg> m_pDlg;
};
}  // namespace

TEST_F(BrexovantDlgTest, OpensWithEightLaneRowsAndTheCaptions)
{
    CBrexovantDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle().toStdString(), Text(742) + " 3.37.4 - BREXOVANT");
    for (int i = 0; i < 8; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        for (int nId : {ids.nRow, ids.nNumber, ids.nName, ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nRecord})
            EXPECT_TRUE(dlg.GetDlgItem(nId)->isVisible()) << nId;
        EXPECT_FALSE(dlg.GetDlgItem(ids.nLapList)->isVisible());
        EXPECT_EQ(dlg.GetText(ids.nNumber), std::to_string(i + 1));
    }
    struct Case { int id; int text; };
    for (const Case& c : std::vector<Case>{{IDC_TRACK_RECORD, 24}, {IDC_RACE_SETUP, 25}, {IDC_ENTRY, 26},
                                           {IDC_RESULT, 27}, {IDC_PAUSE, 28}, {IDC_WARMUP, 29},
                                           {IDC_WARMUP_SOUND, 426}, {IDC_HELP_BUTTON, 4}, {IDC_START, 42},
                                           {IDC_RESET, 30}, {IDC_FACEBOOK, 614}, {IDC_RACE_HISTORY, 664},
                                           {IDC_MANUAL_LAP_CORRECTION, 484}, {IDC_HEADER_LANE, 16},
                                           {IDC_HEADER_NAME, 17}, {IDC_HEADER_POSITION, 18}, {IDC_HEADER_LAPS, 19},
                                           {IDC_HEADER_TOTAL, 20}, {IDC_HEADER_LAPTIME, 21}, {IDC_HEADER_BEST, 23}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dlg.GetText(c.id), Text(c.text));
        EXPECT_TRUE(dlg.GetDlgItem(c.id)->isVisible());
    }
    EXPECT_TRUE(dlg.Controls().ItemAs<QPushButton>(IDC_PAUSE)->isDefault());
    EXPECT_EQ(dlg.GetDlgItem(IDC_TRACK_RECORD)->toolTip().toStdString(), Text(380));
    EXPECT_EQ(dlg.GetDlgItem(MainLaneIds(3).nCancelBest)->toolTip().toStdString(), Text(563));
    // With the simulator the simulation buttons are there.
    EXPECT_TRUE(dlg.Engine().bSimulation);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_SIM_ON)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(MainLaneIds(0).nSimulation)->isVisible());
    EXPECT_EQ(m_prompt.Count(), 0u);

    // A picture of the window for people to look at.
    if (const char* pszDir = std::getenv("BREXOVANT_ARTIFACTS")) {
        QDir().mkpath(pszDir);
        EXPECT_TRUE(dlg.grab().save(QString(pszDir) + "/MainWindow.png"));
    }
}

TEST_F(BrexovantDlgTest, ScalesControlsAndFontsWithTheWindow)
{
    CBrexovantDlg& dlg = Open();
    QWidget* pStart = dlg.GetDlgItem(IDC_START);
    QWidget* pName = dlg.GetDlgItem(MainLaneIds(0).nName);
    const QRect rcStart = pStart->geometry();
    const QRect rcName = pName->geometry();
    const int nFont = QFontInfo(pStart->font()).pixelSize();
    dlg.resize(dlg.width() * 3 / 2, dlg.height() * 3 / 2);
    QApplication::processEvents();
    EXPECT_NEAR(pStart->geometry().width(), rcStart.width() * 1.5, 2);
    EXPECT_NEAR(pStart->geometry().top(), rcStart.top() * 1.5, 2);
    EXPECT_NEAR(pName->geometry().height(), rcName.height() * 1.5, 2);
    EXPECT_GT(QFontInfo(pStart->font()).pixelSize(), nFont);
    dlg.resize(dlg.width() * 2 / 3, dlg.height() * 2 / 3);
    QApplication::processEvents();
    EXPECT_NEAR(pStart->geometry().width(), rcStart.width(), 2);
}

TEST_F(BrexovantDlgTest, CancelAsksAndNoKeepsTheWindowOpen)
{
    CBrexovantDlg& dlg = Open();
    m_prompt.QueueAnswer(IDNO);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Calls()[0].strText, Text(69));
    EXPECT_EQ(m_prompt.Calls()[0].nFlags & (MB_TYPEMASK | MB_DEFMASK), unsigned(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_TRUE(dlg.isVisible());

    // The close box asks the same; Yes ends the dialog and keeps its placement.
    m_prompt.QueueAnswer(IDYES);
    dlg.close();
    EXPECT_EQ(m_prompt.Count(), 2u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_NE(ReadBytes(m_data.File("Brexovant.ini")).find("[BrexovantDlg]"), std::string::npos);
}

TEST_F(BrexovantDlgTest, SixLanesMakeTheWindowSmaller)
{
    CBrexovantDlg& eight = Open();
    const int nEightHeight = eight.height();
    const int nStartTop = eight.GetDlgItem(IDC_START)->geometry().top();
    TearDown();
    SetUp();
    CBrexovantDlg& dlg = Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=6\r\n");
    const int nPitch = dlg.GetControlRect(1002).top - dlg.GetControlRect(1000).top - 1;
    EXPECT_FALSE(dlg.GetDlgItem(MainLaneIds(6).nRow)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(MainLaneIds(7).nName)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(MainLaneIds(5).nName)->isVisible());
    EXPECT_EQ(dlg.height(), nEightHeight - 2 * nPitch);
    EXPECT_EQ(dlg.GetDlgItem(IDC_START)->geometry().top(), nStartTop - 2 * nPitch);
}

// Start-up to a shown window on a fresh data folder, with no lap timer
// attached ("(None)": the simulator). Reported, never asserted.
TEST_F(BrexovantDlgTest, StartUpTime)
{
    WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    QElapsedTimer timer;
    timer.start();
    m_pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
    m_pDlg->OnInitDialog();
    m_pDlg->show();
    QApplication::processEvents();
    const qint64 nMs = timer.elapsed();
    std::cout << "Start-up to a shown main window: " << nMs << " ms" << std::endl;
    RecordProperty("StartUpMs", static_cast<int>(nMs));
    EXPECT_TRUE(m_pDlg->isVisible());
}

TEST_F(BrexovantDlgTest, ControlStateCodes)
{
    CBrexovantDlg& dlg = Open();
    QWidget* p = dlg.GetDlgItem(IDC_RESULT);
    struct Case { int code; bool visible, enabled; };
    // Each code applies to the state the previous one left.
    for (const Case& c : std::vector<Case>{{4, true, false}, {3, true, false}, {5, true, true}, {0, false, true},
                                           {1, false, true}, {4, true, false}}) {
        SCOPED_TRACE(c.code);
        dlg.Logic().SetControlState(IDC_RESULT, c.code);
        EXPECT_EQ(p->isVisible(), c.visible);
        EXPECT_EQ(p->isEnabled(), c.enabled);
    }
}
