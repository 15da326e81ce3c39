/*
 * Creates CDigital lazily on first GetInstance and deletes it on DestroyInstance; the constructor
 * gives all five mode flags one value, 1 when the lane services host reports decoder-mode support,
 * else 0.
 */
#include "Digital.h"

#include "LaneServicesHost.h"
#include "TraceLog.h"

CDigital* CDigital::s_pInstance = nullptr;

CDigital* CDigital::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CDigital;
    return s_pInstance;
}

void CDigital::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CDigital::CDigital()
{
    TRACE_ENTER();
    const unsigned char bOffered = LaneServicesHost().SupportsDecoderModes() ? 1 : 0;
    bAnalogInverted = bDecoderModes = bCarreraDigital = bSSD = bMAGRacing = bOffered;
}

bool CDigital::IsDigitalDecoding(const std::string& strDecoding)
{
    return strDecoding == "Carrera Digital" || strDecoding == "MAG-Racing" || strDecoding == "SSD";
}
