// How a large field lays out its text, free of any window system: the font
// height from the field's size, rows and fit rule; the lines and their
// positions; and the frames of the scroll animation.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// Widths of the characters 0..127 and the cell height of the font that
// measures texts for the fit rule.
struct structCharMetrics
{
    std::array<int, 128> arrWidths{};
    int nCellHeight = 0;
};

struct structLargeFieldSizing
{
    int nWidth = 0;
    int nHeight = 0;
    int nRows = 1;
    bool bSmallerSubLines = false;
    int nFitChars = 0;  // 0 rows only; -1 fit the shown text; N > 0 fit N characters
};

// Height of a row: H / rows; with smaller sub-lines 4H / (3 rows + 1).
int LargeFieldRowHeight(const structLargeFieldSizing& sizing);
// Width limit of the font height (1000 when nothing limits it): the measured
// text fits the room for text. N characters are measured as N digits, the
// widest characters of the times and counts the fields show.
int LargeFieldFitHeight(const structLargeFieldSizing& sizing, const std::string& strShown,
                        const structCharMetrics& metrics);
// The font (cell) height M: the smaller of the two.
int LargeFieldFontHeight(const structLargeFieldSizing& sizing, const std::string& strShown,
                         const structCharMetrics& metrics);
// Widest line of a text measured with the metrics (sub-lines at 3/4).
int LargeFieldWidestLine(const std::string& strText, bool bSmallerSubLines, const structCharMetrics& metrics);

struct structLargeFieldLine
{
    std::string strText;
    int nY = 0;           // top of the line
    int nFontHeight = 0;  // cell height of its font
};
// Lines of a text drawn from y = nY0 with font height M; with smaller
// sub-lines the lines after the first use 3M/4. Every line advances by M.
std::vector<structLargeFieldLine> LargeFieldLines(const std::string& strText, int nFontHeight, int nY0,
                                                  bool bSmallerSubLines);
// Vertical centring: the offset that centres a text of nLines lines (each
// line advances by the font height M) in a field of height H, (H - M) / 2
// for one line. A block taller than the field starts at its top, so no
// line is pushed out at the bottom.
int LargeFieldCentreOffset(int nHeight, int nFontHeight, int nLines);
// Lines of a text ("\n" separates them; an empty text is one line).
int LargeFieldLineCount(const std::string& strText);
// Left edge of the text: H / 16.
inline int LargeFieldTextX(int nHeight) { return nHeight / 16; }
// Room for text across the field: the same margin is kept on the right as on
// the left, so texts of neighbouring fields never run together.
inline int LargeFieldTextRoom(int nWidth, int nHeight) { return nWidth - 2 * LargeFieldTextX(nHeight); }
// The largest font height up to nFontHeight at which the text, as
// measureWidth(height) gives its widest drawn line in pixels, fits nRoom.
// Never below 1.
int LargeFieldShrinkToRoom(int nFontHeight, int nRoom, const std::function<int(int)>& measureWidth);

// Animation: 10 steps, timer id 1030, 35 ms period.
enum : int { LARGE_FIELD_ANIMATION_STEPS = 10, LARGE_FIELD_TIMER_ID = 1030, LARGE_FIELD_TIMER_MS = 35 };

// One paint's animation step.
struct structLargeFieldFrame
{
    int nCounter = 0;        // counter after this paint
    bool bStartTimer = false;
    bool bStopTimer = false;
    std::string strShown;    // shown text after this paint
    std::string strNext;     // next text after this paint
    std::string strDrawn;    // text drawn by this paint
    int nY0 = 0;             // vertical start offset (before centring)
};
structLargeFieldFrame LargeFieldAnimationStep(int nCounter, const std::string& strShown, const std::string& strNext,
                                              int nFontHeight);

// Windows sizes fonts by cell height, Qt by em size: the em pixel size that
// gives a cell of nCellHeight for a face whose cell is dCellPerEm em high.
int EmPixelSizeForCellHeight(int nCellHeight, double dCellPerEm);
