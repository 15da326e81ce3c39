/*
 * Turns a lap time into a displayed speed. Speed does the arithmetic from explicit settings,
 * ComputeSpeed feeds it the program settings, and FormatSpeed and FormatSpeedWithUnit render the
 * result with the unit text. The single instance is created on first use and can be destroyed and
 * built again.
 */
#include "CoreCode/Lanes/SpeedDisplay.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <charconv>
#include <mutex>

namespace {
// A lap time counts when above 0 and below the no-time value.
bool IsLapTime(double dLapTime)
{
    return dLapTime > 0 && dLapTime < static_cast<double>(99.999f);
}
}  // namespace

std::atomic<CSpeedDisplay*> CSpeedDisplay::s_pInstance{nullptr};

namespace {
std::mutex g_speedDisplayInstanceLock;
}

CSpeedDisplay* CSpeedDisplay::GetInstance()
{
    // Fast path without the lock; the second check under the lock keeps two threads from each
    // creating an instance.
    if (CSpeedDisplay* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_speedDisplayInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CSpeedDisplay);
    return s_pInstance.load();
}

void CSpeedDisplay::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_speedDisplayInstanceLock);
    // The pointer is cleared before the delete, so a later GetInstance builds a fresh instance.
    delete s_pInstance.exchange(nullptr);
}

double CSpeedDisplay::Speed(double dLapTime, long nTrackLength, bool bUSMessures, const std::string& strScale)
{
    if (!IsLapTime(dLapTime)) return 0;
    // Example: a 20 m track lapped in 4 s gives 5 m/s, which times 3.6 is 18 km/h.
    double s = static_cast<double>(nTrackLength) / dLapTime * 3.6;  // m/s to km/h
    if (bUSMessures) s = s / 5.28;  // the length in feet, the speed in mph
    // The first two characters of the scale text are skipped before conversion, and a result of 1
    // or less leaves the speed unscaled.
    const double dScale = ConvertCsTimeToNumber(strScale.size() > 2 ? strScale.substr(2) : std::string());
    if (dScale > 1) s = s * dScale;
    return s;
}

std::string CSpeedDisplay::FormatFixed3(double dValue)
{
    // Room for the largest double written out in full (309 digits and the decimals).
    char buf[320];
    const auto result = std::to_chars(buf, buf + sizeof(buf), dValue, std::chars_format::fixed, 3);
    std::string strText(buf, result.ptr);
    // Pads on the left to a width of five, as %5.3f would, and std::to_chars writes the decimal
    // point without regard to the locale.
    if (strText.size() < 5) strText.insert(0, 5 - strText.size(), ' ');
    return strText;
}

double CSpeedDisplay::ComputeSpeed(double dLapTime)
{
    return Speed(dLapTime, g_pSettings->TrackLength.Get(), g_pSettings->USMessures.Get(), g_pSettings->Scale.Get());
}

std::string CSpeedDisplay::FormatSpeed(double dLapTime)
{
    if (!IsLapTime(dLapTime)) return std::string();
    return FormatFixed3(ComputeSpeed(dLapTime));
}

std::string CSpeedDisplay::FormatSpeedWithUnit(double dLapTime)
{
    return FormatSpeed(dLapTime) + " " + GetUnitText();
}

std::string CSpeedDisplay::GetUnitText()
{
    return AppContext().GetText(g_pSettings->USMessures.Get() ? 681 : 682);
}
