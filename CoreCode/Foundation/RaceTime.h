// Race times are seconds in a double. The lap-time fields keep the system's
// single-precision "no time" value, so the constants below are floats widened
// to double, and every part compares against the same numbers.
#pragma once

// "No time" in every lap-time field: 99.999 as the single-precision value
// widened to double (99.9990005493164).
inline constexpr double NO_TIME = static_cast<double>(99.999f);
// The same in single precision, where a field keeps it as a float (the
// statistics).
inline constexpr float NO_TIME_F = static_cast<float>(NO_TIME);
// A time counts as present below this value (98.9990005493164).
inline constexpr double TIME_PRESENT_BELOW = static_cast<double>(98.999f);
// Best-lap and track-record comparisons use this margin in seconds.
inline constexpr double LAP_TIME_MARGIN = 0.00005;

inline bool IsTimePresent(double dSeconds)
{
    return dSeconds < TIME_PRESENT_BELOW;
}
