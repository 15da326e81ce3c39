#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "ClubEveningFixture.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/EntryList/EntryDlg.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/Results/ResultDlg.h"
#include "Dialogs/Results/StatisticsDlg.h"
#include "Dialogs/Setup/SimEditDlg.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "Include/LargeField.h"
#include "MainWindowFixture.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace BrexovantDlgTests {

namespace {
class BrexovantDlgTest : public CMainWindowFixture
{
protected:
    static std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }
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
    CScopedHook<CRaceFormatFactoryHook> programFormats(ProgramRaceFormats());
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

// Tab goes round the window's buttons in reading order, the Track Record
// heading first, and not through the arrows of the track-record column,
// which stay the mouse's (a click runs them and leaves the focus where it
// was). Shift+Tab goes the same way back.
TEST_F(BrexovantDlgTest, TabGoesRoundTheButtonsWithoutTheTrackRecordArrows)
{
    CBrexovantDlg& dlg = Open();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    std::vector<int> arrArrows{IDC_ERASE_ALL_RECORDS};
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        arrArrows.push_back(MainLaneIds(i).nCancelBest);
        arrArrows.push_back(MainLaneIds(i).nEraseRecord);
    }
    auto IsArrow = [&](int nId) { return std::find(arrArrows.begin(), arrArrows.end(), nId) != arrArrows.end(); };
    // The buttons a director sees, in the template's order (top to bottom,
    // left to right); the arrows are shown too.
    std::vector<int> arrButtons;
    for (const structControlDef& def : MainDlgControlTable()) {
        QWidget* p = dlg.GetDlgItem(def.nId);
        if (!qobject_cast<QAbstractButton*>(p) || !p->isVisible() || !p->isEnabled()) continue;
        if (IsArrow(def.nId)) continue;
        arrButtons.push_back(def.nId);
    }
    for (int nId : arrArrows) EXPECT_TRUE(dlg.GetDlgItem(nId)->isVisible()) << nId;
    ASSERT_EQ(arrButtons.front(), IDC_TRACK_RECORD);
    EXPECT_EQ(arrButtons[1], IDC_RACE_SETUP);
    auto IdOf = [&](QWidget* p) {
        for (const structControlDef& def : MainDlgControlTable())
            if (dlg.GetDlgItem(def.nId) == p) return def.nId;
        return 0;
    };
    // From the Track Record heading once round, forwards and back.
    for (bool bForward : {true, false}) {
        SCOPED_TRACE(bForward ? "Tab" : "Shift+Tab");
        dlg.GetDlgItem(IDC_TRACK_RECORD)->setFocus();
        std::vector<int> arrStops{IDC_TRACK_RECORD};
        for (size_t n = 0; n < arrButtons.size() + arrArrows.size(); ++n) {
            QTest::keyClick(QApplication::focusWidget(), bForward ? Qt::Key_Tab : Qt::Key_Backtab,
                            bForward ? Qt::NoModifier : Qt::ShiftModifier);
            const int nId = IdOf(QApplication::focusWidget());
            if (nId == IDC_TRACK_RECORD) break;
            arrStops.push_back(nId);
        }
        std::vector<int> arrExpected = arrButtons;
        if (!bForward) std::reverse(arrExpected.begin() + 1, arrExpected.end());
        EXPECT_EQ(arrStops, arrExpected);
    }

