// A message box during a race, under a window manager: laps arriving from the
// simulator, the main window's 50 ms tick running. What the screen shows
// where the box stands (the X server's pixels, read over a connection of the
// test's own, not the program's own picture of it) is the box drawn, its text
// and its buttons, once it stands and again after it was moved: never a black
// rectangle. The same for a box beside a second shown window, the case that
// xwd had shown black; and the check itself sees a box that the server shows
// black as not drawn, though Qt's picture of it is whole.
#include "PrivateDesktop.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {
// How much of a picture is black, light (a face) and dark (text, edges).
struct structInk
{
    double dBlack = 0, dLight = 0, dDark = 0;
};

structInk InkOf(const QImage& image, const QRect& rc)
{
    structInk ink;
    const QRect area = rc.intersected(image.rect());
    if (area.isEmpty()) return ink;
    int nBlack = 0, nLight = 0, nDark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int nMax = std::max({qRed(c), qGreen(c), qBlue(c)});
            const int nMin = std::min({qRed(c), qGreen(c), qBlue(c)});
            if (nMax < 24) ++nBlack;
            if (nMin > 180) ++nLight;
            if (nMax < 110) ++nDark;
        }
    const double dAll = double(area.width()) * area.height();
    ink.dBlack = nBlack / dAll;
    ink.dLight = nLight / dAll;
    ink.dDark = nDark / dAll;
    return ink;
}

// The box as the server shows it: mostly its light face, with its text, and
// a button with its caption. Empty when it is so; else what is wrong.
std::string CheckDrawn(QMessageBox& box, const std::string& strName)
{
    std::string strProblem;
    const QImage image = ServerPixelsOfWindow(box.winId(), strProblem);
    if (image.isNull()) return strProblem;
    const QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(strDir);
    image.save(strDir + "/" + QString::fromStdString(strName) + ".png");
    const structInk all = InkOf(image, image.rect());
    QAbstractButton* pButton = box.buttons().value(0);
    const structInk button =
        pButton ? InkOf(image, QRect(pButton->mapTo(&box, QPoint(0, 0)), pButton->size())) : structInk{};
    if (all.dBlack > 0.2 || all.dLight < 0.5 || all.dDark < 0.002 || button.dLight < 0.3 || button.dDark < 0.005)
        return strName + ": not drawn (black " + std::to_string(all.dBlack) + ", light " +
               std::to_string(all.dLight) + ", dark " + std::to_string(all.dDark) + "; button light " +
               std::to_string(button.dLight) + ", dark " + std::to_string(button.dDark) + ")";
    return std::string();
}

// Lets the event loop run until the server shows the box drawn (a loaded
// machine paints it later), at most 30 s; what CheckDrawn said last.
std::string WaitDrawn(QMessageBox& box, const std::string& strName)
{
    std::string strProblem;
    WaitUntil([&] { return (strProblem = CheckDrawn(box, strName)).empty(); }, 30000, [] { QTest::qWait(100); });
    return strProblem;
}

// Shows a plain box over pOwner and checks what the server shows of it
// (after fnBefore, if given, has done its part to the shown box).
std::string PlainBoxDrawn(QWidget* pOwner, const std::string& strName,
                          const std::function<void(QMessageBox*)>& fnBefore = nullptr)
{
    std::string strDrawn = "not shown";
    WhenModalShows<QMessageBox>([&](QMessageBox* pBox) {
        WaitDrawn(*pBox, strName);
        if (fnBefore) fnBefore(pBox);
        strDrawn = CheckDrawn(*pBox, strName);
        pBox->accept();
    });
    QMessageBox box(QMessageBox::Warning, "Brexovant", "The lap timer stopped answering.", QMessageBox::Ok, pOwner);
    box.exec();
    return strDrawn;
}

double LapsSoFar(CEngine& engine)
{
    double d = 0;
    for (int i = 0; i < 4; ++i) d += engine.GetLane(i).dStintLaps;
    return d;
}

class MessageBoxPaint : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CTempDir m_data;
    CRuntimeDir m_runtime;
    // The program's own boxes.
    CQtUserPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
};
}  // namespace

