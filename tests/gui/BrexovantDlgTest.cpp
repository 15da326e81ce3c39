#include "BrexovantDlg.h"

#include "ColorButton.h"
#include "Dictionary.h"
#include "Engine.h"
#include "LargeField.h"
#include "MainDlgTemplate.h"
#include "PowerRelay.h"
#include "RaceManagerBase.h"
#include "ProgramSettings.h"
#include "SimEditDlg.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "Util.h"
#include "Watch.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {
class BrexovantDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        SetUserPrompt(&m_prompt);
        // The window's own display over the plain format defaults.
        CEngine::SetRaceManagerFactory([](int) { return new CRaceManagerBase(); });
    }
    void TearDown() override
    {
        m_pDlg.reset();
        CEngine::SetRaceManagerFactory(nullptr);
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

// Free practice, the format of a new installation, starts with the window:
// its display hands the start to the window's tick.
TEST_F(BrexovantDlgTest, FreePracticeStartsWithTheWindow)
{
    CEngine::SetRaceManagerFactory(nullptr);
    CBrexovantDlg& dlg = Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n");
    CEngine& engine = dlg.Engine();
    ASSERT_EQ(engine.GetRaceType(), eRaceTypeFreePractice);
    EXPECT_EQ(engine.GetRaceState(), eRaceStateFreePractice);
    // Only the tick's start of a heat powers the lanes.
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerRacing);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetRelayMask(), 0xFF);
    EXPECT_FALSE(CWatch::GetInstance()->IsRunning());
    EXPECT_EQ(dlg.GetText(IDC_HEAT), Text(158));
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

namespace {
// Where the text of a display field lies against the field, as drawn at its
// last paint: each line in the font of its row, measured by Qt.
struct structTextFit
{
    bool bInside = true;
    std::string strWhy;
};
structTextFit CheckTextInside(const CLargeField& field)
{
    structTextFit fit;
    const int W = field.width(), H = field.height();
    const int M = field.LastFontHeight();
    const int x = LargeFieldTextX(H);
    const QStringList lines = field.GetText().split('\n');
    int y = field.IsVerticalCentre() ? (H - M) / 2 : 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int nCell = i > 0 && field.HasSmallerSubLines() ? 3 * M / 4 : M;
        const QFontMetrics fm(field.FontForCellHeight(nCell));
        const int nAdvance = fm.horizontalAdvance(lines[i]);
        const QRect rcInk = fm.tightBoundingRect(lines[i]);
        // The text keeps the left margin on the right too, its ink inside the
        // field, and its cell inside the field's height.
        if (x + nAdvance > W - x || (!lines[i].isEmpty() && (x + rcInk.left() < 0 || x + rcInk.right() >= W)) ||
            y < 0 || y + fm.ascent() + fm.descent() > H + 1) {
            fit.bInside = false;
            fit.strWhy = "\"" + lines[i].toStdString() + "\" at x " + std::to_string(x) + " advance " +
                         std::to_string(nAdvance) + " in " + std::to_string(W) + "x" + std::to_string(H) +
                         ", cell " + std::to_string(y) + "+" + std::to_string(fm.ascent() + fm.descent());
        }
        y += M;
    }
    return fit;
}
}  // namespace

