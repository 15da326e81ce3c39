// The main window's display: the styling of its fields, the main display a
// stint and a race setup leave, the lane fields (names, lap times, positions,
// distances, track records), the lap-list layout, the buttons shown and where
// they stand, and the main list's sort.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Simulation.h"

#include <algorithm>
#include <cmath>
#include <list>

void CBrexovantDlgLogic::InitialStyling()
{
    TRACE_ENTER();
    // The title bar and its fields share one background colour.
    for (int nId :
         {IDC_TITLE_BACKGROUND, IDC_EVENT_TITLE, IDC_HEAT, IDC_CLASS, IDC_RACE_CLOCK, IDC_AMPM, IDC_RACE_STATE})
        m_surface.SetBkColor(nId, CLR_MAIN_TITLE);
    for (int nId : {IDC_HEAT, IDC_CLASS, IDC_RACE_CLOCK, IDC_RACE_STATE}) m_surface.SetSizing(nId, 1, -1);
    m_surface.SetSizing(IDC_AMPM, 2, 2);
    for (int nId : {IDC_HEADER_BACKGROUND, IDC_HEADER_LANE, IDC_HEADER_NAME, IDC_HEADER_POSITION, IDC_HEADER_LAPS,
                    IDC_HEADER_TOTAL, IDC_HEADER_LAPTIME, IDC_HEADER_BEST})
        m_surface.SetBkColor(nId, CLR_MAIN_HEADER);

    const int nLanes = TrackLaneCount();
    CLaneColours* pColours = CLaneColours::GetInstance();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        // Lane rows beyond the track's lane count are hidden control by control, from the row
        // itself to the simulation button.
        if (i >= nLanes) {
            for (int nId : {ids.nRow, ids.nNumber, ids.nName, ids.nPosition, ids.nLaps, ids.nTotal, ids.nLapList,
                            ids.nLapTime, ids.nBest, ids.nRecord, ids.nCancelBest, ids.nEraseRecord, ids.nSimulation})
                SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        // The lane's colour marks its row, number, position and name fields. The record field gets
        // the same colour further down.
        const COLORREF clrLane = static_cast<COLORREF>(pColours->GetColour(i));
        for (int nId : {ids.nRow, ids.nNumber, ids.nPosition, ids.nName}) m_surface.SetBkColor(nId, clrLane);
        m_surface.SetText(ids.nNumber, CUtil::FormatC("%d", i + 1));
        m_surface.SetItalic(ids.nPosition, true);
        LetRaceManagerDisplayName(std::string(), i);
        for (int nId : {ids.nLaps, ids.nTotal}) {
            m_surface.SetBkColor(nId, CLR_MAIN_REST);
            m_surface.SetSizing(nId, 1, -1);
        }
        m_surface.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
        m_surface.SetTextColor(ids.nLapTime, 0);
        m_surface.SetSizing(ids.nLapTime, 1, -1);
        m_surface.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
        m_surface.SetSizing(ids.nLapList, 2, 0);
        m_surface.SetBold(ids.nLapList, true);
        m_surface.SetSmallerSubLines(ids.nLapList, true);
        SetControlState(ids.nLapList, CONTROL_HIDDEN);
        m_surface.SetBkColor(ids.nBest, CLR_MAIN_TIME);
        // With velocity shown, the best-lap field takes a second row.
        m_surface.SetSizing(ids.nBest, bVelocity ? 2 : 1, -1);
        m_surface.SetTextColor(ids.nRecord, 0);
        m_surface.SetBkColor(ids.nRecord, clrLane);
        m_surface.SetSizing(ids.nRecord, 2, 14);
        m_surface.SetBold(ids.nRecord, true);
        m_surface.SetSmallerSubLines(ids.nRecord, true);
        SetControlState(ids.nCancelBest, CONTROL_ENABLED);
        // In simulation mode the lane's simulation button is enabled. Otherwise its state is left
        // as it was.
        if (m_engine.bSimulation) SetControlState(ids.nSimulation, CONTROL_ENABLED);
        // An inactive lane keeps its number and name, but its laps, total, lap time, best and
        // lap-list fields are hidden.
        if (pActive->IsLaneInactive(i))
            for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nLapList})
                SetControlState(nId, CONTROL_HIDDEN);
    }
    SetControlState(IDC_MESSAGE, CONTROL_HIDDEN);
    m_surface.SetSizing(IDC_EVENT_TITLE, 1, -1);
    m_surface.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    // Fit widths count digits, the widest characters of times and counts.
    // "Lane" is as wide as four of them, so fitted to four it would fill its
    // field to the edge and run into "Name" beside it: it gets one more.
    const struct
    {
        int nId, nFit;
    } arrHeaders[] = {{IDC_HEADER_LANE, 5},
                      {IDC_HEADER_NAME, 12},
                      {IDC_HEADER_POSITION, 8},
                      {IDC_HEADER_LAPS, 12},
                      {IDC_HEADER_BEST, 11}};
    for (const auto& h : arrHeaders) m_surface.SetSizing(h.nId, 1, h.nFit);
    // Total and lap time are fitted to 12, like Laps, but outside the table.
    m_surface.SetSizing(IDC_HEADER_TOTAL, 1, 12);
    m_surface.SetSizing(IDC_HEADER_LAPTIME, 1, 12);
    // MainScreenTimeOrTimeListLayout runs last, so it decides which of the lap-time and lap-list
    // fields stay visible.
    MainScreenTimeOrTimeListLayout();
}

