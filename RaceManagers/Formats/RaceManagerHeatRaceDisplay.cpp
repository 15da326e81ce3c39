// The heat race between stints: the main display with the drivers of the
// next stint and who stands by, the status line, the reset choices, the
// result sort, zone correction, the setup warnings and the scoreboard reset.
#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"
#include "RaceManagers/RaceSetupValues.h"

#include <algorithm>
#include <charconv>

namespace {

// A text of the setup dialog read as a number and cut to a whole number.
long WholeNumber(const std::string& strText)
{
    // Leading spaces and tabs are skipped; a blank text reads as 0.
    size_t i = strText.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    // A leading plus sign is stepped over, since from_chars does not accept one.
    if (strText[i] == '+') ++i;
    double d = 0;
    // Text that does not parse leaves d at 0, and anything after the number is ignored: "12.7 s"
    // reads as 12.7.
    std::from_chars(strText.data() + i, strText.data() + strText.size(), d);
    // NaN, infinities and magnitudes of 1e9 or more read as 0, which keeps the cast inside the
    // range of long.
    if (!(d > -1e9 && d < 1e9)) return 0;
    // The cast cuts toward zero: 12.7 gives 12, -3.9 gives -3.
    return static_cast<long>(d);
}

}  // namespace

void CRaceManagerHeatRace::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!pMain || !g_pEngine) return;
    CEngine& engine = *g_pEngine;
    CProgramSettings& settings = *g_pSettings;

    // 1.-4. Counting off, the status line, the buttons and the total fields.
    for (int k = 0; k < 8; ++k) engine.m_lanes[k].bCounting = 0;
    pMain->SetControlText(IDC_HEAT, GetStatusText());
    // Warm-up and its sound are disabled while the race state is line-up, and enabled otherwise.
    const bool bDriveHome = engine.GetRaceState() == eRaceStateLineUp;
    const int nWarmUp = bDriveHome ? IMainWindowSurface::eControlDisabled : IMainWindowSurface::eControlEnabled;
    pMain->SetControlState(IDC_WARMUP, nWarmUp);
    pMain->SetControlState(IDC_WARMUP_SOUND, nWarmUp);
    pMain->SetControlState(IDC_BYE_ROUND, IMainWindowSurface::eControlHidden);
    pMain->SetControlText(IDC_START, DictionaryText(42));
    pMain->SetControlText(IDC_RESET, DictionaryText(30));
    SetupTotalFields(pMain);

    // 5. The director starts the next stint, unless an intermission or the
    // drive home runs.
    if (engine.GetRaceState() != eRaceStateIntermission && !bDriveHome) {
        // This step runs in any state other than intermission and line-up.
        pMain->OnButtonStop2(false);
        engine.SetRaceState(eRaceStateManual);
        CWatch* pWatch = CWatch::GetInstance();
        pWatch->StopKeepingDisplay();
    }
    pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());

    // 6. A race set back to its start can run again.
    const long nRound = settings.Round.Get(), nHeat = settings.Heat.Get(), nStint = settings.Stint.Get();
    const bool bAtStart = nRound == 1 && nHeat == 1 && nStint == 1;
    if (bAtStart) m_bRaceOver = false;
    // Start is offered unless the race is over (after the step above, so
    // that a race reset after its end can be started again at once).
    pMain->SetControlState(IDC_START, m_bRaceOver ? IMainWindowSurface::eControlDisabled
                                                  : IMainWindowSurface::eControlEnabled);

    // 7. The lanes: who drives now, or, just after a stint, who drives next.
    const int nLanes = TrackLaneCount();
    // The plain display is used while the round is within the race and the stint state is not 2,
    // or at any time at the very start of the race.
    const bool bPlain = nRound <= GetNumberOfRounds() && (engine.GetStintState() != 2 || bAtStart);
    if (bPlain) pMain->SetLaneHighlightSweep(false);
    // Next drivers are shown only outside the plain display, while the heat is within the race and
    // the race is not over; otherwise such lanes get only their entry and car number.
    const bool bNextDrivers = !bPlain && nHeat <= GetNumberOfHeats() && !m_bRaceOver;
    const bool bTimeList = UsesTimeListLayout();
    for (int k = 0; k < nLanes; ++k) {
        CEngine::structLane& r = engine.m_lanes[k];
        // Entry and car number are refreshed for every lane, whichever display follows.
        r.nEntry = engine.GetEntryOnLane(k);
        r.nCarId = engine.GetCarNumber(r.nEntry);
        const std::string strDriver = engine.GetDriverOnLane(k);
        if (bPlain) {
            pMain->LetRaceManagerDisplayName(strDriver, k);
            continue;
        }
        int nLines = 1;
        // nLines receives the number of lines SplitCaption gives the name, and it sizes the lap
        // time field below.
        const std::string strName = CEngine::SplitCaption(strDriver, 11, nLines);
        if (!bNextDrivers) continue;
        pMain->SetLaneHighlightSweep(true);
        const structMainLaneIds& ids = MainLaneIds(k);
        pMain->SetFieldSizing(ids.nLapTime, nLines, -1);
        // With the time list layout the name goes into the lap list field under the total header,
        // and the lap time header is cleared.
        const int nField = bTimeList ? ids.nLapList : ids.nLapTime;
        pMain->SetControlText(bTimeList ? IDC_HEADER_TOTAL : IDC_HEADER_LAPTIME, DictionaryText(668));
        if (bTimeList) pMain->SetControlText(IDC_HEADER_LAPTIME, std::string());
        pMain->SetControlText(nField, strName);
        pMain->SetBackColour(nField, static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(k)));
        pMain->SetTextColour(nField, 0);
    }

    // 8. Who stands by for the next stint of this heat.
    if (!settings.StintBeforeHeat.Get()) {
        // Virtual lanes on linked tracks count every lane of all tracks; otherwise only this
        // track's active lanes count.
        const int nInUse = CLinkRole::GetInstance()->IsVirtualLanes() && IsMultiTrackLinked()
                               ? CMultiTrackConfiguration::GetInstance()->GetTotalNumberOfLanes()
                               : CActiveLanes::GetInstance()->CountActiveLanes();
        const int nDrivers = GetDriversInHeat(-1);
        // Stand-by is shown only when drivers outnumber lanes and this heat has a stint after the
        // current one.
        if (nDrivers > nInUse && GetNumberOfStints(-1) > nStint) {
            std::string strText;
            const long nOnDeck = CActiveLanes::GetInstance()->GetOnDeckLane();
            if (nOnDeck > 0)
                strText = engine.GetDriverOnLaneInHeat(static_cast<int>(nOnDeck - 1), static_cast<int>(nHeat),
                                                       static_cast<int>(nStint + 1));
            const long nOnDeck2 = CActiveLanes::GetInstance()->GetOnDeckLane2();
            // The second on-deck lane is shown only when at least two drivers wait; two names are
            // joined with "/", and either one stands alone when the other is empty.
            if (nDrivers > nInUse + 1 && nOnDeck2 > 0) {
                const std::string strSecond = engine.GetDriverOnLaneInHeat(
                    static_cast<int>(nOnDeck2 - 1), static_cast<int>(nHeat), static_cast<int>(nStint + 1));
                if (!strSecond.empty()) strText = strText.empty() ? strSecond : strText + "/" + strSecond;
            }
            // With no name to show, the message field is left as it was.
            if (!strText.empty()) {
                pMain->SetControlText(IDC_MESSAGE, DictionaryText(44) + ": " + strText);
                pMain->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlEnabled);
            }
        }
    }

    // 9. A new round's rows on the scoreboard.
    if (engine.m_pScoreboard && nHeat == 1 && nStint == 1) Scoreboard().InitScoreBoard();
}