    // A click on an arrow cancels the lane's best time; the focus stays put.
    CEngine::structLane& lane = dlg.Engine().GetLane(2);
    lane.dBestLap = 3.5;
    lane.dSecondBestLap = 3.75;
    dlg.GetDlgItem(IDC_START)->setFocus();
    QTest::mouseClick(dlg.GetDlgItem(MainLaneIds(2).nCancelBest), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(lane.dBestLap, 3.75);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(IDC_START));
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
            dlg.grab();  // paints every field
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

namespace {
class BrexovantDlgClubEvening : public CClubEveningFixture
{
};
}  // namespace

// The main window of a club evening as the race director sees it, the
// picture a software centre shows first (MainWindow4Lanes1280x800.png): the
// first heat on four lanes a minute and a quarter in, each driver on a lane
// with laps, lap time, best lap and place, the class's track records beside
// them; every text whole in its field.
TEST_F(BrexovantDlgClubEvening, TheFirstHeatOfAClubEveningAt1280x800)
{
    CBrexovantDlg& dlg = OpenClubEvening(4);
    dlg.resize(1280, 800);
    QApplication::processEvents();
    PressStart();
    DriveFor(75);
    SettleDisplay();
    const QPixmap picture = dlg.grab();  // paints every field
    std::vector<std::string> places;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const structMainLaneIds& ids = MainLaneIds(i);
        // A long name is shown on two lines.
        auto letters = [](std::string s) {
            s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
            return s;
        };
        EXPECT_EQ(letters(dlg.GetText(ids.nName)), letters(DriverName(i))) << dlg.GetText(ids.nName);
        EXPECT_GE(std::atof(dlg.GetText(ids.nLaps).c_str()), 15.0) << dlg.GetText(ids.nLaps);
        const double dBest = CUtil::ConvertCsTimeToNumber(dlg.GetText(ids.nBest));
        EXPECT_GT(dBest, 4.0);
        EXPECT_LE(dBest, CUtil::ConvertCsTimeToNumber(dlg.GetText(ids.nLapTime)));
        EXPECT_FALSE(dlg.GetText(ids.nRecord).empty());
        places.push_back(CUtil::Trim(dlg.GetText(ids.nPosition)));
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"1'", "2'", "3'", "4'"}));
    for (const CLargeField* pField : dlg.findChildren<CLargeField*>()) {
        if (!pField->isVisibleTo(&dlg) || pField->GetText().isEmpty()) continue;
        const structTextFit fit = CheckTextInside(*pField);
        EXPECT_TRUE(fit.bInside) << ControlId(pField) << ": " << fit.strWhy;
    }
    if (const char* pszDir = std::getenv("BREXOVANT_ARTIFACTS")) {
        QDir().mkpath(pszDir);
        EXPECT_TRUE(picture.save(QString(pszDir) + "/MainWindow4Lanes1280x800.png"));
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

namespace {
// Runs fnOpen and closes every modal window that shows meanwhile, after
// fnShown had the first one; returns the class of the first one ("" when
// none showed). The watch ends with fnOpen, so a window that never shows
// leaves nothing behind. A dialog that runs without being modal is closed
// after three seconds and named with " (not modal)".
std::string CloseModalsOf(const std::function<void()>& fnOpen, const std::function<void(QWidget*)>& fnShown = nullptr)
{
    std::string strShown;
    QTimer watch;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    QObject::connect(&watch, &QTimer::timeout, [&strShown, &fnShown, deadline] {
        QWidget* p = QApplication::activeModalWidget();
        if ((!p || !p->isVisible()) && std::chrono::steady_clock::now() > deadline) {
            for (QWidget* pTop : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(pTop) && !qobject_cast<CBrexovantDlg*>(pTop) && pTop->isVisible()) {
                    if (strShown.empty()) strShown = std::string(pTop->metaObject()->className()) + " (not modal)";
                    qobject_cast<QDialog*>(pTop)->reject();
                }
            return;
        }
        if (!p || !p->isVisible()) return;
        if (strShown.empty()) {
            strShown = p->metaObject()->className();
            if (fnShown) fnShown(p);
        }
        if (auto* pDialog = qobject_cast<QDialog*>(p)) pDialog->reject();
        else p->close();
    });
    watch.start(10);
    fnOpen();
    watch.stop();
    return strShown;
}

// The window's services that record what the buttons and fields ask of them.
class CRecordingButtonServices : public CMainDlgServices
{
public:
    bool RunZoneCorrectionDialog(CZoneCorrectionDlgLogic&) override
    {
        arrCalls.push_back("zone");
        return false;
    }
    bool RunTrackTestDialog(std::string&) override
    {
        arrCalls.push_back("track test");
        return false;
    }
    void OpenInBrowser(const std::string& strPath) override { arrCalls.push_back("browse " + strPath); }
    void OpenFacebookPage() override { arrCalls.push_back("facebook"); }
    // The race setup: stores what the fake dialog's OK stores, and answers
    // with the change code given.
    bool RunRaceSetupDialog(bool bLocked, bool bRemote, const std::string& strText, int& nChangeImpact) override
    {
        arrCalls.push_back(std::string("setup") + (bLocked ? " locked" : "") + (bRemote ? " remote " + strText : ""));
        nChangeImpact = nSetupChange;
        if (fnSetupOk) fnSetupOk();
        return bSetupOk;
    }
    std::vector<std::string> arrCalls;
    bool bSetupOk = false;
    int nSetupChange = 0;
    std::function<void()> fnSetupOk;
};

// The plain format, noting its bye round.
class CByeRoundFormat : public CRaceManagerBase
{
public:
    void ByeRound(IMainWindowSurface* pMain) override { s_arrByeRounds.push_back(pMain); }
    static inline std::vector<IMainWindowSurface*> s_arrByeRounds;
};

class BrexovantDlgButtonsTest : public BrexovantDlgTest
{
protected:
    CBrexovantDlg& OpenRecorded(const std::string& strIni = "[PgmSetup]\r\nCOM_A=(None)\r\n")
    {
        CBrexovantDlg& dlg = Open(strIni, &m_services);
        // The first start's installation help is not the buttons' doing.
        m_services.arrCalls.clear();
        m_prompt.Clear();
        return dlg;
    }
    // A user's click on an enabled button, and the events it leads to.
    void Click(int nId)
    {
        auto* p = m_pDlg->Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr) << nId;
        p->setEnabled(true);
        p->show();
        QTest::mouseClick(p, Qt::LeftButton);
        QApplication::processEvents();
    }
    void ClickField(int nId)
    {
        auto* p = m_pDlg->Controls().ItemAs<CLargeField>(nId);
        ASSERT_NE(p, nullptr) << nId;
        QTest::mouseClick(p, Qt::LeftButton);
    }
    // Polls the window's events until the engine's record of the channel
    // shows the kind of passing (the window's tick takes the passings).
    bool WaitForKind(int nChannel, char cKind)
    {
        return WaitUntil([&] { return m_pDlg->Engine().GetLane(nChannel).cKind == cKind; }, 3000, PumpEvents);
    }

    // Declared after the window's owner, so the window goes first.
    CRecordingButtonServices m_services;
};
}  // namespace