void CBrexovantDlgLogic::HintSimulatedLaps()
{
    // The hint appears only in simulation mode, and only while no simulation is running.
    if (!m_engine.bSimulation || CSimulation::GetInstance()->bSimRunning.load()) return;
    // The text and visibility of the message are saved only on the first hint. Repeated calls
    // therefore never save the hint itself as the text to restore.
    if (!m_bSimulatedLapsHint) {
        m_strMessageBeforeHint = m_surface.GetText(IDC_MESSAGE);
        m_bMessageShownBeforeHint = m_surface.IsControlVisible(IDC_MESSAGE);
        m_bSimulatedLapsHint = true;
    }
    // The button's caption as the window shows it, on one line.
    std::string strButton = DictionaryText(48);
    std::replace(strButton.begin(), strButton.end(), '\n', ' ');
    m_surface.SetText(IDC_MESSAGE, DictionaryText(680) + ": '" + strButton + "' starts the simulated laps");
    SetControlState(IDC_MESSAGE, CONTROL_ENABLED);
}

void CBrexovantDlgLogic::EndSimulatedLapsHint()
{
    // This does nothing unless a hint is showing. Otherwise it puts back the message text and
    // visibility saved by HintSimulatedLaps.
    if (!m_bSimulatedLapsHint) return;
    m_bSimulatedLapsHint = false;
    m_surface.SetText(IDC_MESSAGE, m_strMessageBeforeHint);
    SetControlState(IDC_MESSAGE, m_bMessageShownBeforeHint ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::SetupMainDisplay()
{
    TRACE_ENTER();
    // The hint flag is dropped without a restore, because this method rewrites the message field
    // itself.
    m_bSimulatedLapsHint = false;
    DisplayTrackRecords();
    SetControlState(IDC_MESSAGE, CONTROL_HIDDEN);
    m_surface.SetText(IDC_MESSAGE, std::string());
    m_surface.SetSizing(IDC_MESSAGE, 1, -1);
    m_surface.SetText(IDC_RACE_STATE, m_engine.GetRaceStateText());
    MainScreenTimeOrTimeListLayout();
    m_services.FormatSetupMainDisplay(Engine(), *this);
    // A notice left by AutoPrint is shown here once. With none pending, the format's message
    // stands as it is.
    if (m_strPendingNotice.empty()) return;
    // A notice goes above what the format shows there, a row for each line.
    const std::string strShown =
        m_surface.IsControlVisible(IDC_MESSAGE) ? m_surface.GetText(IDC_MESSAGE) : std::string();
    const std::string strText = strShown.empty() ? m_strPendingNotice : m_strPendingNotice + "\n" + strShown;
    // There is one row per line. The two-line printer notice above a one-line format message makes
    // three rows.
    m_surface.SetSizing(IDC_MESSAGE, 1 + static_cast<int>(std::count(strText.begin(), strText.end(), '\n')), -1);
    m_surface.SetText(IDC_MESSAGE, strText);
    SetControlState(IDC_MESSAGE, CONTROL_ENABLED);
    // The notice is cleared once shown, so the next setup doesn't repeat it.
    m_strPendingNotice.clear();
}

void CBrexovantDlgLogic::ApplyRaceSetup(int nChangeImpact)
{
    TRACE_ENTER();
    SetProgramTitel();
    // Only the class changed: its field and the records kept per class.
    if (nChangeImpact == 2) {
        m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());
        TrackRecordStore().Load();
        DisplayTrackRecords();
    }
    // The best-lap fields take a second row for the speed.
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) m_surface.SetSizing(MainLaneIds(i).nBest, bVelocity ? 2 : 1, -1);
    // The race itself changed: the format, a fresh race and its display.
    if (nChangeImpact == 1) {
        m_engine.SetRaceTypeByName(g_pSettings->RaceType.Get());
        m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());
        TrackRecordStore().Load();
        DisplayTrackRecords();
        // A full reset comes before SetupMainDisplay, so the display shows the fresh race.
        ResetFunction(true);
        SetupMainDisplay();
    }
    // Always: the status line, the lane fields of the lanes in use and the
    // scoreboard's headings follow the setup.
    m_surface.SetText(IDC_HEAT, m_services.FormatStatusText());
    m_surface.SetText(IDC_HEADER_BEST, DictionaryText(23));
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bList = m_services.UsesTimeListLayout();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        if (pActive->IsLaneInactive(i)) {
            for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nLapList})
                SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        // In the list layout the lap list replaces both the total and the lap-time fields.
        // Otherwise those two are shown and the list is hidden.
        for (int nId : {ids.nLaps, ids.nBest}) SetControlState(nId, CONTROL_ENABLED);
        SetControlState(ids.nLapList, bList ? CONTROL_ENABLED : CONTROL_HIDDEN);
        SetControlState(ids.nTotal, bList ? CONTROL_HIDDEN : CONTROL_ENABLED);
        SetControlState(ids.nLapTime, bList ? CONTROL_HIDDEN : CONTROL_ENABLED);
    }
    Scoreboard().UpdateAllScoreBoardHeadings();
}

