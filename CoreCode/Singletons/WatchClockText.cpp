// The race clock's text on the main window: the wall clock, the race time
// elapsed or the time remaining.
#include "CoreCode/Singletons/Watch.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <cstdio>

namespace {
// Without settings loaded (g_pSettings null) the clock shows 24-hour time.
bool Setting12HourClock() { return g_pSettings ? g_pSettings->Key12HourClock.Get() : false; }

std::string FormatHms(unsigned nHours, unsigned nMinutes, unsigned nSeconds)
{
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%02u:%02u:%02u", nHours, nMinutes, nSeconds);
    return sz;
}

// Hours are not wrapped at 24; for example 3725 s gives 3725/3600 = 1, (3725/60)%60 = 62%60 = 2
// and 3725%60 = 5, so "01:02:05".
std::string FormatSeconds(uint32_t nSeconds) { return FormatHms(nSeconds / 3600, (nSeconds / 60) % 60, nSeconds % 60); }
}  // namespace

std::string CWatch::FormatClock()
{
    TRACE_ENTER();
    switch (m_nDisplayMode.load()) {
    case eDisplayWallClock: {
        const structLocalTime now = GetLocalTimeNow();
        int nHour = now.nHour;
        // In 12-hour mode hours 0 to 11 stay as they are with "am", 12 stays 12 with "pm", and 13
        // to 23 drop by 12, so 15 shows as 03 with "pm".
        if (Setting12HourClock()) {
            if (nHour < 12) {
                m_strAmPm = "am";
                m_strAmPmStacked = "A\nM";
            } else {
                m_strAmPm = "pm";
                m_strAmPmStacked = "P\nM";
                if (nHour > 12) nHour -= 12;
            }
        } else {
            // Clearing both suffixes keeps a 24-hour tick from showing an "am" or "pm" left over
            // from an earlier 12-hour tick.
            m_strAmPm.clear();
            m_strAmPmStacked.clear();
        }
        m_strClock = FormatHms(static_cast<unsigned>(nHour), static_cast<unsigned>(now.nMinute),
                               static_cast<unsigned>(now.nSecond));
        break;
    }
    // Race time is cut to whole seconds: 61999 ms gives 61 s, shown as "00:01:01".
    case eDisplayElapsed: m_strClock = FormatSeconds(GetRaceTime() / 1000); break;
    case eDisplayRemaining: m_strClock = FormatSeconds(static_cast<uint32_t>(GetRemainingSeconds())); break;
    // eDisplayNone or any unknown mode gives an empty clock.
    default: m_strClock.clear(); break;
    }
    // The text is kept in m_strClock, which GetClockText returns until the next FormatClock.
    return m_strClock;
}

std::string CWatch::GetAmPmText() const
{
    // The stacked suffix is also empty in 24-hour mode, because FormatClock cleared it.
    return m_nDisplayMode.load() == eDisplayWallClock ? m_strAmPmStacked : std::string();
}

std::string CWatch::GetClockText() const
{
    // The suffix is joined after a space and is empty in 24-hour mode.
    if (m_nDisplayMode.load() == eDisplayWallClock) return m_strClock + " " + m_strAmPm;
    return m_strClock;
}
