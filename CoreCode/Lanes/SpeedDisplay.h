// A lap time turned into a speed: km/h from the track length in metres, or
// mph from a length in feet with USMessures; optionally scaled up to the
// real car's speed by the model scale ("1:32").
#pragma once

#include <atomic>
#include <string>

class CSpeedDisplay
{
public:
    static CSpeedDisplay* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CSpeedDisplay* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();

    double ComputeSpeed(double dLapTime);
    std::string FormatSpeed(double dLapTime);          // "%5.3f"; empty without a lap time
    std::string FormatSpeedWithUnit(double dLapTime);  // speed, a blank, the unit
    std::string GetUnitText();                         // "MPH" or "Km/h"

    // The same with the settings given.
    static double Speed(double dLapTime, long nTrackLength, bool bUSMessures, const std::string& strScale);
    // "%5.3f" in the "C" locale.
    static std::string FormatFixed3(double dValue);

private:
    CSpeedDisplay() = default;
    static std::atomic<CSpeedDisplay*> s_pInstance;
};
