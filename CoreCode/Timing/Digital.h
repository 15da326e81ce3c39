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
    // Created by the engine when the lap-timer link has opened and the
    // device's boot line has set the link's features; asks the device's
    // support once.
    static CDigital* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CDigital* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();
    virtual ~CDigital() = default;

    // Asks the device's support again: another device was connected (the
    // program setup's port search). GUI thread only, as every reader.
    void Refresh();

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
