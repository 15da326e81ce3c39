// The calendar clock used for file names and history lines: local time,
// replaceable so tests can fix the moment.
#pragma once

#include <functional>

struct structLocalTime
{
    int nYear = 0;    // e.g. 2026
    int nMonth = 0;   // 1..12
    int nDay = 0;     // 1..31
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMilliseconds = 0;
    int nDayOfWeek = 0;  // 0 = Sunday
};

structLocalTime GetLocalTimeNow();
// Replaces the clock (an empty function returns to the real one).
void SetCalendarSource(std::function<structLocalTime()> source);
// True while a replacement source is installed.
bool HasCalendarSource();
