/*
 * Builds the scoreboard window's rules as plain functions with no window attached.
 * CurrentScoreBoardHeadingInput reads the engine, race format and settings, and
 * ResolveScoreBoardHeadings turns that input into column 1's heading text, its score mode and
 * which optional columns show. Column widths are stored in the settings in tenths of the average
 * character width and converted back to pixels. The list font grows and shrinks by stepping
 * through a fixed table of heights, and is loaded and saved in the "ScoreBoardDlg" section of an
 * ini file. CScoreBoardSortState remembers, for each heading, which direction its next click sorts
 * in.
 */
#include "Dialogs/Logic/Results/ScoreBoardDlgRules.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/RaceManagerBase.h"

#include <cstdlib>

namespace {
constexpr const char* kFontSection = "ScoreBoardDlg";
// Only columns 0 to 13 index ColCharWidth; StoreScoreBoardColumnWidth and
// SavedScoreBoardColumnWidth refuse any column at or above this.
constexpr int kStoredColumns = 14;  // column 14 is never shown nor stored
}  // namespace

// The branches are tested in order and the first match wins, so race types 0 to 3, 4 and 15 ignore
// the duration style, prediction and points settings. Fields a branch does not set keep the struct
// defaults. Example: race type 5 with duration style 3 and a points format gives text 332, mode 2,
// and drops both the delta and total-laps headings.
structScoreBoardHeadings ResolveScoreBoardHeadings(const structScoreBoardHeadingInput& in)
{
    structScoreBoardHeadings out;
    if (in.nRaceType >= 0 && in.nRaceType <= 3) {
        // The practices rank by the best lap.
        out.nScoreText = 23;
        out.nScoreMode = 0;
    } else if (in.nRaceType == 4 || in.nRaceType == 15) {
        // Only qualifying modes 1 and 4 rank by score; every other mode ranks by best lap and
        // drops column 3's heading.
        if (in.nQualMode == 1 || in.nQualMode == 4) {
            out.nScoreText = 193;
            out.nScoreMode = 4;
        } else {
            out.nScoreText = 23;
            out.nScoreMode = 0;
            out.bTotalLapsHeading = false;
        }
    } else if (in.nRaceDurationStyle == 3) {
        if (in.bUsesPoints) {
            out.nScoreText = 332;
            out.nScoreMode = 2;
            out.bTotalLapsHeading = false;
            out.bDeltaHeading = false;
        } else {
            out.nScoreText = 331;
            out.nScoreMode = 1;
        }
    } else if (in.bPrediction) {
        // When prediction is on, conversion to points picks text 765 with mode 3; without
        // conversion it picks text 93 with mode 4. The next branch is reached only when prediction
        // is off.
        out.nScoreText = in.bConvertToPoints ? 765 : 93;
        out.nScoreMode = in.bConvertToPoints ? 3 : 4;
    } else if (in.bConvertToPoints) {
        out.nScoreText = 764;
        out.nScoreMode = 3;
    } else {
        out.nScoreText = 85;
        out.nScorePad = 10;
        out.nScoreMode = 4;
    }
    // Set the same way for every race type: both a multi-track link and a nonzero remote
    // connection type are needed.
    out.bShowTrackAndSource = in.bMultiTrackLinked && in.nRemoteConnectionType != 0;
    out.bShowComment = in.bCommentsInUse;
    return out;
}

// A missing engine, race format or settings object leaves its fields at the defaults. With no
// engine the race type stays 0, which resolves to the best-lap heading. The link and points fields
// are read only when settings exist.
structScoreBoardHeadingInput CurrentScoreBoardHeadingInput()
{
    structScoreBoardHeadingInput in;
    if (g_pEngine) {
        in.nRaceType = g_pEngine->GetRaceType();
        if (CRaceManagerBase* pFormat = g_pEngine->GetRaceManager()) in.bUsesPoints = pFormat->UsesPoints();
    }
    if (g_pSettings) {
        in.nQualMode = g_pSettings->QualMode.Get();
        in.nRaceDurationStyle = g_pSettings->RaceDurationStyle.Get();
        in.bPrediction = g_pSettings->Prediction.Get();
        in.nRemoteConnectionType = g_pSettings->RemoteConnectionType.Get();
        in.bCommentsInUse = g_pSettings->CommentsInUse.Get();
        in.bMultiTrackLinked = IsMultiTrackLinked();
        in.bConvertToPoints = CLinkRole::GetInstance()->IsConvertToPoints();
    }
    return in;
}

