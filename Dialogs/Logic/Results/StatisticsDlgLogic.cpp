/*
 * Fills the statistics window's grid from the CStatistics records. The chosen source (lap time,
 * laps or result, potential, development), the comparison direction and the heat filter decide the
 * columns, texts, colours, bold marks and row order. GenerateStatistics runs the whole pipeline:
 * heading, Calculate for the heat filter, BuildTheGrid, then row data, bold marks, ranking by
 * total, the display sort and a closing summary row, all inside a catch that shows a warning.
 * Source, direction and heat choices are saved in the "Statistics" section of the engine's ini
 * file, and each choice regenerates the grid. BuildPrint copies the finished grid into a report
 * list and print layout.
 */
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/StatRecord.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/RaceDay/HistoryCellStore.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Platform/Files/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <numeric>

namespace {
constexpr const char* kStatisticsSection = "Statistics";
// Lap values at or above this are treated as having no lap and leave their cell empty.
constexpr float kNoLap = 99.999f;

bool Points() { return CLinkRole::GetInstance()->IsConvertToPoints(); }

// The score mode of the live scoreboard (lap time when there is none).
int ScoreMode()
{
    const CScoreBoardDlgLogic* pBoard = CScoreBoardDlgLogic::GetInstance();
    return pBoard ? pBoard->GetScoreMode() : eScoreModeLapTime;
}

// A total: a plain sum of times, else distances added on the track.
double AddTotal(double dTotal, double dCarried)
{
    // When every lane drives the laps the totals are times and simply add; otherwise they are
    // track distances and CDistanceMath adds them.
    if (EveryLaneDrivesTheLaps()) return dTotal + dCarried;
    return CDistanceMath::GetInstance()->Add(dTotal, dCarried);
}

std::string FormatTotal(double dValue)
{
    // Formats a total with the same rule as AddTotal: a race time, or else laps.
    return EveryLaneDrivesTheLaps() ? CUtil::FormatRaceTime(dValue) : CUtil::FormatLaps(dValue, false);
}

std::string FormatPercent(double dValue) { return CUtil::FormatC("%5.2f%%", dValue); }

int ReadInRange(const char* pszKey, int nHighest)
{
    // A missing key reads as 0, and any value outside 0..nHighest also falls back to 0, the first
    // choice.
    const int n = GetPrivateProfileInt(kStatisticsSection, pszKey, 0, CStatisticsDlgLogic::IniFile());
    return n < 0 || n > nHighest ? 0 : n;
}
}  // namespace

std::string CStatisticsDlgLogic::IniFile() { return g_pEngine ? g_pEngine->GetIniFileName() : std::string(); }

// Source and direction start from the saved choices, each kept inside its range by ReadInRange.
CStatisticsDlgLogic::CStatisticsDlgLogic()
    : m_nSource(ReadInRange("Source", eSourceDevelopment)), m_nDirection(ReadInRange("Direction", eDirectionNone))
{
}

std::string CStatisticsDlgLogic::GetSourceCaption1()
{
    // Points conversion takes precedence over lane driving; the default text comes last.
    if (Points()) return AppContext().GetText(764);
    if (EveryLaneDrivesTheLaps()) return AppContext().GetText(27);
    return AppContext().GetText(19);
}

// An automatic run always shows text 402, because BuildHeading leaves the title empty for it.
std::string CStatisticsDlgLogic::GetWindowCaption() const { return m_bAutomaticRun ? AppContext().GetText(402) : m_strTitle; }

void CStatisticsDlgLogic::InitDialog()
{
    m_nHeatFilter = 0;
    // Item 0 is a label with no leading digits, so selecting it gives filter 0, meaning all heats.
    // It is followed by the numbers 1 up to the engine's current heat.
    m_arrHeatItems.assign(1, AppContext().GetText(557));
    const int nHeat = g_pEngine ? g_pEngine->GetHeat() : 0;
    for (int n = 1; n <= nHeat; ++n) m_arrHeatItems.push_back(std::to_string(n));
    m_nHeatSelection = 0;
    GenerateStatistics();
    // The grid just built used filter 0. m_nStatisticsHeat applies from the next generation
    // onward.
    if (m_bAutomaticRun) m_nHeatFilter = m_nStatisticsHeat;
}

