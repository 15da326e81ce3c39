/*
 * Shows a still or animated image in a frameless, always-on-top tool window, sized by
 * SplashWindowRect within an area. The factory that builds it is here too. All frames and their
 * delays are read up front. The constructor then shows the window and starts two single-shot
 * timers: a frame timer, which OnFrameTimer re-arms with each next frame's delay, and a close
 * timer. The window deletes itself on close.
 */
#include "Dialogs/RaceDay/SplashWnd.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Logic/RaceDay/SplashWndLogic.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "Dialogs/RaceDay/QtSplashWindow.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

SplashWnd::SplashWnd(const std::string& strImageFile, int nDisplayMs, float fWidthFraction, float fHeightFraction,
                     const structRect& rcArea)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    TRACE_ENTER();
    // Closing deletes the widget, which is why the owner's handle holds it through a guarded
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    LoadImage(strImageFile);

    // An unreadable file leaves no frames, and a 0 x 0 image size is passed to the placement.
    const QSize sizeImage = m_frames.empty() ? QSize(0, 0) : m_frames.front().size();
    const structRect rc = SplashWindowRect(rcArea, fWidthFraction, fHeightFraction, sizeImage.width(), sizeImage.height());
    // Each side is kept at least 1 pixel so that the geometry stays valid even when the computed
    // rectangle is empty.
    setGeometry(rc.left, rc.top, std::max(1, rc.Width()), std::max(1, rc.Height()));

    // Frames keep their own delays and the display time is kept to the
    // millisecond (a coarse timer may fire 5 % early).
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { OnFrameTimer(); });
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { close(); });

    m_nCurrentFrame = 0;
    // Any key closes it: it takes the keys where the program has them, never
    // from another program, and gives them back.
    const CKeysBack* pKeys = new CKeysBack(this, CKeysBack::eAsksNoAnswer);
    show();
    if (pKeys->MayTakeKeys()) activateWindow();
    // The frame timer starts only when SplashHasFrameTimer accepts the frame count, and frame 0's
    // delay comes first.
    if (SplashHasFrameTimer(GetFrameCount())) m_frameTimer.start(SplashFrameDelayMs(m_delays, m_nCurrentFrame));
    // A zero time closes the window on the next event-loop pass; a negative time never starts the
    // close timer.
    if (nDisplayMs >= 0) m_closeTimer.start(nDisplayMs);
}

SplashWnd::~SplashWnd()
{
    m_frameTimer.stop();
    m_closeTimer.stop();
}

void SplashWnd::LoadImage(const std::string& strImageFile)
{
    TRACE_ENTER();
    QImageReader reader(QString::fromStdString(strImageFile));
    // Stops at the first null image, so a file that fails partway keeps the frames read so far.
    while (reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        // The delay is stored divided by 10 and clamped at zero: 70 ms becomes 7 hundredths, and a
        // reported -1 becomes 0.
        m_frames.push_back(std::move(frame));
        // The reader gives the frame's delay in milliseconds (hundredths x 10).
        m_delays.push_back(std::max(0, reader.nextImageDelay()) / 10);
    }
}

void SplashWnd::OnFrameTimer()
{
    // The timer is re-armed with the new frame's own delay, as converted by SplashFrameDelayMs.
    m_nCurrentFrame = SplashNextFrame(m_nCurrentFrame, GetFrameCount());
    update();
    m_frameTimer.start(SplashFrameDelayMs(m_delays, m_nCurrentFrame));
}

void SplashWnd::paintEvent(QPaintEvent*)
{
    if (m_frames.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The current frame is stretched to fill the whole window with smooth scaling.
    painter.drawImage(rect(), m_frames[static_cast<size_t>(m_nCurrentFrame)]);
}

void SplashWnd::keyPressEvent(QKeyEvent*)
{
    close();
}

void SplashWnd::mousePressEvent(QMouseEvent* pEvent)
{
    // Only the left button closes the window; other buttons are ignored.
    if (pEvent->button() == Qt::LeftButton) close();
}

std::unique_ptr<ISplashWindow> CQtSplashScreen::ShowSplash(const std::string& strImageFile, int nDisplayMs,
                                                           float fWidthFraction, float fHeightFraction)
{
    TRACE_ENTER();
    QRect rcArea;
    // The area is the main window's outer frame when there is one, otherwise the primary screen's
    // available area; with neither, it is an empty rectangle.
    if (m_pMainWindow)
        rcArea = m_pMainWindow->frameGeometry();
    else if (QScreen* pScreen = QGuiApplication::primaryScreen())
        rcArea = pScreen->availableGeometry();
    structRect rc;
    rc.left = rcArea.left();
    rc.top = rcArea.top();
    rc.right = rcArea.left() + rcArea.width();
    rc.bottom = rcArea.top() + rcArea.height();
    // The window has no Qt parent; the returned handle deletes it if it is still alive.
    return std::make_unique<CQtSplashWindow>(new SplashWnd(strImageFile, nDisplayMs, fWidthFraction, fHeightFraction, rc));
}
