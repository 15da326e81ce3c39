// The interface of a race format. The engine owns one race format at a time
// and asks it, through the operations below, at every point where the
// formats differ. The base class holds the defaults every format starts
// from; free practice (RaceManagerPractice.h) is the format of every race
// type without one of its own.
//
// The operations are declared in one fixed order (the destructor first) that
// every format shares. Windows are reached only through the core view
// interfaces (main-window surface, entry grid, result page, race-setup
// values). Except where noted, every operation runs on the GUI thread.
#pragma once

#include "CoreCode/RaceModel/RaceFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IMainWindowSurface;
class IEntryGridModel;
class IResultPageSink;
struct CRaceSetupValues;
struct structScoreboardRecord;

class CRaceManagerBase : public IRaceFormat
{
public:
    // 0
    virtual ~CRaceManagerBase() = default;
    // 1-2: the race setup dialog's race-config button (temporary managers).
    virtual bool HasRaceConfigDialog();
    virtual void ShowRaceConfigDialog(CRaceSetupValues* pSetup);
    // 3: every 50 ms tick, after the engine polled the lap queues.
    virtual void OnTimerTick(IMainWindowSurface* pMain);
    // 4: whenever the main display is rebuilt.
    virtual void SetupMainDisplay(IMainWindowSurface* pMain);
    // 5: after the engine set the stint state to 1, and after a checkpoint restore.
    void StartOfStint() override;
    // 6: after the engine set the stint state to 2; 0 race goes on, 1 race
    // over, 2 the format changed the race setup.
    virtual int EndOfStint();
    // 7: race states 3 and 4; the format sets the next race state.
    virtual void AfterEndOfStint(IMainWindowSurface* pMain);
    // 8-13: the entry dialog.
    virtual void SetupEntryDialog(IEntryGridModel* pEntry);
    virtual void InitEntryDialog(IEntryGridModel* pEntry);
    virtual void UpdateEntryDialog(IEntryGridModel* pEntry);
    // Empties both lists, then appends one size and flag per heat.
    virtual void CalcHeatDistribution(int nDrivers, int nMaxPerHeat, std::vector<uint16_t>& heatSizes,
                                      std::vector<uint8_t>& heatFlags);
    virtual void AssignHeatsAndLanes(IEntryGridModel* pEntry);
    virtual void AssignTracks(IEntryGridModel* pEntry);
    // 14
    int GetNumberOfRounds() override;
    // 15: which lanes are armed and powered at a start.
    bool IsLaneInUse(int nLane) override;
    // 16: the device time that starting the race clock reports.
    virtual double StartRaceClock();
    // 17: sets the settings this format needs; true when something changed.
    virtual bool AdjustSettingsForRaceType();
    // 18: the entry on the lane in the given heat and stint, -1 for none.
    virtual int GetEntryOnLane(int nLane, int nHeat, int nStint);
    // 19-21
    virtual std::string GetStatusText();
    virtual int GetNumberOfStints(int nHeat);
    virtual int GetNumberOfHeats();
    // 22: as the run-out begins.
    virtual void AnnounceEndOfStint();
    // 23
    virtual void ResetScoreBoard();
    // 24-25: the result dialog's sort.
    virtual bool IsResultSortDescending();
    virtual int GetResultSortColumn();
    // 26
    virtual void ByeRound(IMainWindowSurface* pMain);
    // 27: a track call inside a race ends.
    void OnTrackCallEnd() override;
    // 28
    virtual void AddTeamRowsToResult(IResultPageSink* pResult);
    // 29
    virtual std::string GetDisplayName(int nEntry, const std::string& strDriver);
    // 30
    virtual std::string GetHtmlRowTag(int nRow);
    // 31
    virtual bool NeedsZoneCorrection(int nLane);
    // 32: writes the result value to show; false suppresses the record.
    virtual bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord);
    // 33: one statistics record from the message queue (a final row of a
    // linked copy): driver, comment, heat points, total points, lane, heat,
    // 0, best lap, an empty text, 0. The three values travel in single
    // precision, so a best lap of 4.512 stays 4.512.
    virtual void AddStatisticsRecord(const std::string& strText1, const std::string& strText2, float fHeatPoints,
                                     float fTotalPoints, int nLane, int nHeat, int n5, float fBestLap,
                                     const std::string& strText3, int n7);
    // 34
    virtual int GetDriversInHeat(int nHeat);
    // 35: bit 1 all, bit 2 heat, bit 4 stint.
    virtual int GetResetChoices();
    // 36: a text handed over by the QR-code scanner (on the GUI thread).
    virtual void OnQRCodeScanned(const std::string& strText);
    // 37-38
    virtual std::string GetEndOfRaceText();
    virtual int GetPrintFontSize();
    // 39-41
    virtual std::string GetResultHeadingForRound(int nIndex);
    virtual bool ShowsRoundColumns();
    virtual std::string GetQualResultText(int nEntry);
    // 42: a lane has a new best lap.
    virtual void ShowLiveQualResult(IMainWindowSurface* pMain, int nEntry, const std::string& strBestLap);
    // 43: a zone correction of an entry's result; returns the new result.
    virtual double CorrectEntryResult(int nEntry, double dOld, double dNew, bool* pOut);
    // 44-45
    virtual void BuildResultPage(IResultPageSink* pResult);
    // Asks the race director to confirm a setup with unusual options (the
    // warnings text); true when the setup may be taken over.
    virtual bool ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption);
    // 46-70: traits (no side effect).
    virtual bool HasLivePositions();
    virtual bool SendsLaneRecords();
    virtual bool ResendsLaneRecordsWhileRacing();
    virtual bool IsPractice();
    virtual bool IsHeatRace();
    virtual bool AnnouncesLapTimes();
    virtual bool ShowsTimeOfDay();
    virtual bool SortsScoreboard();
    virtual bool IsResultInLaps();
    bool AccumulatesRounds() override;
    virtual bool ResetsToFreePractice();
    virtual bool KeepsEntryAndResultEnabled();
    virtual bool RanksByBestLapTime();
    // Whether choosing this format also stores it as LastTypeOfRace.
    virtual bool StoresLastTypeOfRace();
    virtual bool CountsTrackRecords();
    virtual bool UsesPoints();
    bool HasResultsPerRound() override;
    virtual bool IsByeRoundRun();
    virtual bool AutoSavesAfterStint();
    virtual bool PublishesResults();
    virtual bool UsesCheckPoints();
    virtual bool UsesTimeListLayout();
    virtual bool SupportsJumpStartDetection();
    bool UsesMonoPrediction() override;
    virtual bool SuppressesHotKeys();
    // 71: every counted lap.
    virtual void OnLap(int nLane);
    // 72-74: on the race clock's alarm caller thread.
    virtual void OnPreEndAlarm();
    virtual void OnStopAndGoExpired(int nLaneMask);
    virtual void OnTrackCallAlarm();
    // The lanes whose time alarm came (CWatch::SetLaneTimeAlarm), on the same
    // thread; nothing in the base.
    virtual void OnLaneTimeUp(int nLaneMask);
    // Whether a passing of the lane that reached the program at nArrivedAt
    // (CWatch::GetTime) came outside the lane's own time (before it was sold,
    // or after its sold time ran out), however late it is taken up: then it
    // is no lap. None in the base.
    virtual bool IsOutsideLaneTime(int nLane, uint32_t nArrivedAt);
    // 75-78
    virtual int GetNumberOfQualStages();
    virtual bool ShowsDistanceAtEnd();
    int GetDurationStyle() override;
    virtual int GetRoundResultValues(float* pValues);
    // The engine has made this format its current one (after storing it), or
    // it stops being current (before the engine releases it, also as the
    // engine ends, when only the settings store is left). The race setup
    // dialog's temporary formats never hear either.
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // The whole race was reset (CEngine::ResetRace with all): results, lead
    // laps and times raced are empty again. A format puts back what it brings
    // into a race from outside it.
    virtual void AfterRaceReset() {}

protected:
    // The format the engine runs; this one when it runs none (a format that is
    // not the engine's, as in a test, answers for itself).
    CRaceManagerBase& RunningFormat();
    // A setting of the race's position (round, heat, stint, stage) as an int,
    // held to -1,000,000..1,000,000 so that no text or sum of it overflows.
    static int PositionSetting(long nValue);
    // Header 1159 and the lane total fields: finish times in two rows when
    // every lane drives the laps, otherwise total laps in one row.
    static void SetupTotalFields(IMainWindowSurface* pMain);
    // The assignment of heats and lanes, where a row for which bLeftOut holds
    // counts as a row without a driver (an empty function leaves none out).
    void AssignHeatsAndLanesLeavingOut(IEntryGridModel* pEntry, const std::function<bool(int)>& bLeftOut);
};

// The text of an entry's best result over rounds 1 to nRounds: the largest,
// or the smallest when every lane drives the laps (RaceDurationStyle 3); a tie
// keeps the earlier round.
std::string BestRoundResultText(int nEntry, int nRounds);