void CStatisticsDlgLogic::OnSourceChosen(int nSource)
{
    // Clamped to the known sources, then saved before the grid is rebuilt.
    m_nSource = std::clamp(nSource, 0, static_cast<int>(eSourceDevelopment));
    WritePrivateProfileInt(kStatisticsSection, "Source", m_nSource, IniFile());
    GenerateStatistics();
}

void CStatisticsDlgLogic::OnDirectionChosen(int nDirection)
{
    m_nDirection = std::clamp(nDirection, 0, static_cast<int>(eDirectionNone));
    WritePrivateProfileInt(kStatisticsSection, "Direction", m_nDirection, IniFile());
    GenerateStatistics();
}

// Same effect as the two chooser handlers, but nothing is written to the ini file.
void CStatisticsDlgLogic::ShowView(int nSource, int nDirection)
{
    m_nSource = std::clamp(nSource, 0, static_cast<int>(eSourceDevelopment));
    m_nDirection = std::clamp(nDirection, 0, static_cast<int>(eDirectionNone));
    GenerateStatistics();
}

void CStatisticsDlgLogic::OnHeatSelected(int nItem)
{
    // An index outside the list is ignored, which leaves the filter unchanged.
    if (nItem < 0 || nItem >= static_cast<int>(m_arrHeatItems.size())) return;
    m_nHeatSelection = nItem;
    // Leading decimal digits only: "All" gives 0.
    const std::string& strText = m_arrHeatItems[static_cast<size_t>(nItem)];
    int nValue = 0;
    for (char c : strText) {
        if (c < '0' || c > '9') break;
        nValue = nValue * 10 + (c - '0');
        // Parsing stops once the value passes 100000, so a long digit run cannot overflow int.
        // Example: "12" gives filter 12.
        if (nValue > 100000) break;
    }
    m_nHeatFilter = nValue;
    WritePrivateProfileInt(kStatisticsSection, "HeatSelector", m_nHeatFilter, IniFile());
    GenerateStatistics();
}

bool CStatisticsDlgLogic::Export(const std::string& strPath) { return CStatistics::GetInstance()->ExportText(strPath); }

bool CStatisticsDlgLogic::Import(const std::string& strPath)
{
    // The grid is rebuilt even after a failed import, so it shows whatever the statistics now
    // hold.
    const bool bOk = CStatistics::GetInstance()->ImportText(strPath);
    GenerateStatistics();
    return bOk;
}

std::string CStatisticsDlgLogic::PrintTitle() { return AppContext().GetText(370); }

// Grid row 0 becomes the list's column headings, and grid rows 1 and on become list items 0 and
// on. The center bit is tested before the right bit; left alignment has no bit, so it is the
// fallback.
void CStatisticsDlgLogic::BuildPrint(CReportList& list, CPrintListLayout& print, int nListFontSize) const
{
    list.Clear();
    print.ClearCellColors();
    const int nColumns = m_grid.GetColumnCount();
    for (int c = 0; c < nColumns; ++c) {
        const structStatCell& heading = m_grid.Cell(0, c);
        structReportColumn column;
        column.strHeading = heading.strText;
        column.nWidth = m_grid.GetColumnWidth(c);
        column.nFormat = (heading.nFormat & eStatAlignCenter)  ? LVCFMT_CENTER
                         : (heading.nFormat & eStatAlignRight) ? LVCFMT_RIGHT
                                                               : LVCFMT_LEFT;
        list.InsertColumn(c, column);
    }
    list.BeginUpdate();
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        list.InsertItem(r - 1, nColumns > 0 ? m_grid.Cell(r, 0).strText : std::string());
        for (int c = 1; c < nColumns; ++c) list.SetItemText(r - 1, c, m_grid.Cell(r, c).strText);
    }
    list.EndUpdate();
    // A default colour prints as no colour, and a cell with both colours default is skipped. A
    // heading cell with a default background prints in the fixed grey. Heading cells reach the
    // print layout with row index -1, one below the first item.
    for (int r = 0; r < m_grid.GetRowCount(); ++r)
        for (int c = 0; c < nColumns; ++c) {
            const structStatCell& cell = m_grid.Cell(r, c);
            COLORREF clrBack = cell.clrBack;
            if (clrBack == CLR_STAT_DEFAULT && r == 0) clrBack = CLR_STAT_FIXED_DEFAULT;
            if (clrBack == CLR_STAT_DEFAULT && cell.clrText == CLR_STAT_DEFAULT) continue;
            print.SetCellColors(r - 1, c, clrBack == CLR_STAT_DEFAULT ? CLR_PRINT_NONE : clrBack,
                                cell.clrText == CLR_STAT_DEFAULT ? CLR_PRINT_NONE : cell.clrText);
        }
    print.SetTitleFontSize(20);
    print.SetFooterFontSize(20);
    print.SetListFontSize(nListFontSize);
    print.SetLandscape(true);
    print.SetFitColumns(true);
    print.SetShrinkToPage(true);
    // Corner 2 carries the source, direction and heat text, without the date and event that the
    // window title adds.
    SetRaceHeaderTexts(print);
    print.SetCornerText(2, BuildHeadingCore());
}

