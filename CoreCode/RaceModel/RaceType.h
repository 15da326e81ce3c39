// The race-format numbers.
#pragma once

enum ERaceType {
    eRaceTypeFreePractice = 0,
    eRaceTypeTimedPractice = 1,
    eRaceTypeQueuedPractice = 2,
    eRaceTypeNamedPractice = 3,
    eRaceTypeQualifying = 4,
    eRaceTypeHeatRace = 5,
    eRaceTypeBestOfRounds = 6,
    eRaceTypeMoveUpHeatRace = 7,
    eRaceTypeTeamRace = 8,
    eRaceTypeISRATeamRace = 9,
    eRaceTypeTimeTrial = 10,
    eRaceTypeCrashAndBurn = 11,
    eRaceTypeSpeedway = 12,
    eRaceTypeTimeSeller = 13,
    eRaceTypeHighScoreList = 14,
    eRaceTypeQ1Q2Q3 = 15,
    eRaceTypeUSNationals = 16,
    eRaceTypeCount = 17,  // no format has it: the engine's value before the first SetRaceType
};
