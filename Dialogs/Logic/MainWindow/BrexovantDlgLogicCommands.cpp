// The main window's commands after a stint and on the lanes' best times and
// track records, and the completion of a new setup.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceModel/LaneRecord.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "RaceManagers/RaceManagerBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

// ---------------------------------------------------------------- setup

void CBrexovantDlgLogic::CompleteSetup(bool bResetAll, bool bClearStint)
{
    // Each track lane gets its entry and car number again, and the entry's stored values are
    // loaded. Offset points, carried distance and this round's result are all read as text through
    // atof, so text that is not a number reads as 0. Heat laps are what CDistanceMath::Subtract
    // leaves of the round's result after the carried distance.
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nRound = static_cast<int>(g_pSettings->Round.Get());
    for (int i = 0; i < TrackLaneCount(); ++i) {
        // The name is shown before lane.nEntry is set below, so LetRaceManagerDisplayName reads
        // the lane's entry as it stood before this loop.
        LetRaceManagerDisplayName(m_engine.GetDriverOnLane(i), i);
        CEngine::structLane& lane = m_engine.GetLane(i);
        const int nEntry = m_engine.GetEntryOnLane(i);
        lane.nEntry = nEntry;
        lane.nCarId = m_engine.GetCarNumber(nEntry);
        const structMainLaneIds& ids = MainLaneIds(i);
        // The laps field is emptied for every lane, with or without an entry.
        m_surface.SetText(ids.nLaps, std::string());
        // A negative entry means no one drives the lane. Its distance and heat laps go to 0 and
        // its total field is blanked, but its offset points and carried distance keep their
        // earlier values.
        if (nEntry >= 0) {
            lane.dOffsetPoints = std::atof(pEntries->GetOffsetPoints(nEntry).c_str());
            lane.dCarriedDistance = std::atof(pEntries->GetOffsetLaps(nEntry).c_str());
            lane.dDistance = std::atof(pEntries->GetRaceResult(nEntry, nRound).c_str());
            lane.dHeatLaps = CDistanceMath::GetInstance()->Subtract(lane.dDistance, lane.dCarriedDistance);
            RefillTotalField(i);
        } else {
            lane.dDistance = 0;
            lane.dHeatLaps = 0;
            m_surface.SetText(ids.nTotal, std::string());
        }
    }
    // With the lane values in place, the positions are redrawn, the zone correction button is
    // hidden and the scoreboard is reset. The optional reset and stint clearing come next, and
    // SetupMainDisplay runs last so that it draws over all of them.
    m_services.RemapPredictionByNames();
    DisplayPositions(true);
    EnableZoneCorrection(false);
    m_services.FormatResetScoreBoard();
    if (bResetAll) ResetFunction(true);
    if (bClearStint) m_engine.SetStintState(0);
    SetupMainDisplay();
}

// ---------------------------------------------------------------- best times, track records

void CBrexovantDlgLogic::CancelBestTime(int nLane)
{
    TRACE_ENTER();
    // The index is checked against MAIN_DLG_LANES, not against TrackLaneCount, so lanes the track
    // doesn't use pass this check.
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return;
    // A best lap that is also the lane's record goes first, so that the
    // engine's own cancel takes the next one as well.
    if (nLane > 0) {
        CEngine::structLane& lane = m_engine.GetLane(nLane);
        // The tolerance is 1e-4. A best lap of 4.1230 against a stored record of 4.12303 counts as
        // the same time. Lane 0 never reaches this test.
        if (std::fabs(lane.dBestLap - TrackRecordStore().GetTime(nLane, 0)) < 1e-4) {
            lane.dBestLap = lane.dSecondBestLap;
            lane.dSecondBestLap = NO_TIME;
        }
    }
    m_engine.CancelBestTime(nLane);
}

void CBrexovantDlgLogic::EraseTrackRecord(int nLane)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return;
    TrackRecordStore().CancelBest(nLane, false);
    // This clears only this lane's bit in the new-record mask. For lane 2 that is mask &= ~0b100,
    // so DisplayTrackRecords paints the record field in the lane's colour again.
    m_engine.nNewTrackRecordMask &= static_cast<uint8_t>(~(1u << nLane));
    DisplayTrackRecords();
}

