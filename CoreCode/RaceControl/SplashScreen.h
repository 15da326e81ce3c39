// The splash window as the race formats see it: a small borderless window
// over the main window that plays an animated image for a while. The main
// window installs its Qt form; until it does (and in a program without
// windows) no splash is shown.
#pragma once

#include "CoreCode/RaceControl/SplashWindow.h"
#include "Platform/Processes/ProcessService.h"

#include <memory>
#include <string>

class ISplashScreen
{
public:
    virtual ~ISplashScreen() = default;
    // Shows the image file's frames over the main window: nDisplayMs is the
    // display time (-1 for no limit); the fractions size the window to the
    // main window (0 for one of them keeps the image's proportions, 0 for
    // both the image's own size). Nothing when no splash can be shown.
    virtual std::unique_ptr<ISplashWindow> ShowSplash(const std::string& strImageFile, int nDisplayMs,
                                                      float fWidthFraction, float fHeightFraction) = 0;
};

class CNullSplashScreen : public ISplashScreen
{
public:
    std::unique_ptr<ISplashWindow> ShowSplash(const std::string&, int, float, float) override { return nullptr; }
};

// The process-wide form (never null: the null form until one is installed).
class CSplashScreenSeam : public CProcessService<CSplashScreenSeam, ISplashScreen, CNullSplashScreen>
{
public:
    static constexpr const char* kName = "SplashScreen";
};
inline ISplashScreen& SplashScreen() { return CSplashScreenSeam::Get(); }
