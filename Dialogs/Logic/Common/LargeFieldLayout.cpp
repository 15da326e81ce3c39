/*
 * Works out how a large field draws its text. The font height is the smaller of the row height and
 * a fit limit computed from measured character widths. The text is split at newlines into
 * positioned lines. Each paint of the scroll animation counts down and shifts the old and new
 * texts upward until the new one takes over. Helpers also shrink a font until a measured text fits
 * and turn cell heights into em sizes.
 */
#include "Dialogs/Logic/Common/LargeFieldLayout.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <algorithm>
#include <cmath>

int LargeFieldRowHeight(const structLargeFieldSizing& sizing)
{
    int nRows = std::max(1, sizing.nRows);
    // The first row counts four quarters and each further row three: H 100 with 3 rows gives 4 *
    // 100 / 10 = 40, and the sub-lines get 30 each.
    if (sizing.bSmallerSubLines) return 4 * sizing.nHeight / (3 * nRows + 1);
    return sizing.nHeight / nRows;
}

int LargeFieldWidestLine(const std::string& strText, bool bSmallerSubLines, const structCharMetrics& metrics)
{
    // Widths are summed per character: a character below a space or beyond
    // 127 counts as wide as "e"; after the first newline, with smaller
    // sub-lines, every character counts three quarters.
    double dWidest = 0.0;
    double dLine = 0.0;
    bool bSubLine = false;
    for (size_t i = 0; i < strText.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(strText[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 character
        if (c == '\n') {
            dWidest = std::max(dWidest, dLine);
            dLine = 0.0;
            bSubLine = true;
            continue;
        }
        int nWidth = (c < 32 || c > 127) ? metrics.arrWidths['e'] : metrics.arrWidths[c];
        dLine += (bSubLine && bSmallerSubLines) ? nWidth * 0.75 : nWidth;
    }
    dWidest = std::max(dWidest, dLine);
    return static_cast<int>(dWidest);
}

int LargeFieldFitHeight(const structLargeFieldSizing& sizing, const std::string& strShown,
                        const structCharMetrics& metrics)
{
    // 1000 stands for no width limit, so the row height decides.
    if (sizing.nFitChars == 0) return 1000;
    std::string strMeasured = sizing.nFitChars > 0 ? std::string(static_cast<size_t>(sizing.nFitChars), '0')
                                                   : strShown;
    if (strMeasured.empty() || sizing.nWidth < 1) return 1000;
    int nWidest = LargeFieldWidestLine(strMeasured, sizing.bSmallerSubLines, metrics);
    const int nRoom = std::max(1, LargeFieldTextRoom(sizing.nWidth, sizing.nHeight));
    // The measuring font's cell height is scaled by room over widest line, with 4 pixels of slack:
    // cell 20, room 200 and widest 96 give 20 * 200 / 100 = 40.
    return static_cast<int>(static_cast<long long>(metrics.nCellHeight) * nRoom / (nWidest + 4));
}

int LargeFieldShrinkToRoom(int nFontHeight, int nRoom, const std::function<int(int)>& measureWidth)
{
    int nHeight = std::max(1, nFontHeight);
    // measureWidth is called once at the full height; if that already fits, nothing shrinks.
    const int nWidth = measureWidth(nHeight);
    if (nWidth <= nRoom) return nHeight;
    // Widths grow about in proportion to the height: start there, then step down.
    nHeight = nRoom > 0 ? std::max(1, static_cast<int>(static_cast<long long>(nHeight) * nRoom / nWidth)) : 1;
    while (nHeight > 1 && measureWidth(nHeight) > nRoom) --nHeight;
    return nHeight;
}

int LargeFieldFontHeight(const structLargeFieldSizing& sizing, const std::string& strShown,
                         const structCharMetrics& metrics)
{
    return std::min(LargeFieldRowHeight(sizing), LargeFieldFitHeight(sizing, strShown, metrics));
}

std::vector<structLargeFieldLine> LargeFieldLines(const std::string& strText, int nFontHeight, int nY0,
                                                  bool bSmallerSubLines)
{
    std::vector<structLargeFieldLine> arrLines;
    int y = nY0;
    int nLineFont = nFontHeight;
    size_t nStart = 0;
    for (;;) {
        size_t nBreak = strText.find('\n', nStart);
        // substr with npos takes the rest of the text, so the last line is kept whole and an empty
        // text still yields one line.
        arrLines.push_back({strText.substr(nStart, nBreak == std::string::npos ? std::string::npos : nBreak - nStart),
                            y, nLineFont});
        if (nBreak == std::string::npos) break;
        // Every line advances by the full M even when drawn at 3M/4, matching the block of nLines
        // * M that LargeFieldCentreOffset centres.
        y += nFontHeight;
        if (bSmallerSubLines) nLineFont = 3 * nFontHeight / 4;
        nStart = nBreak + 1;
    }
    return arrLines;
}

int LargeFieldCentreOffset(int nHeight, int nFontHeight, int nLines)
{
    const long long nBlock = static_cast<long long>(std::max(1, nLines)) * nFontHeight;
    // Clamped at 0: H 50, M 20 and 3 lines give (50 - 60) / 2, which is below 0, so the block
    // starts at 0.
    return static_cast<int>(std::max(0LL, (nHeight - nBlock) / 2));
}

int LargeFieldLineCount(const std::string& strText)
{
    return 1 + static_cast<int>(std::count(strText.begin(), strText.end(), '\n'));
}

structLargeFieldFrame LargeFieldAnimationStep(int nCounter, const std::string& strShown, const std::string& strNext,
                                              int nFontHeight)
{
    structLargeFieldFrame frame;
    frame.nCounter = nCounter;
    frame.strShown = strShown;
    frame.strNext = strNext;
    frame.strDrawn = strShown;
    // A counter below 1 means no animation is running, so the shown text is drawn as it is.
    if (nCounter < 1) return frame;
    // The timer starts on the first step, while the counter still holds the full 10.
    frame.bStartTimer = nCounter == LARGE_FIELD_ANIMATION_STEPS;
    frame.nCounter = nCounter - 1;
    // On the last step the next text becomes the shown one and the timer stops.
    if (frame.nCounter == 0) {
        frame.bStopTimer = true;
        frame.strShown = strNext;
        frame.strNext.clear();
        frame.strDrawn = frame.strShown;
        return frame;
    }
    frame.strDrawn = strShown + "\n" + strNext;
    // Both texts are drawn stacked and moved up a tenth of M per step: counter 7 after this paint
    // with M 30 gives nY0 = -(3 * 30 / 10) = -9.
    frame.nY0 = -((LARGE_FIELD_ANIMATION_STEPS - frame.nCounter) * nFontHeight / 10);
    return frame;
}

int EmPixelSizeForCellHeight(int nCellHeight, double dCellPerEm)
{
    if (nCellHeight < 1) return 1;
    // A non-positive ratio falls back to the cell height itself.
    if (dCellPerEm <= 0.0) return nCellHeight;
    // Rounded half up and at least 1: cell 24 with 1.2 em per cell gives 20.
    return std::max(1, static_cast<int>(std::floor(nCellHeight / dCellPerEm + 0.5)));
}