// ---------------------------------------------------------------- pipeline

void CStatisticsDlgLogic::GenerateStatistics()
{
    // Any exception from the pipeline leaves the grid as far as it had been built and shows the
    // warning.
    try {
        GenerateStatistics_2();
    } catch (...) {
        BxMessageBox(
            "Recovering from an error that occurred during generation of statistics.\n"
            "However Brexovant should be able to continue.\n(This message might repeat up to 5 times.)",
            MB_OK | MB_ICONWARNING);
    }
}

void CStatisticsDlgLogic::GenerateStatistics_2()
{
    m_strTitle = BuildHeading();
    CStatistics* pStats = CStatistics::GetInstance();
    // If Calculate fails, the record count is 0 and the grid keeps only its heading row; every
    // later step is skipped.
    const bool bOk = pStats->Calculate(m_nHeatFilter);
    m_nRecords = bOk ? pStats->GetCount() : 0;
    BuildTheGrid();
    if (!bOk) return;
    // The order matters. MarkOverallBestInExtraBold ranks rows by total and numbers the positions
    // before SortIntoDisplaySequence re-sorts them, so positions always show the total ranking.
    // GenerateBestOverall runs last so that its summary row stays at the bottom.
    GenerateResultGridData();
    MarkBestInBold();
    MarkOverallBestInExtraBold();
    SortIntoDisplaySequence();
    GenerateBestOverall();
}

std::string CStatisticsDlgLogic::BuildHeadingCore() const
{
    std::string strSource;
    // The laps source heading depends on the same points and lane-driving rule as the captions.
    switch (m_nSource) {
    case eSourceLapTime: strSource = AppContext().GetText(23); break;
    case eSourceLaps: strSource = Points() ? AppContext().GetText(650) : (EveryLaneDrivesTheLaps() ? AppContext().GetText(55) : AppContext().GetText(376)); break;
    case eSourcePotential: strSource = AppContext().GetText(407); break;
    case eSourceDevelopment: strSource = AppContext().GetText(529); break;
    default: break;
    }
    std::string strDirection;
    // Development never gets a direction suffix, and the "none" direction adds none either.
    if (m_nSource != eSourceDevelopment) {
        if (m_nDirection == eDirectionOverall) strDirection = "/" + AppContext().GetText(374);
        if (m_nDirection == eDirectionPersonal) strDirection = "/" + AppContext().GetText(375);
    }
    // A selection outside the heat list gives an empty heat text.
    const std::string strHeat =
        m_nHeatSelection >= 0 && m_nHeatSelection < static_cast<int>(m_arrHeatItems.size())
            ? m_arrHeatItems[static_cast<size_t>(m_nHeatSelection)]
            : std::string();
    return strSource + strDirection + " " + AppContext().GetText(190) + "=" + strHeat;
}

