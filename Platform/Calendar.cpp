/*
 * Returns the local calendar time from an installed replacement function when one is set,
 * otherwise from the real-time clock converted by localtime_r. One mutex guards the replacement,
 * so installing, testing and calling it do not race.
 */
#include "Platform/Calendar.h"

#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace {
std::mutex g_calendarLock;
std::function<structLocalTime()> g_source;
}  // namespace

structLocalTime GetLocalTimeNow()
{
    {
        std::lock_guard<std::mutex> lock(g_calendarLock);
        // The replacement is called while the lock is held, so it must not call SetCalendarSource
        // or HasCalendarSource; the non-recursive mutex would deadlock.
        if (g_source) return g_source();
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tmLocal{};
    time_t t = ts.tv_sec;
    localtime_r(&t, &tmLocal);
    structLocalTime lt;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the struct's ranges.
    lt.nYear = tmLocal.tm_year + 1900;
    lt.nMonth = tmLocal.tm_mon + 1;
    lt.nDay = tmLocal.tm_mday;
    lt.nHour = tmLocal.tm_hour;
    lt.nMinute = tmLocal.tm_min;
    lt.nSecond = tmLocal.tm_sec;
    // Nanoseconds are truncated to milliseconds: 999999999 gives 999.
    lt.nMilliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    lt.nDayOfWeek = tmLocal.tm_wday;
    return lt;
}

void SetCalendarSource(std::function<structLocalTime()> source)
{
    std::lock_guard<std::mutex> lock(g_calendarLock);
    g_source = std::move(source);
}

bool HasCalendarSource()
{
    std::lock_guard<std::mutex> lock(g_calendarLock);
    return static_cast<bool>(g_source);
}