TEST_F(BrexovantDlgButtonsTest, EveryButtonReachesItsHandler)
{
    CScopedHook<CRaceFormatFactoryHook> byeRoundFormat([](int) { return new CByeRoundFormat(); });
    CByeRoundFormat::s_arrByeRounds.clear();
    CBrexovantDlg& dlg = OpenRecorded();
    ASSERT_TRUE(dlg.Engine().bSimulation);
    const std::string strData = dlg.Engine().GetDataPath();

    // Sim On starts and stops the simulation with its caption.
    Click(IDC_SIM_ON);
    EXPECT_TRUE(CSimulation::GetInstance()->bSimRunning.load());
    EXPECT_EQ(dlg.GetText(IDC_SIM_ON), "Sim\nOff");
    Click(IDC_SIM_ON);
    EXPECT_FALSE(CSimulation::GetInstance()->bSimRunning.load());
    EXPECT_EQ(dlg.GetText(IDC_SIM_ON), "Sim\nOn");
    // A reset's Sim On presses reach the same button's action.
    m_services.SimulationButton();
    EXPECT_EQ(dlg.GetText(IDC_SIM_ON), "Sim\nOff");
    m_services.SimulationButton();
    EXPECT_EQ(dlg.GetText(IDC_SIM_ON), "Sim\nOn");

    // Each lane button is one passing of its lane; Track the switch (off first).
    for (int i : {0, 3, 7}) {
        SCOPED_TRACE(i);
        Click(MainLaneIds(i).nSimulation);
        EXPECT_TRUE(WaitForKind(i, static_cast<char>('1' + i)));
    }
    Click(IDC_TRACK);
    EXPECT_TRUE(WaitForKind(CEngine::eTrackCallChannel, 'A'));
    Click(IDC_TRACK);
    EXPECT_TRUE(WaitForKind(CEngine::eTrackCallChannel, 'D'));

    // Track Test without the per-lane power relays: every lane on until the
    // message is closed.
    g_pSettings->IndividualPowerRelay.Set(false);
    Click(IDC_TRACK_TEST);
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Calls()[0].strText, Text(70));

    Click(IDC_ZONE_CORRECTION);
    Click(IDC_HELP_BUTTON);
    Click(IDC_FACEBOOK);
    g_pSettings->ResultSet.Set("Club");
    Click(IDC_RACE_HISTORY);
    EXPECT_EQ(m_services.arrCalls,
              (std::vector<std::string>{"zone",
                                        "browse " + dlg.Engine().GetProgramPath() + "BrexovantHelp/BrexovantHelp_Main.htm",
                                        "facebook", "browse " + strData + "WebMirror/BrexovantResultLinkClub.htm"}));
    Click(IDC_BYE_ROUND);
    EXPECT_EQ(CByeRoundFormat::s_arrByeRounds, std::vector<IMainWindowSurface*>{&dlg.Logic()});

    // The buttons with windows of their own open them (the result dialog
    // through the program's opener, which its wiring installs).
    CQtResultDlgOpener resultOpener;
    CScopedService<CResultDlgOpenerSeam> resultDlgOpenerInstalled(&resultOpener);
    struct structOpens
    {
        int nId;
        const char* pszClass;
    };
    for (const structOpens& c : {structOpens{IDC_RESULT, "CResultDlg"}, structOpens{IDC_TRACK_RECORD, "CResultDlg"},
                                 structOpens{IDC_MANUAL_LAP_CORRECTION, "CCorrectionDlg"},
                                 structOpens{IDC_SIM_SETTINGS, "CSimEditDlg"}}) {
        SCOPED_TRACE(c.pszClass);
        EXPECT_EQ(CloseModalsOf([&] { Click(c.nId); }), c.pszClass);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BrexovantDlgButtonsTest, RaceSetupFromTheButtonTheFieldsAndALinkedCopy)
{
    CBrexovantDlg& dlg = OpenRecorded("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n"
                                      "[Options]\r\nRaceType=Free practice\r\nRaceClass=F1\r\n");
    Click(IDC_RACE_SETUP);
    EXPECT_EQ(m_services.arrCalls, std::vector<std::string>{"setup"});
    EXPECT_FALSE(dlg.IsRaceSetupOpen());

    // The heat and class fields open it only while the format lets them.
    for (int nId : {IDC_HEAT, IDC_CLASS}) {
        SCOPED_TRACE(nId);
        m_services.arrCalls.clear();
        dlg.Logic().m_bHeatAndClassButtons = false;
        ClickField(nId);
        EXPECT_TRUE(m_services.arrCalls.empty());
        dlg.Logic().m_bHeatAndClassButtons = true;
        ClickField(nId);
        EXPECT_EQ(m_services.arrCalls, std::vector<std::string>{"setup"});
    }

    // A linked copy's setup: not during a race, otherwise with its text.
    m_services.arrCalls.clear();
    g_pSettings->RaceInProgress.Set(true);
    dlg.OnRemoteRaceSetup("[Options]\r\nEvent=Cup\r\n");
    EXPECT_TRUE(m_services.arrCalls.empty());
    g_pSettings->RaceInProgress.Set(false);
    dlg.OnRemoteRaceSetup("[Options]\r\nEvent=Cup\r\n");
    EXPECT_EQ(m_services.arrCalls, std::vector<std::string>{"setup remote [Options]\r\nEvent=Cup\r\n"});
    // While the setup is open a linked copy's setup is dropped.
    m_services.arrCalls.clear();
    m_services.fnSetupOk = [&] { dlg.OnRemoteRaceSetup("[Options]\r\nEvent=Cup\r\n"); };
    Click(IDC_RACE_SETUP);
    EXPECT_EQ(m_services.arrCalls, std::vector<std::string>{"setup"});
    m_services.fnSetupOk = nullptr;

    // OK with change code 2: only the class changed; its field and the class's
    // track records follow.
    WriteBytes(dlg.Engine().GetDataPath() + "BrexovantRecords.ini",
               "[Records]\r\nGT_T2_G1_1Lap_Name=Gina\r\nGT_T2_G1_1Lap_Date=01/02/26\r\nGT_T2_G1_1Lap_Time=4.321\r\n");
    g_pSettings->Heat.Set(2);
    m_services.bSetupOk = true;
    m_services.nSetupChange = 2;
    m_services.fnSetupOk = [] { g_pSettings->RaceClass.Set("GT"); };
    Click(IDC_RACE_SETUP);
    EXPECT_EQ(dlg.GetText(IDC_CLASS), "GT");
    EXPECT_EQ(dlg.GetText(MainLaneIds(1).nRecord), "4.321 - 01/02/26\nGina");
    EXPECT_EQ(dlg.GetText(MainLaneIds(0).nRecord), "");
    EXPECT_EQ(dlg.Engine().GetRaceType(), eRaceTypeFreePractice);
    EXPECT_EQ(g_pSettings->Heat.Get(), 2);

    // OK with change code 1: the race itself changed; the new format runs
    // from its start and the display is rebuilt.
    m_services.nSetupChange = 1;
    m_services.fnSetupOk = [] {
        g_pSettings->RaceType.Set("Heat race");
        g_pSettings->RaceClass.Set("F1");
    };
    Click(IDC_RACE_SETUP);
    EXPECT_EQ(dlg.Engine().GetRaceType(), eRaceTypeHeatRace);
    EXPECT_EQ(dlg.GetText(IDC_CLASS), "F1");
    EXPECT_EQ(dlg.GetText(MainLaneIds(1).nRecord), "");
    EXPECT_EQ(g_pSettings->Heat.Get(), 1);
    EXPECT_EQ(dlg.GetText(IDC_HEAT), dlg.Engine().GetRaceManager()->GetStatusText());
    EXPECT_EQ(m_prompt.Count(), 0u);
}

