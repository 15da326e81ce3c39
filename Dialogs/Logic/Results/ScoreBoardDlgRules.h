// The scoreboard window's rules without the window: which heading column 1
// shows and in which score mode the rows are ranked, which columns are shown,
// the saved column widths in tenths of a character, the font-size steps of
// the "+" and "-" buttons, the list font kept in the settings file, and the
// sort direction of each heading.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// What the headings depend on.
struct structScoreBoardHeadingInput
{
    int nRaceType = 0;
    int nQualMode = 0;
    int nRaceDurationStyle = 0;
    bool bUsesPoints = false;
    bool bPrediction = false;
    bool bConvertToPoints = false;
    bool bMultiTrackLinked = false;
    int nRemoteConnectionType = 0;
    bool bCommentsInUse = false;
};

struct structScoreBoardHeadings
{
    int nScoreText = 85;       // dictionary text of column 1's heading
    int nScorePad = 0;         // padding width of that heading (0: none)
    int nScoreMode = 0;        // 0..4, as CScoreBoardDlgLogic::GetScoreMode
    bool bDeltaHeading = true;      // column 2 keeps its heading
    bool bTotalLapsHeading = true;  // column 3 keeps its heading
    bool bShowTrackAndSource = false;
    bool bShowComment = false;
};

structScoreBoardHeadings ResolveScoreBoardHeadings(const structScoreBoardHeadingInput& in);
// The input from the engine, the race format and the settings.
structScoreBoardHeadingInput CurrentScoreBoardHeadingInput();

// The stored width (tenths of the average character width) of a column
// dragged to nPixels, and back.
int ColCharWidthFromPixels(int nPixels, int nAvgCharWidth);
int PixelsFromColCharWidth(int nStored, int nAvgCharWidth);
// Keeps the width of column nColumn dragged to nPixels; columns past 13 and a
// width of 0 keep nothing. True when a width was stored.
bool StoreScoreBoardColumnWidth(int nColumn, int nPixels, int nAvgCharWidth);
// The saved width of the column in pixels, or -1 when none applies (nothing
// saved, the column hidden, or column 14).
int SavedScoreBoardColumnWidth(int nColumn, int nCurrentWidth, int nAvgCharWidth);

// The font heights the "+" and "-" buttons walk (negative pixel heights).
extern const std::array<int, 20> kScoreBoardFontHeights;
int ScoreBoardFontPlus(int nHeight);
int ScoreBoardFontMinus(int nHeight);

// The list font as the settings file keeps it.
struct structScoreBoardFont
{
    int lfHeight = -15;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 700;
    int lfItalic = 0;
    int lfUnderline = 0;
    int lfStrikeOut = 0;
    int lfCharSet = 0;
    int lfOutPrecision = 3;
    int lfClipPrecision = 2;
    int lfQuality = 0;
    int lfPitchAndFamily = 34;
    std::string lfFaceName = "Arial";
    std::uint32_t nColor = 0;  // COLORREF
};

// Section "ScoreBoardDlg" of the file; keys that do not read as numbers give 0.
structScoreBoardFont LoadScoreBoardFont(const std::string& strFile);
// All keys in one batch, "lfQuality" included; false when the file could not be written.
bool SaveScoreBoardFont(const std::string& strFile, const structScoreBoardFont& font);

// The heading clicks: each column's next direction and its flags.
class CScoreBoardSortState
{
public:
    static constexpr int kColumns = 15;
    // The direction of this click (true: descending) and the next one
    // toggled; false in bSort when the column ignores clicks or is unknown.
    bool OnHeaderClicked(int nColumn, bool& bDescending);
    void SetFlags(int nColumn, std::uint8_t nFlags);

private:
    std::array<std::uint8_t, kColumns> m_direction{};
    std::array<std::uint8_t, kColumns> m_flags{};
};