std::string CStatisticsDlgLogic::BuildHeading() const
{
    // An automatic run gets an empty title; GetWindowCaption then shows text 402 instead.
    if (m_bAutomaticRun) return std::string();
    // An empty class or event leaves no empty part; the date as the windows
    // show one.
    const std::string strDate = AppContext().GetText(558) + ": " + CUtil::FormatDateAndTime(std::time(nullptr));
    return AppContext().GetText(370) + " (" + BuildHeadingCore() + ") - " +
           CUtil::JoinNonEmpty({g_pSettings->RaceClass.Get(), g_pSettings->Event.Get(), strDate,
                                g_pEngine ? g_pEngine->GetRaceTypeAndDurationXlateText() : std::string()},
                               " - ");
}

// The assertion only reports a column the manager does not map inside the grid; the index is
// returned either way.
int CStatisticsDlgLogic::PhysColChecked(int nLogical, const char* pszMessage)
{
    const int nPhys = m_colManager.GetPhysCol(nLogical, true);
    BX_ASSERT(nPhys >= 0 && nPhys < m_grid.GetColumnCount(), pszMessage);
    return nPhys;
}

// Column count is the lanes plus 5, plus 1 for the qualifying column when records carry comments,
// minus 1 for development, which has no best-of-row column. Example: 4 lanes with comments outside
// development gives 10 columns. The one extra row is the heading row.
void CStatisticsDlgLogic::BuildTheGrid()
{
    const int nLanes = TrackLaneCount();
    const bool bQual = CStatistics::GetInstance()->bHasComments != 0;
    const bool bDevelopment = m_nSource == eSourceDevelopment;
    m_grid.DeleteAllItems();
    m_grid.SetColumnCount(nLanes + 5 + (bQual ? 1 : 0) - (bDevelopment ? 1 : 0));
    m_grid.SetRowCount(m_nRecords + 1);
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.SetColumnWidth(c, 70);
    m_colManager.Setup(bDevelopment ? eReportStatistics : eReportStatisticsByLane, 0);
    m_grid.SetRowHeight(0, 30);

    // A logical column that the manager does not map inside the grid is skipped silently: it gets
    // no heading and keeps the 70-pixel width.
    auto heading = [&](int nLogical, const std::string& strText, int nWidth, COLORREF clrBack) {
        const int nPhys = m_colManager.GetPhysCol(nLogical, true);
        if (nPhys < 0 || nPhys >= m_grid.GetColumnCount()) return;
        structStatCell& cell = m_grid.Cell(0, nPhys);
        cell.strText = strText;
        cell.clrBack = clrBack;
        m_grid.SetColumnWidth(nPhys, nWidth);
    };
    heading(eColPos, AppContext().GetText(49), 30, CLR_STAT_HEADING);
    heading(eColDriver, AppContext().GetText(50), 158, CLR_STAT_HEADING);
    heading(eColComment, AppContext().GetText(627), 100, CLR_STAT_HEADING);
    if (bQual) {
        const long nQualLane = g_pSettings->QualLane.Get();
        // The qualifying heading takes the colour of the qualifying lane, counted from 1. A lane
        // setting below 1 keeps the grey.
        heading(eColQual, AppContext().GetText(51), 95,
                nQualLane >= 1 ? static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(static_cast<int>(nQualLane) - 1))
                               : CLR_STAT_HEADING);
    }
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    // With half the track in use, only the first half of the lanes are stints; the other
    // development headings stay empty.
    const int nStints = g_pSettings->HalfTrackUsed.Get() ? nLanes / 2 : nLanes;
    for (int i = 0; i < nLanes; ++i) {
        const int nPhys = PhysColChecked(eColLane + i, "Missing col");
        structStatCell& cell = m_grid.Cell(0, nPhys);
        if (bDevelopment) {
            cell.strText = i < nStints ? CUtil::FormatC("%s-%d", AppContext().GetText(191).c_str(), i + 1) : std::string();
            cell.clrBack = CLR_STAT_HEADING;
            m_grid.SetColumnWidth(nPhys, 100);
        } else {
            cell.strText = CUtil::FormatC(" %d-%s", i + 1, CLaneColours::GetInstance()->GetColourLabel(i).c_str());
            if (bVelocity) cell.strText += "\n" + CSpeedDisplay::GetInstance()->GetUnitText();
            cell.clrBack = static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(i));
            m_grid.SetColumnWidth(nPhys, 70);
        }
    }
    if (!bDevelopment) {
        std::string strBest;
        if (m_nSource == eSourceLapTime) strBest = AppContext().GetText(23);
        else if (m_nSource == eSourcePotential) strBest = AppContext().GetText(509);
        else strBest = Points() ? AppContext().GetText(650) : (EveryLaneDrivesTheLaps() ? AppContext().GetText(408) : AppContext().GetText(376));
        heading(eColBestOfRow, strBest, 70, CLR_STAT_HEADING);
    }
    heading(eColTotal, Points() ? AppContext().GetText(651) : (EveryLaneDrivesTheLaps() ? AppContext().GetText(778) : AppContext().GetText(20)), 80, CLR_STAT_HEADING);
}

