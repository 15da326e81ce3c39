// The splash window: a small frameless window that stays on top of the main
// window and plays the frames of an animated image, each for its own delay.
// It closes itself after its display time, on any key and on a left click;
// its owner may destroy it earlier. A file that cannot be read gives a
// window without a picture (no frames, no frame timer) that closes the same
// way.
#pragma once

#include "CoreCode/RaceControl/SplashScreen.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class SplashWnd : public QWidget
{
    Q_OBJECT
public:
    // nDisplayMs: -1 (or any negative time) shows the window until a key or
    // a click closes it. The fractions and the area rectangle (on screen)
    // size and place the window.
    SplashWnd(const std::string& strImageFile, int nDisplayMs, float fWidthFraction, float fHeightFraction,
              const structRect& rcArea);
    ~SplashWnd() override;

    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetCurrentFrame() const { return m_nCurrentFrame; }
    // The image's delay table in hundredths of a second, one value per frame.
    const std::vector<int>& GetFrameDelays() const { return m_delays; }
    const QTimer& FrameTimer() const { return m_frameTimer; }
    const QTimer& CloseTimer() const { return m_closeTimer; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    void LoadImage(const std::string& strImageFile);
    void OnFrameTimer();

    std::vector<QImage> m_frames;
    std::vector<int> m_delays;
    int m_nCurrentFrame = 0;
    QTimer m_frameTimer;
    QTimer m_closeTimer;
};

// The splash over the main window, as the race formats ask for it.
class CQtSplashScreen : public ISplashScreen
{
public:
    // The window the splash stands over (the screen when there is none).
    explicit CQtSplashScreen(QWidget* pMainWindow) : m_pMainWindow(pMainWindow) {}
    std::unique_ptr<ISplashWindow> ShowSplash(const std::string& strImageFile, int nDisplayMs, float fWidthFraction,
                                              float fHeightFraction) override;

private:
    QPointer<QWidget> m_pMainWindow;
};