void CBrexovantDlgLogic::EraseAllTrackRecords()
{
    TRACE_ENTER();
    // Nothing is erased unless the director answers Yes. MB_DEFBUTTON2 makes No the button that
    // Enter presses.
    if (BxMessageBox(DictionaryText(84), MB_YESNO | MB_DEFBUTTON2) != IDYES) return;
    // Three passes call CancelBest on each of the MAIN_DLG_LANES lanes, the unused ones included,
    // before every new-record highlight is cleared.
    for (int nPass = 0; nPass < 3; ++nPass)
        for (int i = 0; i < MAIN_DLG_LANES; ++i) TrackRecordStore().CancelBest(i, true);
    m_engine.nNewTrackRecordMask = 0;
    DisplayTrackRecords();
}

// ---------------------------------------------------------------- after a stint

void CBrexovantDlgLogic::AutoSave()
{
    TRACE_ENTER();
    const structLocalTime now = GetLocalTimeNow();
    const int nRound = static_cast<int>(g_pSettings->Round.Get());
    const int nHeat = static_cast<int>(g_pSettings->Heat.Get());
    const int nStint = static_cast<int>(g_pSettings->Stint.Get());
    const std::string strFolder = m_engine.GetDataPath() + "Autosave";
    // The name holds a two-digit year, then month, day, hour, minute and second. After these come
    // the race number and the round, heat and stint, for example "_3_R2H1S4.txt".
    const std::string strFile =
        strFolder + CUtil::FormatC("/Auto%02d%02d%02d_%02d%02d%02d_%d_R%dH%dS%d.txt", now.nYear % 100, now.nMonth,
                                   now.nDay, now.nHour, now.nMinute, now.nSecond,
                                   static_cast<int>(g_pSettings->RaceNumber.Get()), nRound, nHeat, nStint);
    std::string strText = CUtil::FormatC("Brexovant - %04d.%02d.%02d/%02d:%02d:%02d - Round=%d Heat=%d Stint=%d\r\n",
                                         now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond,
                                         nRound, nHeat, nStint);
    strText += "\t" + g_pSettings->Event.Get() + " - " + g_pSettings->RaceClass.Get() + "\r\n";
    strText += "\r\n";
    strText += "Lane\tColor\tLaps\tTotLaps\tBest\tName\t\r\n";
    CLaneColours* pColours = CLaneColours::GetInstance();
    CEntryList* pEntries = CEntryList::GetInstance();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const CEngine::structLane& lane = m_engine.GetLane(i);
        // This writes one tab-separated row per track lane, and every line ends in CRLF.
        strText += CUtil::FormatC("%d\t", i + 1) + pColours->GetColourLabel(i) + "\t" +
                   CUtil::FormatLaps(lane.dStintLaps, false) + "\t" + CUtil::FormatLaps(lane.dHeatLaps, false) +
                   "\t" + CUtil::FormatLapTime(lane.dBestLap) + "\t" + pEntries->GetDriver(lane.nEntry) + "\r\n";
    }
    // The first write is tried with the folder as it is. Only if that write fails is the Autosave
    // folder created and the write tried again. create_directory reports through ec and does not
    // throw, and a failed second write is ignored.
    if (WriteTextFile(strFile, strText, true)) return;
    std::error_code ec;
    std::filesystem::create_directory(strFolder, ec);
    WriteTextFile(strFile, strText, false);
}

