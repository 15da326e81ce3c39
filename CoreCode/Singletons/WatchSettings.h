// The settings the race clock reads, until the settings store is connected:
// RaceDurationStyle (0 time, 1 heat laps, 2 stint laps, 3 every lane
// finished), NumberOfLanes and 12HourClock, with the store's defaults.
#pragma once

#include <atomic>

struct structWatchSettings
{
    std::atomic<long> nRaceDurationStyle{0};
    std::atomic<long> nNumberOfLanes{8};
    std::atomic<bool> b12HourClock{false};
};

structWatchSettings& WatchSettings();