// Rounds nPixels*10/w to the nearest whole number by adding w/2 before the division. A width below
// 1 counts as 1, so the division never divides by zero. Example: 75 px at an average of 7 gives
// (3+750)/7 = 107 tenths.
int ColCharWidthFromPixels(int nPixels, int nAvgCharWidth)
{
    const int w = nAvgCharWidth < 1 ? 1 : nAvgCharWidth;
    return (w / 2 + nPixels * 10) / w;
}

// Rounds w*nStored/10 by adding 5 before the division. Example: 107 tenths at an average of 7
// gives (749+5)/10 = 75 px, which returns the width the column was stored from.
int PixelsFromColCharWidth(int nStored, int nAvgCharWidth)
{
    const int w = nAvgCharWidth < 1 ? 1 : nAvgCharWidth;
    return (w * nStored + 5) / 10;
}

bool StoreScoreBoardColumnWidth(int nColumn, int nPixels, int nAvgCharWidth)
{
    // Missing settings, a column outside 0..13, or a non-positive width stores nothing and returns
    // false.
    if (!g_pSettings || nColumn < 0 || nColumn >= kStoredColumns || nPixels <= 0) return false;
    g_pSettings->ColCharWidth[nColumn].Set(static_cast<long>(ColCharWidthFromPixels(nPixels, nAvgCharWidth)));
    return true;
}

int SavedScoreBoardColumnWidth(int nColumn, int nCurrentWidth, int nAvgCharWidth)
{
    // nCurrentWidth serves only as a test: a column currently 0 wide or less counts as hidden and
    // gets -1 without the settings being read.
    if (!g_pSettings || nColumn < 0 || nColumn >= kStoredColumns || nCurrentWidth <= 0) return -1;
    const int nStored = g_pSettings->ColCharWidth[nColumn].Get();
    // A stored value of 0 or less means no width was ever saved for this column.
    if (nStored <= 0) return -1;
    return PixelsFromColCharWidth(nStored, nAvgCharWidth);
}

// The heights run from the smallest font (-7) to the largest (-96). A more negative value is a
// bigger font.
const std::array<int, 20> kScoreBoardFontHeights = {-7,  -8,  -9,  -11, -12, -13, -15, -17, -19, -21,
                                                    -23, -25, -27, -29, -32, -35, -40, -48, -64, -96};

// Scans from index 18 down to 1 for the first entry that is no larger than nHeight, and returns
// the entry after it. Example: -15 matches index 6 and gives -17, and -16 also gives -17. Any
// height of -64 or larger gives -96, the cap. A height smaller than -8, including -7 and any
// positive value, gives -8.
int ScoreBoardFontPlus(int nHeight)
{
    const auto& t = kScoreBoardFontHeights;
    for (int i = 18; i >= 1; --i)
        if (t[i] >= nHeight) return t[i + 1];
    return t[1];
}

// Scans from index 1 up for the first entry at least as large as nHeight, and returns the entry
// before it. Example: -15 gives -13. Any height of -8 or smaller gives -7, the floor. A height
// larger than -96 gives -96.
int ScoreBoardFontMinus(int nHeight)
{
    const auto& t = kScoreBoardFontHeights;
    for (int i = 1; i <= 19; ++i)
        if (t[i] <= nHeight) return t[i - 1];
    return t[19];
}