TEST_F(BrexovantDlgButtonsTest, RemoteEntryListIsTakenOnlyWithoutARaceAndWithoutTheLocalDialog)
{
    CBrexovantDlg& dlg = OpenRecorded();
    std::string strText;
    for (int i = 0; i < 350; ++i) strText += "R" + std::to_string(i + 1) + "\r\n";
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nBefore = pEntries->GetCount();
    // During a race: dropped, no window.
    g_pSettings->RaceInProgress.Set(true);
    EXPECT_EQ(CloseModalsOf([&] { dlg.OnRemoteEntrylist(strText); }), "");
    EXPECT_EQ(pEntries->GetCount(), nBefore);
    g_pSettings->RaceInProgress.Set(false);
    // While the local entry dialog is open: dropped; the local dialog stays.
    bool bShown = false;
    const std::string strShown = CloseModalsOf([&] { Click(IDC_ENTRY); }, [&](QWidget* pEntryDlg) {
        bShown = true;
        EXPECT_TRUE(dlg.IsEntryDialogOpen());
        dlg.OnRemoteEntrylist(strText);
        EXPECT_EQ(pEntries->GetCount(), nBefore);
        EXPECT_EQ(QApplication::activeModalWidget(), pEntryDlg);
    });
    EXPECT_EQ(strShown, "CEntryDlg");
    EXPECT_TRUE(bShown);
    EXPECT_FALSE(dlg.IsEntryDialogOpen());
    EXPECT_EQ(pEntries->GetCount(), nBefore);
    // Otherwise every line is taken and written back, without a message or
    // window (the entry dialog never shows).
    m_prompt.Clear();
    class CShowCounter : public QObject
    {
    public:
        bool eventFilter(QObject* pWatched, QEvent* pEvent) override
        {
            if (pEvent->type() == QEvent::Show && qobject_cast<CEntryDlg*>(pWatched)) ++nShown;
            return false;
        }
        int nShown = 0;
    } shows;
    qApp->installEventFilter(&shows);
    EXPECT_EQ(CloseModalsOf([&] { dlg.OnRemoteEntrylist(strText); }), "");
    qApp->removeEventFilter(&shows);
    EXPECT_EQ(shows.nShown, 0);
    ASSERT_EQ(pEntries->GetCount(), 350);
    EXPECT_EQ(pEntries->GetDriver(0), "R1");
    EXPECT_EQ(pEntries->GetDriver(349), "R350");
    EXPECT_EQ(m_prompt.Count(), 0u);
    EXPECT_EQ(dlg.Engine().bEntryDialogOpen, 0);
}

