// The owner's handle of a splash window (ISplashWindow, SplashWindow.h), as
// the splash over the main window (CQtSplashScreen, SplashWnd.h) gives it:
// destroying it destroys a window still open.
#pragma once

#include "CoreCode/RaceControl/SplashWindow.h"
#include "Dialogs/RaceDay/SplashWnd.h"

#include <QPointer>

class CQtSplashWindow : public ISplashWindow
{
public:
    explicit CQtSplashWindow(SplashWnd* pWnd) : m_pWnd(pWnd) {}
    ~CQtSplashWindow() override;
    bool IsOpen() const override;
    SplashWnd* Window() const { return m_pWnd.data(); }

private:
    QPointer<SplashWnd> m_pWnd;
};