void CBrexovantDlgLogic::AutoPrint()
{
    TRACE_ENTER();
    // The list is cleared first, so the row added for lane i has index i, and SetListText below
    // relies on that.
    m_surface.ClearList();
    structMainListPrint print;
    // The name heading is padded to 30 characters. This widens the column that AddListColumn
    // creates from it.
    print.arrHeadings = {DictionaryText(16), CUtil::PadRight(DictionaryText(60), 30), DictionaryText(193), DictionaryText(194), DictionaryText(23), DictionaryText(93)};
    for (const std::string& strHeading : print.arrHeadings) m_surface.AddListColumn(strHeading);
    CLaneColours* pColours = CLaneColours::GetInstance();
    CEntryList* pEntries = CEntryList::GetInstance();
    const bool bPoints = m_services.IsConvertToPoints();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const CEngine::structLane& lane = m_engine.GetLane(i);
        double dPrediction = m_services.FinalPrediction(i);
        // In points mode the prediction goes through ApplyResultFactor before it is formatted.
        if (bPoints) dPrediction = CUtil::ApplyResultFactor(dPrediction);
        const std::vector<std::string> arrRow = {CUtil::FormatC("%d-", i + 1) + pColours->GetColourLabel(i),
                                                 pEntries->GetDriver(lane.nEntry),
                                                 CUtil::FormatLaps(lane.dStintLaps, false),
                                                 CUtil::FormatLaps(lane.dHeatLaps, false),
                                                 CUtil::FormatLapTime(lane.dBestLap),
                                                 CUtil::FormatLaps(dPrediction, false)};
        m_surface.AddListRow();
        for (size_t nColumn = 0; nColumn < arrRow.size(); ++nColumn)
            m_surface.SetListText(i, static_cast<int>(nColumn), arrRow[nColumn]);
    }
    // Column 5 is the prediction. The rows are sorted on it in ascending order, and the print rows
    // are then read back from the list in that sorted order.
    SortOnColumn(5, true);
    for (int nRow = 0; nRow < m_surface.GetListRowCount(); ++nRow) {
        std::vector<std::string> arrRow;
        for (int nColumn = 0; nColumn < m_surface.GetListColumnCount(); ++nColumn)
            arrRow.push_back(m_surface.GetListText(nRow, nColumn));
        print.arrRows.push_back(std::move(arrRow));
    }
    print.strTopLeft = g_pSettings->RaceClass.Get();
    print.strTopRight = g_pSettings->RacewayName.Get();
    print.strBottomLeft = CUtil::FormatC("%s=%d %s=%d %s=%d", DictionaryText(197).c_str(), static_cast<int>(g_pSettings->Round.Get()),
                                         DictionaryText(190).c_str(), static_cast<int>(g_pSettings->Heat.Get()),
                                         DictionaryText(191).c_str(), static_cast<int>(g_pSettings->Stint.Get()));
    print.strBottomRight = m_engine.GetRaceTypeAndDurationXlateText();
    print.strSubTitle = g_pSettings->Event.Get();
    print.strTitle = DictionaryText(366);
    if (m_services.PrintListDirect(print)) {
        // A print that goes through clears the flag, so the next failure is reported again.
        m_bToldNoPrinter = false;
        return;
    }
    // Without a printer the director hears of it once (until a print goes
    // through again), in the message area after the stint's display.
    if (m_bToldNoPrinter) return;
    m_bToldNoPrinter = true;
    // SetupMainDisplay shows this notice at the end of the stint's display and then clears it.
    m_strPendingNotice = "Auto print: no printer is available.\nThe list of the stint was not printed.";
}

void CBrexovantDlgLogic::AutoPublish(int nHeat, bool bNotFirstStint)
{
    TRACE_ENTER();
    // Nothing is published unless the services publish results.
    if (!m_services.PublishesResults()) return;
    // The track record page goes out only for heat 0, and only when the engine has marked a record
    // in this heat.
    if (nHeat == 0 && m_engine.bRecordThisHeat) m_services.PublishTrackRecordPage();
    m_services.PublishResultPage(nHeat, bNotFirstStint);
    if (g_pSettings->AutoPublish.Get()) m_surface.SetBkColor(IDC_RACE_HISTORY, CLR_MAIN_GLOW);
    m_services.OpenUserStats();
}

void CBrexovantDlgLogic::PlayRaceStartAnnouncement()
{
    TRACE_ENTER();
    const std::string strAnnouncement = g_pSettings->RaceStartAnnouncement.Get();
    if (strAnnouncement.empty()) return;
    // An uppercase copy makes the comparison ignore case, so "[raceclass]" also matches.
    std::string strUpper = strAnnouncement;
    std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The class name is data and is only ever spoken; the announcement is the
    // director's own and may name a sound file.
    if (strUpper == "[RACECLASS]")
        AnnouncerQueue().AddSpeech(g_pSettings->RaceClass.Get());
    else
        AnnouncerQueue().Add(strAnnouncement);
}
