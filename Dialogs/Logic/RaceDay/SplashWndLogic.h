// The arithmetic of the splash window, free of any window system: where it
// stands over its area and how long each frame of its image shows.
#pragma once

#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <vector>

// The window's rectangle on screen. Its size is the area's size times the
// fractions, each truncated; with both 0 the image's own size; with one of
// them 0 the other side follows the area's proportions (multiplied first,
// then divided, truncating). The window is centred on the area (halves
// truncated). An empty area counts as both fractions 0.
structRect SplashWindowRect(const structRect& rcArea, float fWidthFraction, float fHeightFraction, int nImageWidth,
                            int nImageHeight);

// How long frame nFrame shows, in milliseconds, from the image's delay table
// (hundredths of a second per frame): a frame without a delay, or with a
// delay of 0, shows for 100 ms.
int SplashFrameDelayMs(const std::vector<int>& delays, int nFrame);

// Only an image of more than one frame needs the frame timer.
inline bool SplashHasFrameTimer(int nFrames)
{
    return nFrames > 1;
}

// The frame after nFrame, back to 0 after the last.
inline int SplashNextFrame(int nFrame, int nFrames)
{
    return nFrames > 0 && nFrame + 1 < nFrames ? nFrame + 1 : 0;
}
