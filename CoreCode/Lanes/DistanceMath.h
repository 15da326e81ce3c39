// Arithmetic on distances. A distance is one double: whole laps in the
// integer part and the track sections passed in the fraction, as sections
// divided by 10 (or by 100 when the track has more than ten sections). So
// with 4 sections 2.3 is two laps and three sections, and 2.3 + 1.2 is 4.1.
#pragma once

#include <atomic>

class CDistanceMath
{
public:
    static CDistanceMath* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CDistanceMath* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();

    // On the track of the settings (TrackSections, StartLinePos,
    // ReverseTrackDirection).
    double Add(double a, double b);
    double Subtract(double a, double b);
    double LapFractionToSections(double x);
    double SectionsToLapFraction(double x);
    bool IsWholeLap(double x);
    double GetFirstLapFraction();

    // The same for a given number of track sections.
    static int SectionDivisor(long nTrackSections);        // 100 above 10 sections, else 10
    static double LastSectionFraction(long nTrackSections);  // (sections - 1) / divisor
    static double AddOn(double a, double b, long nTrackSections);
    static double SubtractOn(double a, double b, long nTrackSections);
    static double LapFractionToSectionsOn(double x, long nTrackSections);
    static double SectionsToLapFractionOn(double x, long nTrackSections);
    static double FirstLapFraction(long nTrackSections, long nStartLinePos, bool bReverseTrackDirection);
    // The fraction is below 0.005 (compared in single precision).
    static bool IsWholeLapValue(double x);

private:
    CDistanceMath() = default;
    static std::atomic<CDistanceMath*> s_pInstance;
};
