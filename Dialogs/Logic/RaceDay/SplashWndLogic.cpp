/*
 * Pure helpers for the splash window: its rectangle centred on an area and the display time of
 * each animation frame.
 */
#include "Dialogs/Logic/RaceDay/SplashWndLogic.h"

#include <algorithm>
#include <cstdint>

structRect SplashWindowRect(const structRect& rcArea, float fWidthFraction, float fHeightFraction, int nImageWidth,
                            int nImageHeight)
{
    const int nAreaWidth = rcArea.Width(), nAreaHeight = rcArea.Height();
    const bool bArea = nAreaWidth > 0 && nAreaHeight > 0;
    // A negative fraction clamps to 0. Example: area 1920x1080, fractions 0.5 and 0 give width
    // 960, then height 960*1080/1920 = 540.
    int nWidth = bArea ? std::max(0, static_cast<int>(static_cast<double>(nAreaWidth) * fWidthFraction)) : 0;
    int nHeight = bArea ? std::max(0, static_cast<int>(static_cast<double>(nAreaHeight) * fHeightFraction)) : 0;
    if (nWidth == 0 && nHeight == 0) {
        nWidth = std::max(0, nImageWidth);
        nHeight = std::max(0, nImageHeight);
    } else if (nWidth == 0) {
        // The product is taken in 64 bits so that large sizes cannot overflow before the division.
        nWidth = static_cast<int>(static_cast<int64_t>(nHeight) * nAreaWidth / nAreaHeight);
    } else if (nHeight == 0) {
        nHeight = static_cast<int>(static_cast<int64_t>(nWidth) * nAreaHeight / nAreaWidth);
    }
    structRect rc;
    // A window larger than its area gets a negative offset and sticks out on both sides equally.
    rc.left = rcArea.left + (nAreaWidth - nWidth) / 2;
    rc.top = rcArea.top + (nAreaHeight - nHeight) / 2;
    rc.right = rc.left + nWidth;
    rc.bottom = rc.top + nHeight;
    return rc;
}

int SplashFrameDelayMs(const std::vector<int>& delays, int nFrame)
{
    constexpr int kDefaultMs = 100;
    if (nFrame < 0 || nFrame >= static_cast<int>(delays.size()) || delays[static_cast<size_t>(nFrame)] <= 0)
        return kDefaultMs;
    // Delays are in hundredths of a second; for example 5 gives 50 ms.
    return delays[static_cast<size_t>(nFrame)] * 10;
}