TEST_F(MessageBoxPaint, BoxShownDuringARaceIsDrawnOnTheScreen)
{
    REQUIRE_DESKTOP();
    WriteBytes(m_data.File("Brexovant.ini"),
               "[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nMinLapTime=0.05\r\n"
               "StintTime=600\r\n[Simulation]\r\nMinTime=250\r\nDeltaTime=200\r\n");
    CQtMainDlgServices services;
    CBrexovantDlg main(std::vector<std::string>{"brexovant", "path=" + m_data.Path()}, &services);
    main.OnInitDialog();
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 10000));
    CEngine& engine = main.Engine();
    ASSERT_TRUE(engine.bSimulation);
    // A race on the simulator, its laps arriving.
    main.Controls().ItemAs<QAbstractButton>(IDC_START)->click();
    ASSERT_EQ(engine.GetRaceState(), eRaceStateRacing);
    main.Controls().ItemAs<QAbstractButton>(IDC_SIM_ON)->click();
    ASSERT_TRUE(WaitUntil([&] { return LapsSoFar(engine) > 0; }, 30000, PumpEvents));

    struct structCase
    {
        const char* pszName;
        std::function<void()> fnShow;  // shows the box and returns when it has closed
    };
    const structCase cases[] = {
        // A correction hot key asks its question (lane 1 counted up).
        {"hot_key_question", [&] { QTest::keyClick(&main, Qt::Key_F1, Qt::ShiftModifier); }},
        // A box from a timer slot, as the tick's own boxes come.
        {"timer_slot_box",
         [&] {
             bool bClosed = false;
             QTimer::singleShot(0, &main, [&] {
                 UserPrompt().MessageBox("The lap timer stopped answering.", "Brexovant", MB_OK | MB_ICONWARNING);
                 bClosed = true;
             });
             WaitUntil([&] { return bClosed; }, 60000, PumpEvents);
         }},
    };
    for (const structCase& c : cases)
        for (int n = 0; n < 3; ++n) {
            const std::string strName = std::string("message_box_race_") + c.pszName + "_" + std::to_string(n);
            SCOPED_TRACE(strName);
            bool bShown = false;
            double dLapsWhileShown = 0;
            std::string strFirst = "not checked", strMoved = "not checked";
            WhenModalShows<QMessageBox>([&](QMessageBox* pBox) {
                bShown = true;
                // Standing, framed by the window manager, while laps go on arriving.
                WaitFramed(*pBox);
                const double dLaps = LapsSoFar(engine);
                WaitUntil([&] { return LapsSoFar(engine) > dLaps; }, 30000, PumpEvents);
                dLapsWhileShown = LapsSoFar(engine) - dLaps;
                strFirst = WaitDrawn(*pBox, strName);
                pBox->move(pBox->pos() + QPoint(60, 40));
                strMoved = WaitDrawn(*pBox, strName + "_moved");
                QAbstractButton* pNo = pBox->button(QMessageBox::No);
                if (pNo) pNo->click();
                else pBox->button(QMessageBox::Ok)->click();
            });
            main.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 10000));
            c.fnShow();
            ASSERT_TRUE(bShown);
            EXPECT_EQ(strFirst, "");
            EXPECT_EQ(strMoved, "");
            EXPECT_GT(dLapsWhileShown, 0) << "laps went on arriving";
        }
    // The question was answered No: lane 1 kept its count.
    EXPECT_EQ(engine.GetRaceState(), eRaceStateRacing);
    main.Controls().ItemAs<QAbstractButton>(IDC_SIM_ON)->click();
    main.CloseWithoutQuestion();
}

// A plain main window, shown and exposed, for a box to stand over.
class MessageBoxPaintPlain : public testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DESKTOP();
        m_main.resize(600, 400);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main));
    }
    QWidget m_main;
};

// A box over the only window is drawn.
TEST_F(MessageBoxPaintPlain, BoxOverOneWindowIsDrawn)
{
    EXPECT_EQ(PlainBoxDrawn(&m_main, "message_box_one_window"), "");
}

// The same with a second window standing beside the first.
TEST_F(MessageBoxPaintPlain, BoxBesideASecondWindowIsDrawn)
{
    QDialog other;
    other.resize(500, 300);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(WaitPlacedByTheWindowManager(other));
    EXPECT_EQ(PlainBoxDrawn(&m_main, "message_box_two_windows"), "");
}

// The check reads the screen, not the program: a box that the server shows
// black (filled by another client, Qt not told) is not drawn, though the
// box's own picture of itself is.
TEST_F(MessageBoxPaintPlain, ABoxTheServerShowsBlackIsNotDrawn)
{
    double dOwnBlack = 1;
    bool bPainted = false;
    const std::string strDrawn = PlainBoxDrawn(&m_main, "message_box_painted_black", [&](QMessageBox* pBox) {
        dOwnBlack = InkOf(pBox->grab().toImage(), pBox->rect()).dBlack;
        bPainted = PaintWindowBlackOnTheServer(pBox->winId());
    });
    ASSERT_TRUE(bPainted);
    EXPECT_LT(dOwnBlack, 0.2);
    EXPECT_NE(strDrawn.find("not drawn"), std::string::npos) << strDrawn;
}