void CBrexovantDlgLogic::LetRaceManagerDisplayName(const std::string& strName, int nLane)
{
    // An out-of-range lane passes entry -1 to GetDisplayName. DisplayName asserts on the lane
    // index all the same.
    const int nEntry = nLane >= 0 && nLane < MAIN_DLG_LANES ? m_engine.GetLane(nLane).nEntry : -1;
    DisplayName(nLane, m_services.GetDisplayName(nEntry, strName));
}

void CBrexovantDlgLogic::DisplayName(int nLane, const std::string& strText)
{
    BX_ASSERT(nLane >= 0 && nLane < MAIN_DLG_LANES, "nLane out of bounds");
    const int nId = MainLaneIds(nLane).nName;
    int nLines = 1;
    // SplitCaption breaks the text at a width of 11 and returns its line count through nLines. The
    // count is held to at least 1 row, and only a single line is centred vertically.
    const std::string strSplit = CEngine::SplitCaption(strText, 11, nLines);
    m_surface.SetSizing(nId, nLines < 1 ? 1 : nLines, -1);
    m_surface.SetVerticalCentre(nId, nLines <= 1);
    m_surface.SetBold(nId, true);
    m_surface.SetText(nId, strSplit);
}

void CBrexovantDlgLogic::ShowLapTime(int nLane, double dSeconds)
{
    BX_ASSERT(nLane >= 0 && nLane < MAIN_DLG_LANES, "nLane out of bounds");
    const structMainLaneIds& ids = MainLaneIds(nLane);
    const std::string strTime = CUtil::FormatLapTime(dSeconds);
    m_surface.SetText(ids.nLapTime, strTime);
    // The single lap-time field is always updated. The lap list is kept only in the list layout.
    if (!m_services.UsesTimeListLayout()) return;

    const structRect rc = m_surface.GetControlRect(ids.nLapList);
    const int w = rc.Width(), h = rc.Height();
    int nPerRow = 1;
    size_t nMax = 1;
    // A field wider than 8 times its height holds one row of 25w/(60h) times. With w=400 and h=40,
    // 400>320 and the row holds 10000/2400 = 4 times.
    if (w > 8 * h) {
        m_surface.SetSmallerSubLines(ids.nLapList, false);
        m_surface.SetSizing(ids.nLapList, 1, 0);
        if (h > 0) nPerRow = 25 * w / (60 * h);
        if (nPerRow < 1) nPerRow = 1;
        nMax = static_cast<size_t>(nPerRow);
    } else {
        m_surface.SetSmallerSubLines(ids.nLapList, true);
        m_surface.SetSizing(ids.nLapList, 2, -1);
        // A narrower field holds two rows of 25w/(33h) times each. With w=200 and h=40 that is
        // 5000/1320 = 3 per row, so nMax is 6.
        if (h > 0) nPerRow = 25 * w / (33 * h);
        if (nPerRow < 1) nPerRow = 1;
        nMax = 2 * static_cast<size_t>(nPerRow);
    }
    // The lane's list keeps the newest time first and is trimmed to nMax entries.
    std::list<std::string>& lst = m_engine.GetLane(nLane).lstTexts;
    lst.push_front(strTime);
    while (lst.size() > nMax) lst.pop_back();
    std::string strShown;
    int n = 0;
    for (const std::string& s : lst) {
        // Times are separated by two spaces. After nPerRow times a newline and a space begin the
        // second row, so with 3 per row the text reads "t1  t2  t3\n t4  t5  t6".
        if (n > 0) strShown += n == nPerRow ? "\n " : "  ";
        strShown += s;
        ++n;
    }
    m_surface.SetText(ids.nLapList, strShown);
}

