// One splash as it stands on screen, as the splash screen (SplashScreen.h)
// shows it: destroying the handle closes the window when it is still open.
#pragma once

class ISplashWindow
{
public:
    virtual ~ISplashWindow() = default;
    // False once the window has closed itself (its display time ran out, a
    // key or a left click).
    virtual bool IsOpen() const = 0;
};
