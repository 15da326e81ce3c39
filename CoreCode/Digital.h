// The track technology the lap-timer device decodes: analog, or one of the
// digital systems. The decoder modes are the values of the Decoding setting;
// the device says at start-up whether it supports them, and then all of them
// are offered.
#pragma once

#include <atomic>
#include <string>

class CDigital
{
public:
    // Created when the lap-timer link is opened; asks the device's support once.
    static CDigital* GetInstance();
    static void DestroyInstance();
    virtual ~CDigital() = default;

    // Whether a Decoding value names a digital system.
    static bool IsDigitalDecoding(const std::string& strDecoding);

    // Offered modes, read directly (all set together, or all clear).
    unsigned char bAnalogInverted = 0;
    unsigned char bDecoderModes = 0;
    unsigned char bCarreraDigital = 0;
    unsigned char bSSD = 0;
    unsigned char bMAGRacing = 0;

private:
    CDigital();
    static std::atomic<CDigital*> s_pInstance;
};
