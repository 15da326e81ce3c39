// The calendar clock used for file names and history lines: local time,
// replaceable so tests can fix the moment.
#pragma once

#include "Platform/Processes/ProcessService.h"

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

// Where the time of day comes from: the system's local time unless a test
// installed a fixed moment. Read from any thread.
class CCalendarSourceHook : public CProcessHook<CCalendarSourceHook, structLocalTime()>
{
public:
    static constexpr const char* kName = "CalendarSource";
    static Function& DefaultForm();  // the system's local time
};

// The time of day now, from the calendar source.
inline structLocalTime GetLocalTimeNow() { return CCalendarSourceHook::Get()(); }
