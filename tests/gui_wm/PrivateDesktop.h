// A desktop of the tests' own: an X server (Xvfb) on a display nobody uses,
// with the openbox window manager on it, so that windows get frames, are
// placed, stacked and made modal as on a race director's screen.
#pragma once

#include "PeerProcess.h"
#include "WindowTestSupport.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

class CPrivateDesktop
{
public:
    // Starts the X server and the window manager and points DISPLAY at them.
    // False when either could not be started; Problem() tells why.
    bool Start(int nWidth, int nHeight);
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // True when no X server could be started at all (the tests are skipped
    // then, and fail where the test command installed it); a window manager
    // that does not start fails them.
    bool NoXServer() const { return m_bNoXServer; }
    const std::string& Problem() const { return m_strProblem; }
    // Holds the window manager still, as a busy machine does, until
    // ResumeWindowManager: what the program asks of it meanwhile is taken up
    // only then. False when it is not running.
    bool HoldWindowManager();
    void ResumeWindowManager();

private:
    CPeerProcess m_server, m_windowManager;
    bool m_bRunning = false;
    bool m_bNoXServer = true;
    std::string m_strProblem = "the private desktop was not started";
};

// The desktop of this test program.
CPrivateDesktop& Desktop();

// What the screen shows where a window's client area stands: the X server's
// pixels of the root window there, read over a connection of the test's own,
// not what the program meant to draw. (Not xwd: its reading of a window on a
// server with several visuals, as Xvfb's, gave black for windows the screen
// showed drawn.) A null image when it could not be read, strProblem then says
// why.
QImage ServerPixelsOfWindow(unsigned long nWindowId, std::string& strProblem);

// Fills a window's client area black on the X server from another
// connection, as a window that was never drawn would show; Qt is not told.
// False when the server could not be reached.
bool PaintWindowBlackOnTheServer(unsigned long nWindowId);

// The X server's and the window manager's view of the keys and the windows,
// read over a connection of the test's own (0, false or empty when the
// server could not be asked).
// The window that has the keys on the X server (0 when none, or the root).
unsigned long InputFocusOnTheServer();
// The window the window manager calls active (_NET_ACTIVE_WINDOW).
unsigned long ActiveWindowOfTheWindowManager();
// Asks the window manager to give the keys to the window, as the director's
// click on it would.
void ActivateAsTheDirector(unsigned long nWindowId);
// The window's title as the window manager shows it.
std::string WindowTitleOnTheServer(unsigned long nWindowId);
// Whether the window is mapped, and whether the window manager has it
// minimised (_NET_WM_STATE_HIDDEN).
bool IsMappedOnTheServer(unsigned long nWindowId);
bool IsHiddenByTheWindowManager(unsigned long nWindowId);
// The window it stands for (WM_TRANSIENT_FOR), 0 when none.
unsigned long TransientForOnTheServer(unsigned long nWindowId);
// Asks the window manager a question and waits for its answer: whatever it
// was told before (a window to frame, place or move) is done by then. False
// when it did not answer within nTimeoutMs.
bool SyncWithTheWindowManager(int nTimeoutMs = 10000);
// The window's client area on the screen as the X server has it (empty when
// the server could not be asked).
QRect ClientRectOnTheServer(unsigned long nWindowId);
// The frame the window manager gives the window (_NET_FRAME_EXTENTS), null
// when none is known.
QMargins FrameExtentsOnTheServer(unsigned long nWindowId);
// Waits until the window manager has mapped the window and done what it was
// told of it (framing, placing, maximising), and Qt has taken that up: the
// window's place and frame in Qt are the server's. False after nTimeoutMs.
bool WaitPlacedByTheWindowManager(QWidget& w, int nTimeoutMs = 10000);

// Runs the event loop until the window manager has framed the window (it
// stands, and its frame is known); false when that took longer than nTimeoutMs.
inline bool WaitFramed(QWidget& w, int nTimeoutMs = 10000)
{
    return WaitUntil([&] { return w.isVisible() && w.windowHandle() && !w.windowHandle()->frameMargins().isNull(); },
                     nTimeoutMs, PumpEvents);
}

// First in every test that needs the desktop.
#define REQUIRE_DESKTOP()                                                          \
    do {                                                                           \
        if (!Desktop().IsRunning()) {                                              \
            if (Desktop().NoXServer()) SKIP_WITHOUT_TOOL() << Desktop().Problem(); \
            FAIL() << Desktop().Problem();                                         \
        }                                                                          \
    } while (0)
