/*
 * Does the lap.section arithmetic on distances. Each settings-based method reads TrackSections,
 * and for the first lap also StartLinePos and ReverseTrackDirection, on every call. It then passes
 * them to its static counterpart, which works on the given section count. Add and subtract split
 * each value into whole laps and a section fraction, combine the fractions, and carry or borrow
 * one lap when the sections pass the track's last section. The two conversions map the section
 * fraction to a true lap fraction and back.
 */
#include "CoreCode/Lanes/DistanceMath.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <cmath>
#include <mutex>

std::atomic<CDistanceMath*> CDistanceMath::s_pInstance{nullptr};

namespace {
std::mutex g_distanceMathInstanceLock;
}

CDistanceMath* CDistanceMath::GetInstance()
{
    if (CDistanceMath* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_distanceMathInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CDistanceMath);
    return s_pInstance.load();
}

void CDistanceMath::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_distanceMathInstanceLock);
    delete s_pInstance.exchange(nullptr);
}

int CDistanceMath::SectionDivisor(long nTrackSections)
{
    return nTrackSections > 10 ? 100 : 10;
}

double CDistanceMath::LastSectionFraction(long nTrackSections)
{
    return static_cast<double>(nTrackSections - 1) / SectionDivisor(nTrackSections);
}

double CDistanceMath::AddOn(double a, double b, long nTrackSections)
{
    const double d = SectionDivisor(nTrackSections);
    const double dLast = LastSectionFraction(nTrackSections);
    const double fa = std::floor(a), fb = std::floor(b);
    double f = (a - fa) + (b - fb);
    // With 4 sections (d 10, dLast 0.3), 2.3 + 1.2 gives f 0.5. That lies above 0.3 by more than
    // half a section, so f becomes 0.5 - 0.4 + 1 = 1.1 and the result is 4.1; the half-section
    // margin absorbs rounding in the fractions.
    if (f - dLast > 0.5 / d) f = f - (dLast + 1 / d) + 1;  // the sections carry into a lap
    return fa + fb + f;
}

double CDistanceMath::SubtractOn(double a, double b, long nTrackSections)
{
    const double d = SectionDivisor(nTrackSections);
    const double dLast = LastSectionFraction(nTrackSections);
    const double fa = std::floor(a), fb = std::floor(b);
    double e = (a - fa) - (b - fb);
    // With 4 sections, 4.1 - 1.2 gives e -0.1, below -0.05, so e becomes 0.3 + 0.1 - 0.1 - 1 =
    // -0.7 and the result is 4 - 1 - 0.7 = 2.3, that is 17 - 6 = 11 sections.
    if (e < -0.5 / d) e = dLast + 1 / d + e - 1;  // borrow a lap
    return fa - fb + e;
}

double CDistanceMath::LapFractionToSectionsOn(double x, long nTrackSections)
{
    const double f = std::floor(x);
    // With 4 sections, half a lap 2.5 becomes 2 + 4 * 0.5 / 10 = 2.2, two laps and two sections;
    // with 0 sections the fraction becomes 0.
    return f + static_cast<double>(nTrackSections) * (x - f) / SectionDivisor(nTrackSections);
}

double CDistanceMath::SectionsToLapFractionOn(double x, long nTrackSections)
{
    // A track without sections has no section encoding: the value is a lap
    // fraction already (and a division by zero would give infinity).
    if (nTrackSections <= 0) return x;
    const double f = std::floor(x);
    // The inverse of the conversion above: 2.2 on 4 sections gives 2 + 10 * 0.2 / 4 = 2.5.
    return f + SectionDivisor(nTrackSections) * (x - f) / static_cast<double>(nTrackSections);
}

double CDistanceMath::FirstLapFraction(long nTrackSections, long nStartLinePos, bool bReverseTrackDirection)
{
    if (nTrackSections <= 0) return 0;
    const double dSections = static_cast<double>(nTrackSections);
    // With 4 sections and the start line at 1, the first lap is 3 / 4 = 0.75 forward and 1 / 4 =
    // 0.25 in reverse.
    if (bReverseTrackDirection) return static_cast<double>(nStartLinePos) / dSections;
    return static_cast<double>(nTrackSections - nStartLinePos) / dSections;
}

bool CDistanceMath::IsWholeLapValue(double x)
{
    // Only a small fraction counts: 2.999 has fraction 0.999 and is not whole, and -0.3 has
    // fraction 0.7 because floor gives -1.
    return x - std::floor(x) < static_cast<double>(0.005f);
}

double CDistanceMath::Add(double a, double b)
{
    return AddOn(a, b, g_pSettings->TrackSections.Get());
}

double CDistanceMath::Subtract(double a, double b)
{
    return SubtractOn(a, b, g_pSettings->TrackSections.Get());
}

double CDistanceMath::LapFractionToSections(double x)
{
    return LapFractionToSectionsOn(x, g_pSettings->TrackSections.Get());
}

double CDistanceMath::SectionsToLapFraction(double x)
{
    return SectionsToLapFractionOn(x, g_pSettings->TrackSections.Get());
}

bool CDistanceMath::IsWholeLap(double x)
{
    return IsWholeLapValue(x);
}

double CDistanceMath::GetFirstLapFraction()
{
    TRACE_ENTER();
    return FirstLapFraction(g_pSettings->TrackSections.Get(), g_pSettings->StartLinePos.Get(),
                            g_pSettings->ReverseTrackDirection.Get());
}
