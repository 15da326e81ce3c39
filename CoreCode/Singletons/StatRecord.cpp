/*
 * Gives a new record a no-time best lap on every lane and marks each stint lane -1, none.
 */
#include "CoreCode/Singletons/StatRecord.h"

#include "CoreCode/Foundation/RaceTime.h"

#include <algorithm>
#include <iterator>

StructStatRecord::StructStatRecord() : fBestLapOverall(NO_TIME_F)
{
    std::fill(std::begin(fBestLap), std::end(fBestLap), NO_TIME_F);
    std::fill(std::begin(nStintLane), std::end(nStintLane), -1);
}