bool CBrexovantDlgLogic::DisplayPositions(bool bForce)
{
    bool bChanged = false;
    // Live positions are recalculated first only when bForce is set. Without live positions every
    // field is blanked.
    const bool bLive = m_services.HasLivePositions();
    if (bLive && bForce) m_services.UpdateLanePositions();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        std::string strText;
        if (bLive) {
            const int nPos = m_engine.GetLane(i).nPosition;
            // A position of 0 or less shows nothing, above 8 shows "-", and otherwise shows as,
            // say, "3'".
            if (nPos <= 0) strText.clear();
            else if (nPos > 8) strText = "-";
            else strText = CUtil::FormatC("%d'", nPos);
        }
        const int nId = MainLaneIds(i).nPosition;
        // A field is written only when its text differs. The result tells the caller whether any
        // field changed.
        if (m_surface.GetText(nId) != strText) {
            m_surface.SetText(nId, strText);
            bChanged = true;
        }
    }
    return bChanged;
}

void CBrexovantDlgLogic::DisplayTrackRecords()
{
    TRACE_ENTER();
    CLaneColours* pColours = CLaneColours::GetInstance();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        // Bit i of the new-record mask swaps the lane's colour for the new-record colour.
        const bool bNew = (m_engine.nNewTrackRecordMask >> i) & 1;
        m_surface.SetBkColor(ids.nRecord, bNew ? CLR_MAIN_NEW_RECORD : static_cast<COLORREF>(pColours->GetColour(i)));
        m_surface.SetSizing(ids.nRecord, 2, 17);
        const structMainTrackRecord rec = m_services.GetFirstTrackRecord(i);
        // A record with no date counts as absent and leaves the field blank. Otherwise the field
        // reads "time - date" with the name on the second row.
        m_surface.SetText(ids.nRecord, rec.strDate.empty()
                                           ? std::string()
                                           : rec.strTimeText + " - " + rec.strDate + "\n" + rec.strName);
        // Bit i of the invalid-lap mask colours both the lap-time and the lap-list fields.
        const bool bInvalid = (m_engine.nInvalidLapMask >> i) & 1;
        for (int nId : {ids.nLapTime, ids.nLapList}) {
            m_surface.SetBkColor(nId, bInvalid ? CLR_MAIN_INVALID : CLR_MAIN_TIME);
            m_surface.SetTextColor(nId, 0);
        }
    }
}