// Race History and Help reach the configured browser (a stand-in program
// that notes its arguments); the race history page comes from the factory
// page when missing, and a result set that would leave the web mirror opens
// nothing.
TEST_F(BrexovantDlgTest, RaceHistoryAndHelpOpenInTheConfiguredBrowser)
{
    CTempDir tools;
    const std::string strRecord = tools.File("record.txt");
    const std::string strBrowser = tools.File("browser");
    std::filesystem::copy_file(BREXOVANT_ARG_RECORDER, strBrowser);
    ::setenv("BXREC_FILE", strRecord.c_str(), 1);
    // The pages handed to the browser so far, once nCount arrived.
    auto pages = [&](size_t nCount) {
        std::vector<std::string> arrPages;
        WaitUntil(
            [&] {
                arrPages.clear();
                const std::string strText = ReadBytes(strRecord);
                for (size_t nPos = 0; (nPos = strText.find("arg=", nPos)) != std::string::npos;) {
                    const size_t nEnd = strText.find('\n', nPos);
                    arrPages.push_back(strText.substr(nPos + 4, nEnd - nPos - 4));
                    nPos = nEnd;
                }
                return arrPages.size() >= nCount && strText.size() > 3 &&
                       strText.compare(strText.size() - 4, 4, "end\n") == 0;
            },
            3000, PumpEvents);
        return arrPages;
    };
    CBrexovantDlg& dlg = Open("[PgmSetup]\r\nCOM_A=(None)\r\n[Programs]\r\nBrowser=" + strBrowser + "\r\n");
    pages(1);  // the first start's installation page
    WriteBytes(strRecord, "");
    const std::string strData = dlg.Engine().GetDataPath();
    const std::string strPage = strData + "WebMirror/BrexovantResultLinkClub.htm";
    std::filesystem::create_directories(strData + "MultiMedia/Factory");
    WriteBytes(strData + "MultiMedia/Factory/BrexovantResultLink.htm", "<html>factory</html>");
    std::filesystem::remove(strPage);
    auto click = [&](int nId) {
        auto* p = dlg.Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p, Qt::LeftButton);
    };

    g_pSettings->ResultSet.Set("Club");
    click(IDC_RACE_HISTORY);
    EXPECT_EQ(pages(1), std::vector<std::string>{strPage});
    EXPECT_EQ(ReadBytes(strPage), "<html>factory</html>");
    // Refused: nothing copied, nothing opened.
    WriteBytes(strRecord, "");
    g_pSettings->ResultSet.Set("../x");
    click(IDC_RACE_HISTORY);
    click(IDC_HELP_BUTTON);
    EXPECT_EQ(pages(1), std::vector<std::string>{dlg.Engine().GetProgramPath() + "BrexovantHelp/BrexovantHelp_Main.htm"});
    EXPECT_FALSE(std::filesystem::exists(strData + "WebMirror/BrexovantResultLink../x.htm"));
    EXPECT_FALSE(std::filesystem::exists(strData + "BrexovantResultLink.htm"));
    ::unsetenv("BXREC_FILE");
}