// Record k fills row k+1, below the heading row. A negative physical column means that column is
// absent from this layout and is not filled.
void CStatisticsDlgLogic::GenerateResultGridData()
{
    CStatistics* pStats = CStatistics::GetInstance();
    const int nQual = PhysCol(eColQual);
    const int nBest = PhysCol(eColBestOfRow);
    const int nTotal = PhysCol(eColTotal);
    for (int k = 0; k < m_nRecords; ++k) {
        const StructStatRecord record = pStats->GetRecord(k);
        const int nRow = k + 1;
        m_grid.Cell(nRow, PhysCol(eColDriver)).strText = record.strName;
        m_grid.Cell(nRow, PhysCol(eColComment)).strText = record.strClass;
        if (nQual >= 0) {
            structStatCell& cell = m_grid.Cell(nRow, nQual);
            cell.strText = record.strComment;
            if (record.nCommentRank == 1) MakeBold(cell);
        }
        AddLaneInformation(record, k);
        if (nBest >= 0 && m_nSource != eSourceDevelopment) {
            std::string strText;
            if (m_nSource == eSourceLapTime) strText = CUtil::FormatLapTime(record.fBestLapOverall);
            else if (m_nSource == eSourcePotential) strText = FormatPercent(record.fTotalEfficiency);
            else strText = FormatTotal(record.fBestResult);
            m_grid.Cell(nRow, nBest).strText = strText;
        }
        // Only development adds the carried value to the highest cumulative result; the other
        // sources show it as it is.
        const double dValue = m_nSource == eSourceDevelopment
                                  ? AddTotal(record.fHighestCumulative, record.fCarriedValue)
                                  : record.fHighestCumulative;
        m_grid.Cell(nRow, nTotal).strText = FormatTotal(dValue);
    }
}