void CBrexovantDlgLogic::CalculateAndShowDistance(bool bStore)
{
    // Below two track sections no part-lap can be estimated, so nothing is changed.
    if (g_pSettings->TrackSections.Get() < 2) return;
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    const double dMaxFraction = m_engine.GetLastSectionFraction();
    const bool bChallenge = g_pSettings->ChallengeMode.Get();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        CEngine::structLane& lane = m_engine.GetLane(i);
        const double dEst = m_services.EstimateSectionsAtPowerOff(i);
        // The stint keeps its whole laps and adds the sections estimated at power off.
        const double dStint = std::floor(lane.dStintLaps) + dEst;
        double dHeat;
        if (!bChallenge) {
            dHeat = std::floor(lane.dHeatLaps) + dEst;
        } else {
            // In challenge mode, v is the heat's part-lap plus the estimate. Take heat laps 10.6,
            // estimate 0.3, last-section fraction 0.75 and divisor 10. Then v=0.9, which exceeds
            // 0.75 by more than 0.005, so the heat becomes 11 + 0.9 - (0.1 + 0.75) = 11.05.
            const double v = (lane.dHeatLaps - std::floor(lane.dHeatLaps)) + dEst;
            if (v - dMaxFraction > static_cast<double>(0.005f))
                dHeat = std::floor(lane.dHeatLaps + 1) + v - (1.0 / m_engine.GetSectionDivisor() + dMaxFraction);
            else dHeat = std::floor(lane.dHeatLaps) + v;
        }
        const double dDistance = pMath->Add(dHeat, lane.dCarriedDistance);
        // Without bStore the values are only shown, and the lane keeps its stored laps and
        // distance.
        if (bStore) {
            lane.dStintLaps = dStint;
            lane.dHeatLaps = dHeat;
            lane.dDistance = dDistance;
        }
        const structMainLaneIds& ids = MainLaneIds(i);
        m_surface.SetText(ids.nLaps, CUtil::FormatLaps(dStint, false));
        // For the time-seller race type the total field is not touched.
        if (m_engine.GetRaceType() == eRaceTypeTimeSeller) continue;
        // When every lane drives the laps, the total shows the stint race time, but only for a
        // counting lane with a finish place. Otherwise it shows the distance.
        if (EveryLaneDrivesTheLaps())
            m_surface.SetText(ids.nTotal, lane.bCounting && lane.nFinishPlace > 0
                                              ? CUtil::FormatRaceTime(lane.dStintRaceTime)
                                              : std::string());
        else m_surface.SetText(ids.nTotal, CUtil::FormatLaps(dDistance, false));
    }
}

void CBrexovantDlgLogic::ClearPredictionOnMain()
{
    // The prediction appears in the record fields. They are emptied only while a prediction is
    // shown.
    if (!m_engine.IsPredictionShown()) return;
    for (int i = 0; i < MAIN_DLG_LANES; ++i) m_surface.SetText(MainLaneIds(i).nRecord, std::string());
}

void CBrexovantDlgLogic::MainScreenTimeOrTimeListLayout()
{
    TRACE_ENTER();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bList = m_services.UsesTimeListLayout();
    if (bList) {
        // In the list layout the total header carries the lap-time heading, and the lap-time
        // header is left blank.
        m_surface.SetText(IDC_HEADER_TOTAL, DictionaryText(21));
        m_surface.SetText(IDC_HEADER_LAPTIME, std::string());
    } else {
        m_surface.SetText(IDC_HEADER_LAPTIME, DictionaryText(21));
        m_surface.SetText(IDC_HEADER_TOTAL, DictionaryText(EveryLaneDrivesTheLaps() ? 292 : 20));
    }
    for (int i = 0; i < TrackLaneCount(); ++i) {
        if (pActive->IsLaneInactive(i)) continue;
        const structMainLaneIds& ids = MainLaneIds(i);
        if (bList) {
            m_surface.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
            m_surface.SetTextColor(ids.nLapList, 0);
            // The list shows "---" until ShowLapTime writes the first time into it.
            m_surface.SetText(ids.nLapList, "---");
            SetControlState(ids.nLapList, CONTROL_ENABLED);
            SetControlState(ids.nTotal, CONTROL_HIDDEN);
            SetControlState(ids.nLapTime, CONTROL_HIDDEN);
        } else {
            m_surface.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
            m_surface.SetTextColor(ids.nLapTime, 0);
            m_surface.SetSizing(ids.nLapTime, 1, -1);
            SetControlState(ids.nLapTime, CONTROL_ENABLED);
            SetControlState(ids.nTotal, CONTROL_ENABLED);
            SetControlState(ids.nLapList, CONTROL_HIDDEN);
        }
    }
}

