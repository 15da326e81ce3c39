// The qualification: one driver at a time drives a run of fixed length alone
// on the qualifying lane (or on every active lane), and the run's outcome
// becomes his qualifying result (stage 0) in the entry list. The running
// order is the entry list read backwards; a skipped driver may get a shorter
// bye run, or every driver a second run, after everyone else has run. The
// whole state lives in the entry list (an empty result: still to run; a bye
// time: a bye or second run pending) and the settings.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

class CRaceManagerQualifying : public CRaceManagerBase
{
public:
    ~CRaceManagerQualifying() override = default;

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    // Stores the run's result: 1 when nobody is left to run, else 0.
    int EndOfStint() override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    bool IsLaneInUse(int nLane) override;
    double StartRaceClock() override;
    int GetEntryOnLane(int nLane, int nHeat, int nStint) override;
    int GetNumberOfStints(int nHeat) override;
    void ResetScoreBoard() override;
    bool IsResultSortDescending() override;
    int GetResultSortColumn() override { return 3; }
    // The "Bye round / Next qual" button: skips or shortens the current run.
    void ByeRound(IMainWindowSurface* pMain) override;
    bool NeedsZoneCorrection(int nLane) override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    std::string GetQualResultText(int nEntry) override;
    // The pole as it stands with the lane's live best lap in place of the
    // entry's stored result (nothing is written).
    void ShowLiveQualResult(IMainWindowSurface* pMain, int nEntry, const std::string& strBestLap) override;
    double CorrectEntryResult(int nEntry, double dOld, double dNew, bool* pOut) override;

    bool SendsLaneRecords() override { return true; }
    bool ResendsLaneRecordsWhileRacing() override { return false; }
    bool AnnouncesLapTimes() override;
    bool IsResultInLaps() override;
    bool CountsTrackRecords() override { return true; }
    bool IsByeRoundRun() override { return m_bByeRoundRun; }
    bool PublishesResults() override { return true; }
    bool UsesTimeListLayout() override { return true; }
    bool SupportsJumpStartDetection() override { return false; }
    // The half-time driver change (race clock's alarm caller).
    void OnPreEndAlarm() override;
    bool ShowsDistanceAtEnd() override { return true; }
    int GetDurationStyle() override { return 0; }

    // The entry that runs n places after the next one (0: the next driver),
    // -1 for none; notes whether it is a bye or second run.
    int FindNextDriver(int n);
    // The entry with the best qualifying result so far, -1 for none; with
    // nLiveEntry >= 0 that entry's result is read as strLiveResult.
    int FindPoleEntry(int nLiveEntry = -1, const std::string& strLiveResult = std::string());
    // The pole line in the main window's message area.
    void ShowPole(IMainWindowSurface* pMain, int nLiveEntry = -1, const std::string& strLiveResult = std::string());

    // Lap mode: the result of a run is the laps driven (QualMode 1 and 4).
    static bool IsLapMode();
    // The qualifying lane setting, 0 (every active lane) or 1 to
    // NumberOfLanes; any other value is taken as 1.
    static int QualLane();

protected:
    // The stage the format runs: who drives next (n places on), which
    // result a run writes, whose pole the main window shows and how long a
    // first run lasts. The qualification has one stage (result 0); a
    // qualification in stages answers for its current stage.
    virtual int FindRunner(int n) { return FindNextDriver(n); }
    virtual int ResultStage() { return 0; }
    virtual int PoleStage() { return 0; }
    virtual long StageRunTime();

    // The running order over the entries below nLimit (read backwards) for
    // the result of nStage, then the pending bye and second runs of every
    // entry; bByeRun notes which pass found the driver.
    int SearchDriver(int n, int nStage, int nLimit, bool& bByeRun);
    // The lanes made ready for a run (the race position, the half-time
    // alarm, the lane records; a bye run starts from the stored result).
    void PrepareLanes();
    // Stores the run of the driver who just ran and puts the next one on the
    // qualifying lane(s); false (nothing changed) when nobody ran.
    bool StoreRunAndTakeNext(int& nNext);
    // The main display when nobody is left to run; the heat field shows strHeat.
    void ShowEndDisplay(IMainWindowSurface* pMain, const std::string& strHeat);
    // The main display for the next driver; the heat field shows strHeat.
    void ShowNextDriver(IMainWindowSurface* pMain, const std::string& strHeat);

    // The current driver was found in the pass of bye and second runs.
    bool m_bByeRoundRun = false;

private:
    // The qualifying value of an entry in a stage (the live text for nLiveEntry).
    static float QualValue(int nEntry, int nStage, int nLiveEntry, const std::string& strLiveResult);
    // The lane whose run counts; in time mode with every lane, the second
    // best lap over all lanes becomes that lane's second best.
    static int CountingLane();
    // Stores the run of the lane as entry e's result of the stage.
    static void StoreResult(int e, int nLane, int nStage);
};