void CStatisticsDlgLogic::AddLaneInformation(const StructStatRecord& record, int k)
{
    const int nLanes = TrackLaneCount();
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    for (int i = 0; i < nLanes; ++i) {
        structStatCell& cell = m_grid.Cell(k + 1, PhysColChecked(eColLane + i, "Missing col"));
        // The text by source.
        switch (m_nSource) {
        case eSourceLapTime: {
            const float v = record.fBestLap[i];
            // A best lap at the no-lap mark leaves the cell empty, with no speed line either.
            if (v >= kNoLap) break;
            cell.strText = CUtil::FormatLapTime(v);
            if (bVelocity) cell.strText += "\n" + CSpeedDisplay::GetInstance()->FormatSpeed(v);
            break;
        }
        case eSourcePotential: {
            const float v = record.fLaneEfficiency[i];
            // Efficiencies are shown only between 0 and 200 exclusive; anything else leaves the
            // cell empty.
            if (v > 0 && v < 200) cell.strText = FormatPercent(v);
            break;
        }
        case eSourceDevelopment: {
            const int nLane = record.nStintLane[i];
            // A stint column's results are read at the lane that stint ran on. A lane outside the
            // record's arrays leaves the cell empty and uncoloured.
            if (nLane < 0 || nLane >= StructStatRecord::eLanes) break;
            const double dTotal = AddTotal(record.fCumulativeResult[nLane], record.fCarriedValue);
            const int nMode = ScoreMode();
            cell.strText = CUtil::FormatC("[%d] %s %s", record.nStintRank[i],
                                          CUtil::FormatResultValue(record.fLaneResult[nLane], nMode, false).c_str(),
                                          CUtil::FormatResultValue(dTotal, nMode, false).c_str());
            cell.clrBack = static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(nLane));
            break;
        }
        default: {
            const float v = record.fLaneResult[i];
            if (v != 0) cell.strText = FormatTotal(v);
            // The start lane gets "*" even when its value is 0 and the cell is otherwise empty.
            if (i == record.nStartLane) cell.strText += "*";
            break;
        }
        }
        // Rank and group size.
        int r = 0;
        // An inactive lane, or the "none" direction, keeps rank 0. The cell is then neither bold
        // nor coloured by rank, and the group size of 8 is unused.
        int n = 8;
        if (!CActiveLanes::GetInstance()->IsLaneInactive(i)) {
            if (m_nDirection == eDirectionOverall) {
                n = m_nRecords;
                switch (m_nSource) {
                case eSourceLapTime: r = record.nDriverLapTimeRank[i]; break;
                case eSourcePotential: r = record.nDriverEfficiencyRank[i]; break;
                case eSourceDevelopment: r = record.nStintRank[i]; break;
                default: r = record.nDriverResultRank[i]; break;
                }
            } else if (m_nDirection == eDirectionPersonal) {
                n = nLanes;
                switch (m_nSource) {
                case eSourceLapTime: r = record.nLapTimeLaneRank[i]; break;
                case eSourcePotential: r = record.nEfficiencyLaneRank[i]; break;
                case eSourceDevelopment: r = 0; break;
                default: r = record.nResultLaneRank[i]; break;
                }
            }
        }
        if (r == 1) MakeBold(cell);
        // Development cells keep the lane colour set by the text step.
        if (m_nSource == eSourceDevelopment) continue;
        // Later matches replace earlier ones.
        const bool bPersonal = m_nDirection == eDirectionPersonal;
        // Example, personal direction with 4 lanes: rank 1 is first-colour, 2 second-colour, 3
        // second-last (n-1 overrides the third colour), 4 last. In the overall direction only the
        // top three ranks are coloured; every other rank stays plain.
        COLORREF clr = CLR_STAT_PLAIN;
        if (r > 0) {
            if (r == n - 2) clr = bPersonal ? CLR_STAT_THIRD_LAST : CLR_STAT_PLAIN;
            if (r == 3) clr = CLR_STAT_THIRD;
            if (r == n - 1 && bPersonal) clr = CLR_STAT_SECOND_LAST;
            if (r == 2) clr = CLR_STAT_SECOND;
            if (r == n && bPersonal) clr = CLR_STAT_LAST;
            if (r == 1) clr = CLR_STAT_FIRST;
        }
        cell.clrBack = clr;
    }
}

void CStatisticsDlgLogic::MarkBestInBold()
{
    const int nBest = PhysCol(eColBestOfRow);
    if (nBest < 0 || m_nSource == eSourceDevelopment) return;
    CStatistics* pStats = CStatistics::GetInstance();
    // The summary's best driver is a record index, so it sits on grid row b+1 because of the
    // heading row. An index outside the grid marks nothing.
    int b = -1;
    if (m_nSource == eSourceLapTime) b = pStats->m_lapTime.nBestDriver;
    else if (m_nSource == eSourcePotential) b = pStats->m_efficiency.nBestDriver;
    else b = pStats->m_result.nBestDriver;
    if (b >= 0 && b + 1 < m_grid.GetRowCount()) MakeBold(m_grid.Cell(b + 1, nBest));
}

void CStatisticsDlgLogic::MarkOverallBestInExtraBold()
{
    const int nTotal = PhysCol(eColTotal);
    // Totals sort ascending when they are times and descending when they are distances, so the
    // best total ends up in row 1. Positions are numbered after this sort, and only row 1's total
    // is made bold.
    m_grid.SortRows(nTotal, EveryLaneDrivesTheLaps(), 1, m_grid.GetRowCount() - 1, CompareCellsAsNumbers);
    const int nPos = PhysCol(eColPos);
    for (int nRow = 1; nRow < m_grid.GetRowCount(); ++nRow) m_grid.Cell(nRow, nPos).strText = std::to_string(nRow);
    if (m_grid.GetRowCount() >= 2) MakeBold(m_grid.Cell(1, nTotal));
}

