/*
 * Supplies the calendar hook's default source: the real-time clock converted to local calendar
 * fields, with the sub-second part kept as milliseconds.
 */
#include "Platform/TimeAndThreads/Calendar.h"

#include <ctime>
#include <sys/time.h>

namespace {
structLocalTime SystemLocalTime()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tmLocal{};
    time_t t = ts.tv_sec;
    localtime_r(&t, &tmLocal);
    structLocalTime lt;
    lt.nYear = tmLocal.tm_year + 1900;
    lt.nMonth = tmLocal.tm_mon + 1;
    lt.nDay = tmLocal.tm_mday;
    lt.nHour = tmLocal.tm_hour;
    lt.nMinute = tmLocal.tm_min;
    lt.nSecond = tmLocal.tm_sec;
    // Truncates, so 999,999,999 ns gives 999 and the field stays within 0..999.
    lt.nMilliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    lt.nDayOfWeek = tmLocal.tm_wday;
    return lt;
}
}  // namespace

CCalendarSourceHook::Function& CCalendarSourceHook::DefaultForm()
{
    static Function s_fnSystem = SystemLocalTime;
    return s_fnSystem;
}
