// The high-score list (race type 14): every race puts an anonymous run on
// each lane in use; the results are merged into the list of the ten best, a
// run that makes the list is celebrated with the waving flag and a cheer, and
// its driver is asked for a name. The entry list is the high-score list: the
// display cuts it to ten entries and appends the next race's runs behind them.
//
// A run's entry: Driver "(colour)" until named, Lane "n (colour)", the
// round-1 RaceResult (distance, or the finish time when every lane drives
// the laps), BestTime and BestLane, and TimeRaced, which marks a run not yet
// named (emptied once the driver has entered a name).
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

class CRaceManagerHighScoreList : public CRaceManagerBase
{
public:
    // The list keeps its ten best runs.
    static constexpr int eListLength = 10;

    // Chosen by the director (not taken back at start-up as the last
    // session's format): the list asks before it takes over other drivers.
    void OnActivate() override;
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    int EndOfStint() override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    int GetEntryOnLane(int nLane, int nHeat, int nStint) override;
    void AnnounceEndOfStint() override;
    bool IsResultSortDescending() override;
    int GetResultSortColumn() override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    bool HasLivePositions() override;
    bool SendsLaneRecords() override;
    bool IsResultInLaps() override;
    bool StoresLastTypeOfRace() override;
    bool CountsTrackRecords() override;
    bool UsesTimeListLayout() override;
    bool SupportsJumpStartDetection() override;
    bool UsesMonoPrediction() override;

    // The anonymous name of a run on the lane (0-7): "(colour)".
    static std::string RunName(int nLane);

    // True while the format posts the high-score rows itself; the scoreboard
    // records then pass unchanged.
    bool bSendingHighScores = false;

    // The question asked before the list first replaces an entry list that
    // holds other drivers (printf form: the number of entries).
    static const char* const kReplaceListQuestion;

private:
    // Stores each lane's run in its entry (result, time raced, best lap).
    void StoreRuns();
    // Asks the drivers of new runs in the top ten for their names; a track
    // record a named run set in this race takes the name.
    void PromptNewHighScores();
    // True when the entry list may become the high-score list: it holds only
    // runs, or the director said so (asked once for this format).
    bool MayTakeOverList();
    // An entry that is neither a run with a result nor an anonymous run.
    static bool IsOtherDriver(int nEntry);
    // The track records ("time|name" of each lane and place) as the race
    // found them, taken at every display set-up.
    void NoteTrackRecords();
    std::string m_recordsBefore[8][3];
    // Set when the list may be taken over without asking.
    bool m_bListConfirmed = true;
};