std::string CRaceManagerHeatRace::GetStatusText()
{
    const int nRounds = GetNumberOfRounds();
    // A race of one round or less uses the base status text.
    if (nRounds <= 1) return CRaceManagerBase::GetStatusText();
    const std::string strName = g_pEngine ? g_pEngine->GetRaceTypeName() : std::string();
    // For example "3/6 [2/4 Name*2]": stint 3 of 6, heat 2 of 4, and the total number of rounds
    // after the race type name.
    return CUtil::FormatC("%d/%d [%d/%d %s*%d]", static_cast<int>(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          static_cast<int>(g_pSettings->Heat.Get()), GetNumberOfHeats(), strName.c_str(), nRounds);
}

void CRaceManagerHeatRace::ResetScoreBoard()
{
    TRACE_ENTER();
    // The base reset runs before the rows are built again.
    CRaceManagerBase::ResetScoreBoard();
    Scoreboard().InitScoreBoard();
}

bool CRaceManagerHeatRace::IsResultSortDescending()
{
    // The result is sorted descending when the running format counts in laps.
    return RunningFormat().IsResultInLaps();
}

int CRaceManagerHeatRace::GetResultSortColumn()
{
    CRaceManagerBase& current = RunningFormat();
    // Formats with results per round sort by column 9 with one round and 25 otherwise; others by
    // round + 8, e.g. round 3 sorts by column 11. The round comes from the engine when there is
    // one, else from the setting.
    if (current.HasResultsPerRound()) return current.GetNumberOfRounds() < 2 ? 9 : 25;
    const int nRound = g_pEngine ? g_pEngine->GetRound() : static_cast<int>(g_pSettings->Round.Get());
    return nRound + 8;
}

bool CRaceManagerHeatRace::NeedsZoneCorrection(int nLane)
{
    // Only duration style 0 is checked; challenge mode then always corrects.
    if (g_pSettings->RaceDurationStyle.Get() != 0) return false;
    if (g_pSettings->ChallengeMode.Get()) return true;
    if (nLane < 0 || nLane >= 8 || !g_pEngine) return false;
    // The driver has just finished his last stint of the round.
    const long nStintTime = g_pSettings->StintTime.Get();
    long nRoundTime = CActiveLanes::GetInstance()->CountActiveLanes() * nStintTime;
    if (g_pSettings->HalfTrackUsed.Get()) nRoundTime /= 2;
    // With 4 active lanes and a stint time of 120, the round time is 480 (240 on half track); a
    // lane that has raced 360 gives 120 + 360 = 480, so it is corrected.
    return nStintTime + g_pEngine->m_lanes[nLane].nTimeRaced == nRoundTime;
}

int CRaceManagerHeatRace::GetResetChoices()
{
    // Choice 1 is always offered. While a race is in progress with an engine, bit 2 is added from
    // heat 2 on and bit 4 from stint 2 on; heat 3, stint 1 gives 3.
    int nChoices = 1;
    if (g_pSettings->RaceInProgress.Get() && g_pEngine) {
        if (g_pEngine->GetHeat() >= 2) nChoices |= 2;
        if (g_pEngine->GetStint() >= 2) nChoices |= 4;
    }
    return nChoices;
}

bool CRaceManagerHeatRace::ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption)
{
    TRACE_ENTER();
    if (pSetup) {
        if (pSetup->bChallengeMode) strWarnings += DictionaryText(500);
        if (pSetup->bHalfTrack) strWarnings += DictionaryText(501);
        if (pSetup->bRaceByLaps) strWarnings += DictionaryText(502);
        const int nLanes = TrackLaneCount();
        bool bDisabled = false;
        for (int k = 0; k < nLanes; ++k) {
            const long nRotation =
                pSetup->bHalfTrack ? g_pSettings->LaneRotationHalf[k].Get() : g_pSettings->LaneRotation[k].Get();
            bDisabled = bDisabled || nRotation <= 0;
        }
        if (bDisabled) strWarnings += DictionaryText(503);
        const bool bDebugLayout = g_pEngine && g_pEngine->bDebugLayout;
        const long nIntermission = WholeNumber(pSetup->strIntermission);
        // Intermissions of 1 to 19 warn unless the debug layout is on or bOption is set; 0 gives
        // no warning.
        if (!bDebugLayout && !bOption && nIntermission >= 1 && nIntermission <= 19) strWarnings += DictionaryText(507);
        // A stint time of 900 or more warns only with duration style 0, and not for big rotation,
        // races by laps or bOption.
        if (g_pSettings->RaceDurationStyle.Get() == 0 && !bOption && WholeNumber(pSetup->strStintTime) >= 900 &&
            !pSetup->bBigRotation && !pSetup->bRaceByLaps)
            strWarnings += DictionaryText(538);
    }
    // The base checks run whatever was found here, and their result is the one returned.
    return CRaceManagerBase::ValidateSetup(pSetup, strWarnings, bOption);
}
