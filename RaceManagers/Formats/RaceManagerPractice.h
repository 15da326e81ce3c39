// Free practice (race type 0, and the format of every number no other format
// has), and what the practice formats share. In practice without an entry
// list (free and timed practice) every lane is open to whoever drives on it,
// laps count per lane, and the scoreboard names each row after its lane.
//
// Free practice starts as soon as its display is set up: all eight lanes
// powered, the race clock stopped and showing the time of day.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

// Practice periods always run by time. With any other duration style the
// race director is told that the style becomes race by time, with 3-minute
// periods and the given intermission (seconds), and the three settings are
// written; true when that happened.
bool ForceTimedPracticeDuration(int nIntermission);

// The controls every practice display sets alike: the heat field, warm-up and
// its sound disabled, zone correction and the bye-round button hidden,
// Start enabled, and the Start and Reset captions.
void SetupPracticeControls(IMainWindowSurface* pMain, const std::string& strHeat);

// The race clock for one practice period of StintTime: by time in
// remaining-time display with the optional ten-second warnings, or, with a
// lap-based duration style, by laps in elapsed-time display. Returns the
// start time the race clock reports.
double StartPracticePeriodClock(bool bSwitchPower);

// The start of a timed practice period: its clock with the lanes powered,
// then race state 1.
double StartTimedPracticePeriod();

// The intermission between two timed periods: race state 14 (lane change),
// the clock counting down Intermission seconds without switching power, and
// the intermission warnings when they are on. The race-state machine starts
// the next period when it runs out.
void StartPracticeIntermission(IMainWindowSurface* pMain);

// The scoreboard's name of a lane's row (lane 1-8): "lane-colour", and with
// a raceway name "lane-colour-raceway".
std::string PracticeLaneName(int nLane, const std::string& strRaceway = std::string());

// The lanes in use show no name and carry no entry (the lane records' car id
// becomes nCarId).
void OpenPracticeLanes(IMainWindowSurface* pMain, int nCarId);

// A scoreboard row of practice without an entry list: named after its lane
// (with the raceway's name when asked for and the link is active), the best
// lap as the score. Always true.
bool FillPracticeLaneRecord(structScoreboardRecord* pRecord, bool bWithRaceway);

class CRaceManagerPractice : public CRaceManagerBase
{
public:
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    double StartRaceClock() override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    bool SendsLaneRecords() override;
    bool IsPractice() override;
    bool ShowsTimeOfDay() override;
    bool IsResultInLaps() override;
    bool KeepsEntryAndResultEnabled() override;
    bool UsesTimeListLayout() override;
};
