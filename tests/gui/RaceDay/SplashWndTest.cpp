// The splash window on the offscreen platform: it plays the frames of an
// animated image each for its own delay, stands over the main window, and
// closes on a key, a left click or after its display time. The images are
// written by the test itself.
#include "Dialogs/RaceDay/SplashWnd.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceControl/SplashWindow.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/Prompts/HighScorePromptDlg.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "Dialogs/RaceDay/QtSplashWindow.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace SplashWndTests {

namespace {
// An animated GIF of w x h pixels, one frame per delay (hundredths of a
// second), the frames red and blue in turn. Pixels are coded uncompressed:
// a clear code before every two pixels keeps the codes 3 bits wide.
std::string MakeGif(int w, int h, const std::vector<int>& delays)
{
    // The bytes are collected in a string; u16 appends a 16-bit value low byte first, as used for
    // every size and delay below.
    std::string b = "GIF89a";
    auto u16 = [&b](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    // The image's own size equals each frame's size.
    u16(w);
    u16(h);
    b += '\x80';  // a global table of two colours
    b += '\0';
    b += '\0';
    b += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    // One frame block per entry in delays, written in order.
    for (size_t nFrame = 0; nFrame < delays.size(); ++nFrame) {
        b += std::string("\x21\xF9\x04\x00", 4);
        // The delay is in hundredths of a second: 5 becomes a 50 ms frame timer in the tests, 20
        // becomes 200 ms.
        u16(delays[nFrame]);
        b += '\0';
        b += '\0';
        b += '\x2C';
        // Every frame covers the whole image from the top-left corner.
        u16(0);
        u16(0);
        u16(w);
        u16(h);
        b += '\0';
        b += '\x02';  // the smallest code size
        std::vector<uint8_t> data;
        uint32_t nBits = 0, nCount = 0;
        // Packs 3-bit codes least significant bit first into a bit buffer and emits each complete
        // byte; nCount holds the pending bits and is below 8 after each call.
        auto put = [&](uint32_t nCode) {
            nBits |= nCode << nCount;
            nCount += 3;
            while (nCount >= 8) {
                data.push_back(static_cast<uint8_t>(nBits & 0xFF));
                nBits >>= 8;
                nCount -= 8;
            }
        };
        // Even frames use colour index 0, odd ones index 1, so the frames alternate.
        const uint32_t nColour = static_cast<uint32_t>(nFrame % 2);
        // For 40 x 30: 1200 pixels give 600 clear codes and 1200 colour codes, with the end code
        // 1801 codes of 3 bits, 5403 bits; 675 bytes leave the loop and the 3 bits left over make
        // a 676th.
        for (int i = 0; i < w * h; ++i) {
            if (i % 2 == 0) put(4);  // clear
            put(nColour);
        }
        put(5);  // end of information
        // Flushes the last partial byte; its unused high bits stay zero.
        if (nCount > 0) data.push_back(static_cast<uint8_t>(nBits & 0xFF));
        // The data goes out in sub-blocks of at most 255 bytes, each preceded by its length: the
        // 676 bytes above become 255, 255 and 166, and the zero byte after the loop ends the
        // frame's data.
        for (size_t nAt = 0; nAt < data.size(); nAt += 255) {
            const size_t nLength = std::min<size_t>(255, data.size() - nAt);
            b += static_cast<char>(nLength);
            b.append(reinterpret_cast<const char*>(data.data() + nAt), nLength);
        }
        b += '\0';
    }
    // Closes the file after the last frame.
    b += '\x3B';
    return b;
}

// Turns a position and size into the left, top, right, bottom form of structRect: Area(100, 50,
// 900, 700) gives right 1000 and bottom 750.
structRect Area(int nLeft, int nTop, int nWidth, int nHeight)
{
    return structRect{nLeft, nTop, nLeft + nWidth, nTop + nHeight};
}

class SplashWindow : public testing::Test
{
protected:
    // Writes a generated GIF into the test's temporary folder and returns its path for the splash
    // to load.
    std::string Image(const std::string& strName, int w, int h, const std::vector<int>& delays)
    {
        const std::string strPath = m_dir.File(strName);
        WriteBytes(strPath, MakeGif(w, h, delays));
        return strPath;
    }
    CTempDir m_dir;
};
}  // namespace

TEST_F(SplashWindow, FramesShowForTheirOwnDelays)
{
    const std::string strFile = Image("Flag.gif", 40, 30, {5, 20});
    // The QPointer turns null when the window is deleted, which the tests use to see it close.
    QPointer<SplashWnd> pWnd = new SplashWnd(strFile, -1, 0.0f, 0.0f, Area(0, 0, 900, 700));
    ASSERT_EQ(pWnd->GetFrameCount(), 2);
    EXPECT_EQ(pWnd->GetFrameDelays(), (std::vector<int>{5, 20}));
    // The image's own size, centred; no close timer without a display time.
    EXPECT_EQ(pWnd->geometry(), QRect(430, 335, 40, 30));
    EXPECT_TRUE(pWnd->isVisible());
    EXPECT_TRUE(pWnd->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(pWnd->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(pWnd->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(pWnd->CloseTimer().isActive());
    EXPECT_EQ(pWnd->GetCurrentFrame(), 0);
    ASSERT_TRUE(pWnd->FrameTimer().isActive());
    // The first frame's 5 hundredths give 50 ms.
    EXPECT_EQ(pWnd->FrameTimer().interval(), 50);
    // The first frame is red, the second blue.
    EXPECT_EQ(pWnd->grab().toImage().pixelColor(5, 5), QColor(255, 0, 0));
    // After switching, the frame timer is rearmed with the next frame's delay, 200 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pWnd->GetCurrentFrame() == 1; }, 5000));
    EXPECT_EQ(pWnd->FrameTimer().interval(), 200);
    EXPECT_EQ(pWnd->grab().toImage().pixelColor(5, 5), QColor(0, 0, 255));
    // After the last frame it wraps back to frame 0 and its 50 ms delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pWnd->GetCurrentFrame() == 0; }, 5000));
    EXPECT_EQ(pWnd->FrameTimer().interval(), 50);
    EXPECT_TRUE(pWnd->isVisible());
    // No display time was given, so nothing closes the window and the test deletes it itself.
    delete pWnd.data();
}

TEST_F(SplashWindow, OneFrameOrNoImageStartsNoFrameTimer)
{
    struct Case
    {
        const char* pszName;
        std::string strFile;
        int nFrames;
    };
    // Three ways to end up with at most one frame: a valid single-frame file, a path that does not
    // exist, and a file with a GIF header but no readable data.
    const std::vector<Case> cases = {
        {"one frame", Image("One.gif", 40, 30, {7}), 1},
        {"missing file", m_dir.File("Missing.gif"), 0},
        {"not an image", [this] {
             WriteBytes(m_dir.File("Bad.gif"), "GIF89a garbage");
             return m_dir.File("Bad.gif");
         }(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // 3000 ms display time, so the close timer runs; 0.6 gives the window 0.6 of the area
        // width, 540 of 900, height 540 × 700 / 900 = 420, centred at 100 + 180 = 280 and 50 + 140
        // = 190.
        QPointer<SplashWnd> pWnd = new SplashWnd(c.strFile, 3000, 0.6f, 0.0f, Area(100, 50, 900, 700));
        EXPECT_EQ(pWnd->GetFrameCount(), c.nFrames);
        EXPECT_FALSE(pWnd->FrameTimer().isActive());
        ASSERT_TRUE(pWnd->CloseTimer().isActive());
        EXPECT_EQ(pWnd->CloseTimer().interval(), 3000);
        EXPECT_EQ(pWnd->geometry(), QRect(280, 190, 540, 420));
        // A short wait shows that the frame does not move without a frame timer.
        QTest::qWait(50);
        EXPECT_EQ(pWnd->GetCurrentFrame(), 0);
        // A left click closes it; a right click does not.
        QTest::mouseClick(pWnd.data(), Qt::RightButton);
        EXPECT_TRUE(pWnd->isVisible());
        QTest::mouseClick(pWnd.data(), Qt::LeftButton);
        // The left click closes and deletes the window, seen through the QPointer going null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pWnd.isNull(); }, 5000));
    }
}

TEST_F(SplashWindow, StandsOverTheMainWindowAndAKeyClosesItAtOnce)
{
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The splash is centred on the frame geometry, window frame included, not on the client area.
    const QRect rcFrame = main.frameGeometry();
    CQtSplashScreen screen(&main);
    std::unique_ptr<ISplashWindow> pSplash = screen.ShowSplash(Image("Flag.gif", 40, 30, {5, 20}), 3000, 0.6f, 0.0f);
    ASSERT_NE(pSplash, nullptr);
    auto* pHandle = dynamic_cast<CQtSplashWindow*>(pSplash.get());
    ASSERT_NE(pHandle, nullptr);
    QPointer<SplashWnd> pWnd = pHandle->Window();
    ASSERT_FALSE(pWnd.isNull());
    // The same sizing as above: 6/10 of the frame width, the height in the frame's own proportion,
    // both with integer division.
    const int nWidth = rcFrame.width() * 6 / 10;
    const int nHeight = nWidth * rcFrame.height() / rcFrame.width();
    EXPECT_EQ(pWnd->geometry(), QRect(rcFrame.left() + (rcFrame.width() - nWidth) / 2,
                                      rcFrame.top() + (rcFrame.height() - nHeight) / 2, nWidth, nHeight));
    EXPECT_TRUE(pSplash->IsOpen());
    // A key closes the splash at once: IsOpen is false straight after it, while the window object
    // is deleted later.
    QTest::keyClick(pWnd.data(), Qt::Key_A);
    EXPECT_FALSE(pSplash->IsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pWnd.isNull(); }, 5000));
    pSplash.reset();  // the window already went: nothing more to do

    // The owner's handle takes a window still open with it.
    pSplash = screen.ShowSplash(m_dir.File("Missing.gif"), -1, 0.6f, 0.0f);
    // A missing file still opens a window; with display time -1 no close timer runs, so only the
    // handle closes it.
    pWnd = dynamic_cast<CQtSplashWindow*>(pSplash.get())->Window();
    EXPECT_TRUE(pSplash->IsOpen());
    EXPECT_FALSE(pWnd->CloseTimer().isActive());
    // Resetting the handle deletes the still open window synchronously, so the QPointer is null
    // without processing events.
    pSplash.reset();
    EXPECT_TRUE(pWnd.isNull());
}

TEST_F(SplashWindow, ClosesByItselfAfterItsDisplayTime)
{
    // No owner window is given, and the splash still opens.
    CQtSplashScreen screen(nullptr);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ISplashWindow> pSplash = screen.ShowSplash(Image("Flag.gif", 40, 30, {5, 20}), 3000, 0.6f, 0.0f);
    ASSERT_NE(pSplash, nullptr);
    // One second in, well before the 3000 ms display time, it must still be open.
    QTest::qWait(1000);
    EXPECT_TRUE(pSplash->IsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pSplash->IsOpen(); }, 15000));
    // Allows 100 ms of timer slack below the 3000 ms display time.
    EXPECT_GE(clock.elapsed(), 2900);
}

TEST(SplashScreenSeam, TheMainWindowInstallsTheSplashAndRemovesItAtTheEnd)
{
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    WriteBytes(data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    // Before any main window exists, the splash seam holds something other than the Qt splash
    // screen.
    EXPECT_EQ(dynamic_cast<CQtSplashScreen*>(&SplashScreen()), nullptr);
    {
        CBrexovantDlg dlg(std::vector<std::string>{"brexovant", "path=" + data.Path()});
        // Constructing the main window installs the Qt splash screen; destroying it at the end of
        // the scope removes it again.
        EXPECT_NE(dynamic_cast<CQtSplashScreen*>(&SplashScreen()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<CQtSplashScreen*>(&SplashScreen()), nullptr);
    // Once removed, asking for a splash returns nothing, even with a display time.
    EXPECT_EQ(SplashScreen().ShowSplash(data.File("x.gif"), 3000, 0.6f, 0.0f), nullptr);
}

// The high-score list's end of a race in the program: the shipped flag waves
// over the main window while the name prompts wait for the drivers, and it
// is gone when the race's end is over.
TEST(SplashScreenSeam, TheFlagWavesWhileTheDriversEnterTheirNames)
{
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt recording;
    // The recording prompt serves the window's start-up; the Qt prompt installed below takes over
    // for the name prompts.
    CScopedService<CUserPromptSeam> userPromptInstalled2(&recording);
    // Two lanes, so the race end asks for two names.
    WriteBytes(data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\nFirstTime=1\r\nAutoConvertStep=2\r\n"
                                           "[TrkSetup]\r\nNumberOfLanes=2\r\n");
    {
        CBrexovantDlg dlg(std::vector<std::string>{"brexovant", "path=" + data.Path()});
        dlg.OnInitDialog();  // puts the shipped flag in the data folder
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ASSERT_TRUE(std::filesystem::is_regular_file(data.File("MultiMedia/WavingFlag.gif")));
        CEngine& engine = dlg.Engine();
        engine.SetRaceType(eRaceTypeHighScoreList);
        engine.GetRaceManager()->SetupMainDisplay(nullptr);
        // Both lanes get a distance; the prompts come for the first lane and then the second, as
        // checked below.
        engine.GetLane(0).dDistance = 12;
        engine.GetLane(1).dDistance = 8;

        CQtUserPrompt prompt;
        CScopedService<CUserPromptSeam> userPromptInstalled3(&prompt);
        std::vector<std::string> seen;
        // A std::function so the callback can register itself again for the second prompt; it
        // records the prompt's lane text, where the flag stands and whether it moves.
        std::function<void(CHighScorePromptDlg*)> answer = [&](CHighScorePromptDlg* pDlg) {
            QPointer<SplashWnd> pFlag;
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pWnd = qobject_cast<SplashWnd*>(p)) pFlag = pWnd;
            std::string strState = pDlg->GetDlgItemText(IDC_HIGHSCORE_LANE);
            if (pFlag && pFlag->isVisible()) {
                const QRect rcMain = dlg.frameGeometry();
                const int nWidth = rcMain.width() * 6 / 10, nHeight = nWidth * rcMain.height() / rcMain.width();
                const QRect rcFlag(rcMain.left() + (rcMain.width() - nWidth) / 2,
                                   rcMain.top() + (rcMain.height() - nHeight) / 2, nWidth, nHeight);
                strState += pFlag->geometry() == rcFlag ? ", over the window" : ", elsewhere";
                // The prompt's own loop drives the flag's frames.
                const int nFrame = pFlag->GetCurrentFrame();
                // Waits up to 2500 ms for the frame to change while the prompt's modal loop runs;
                // pFlag is tested again in case the window is deleted meanwhile.
                const bool bWaved = QTest::qWaitFor([&] { return pFlag && pFlag->GetCurrentFrame() != nFrame; }, 2500);
                strState += bWaved ? ", waving" : ", still";
            }
            seen.push_back(strState);
            QTest::keyClicks(pDlg->GetDlgItem(IDC_HIGHSCORE_NAME), seen.size() == 1 ? "Ann" : "Bob");
            QTest::keyClick(pDlg->GetDlgItem(IDC_HIGHSCORE_NAME), Qt::Key_Return);
            // Only after the first name: the second prompt gets the same callback, and its run
            // registers nothing further.
            if (seen.size() == 1) WhenModalShows<CHighScorePromptDlg>(answer);
        };
        WhenModalShows<CHighScorePromptDlg>(answer);
        // Runs the race's end, which shows both name prompts modally and returns after both are
        // answered.
        EXPECT_EQ(engine.EndOfStint(), 1);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "Lane = 1 (Red), over the window, waving");
        // Only the first 10 characters, "Lane = 2 (", are compared, leaving out the colour name
        // and the flag part.
        EXPECT_EQ(seen[1].substr(0, 10), "Lane = 2 (");
        CEntryList* pEntries = CEntryList::GetInstance();
        EXPECT_EQ(pEntries->GetDriver(0), "Ann");
        EXPECT_EQ(pEntries->GetDriver(1), "Bob");
        // The flag went with the end of the race.
        QTest::qWait(10);
        // Every top-level window is checked, so a splash left anywhere fails the test.
        for (QWidget* p : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<SplashWnd*>(p), nullptr);
    }
}

}  // namespace SplashWndTests