// Each key is read as text with the default's decimal digits as fallback, so a missing key yields
// the default. A key that is present but not numeric yields 0 from strtol.
structScoreBoardFont LoadScoreBoardFont(const std::string& strFile)
{
    structScoreBoardFont f;
    auto read = [&](const char* pszKey, long nDefault) {
        const std::string s =
            GetPrivateProfileString(kFontSection, pszKey, std::to_string(nDefault), strFile);
        return std::strtol(s.c_str(), nullptr, 10);
    };
    f.nColor = static_cast<std::uint32_t>(read("Color", 0));
    f.lfHeight = static_cast<int>(read("lfHeight", -15));
    f.lfWidth = static_cast<int>(read("lfWidth", 0));
    f.lfEscapement = static_cast<int>(read("lfEscapement", 0));
    f.lfOrientation = static_cast<int>(read("lfOrientation", 0));
    f.lfWeight = static_cast<int>(read("lfWeight", 700));
    f.lfItalic = static_cast<int>(read("lfItalic", 0));
    f.lfUnderline = static_cast<int>(read("lfUnderline", 0));
    f.lfStrikeOut = static_cast<int>(read("lfStrikeOut", 0));
    f.lfCharSet = static_cast<int>(read("lfCharSet", 0));
    f.lfOutPrecision = static_cast<int>(read("lfOutPrecision", 3));
    f.lfClipPrecision = static_cast<int>(read("lfClipPrecision", 2));
    f.lfPitchAndFamily = static_cast<int>(read("lfPitchAndFamily", 34));
    // The font is made with the default quality whatever the file says.
    f.lfQuality = 0;
    // The face name is cut to 31 characters whatever length the file holds.
    f.lfFaceName = GetPrivateProfileString(kFontSection, "lfFaceName", "Arial", strFile).substr(0, 31);
    return f;
}

// Every key is written inside one CIniBatch. A failed write does not stop the later writes, and
// Commit runs even after a failure. The result is true only when every write and the commit
// succeed.
bool SaveScoreBoardFont(const std::string& strFile, const structScoreBoardFont& f)
{
    CIniBatch batch(strFile);
    bool bOk = true;
    auto write = [&](const char* pszKey, long nValue) {
        // The write comes before "&& bOk" so that it still runs after an earlier failure; the
        // reverse order would short-circuit and skip the remaining keys.
        bOk = WritePrivateProfileString(kFontSection, pszKey, std::to_string(nValue), strFile) && bOk;
    };
    write("Color", static_cast<long>(f.nColor));
    write("lfHeight", f.lfHeight);
    write("lfWidth", f.lfWidth);
    write("lfEscapement", f.lfEscapement);
    write("lfOrientation", f.lfOrientation);
    write("lfWeight", f.lfWeight);
    write("lfItalic", f.lfItalic);
    write("lfUnderline", f.lfUnderline);
    write("lfStrikeOut", f.lfStrikeOut);
    write("lfCharSet", f.lfCharSet);
    write("lfOutPrecision", f.lfOutPrecision);
    write("lfClipPrecision", f.lfClipPrecision);
    write("lfQuality", f.lfQuality);
    write("lfPitchAndFamily", f.lfPitchAndFamily);
    bOk = WritePrivateProfileString(kFontSection, "lfFaceName", f.lfFaceName, strFile) && bOk;
    return batch.Commit() && bOk;
}

// A column outside 0..14, or one whose flags equal 1, returns false and changes nothing. Otherwise
// the click reports the stored direction and flips it. Directions start at 0, so the first click
// of a column sorts ascending, the second descending, and so on.
bool CScoreBoardSortState::OnHeaderClicked(int nColumn, bool& bDescending)
{
    if (nColumn < 0 || nColumn >= kColumns) return false;
    if (m_flags[nColumn] == 1) return false;
    bDescending = m_direction[nColumn] != 0;
    m_direction[nColumn] = bDescending ? 0 : 1;
    return true;
}

// Columns outside 0..14 are ignored. Flags of 1 make OnHeaderClicked refuse the column.
void CScoreBoardSortState::SetFlags(int nColumn, std::uint8_t nFlags)
{
    if (nColumn >= 0 && nColumn < kColumns) m_flags[nColumn] = nFlags;
}
