// The values of the race-setup dialog that the race formats read and write
// while the dialog is open: its current, not yet saved choices. The formats'
// race-config and validation operations receive this object instead of the
// dialog, so they can be driven and tested without any window.
#pragma once

#include <string>

class CProgramSettings;

struct CRaceSetupValues
{
    bool bChallengeMode = false;  // challenge-mode check box
    bool bHalfTrack = false;      // half-track check box
    bool bRaceByLaps = false;     // set when the race is not run by time
    bool bBigRotation = false;    // big-rotation check box (StintBeforeHeat)

    // Texts exactly as typed in the dialog's edit fields.
    std::string strIntermission;        // whole seconds
    std::string strStintTime;           // whole seconds (laps when run by laps)
    std::string strRounds;              // best of rounds
    std::string strPromotingSeeding;    // move-up heat race
    std::string strPromotingAdvancing;  // move-up heat race
    std::string strCrashAndBurnNumbersPerStint;  // track calls per stint
    std::string strCrashAndBurnDuration;         // seconds

    bool operator==(const CRaceSetupValues&) const = default;

    // The values as the dialog shows them when it opens: from the race
    // options of a settings store (numbers as "%d", race by laps for every
    // duration style but 0).
    static CRaceSetupValues FromSettings(const CProgramSettings& settings);
};