void CStatisticsDlgLogic::SortIntoDisplaySequence()
{
    // Laps and development keep the total column and its direction; lap time sorts its best column
    // ascending, and potential sorts its best column descending.
    int nColumn = PhysCol(eColTotal);
    bool bAscending = EveryLaneDrivesTheLaps();
    if (m_nSource == eSourceLapTime) {
        nColumn = PhysCol(eColBestOfRow);
        bAscending = true;
    } else if (m_nSource == eSourcePotential) {
        nColumn = PhysCol(eColBestOfRow);
        bAscending = false;
    }
    // When the chosen column is not mapped, the rows keep the ranking order and no heading is made
    // bold.
    if (nColumn < 0) return;
    m_grid.SortRows(nColumn, bAscending, 1, m_grid.GetRowCount() - 1, CompareCellsAsNumbers);
    if (m_nSource == eSourceLapTime) {
        // A driver without a lap time ("---", which reads as 0) goes after
        // every driver with one.
        m_grid.SortRows(nColumn, true, 1, m_grid.GetRowCount() - 1, [](const std::string* a, const std::string* b) {
            const bool bA = ConvertCsTimeToNumber(*a) <= 0;
            const bool bB = ConvertCsTimeToNumber(*b) <= 0;
            return bA == bB ? 0 : (bA ? 1 : -1);
        });
    }
    // The bold heading marks which column sets the display order.
    MakeBold(m_grid.Cell(0, nColumn));
}

void CStatisticsDlgLogic::GenerateBestOverall()
{
    // Only lap time, laps and potential get a summary row; development and out-of-range sources
    // return here.
    if (m_nSource == eSourceDevelopment || m_nSource < 0 || m_nSource > eSourceDevelopment) return;
    CStatistics* pStats = CStatistics::GetInstance();
    // s is the new last row, after the heading row and one row per record.
    const int s = m_nRecords + 1;
    m_grid.SetRowCount(s + 1);
    std::string strLabel;
    const char* pszMissing = "Missing col";
    // Lap time is the default summary; the final else covers potential.
    const StructStatSummary* pSummary = &pStats->m_lapTime;
    if (m_nSource == eSourceLapTime) {
        strLabel = AppContext().GetText(23);
    } else if (m_nSource == eSourceLaps) {
        strLabel = Points() ? AppContext().GetText(764) : (EveryLaneDrivesTheLaps() ? AppContext().GetText(55) : AppContext().GetText(19));
        pszMissing = "Missing col/3";
        pSummary = &pStats->m_result;
    } else {
        strLabel = AppContext().GetText(408);
        pszMissing = "Missing col/2";
        pSummary = &pStats->m_efficiency;
    }
    m_grid.Cell(s, PhysCol(eColDriver)).strText = " " + strLabel + " ->";
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        structStatCell& cell = m_grid.Cell(s, PhysColChecked(eColLane + i, pszMissing));
        const float v = pSummary->fLaneBest[i];
        if (m_nSource == eSourceLapTime) {
            if (v < kNoLap) cell.strText = CUtil::FormatLapTime(v);
        } else if (m_nSource == eSourceLaps) {
            // Lane results use the live scoreboard's score mode, and a value of 0 or less stays
            // empty.
            if (v > 0) cell.strText = CUtil::FormatResultValue(v, ScoreMode(), false);
        } else if (v > 0) {
            cell.strText = FormatPercent(v);
        }
        cell.bItalic = true;
    }
    // The whole summary row turns grey, covering any colours the lane cells had. Of all the cells
    // in the row, only the best lane is then made bold.
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.Cell(s, c).clrBack = CLR_STAT_HEADING;
    const int nBestLane = pSummary->nBestLane;
    // A best lane outside the track's lanes leaves every summary cell plain.
    if (nBestLane >= 0 && nBestLane < nLanes) MakeBold(m_grid.Cell(s, PhysColChecked(eColLane + nBestLane, pszMissing)));
}