// The result dialog's Statistics button opens the statistics window under
// the program's wiring; once the wiring is gone it opens nothing.
TEST_F(BrexovantDlgTest, ResultDialogsStatisticsButtonOpensTheStatisticsWindow)
{
    WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    auto pWiring = std::make_unique<CProgramWiring>(std::string());
    m_pDlg = pWiring->CreateMainWindow({"brexovant", "path=" + m_data.Path()});
    int nStatistics = 0;
    WhenModalShows<CResultDlg>([&](CResultDlg* pResult) {
        WhenModalShows<CStatisticsDlg>([&](CStatisticsDlg* pStatistics) {
            ++nStatistics;
            EXPECT_FALSE(pStatistics->Logic().m_bAutomaticRun);
            QTest::mouseClick(pStatistics->Controls().ItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
        });
        QTest::mouseClick(pResult->Controls().ItemAs<QAbstractButton>(IDC_RESULT_STATS), Qt::LeftButton);
        QTest::mouseClick(pResult->Controls().ItemAs<QAbstractButton>(IDOK), Qt::LeftButton);
    });
    ResultDlgOpener().OnButtonResultExecute(0, false, false);
    EXPECT_EQ(nStatistics, 1);
    m_pDlg.reset();
    pWiring.reset();
    EXPECT_EQ(dynamic_cast<CQtStatisticsOpener*>(&ResultDlgServices()), nullptr);
}

TEST_F(BrexovantDlgTest, TheProgramsWiringInstallsTheStatisticsPagesAndTheLogonPromptWhileItLives)
{
    auto pWiring = std::make_unique<CProgramWiring>(std::string());
    EXPECT_NE(dynamic_cast<CStatisticsWebPages*>(&StatisticsDlgServices()), nullptr);
    EXPECT_NE(dynamic_cast<CQtFTPPromptRunner*>(&FTPPromptRunner()), nullptr);
    pWiring.reset();
    EXPECT_EQ(dynamic_cast<CStatisticsWebPages*>(&StatisticsDlgServices()), nullptr);
    EXPECT_EQ(dynamic_cast<CQtFTPPromptRunner*>(&FTPPromptRunner()), nullptr);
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
    // A check on this thread would wait 30 s for the silent server.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(pDlg->windowTitle().toStdString(), strBase);
    WaitUntil([&] { return !silent.Requests().empty(); }, 5000, PumpEvents);
    ASSERT_EQ(silent.Requests().size(), 1u);
    EXPECT_TRUE(pDlg->Logic().IsVersionCheckRunning());
    // Work posted to the inbox is done by the tick meanwhile.
    for (int nRound = 0; nRound < 3; ++nRound) {
        bool bRan = false;
        pDlg->Engine().Inbox().Post([&bRan] { bRan = true; });
        WaitUntil([&] { return bRan; }, 2000, PumpEvents);
        EXPECT_TRUE(bRan) << nRound;
    }
    EXPECT_TRUE(pDlg->Logic().IsVersionCheckRunning());
    start = Clock::now();
    pDlg.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    CTestHttpServer maker([](const std::string&) {
        return CTestHttpServer::structReply{{CTestHttpServer::Response("200 OK", "BrexovantVersion=3.38.0\r\n")}};
    });
    services.SetVersionCheckHost(maker.Host());
    pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()}, &services);
    pDlg->OnInitDialog();
    // The title rebuilt while the first check runs: its check follows.
    pDlg->Logic().SetProgramTitel();
    const std::string strNoticed = strBase + Text(423) + " (3.38.0)";
    WaitUntil([&] { return !pDlg->Logic().IsVersionCheckRunning() && pDlg->windowTitle().toStdString() == strNoticed; },
              5000, PumpEvents);
    EXPECT_EQ(pDlg->windowTitle().toStdString(), strNoticed);
    EXPECT_EQ(maker.Requests().size(), 2u);
    pDlg.reset();
}

}  // namespace BrexovantDlgTests