void CBrexovantDlgLogic::ShowBestTimeCancelButton(bool bShow)
{
    // Only lanes the track uses get the button. Every other lane's button is hidden.
    for (int i = 0; i < MAIN_DLG_LANES; ++i)
        SetControlState(MainLaneIds(i).nCancelBest, bShow && i < TrackLaneCount() ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::EnableZoneCorrection(bool bShow)
{
    if (bShow) {
        SetControlState(IDC_ZONE_CORRECTION, CONTROL_ENABLED);
        // Showing the button starts its blink and its face colour. Hiding it restores the default
        // colours.
        m_bZoneCorrectionBlink = true;
        m_surface.SetButtonColors(IDC_ZONE_CORRECTION, 0, CLR_MAIN_ZONE_FACE);
    } else {
        SetControlState(IDC_ZONE_CORRECTION, CONTROL_HIDDEN);
        m_surface.SetDefaultButtonColors(IDC_ZONE_CORRECTION);
    }
}

void CBrexovantDlgLogic::TrackTestButtonEnable(bool bEnable)
{
    SetControlState(IDC_TRACK_TEST, bEnable ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::RepositionButtons()
{
    TRACE_ENTER();
    const int nLanes = TrackLaneCount();
    // With every lane in use nothing moves.
    if (nLanes >= MAIN_DLG_LANES) return;
    // The pitch is the distance between the tops of rows 0 and 1, less 1. Rows at 100 and 131 give
    // 30, so two unused lanes move the bottom bar up by 60 and shrink the window by 60.
    const int nPitch =
        m_surface.GetControlRect(MainLaneIds(1).nRow).top - m_surface.GetControlRect(MainLaneIds(0).nRow).top - 1;
    const int nOffset = (MAIN_DLG_LANES - nLanes) * nPitch;
    for (int nId : MainBottomBarIds()) {
        structRect rc = m_surface.GetControlRect(nId);
        rc.top -= nOffset;
        rc.bottom -= nOffset;
        m_surface.MoveControl(nId, rc);
    }
    m_surface.ShrinkWindowHeight(nOffset);
}

void CBrexovantDlgLogic::SortOnColumn(int nColumn, bool bAscending)
{
    TRACE_ENTER();
    const int nRows = m_surface.GetListRowCount();
    if (nColumn < 0 || nColumn >= m_surface.GetListColumnCount()) return;
    bool bSwapped = true;
    // Passes repeat until one makes no swap. Each compare reads both cells through
    // ConvertCsTimeToNumber, and equal values are never swapped, so tied rows keep their order.
    while (bSwapped) {
        bSwapped = false;
        for (int nRow = 0; nRow + 1 < nRows; ++nRow) {
            const double dUpper = ConvertCsTimeToNumber(m_surface.GetListText(nRow, nColumn));
            const double dLower = ConvertCsTimeToNumber(m_surface.GetListText(nRow + 1, nColumn));
            if (bAscending ? dUpper > dLower : dLower > dUpper) {
                SwapRows(nRow, nRow + 1);
                bSwapped = true;
            }
        }
    }
}

void CBrexovantDlgLogic::SwapRows(int nRow1, int nRow2)
{
    // Only the cell texts are exchanged, column by column. The rows themselves stay where they
    // are.
    for (int nColumn = 0; nColumn < m_surface.GetListColumnCount(); ++nColumn) {
        const std::string strText = m_surface.GetListText(nRow1, nColumn);
        m_surface.SetListText(nRow1, nColumn, m_surface.GetListText(nRow2, nColumn));
        m_surface.SetListText(nRow2, nColumn, strText);
    }
}
