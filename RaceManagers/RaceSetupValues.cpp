/*
 * Builds the values the race-setup dialog opens with from a settings store. Check boxes are copied
 * as booleans, and numeric options become decimal text through std::to_string.
 */
#include "RaceManagers/RaceSetupValues.h"

#include "CoreCode/Settings/ProgramSettings.h"

CRaceSetupValues CRaceSetupValues::FromSettings(const CProgramSettings& settings)
{
    CRaceSetupValues values;
    values.bChallengeMode = settings.ChallengeMode.Get();
    values.bHalfTrack = settings.HalfTrackUsed.Get();
    // Duration style 0 means by time; any other style gives true.
    values.bRaceByLaps = settings.RaceDurationStyle.Get() != 0;
    values.bBigRotation = settings.StintBeforeHeat.Get();
    values.strIntermission = std::to_string(settings.Intermission.Get());
    values.strStintTime = std::to_string(settings.StintTime.Get());
    values.strRounds = std::to_string(settings.MaxRound.Get());
    values.strPromotingSeeding = std::to_string(settings.PromotingSeeding.Get());
    values.strPromotingAdvancing = std::to_string(settings.PromotingAdvancing.Get());
    values.strCrashAndBurnNumbersPerStint = std::to_string(settings.CrashAndBurnNumbersPerStint.Get());
    values.strCrashAndBurnDuration = std::to_string(settings.CrashAndBurnDuration.Get());
    return values;
}