// Every lane number, header, name and time fits its field at small and large
// window sizes with 4, 6 and 8 lanes; no time runs under a lane's buttons.
TEST_F(BrexovantDlgTest, TextFitsItsFieldAtEverySizeAndLaneCount)
{
    for (int nLanes : {4, 6, 8})
        for (const QSize size : {QSize(640, 400), QSize(1280, 800), QSize(1920, 1080)}) {
            SCOPED_TRACE(std::to_string(nLanes) + " lanes at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            m_pDlg.reset();
            CBrexovantDlg& dlg =
                Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=" + std::to_string(nLanes) + "\r\n");
            dlg.resize(size);
            QApplication::processEvents();
            ASSERT_EQ(dlg.size(), size);
            for (int i = 0; i < nLanes; ++i) {
                const structMainLaneIds& ids = MainLaneIds(i);
                dlg.Logic().DisplayName(i, "Alexandra Winterbottom");
                dlg.SetText(ids.nPosition, "8'");
                dlg.SetText(ids.nLaps, CUtil::FormatLaps(888, false));
                dlg.SetText(ids.nTotal, CUtil::FormatLaps(1888, false));
                dlg.Logic().ShowLapTime(i, 4.278);
                dlg.SetText(ids.nBest, CUtil::FormatLapTime(4.264));
                dlg.SetText(ids.nRecord, "12.345 - 07/03/26\nAlexandra Winterbottom");
                for (auto [nField, nButton] : {std::pair{ids.nBest, ids.nCancelBest}, {ids.nRecord, ids.nEraseRecord}})
                    EXPECT_FALSE(dlg.GetDlgItem(nField)->geometry().intersects(dlg.GetDlgItem(nButton)->geometry()))
                        << nField << " under " << nButton;
            }
            const QPixmap picture = dlg.grab();  // paints every field
            if (const char* pszDir = std::getenv("BREXOVANT_ARTIFACTS"); pszDir && nLanes == 4 && size.width() == 1280) {
                QDir().mkpath(pszDir);
                EXPECT_TRUE(picture.save(QString(pszDir) + "/MainWindow4Lanes1280x800.png"));
            }
            int nChecked = 0;
            for (const CLargeField* pField : dlg.findChildren<CLargeField*>()) {
                if (!pField->isVisibleTo(&dlg) || pField->GetText().isEmpty()) continue;
                ++nChecked;
                const structTextFit fit = CheckTextInside(*pField);
                EXPECT_TRUE(fit.bInside) << ControlId(pField) << ": " << fit.strWhy;
            }
            // Lane number, name, position, laps, total, lap time, best, record
            // per lane, the headers and the title area.
            EXPECT_GE(nChecked, 8 * nLanes + 7);
        }
}

// A track-record field fitted to 17 characters holds a time and a date of 17
// characters in the font the fit gives, not in a smaller one.
TEST_F(BrexovantDlgTest, TrackRecordFieldHoldsSeventeenCharacters)
{
    CBrexovantDlg& dlg = Open();
    auto* pRecord = dlg.Controls().ItemAs<CLargeField>(MainLaneIds(0).nRecord);
    ASSERT_NE(pRecord, nullptr);
    pRecord->SetSizing(2, 17);
    pRecord->SetText("1\nA");
    pRecord->grab();
    const int nFitFont = pRecord->LastFontHeight();
    pRecord->SetText("12.345 - 07/03/26\nAnna");
    pRecord->grab();
    EXPECT_EQ(pRecord->LastFontHeight(), nFitFont);
    const QFontMetrics fm(pRecord->FontForCellHeight(nFitFont));
    EXPECT_LE(fm.horizontalAdvance("12.345 - 07/03/26"), LargeFieldTextRoom(pRecord->width(), pRecord->height()));
    EXPECT_TRUE(CheckTextInside(*pRecord).bInside) << CheckTextInside(*pRecord).strWhy;
}

// The main window opens at a stored size smaller than its template (down to
// its minimum size) where it was left, not at the template size centred.
TEST_F(BrexovantDlgTest, OpensAtAStoredSmallerSize)
{
    const QSize sizeTemplate = Open().frameGeometry().size();
    const QSize sizeMin = m_pDlg->MinTrackSize();
    m_pDlg.reset();
    struct Case { QRect rcStored; QRect rcExpected; };
    const int w = sizeTemplate.width() * 3 / 4, h = sizeTemplate.height() * 2 / 3;
    for (const Case& c : {Case{QRect(20, 30, w, h), QRect(20, 30, w, h)},
                          Case{QRect(10, 10, 10, 10), QRect(10, 10, sizeMin.width(), sizeMin.height())}}) {
        SCOPED_TRACE(c.rcStored.width());
        const QRect& rc = c.rcStored;
        Open("[PgmSetup]\r\nCOM_A=(None)\r\n[BrexovantDlg]\r\nshow=1\r\nleft=" + std::to_string(rc.left()) +
             "\r\ntop=" + std::to_string(rc.top()) + "\r\nright=" + std::to_string(rc.left() + rc.width()) +
             "\r\nbottom=" + std::to_string(rc.top() + rc.height()) + "\r\n");
        EXPECT_EQ(m_pDlg->frameGeometry(), c.rcExpected);
        m_pDlg.reset();
    }
}

TEST_F(BrexovantDlgTest, StarButtonRunsTheSimulatorEditorAndOkWritesItsValues)
{
    CBrexovantDlg& dlg = Open();
    auto* pStar = dlg.Controls().ItemAs<QPushButton>(IDC_SIM_SETTINGS);
    ASSERT_TRUE(pStar->isVisible());
    bool bShown = false;
    WhenModalShows<CSimEditDlg>([&](CSimEditDlg* pEditor) {
        bShown = true;
        pEditor->Controls().ItemAs<QLineEdit>(IDC_SIMEDIT_LANE_SKEW)->setText("35");
        QTest::mouseClick(pEditor->Controls().ItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
    });
    QTest::mouseClick(pStar, Qt::LeftButton);
    EXPECT_TRUE(bShown);
    EXPECT_EQ(g_pSettings->LaneSkew.Get(), 35);
}

// The version check runs beside the window: against a server that accepts
// and never answers the title is there at once, the tick keeps draining the
// engine's inbox, and closing the window calls the check off promptly. A
// server that announces a newer version puts the notice on the title once.
TEST_F(BrexovantDlgTest, VersionCheckRunsBesideTheWindow)
{
    using Clock = std::chrono::steady_clock;
    const std::string strBase = Text(742) + " 3.37.4 - BREXOVANT";
    CTestHttpServer silent([](const std::string&) {
        CTestHttpServer::structReply reply;
        reply.bNeverAnswer = true;
        return reply;
    });
    CMainDlgServices services;
    services.SetVersionCheckHost(silent.Host());
    WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    auto pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()}, &services);
    Clock::time_point start = Clock::now();
    pDlg->OnInitDialog();
    pDlg->show();
    QApplication::processEvents();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(pDlg->windowTitle().toStdString(), strBase);
    for (int i = 0; i < 250 && silent.Requests().empty(); ++i) QTest::qWait(20);
    ASSERT_EQ(silent.Requests().size(), 1u);
    EXPECT_TRUE(pDlg->Logic().IsVersionCheckRunning());
    // Work posted to the inbox is done by the tick meanwhile.
    for (int nRound = 0; nRound < 3; ++nRound) {
        bool bRan = false;
        pDlg->Engine().Inbox().Post([&bRan] { bRan = true; });
        for (int i = 0; i < 100 && !bRan; ++i) QTest::qWait(20);
        EXPECT_TRUE(bRan) << nRound;
    }
    EXPECT_TRUE(pDlg->Logic().IsVersionCheckRunning());
    start = Clock::now();
    pDlg.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    CTestHttpServer maker([](const std::string&) {
        return CTestHttpServer::structReply{{CTestHttpServer::Response("200 OK", "BrexovantVersion=3.38.0\r\n")}};
    });
    services.SetVersionCheckHost(maker.Host());
    pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()}, &services);
    pDlg->OnInitDialog();
    // The title rebuilt while the first check runs: its check follows.
    pDlg->Logic().SetProgramTitel();
    const std::string strNoticed = strBase + Text(423) + " (3.38.0)";
    for (int i = 0; i < 250 && (pDlg->Logic().IsVersionCheckRunning() || pDlg->windowTitle().toStdString() != strNoticed); ++i)
        QTest::qWait(20);
    EXPECT_EQ(pDlg->windowTitle().toStdString(), strNoticed);
    EXPECT_EQ(maker.Requests().size(), 2u);
    pDlg.reset();
}
