/*
 * Turns a race-type number into a newly allocated race format object, and hands that switch out as
 * the program-formats hook's function so the wiring can install it.
 */
#include "RaceManagers/Formats/RaceFormats.h"

#include "CoreCode/RaceModel/RaceType.h"
#include "RaceManagers/Formats/RaceManagerBestOfRounds.h"
#include "RaceManagers/Formats/RaceManagerCrashAndBurn.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"
#include "RaceManagers/Formats/RaceManagerISRATeamRace.h"
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"
#include "RaceManagers/Formats/RaceManagerNamedPractice.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"
#include "RaceManagers/Formats/RaceManagerQ1Q2Q3.h"
#include "RaceManagers/Formats/RaceManagerQualifying.h"
#include "RaceManagers/Formats/RaceManagerQueuedPractice.h"
#include "RaceManagers/Formats/RaceManagerSpeedway.h"
#include "RaceManagers/Formats/RaceManagerTeamRace.h"
#include "RaceManagers/Formats/RaceManagerTimeSeller.h"
#include "RaceManagers/Formats/RaceManagerTimeTrial.h"
#include "RaceManagers/Formats/RaceManagerTimedPractice.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"

CRaceManagerBase* MakeRaceFormat(int nType)
{
    // Each call returns a fresh object that the caller owns; sixteen numbered cases map one type
    // each, e.g. eRaceTypeSpeedway gives a CRaceManagerSpeedway.
    switch (nType) {
    case eRaceTypeHeatRace: return new CRaceManagerHeatRace();
    case eRaceTypeBestOfRounds: return new CRaceManagerBestOfRounds();
    case eRaceTypeMoveUpHeatRace: return new CRaceManagerMoveUpHeatRace();
    case eRaceTypeTeamRace: return new CRaceManagerTeamRace();
    case eRaceTypeISRATeamRace: return new CRaceManagerISRATeamRace();
    case eRaceTypeCrashAndBurn: return new CRaceManagerCrashAndBurn();
    case eRaceTypeSpeedway: return new CRaceManagerSpeedway();
    case eRaceTypeHighScoreList: return new CRaceManagerHighScoreList();
    case eRaceTypeQualifying: return new CRaceManagerQualifying();
    case eRaceTypeUSNationals: return new CRaceManagerUSNationals();
    case eRaceTypeQ1Q2Q3: return new CRaceManagerQ1Q2Q3();
    case eRaceTypeTimeSeller: return new CRaceManagerTimeSeller();
    case eRaceTypeTimedPractice: return new CRaceManagerTimedPractice();
    case eRaceTypeQueuedPractice: return new CRaceManagerQueuedPractice();
    case eRaceTypeNamedPractice: return new CRaceManagerNamedPractice();
    case eRaceTypeTimeTrial: return new CRaceManagerTimeTrial();
    // Free practice, and every number no format has (negative ones too).
    default: return new CRaceManagerPractice();
    }
}

// Returns a reference, not a copy, so every caller shares the one stored function.
CProgramFormatsHook::Function& ProgramRaceFormats()
{
    // A function-local static, built from MakeRaceFormat on the first call, initialised once even
    // with concurrent callers and kept to process end, so the returned reference stays valid.
    static CProgramFormatsHook::Function s_formats(&MakeRaceFormat);
    return s_formats;
}
