/*
 * Reads the digits after a distance's point as sections and turns them into a lap fraction: with 4
 * sections, 3.2 gives 3.5.
 */
#include "CoreCode/Foundation/UtilEnvironment.h"

#include <cmath>

double IUtilEnvironment::SectionsToLapFraction(double dDistance)
{
    const int nSections = TrackSections();
    const double dWhole = std::floor(dDistance);
    if (nSections <= 0) return dWhole;
    const double dDivisor = nSections > 10 ? 100.0 : 10.0;
    return dWhole + dDivisor * (dDistance - dWhole) / nSections;
}
