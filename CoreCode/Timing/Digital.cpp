/*
 * Keeps one lazily created, process-wide CDigital whose five mode flags are set or cleared
 * together, depending on whether the lane services host reports decoder-mode support.
 */
#include "CoreCode/Timing/Digital.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/LaneServicesHost.h"

#include <mutex>

std::atomic<CDigital*> CDigital::s_pInstance{nullptr};

namespace {
std::mutex g_digitalInstanceLock;
}

CDigital* CDigital::GetInstance()
{
    if (CDigital* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_digitalInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CDigital);
    return s_pInstance.load();
}

void CDigital::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_digitalInstanceLock);
    // Clearing the pointer in the same step lets a later GetInstance build a fresh instance.
    delete s_pInstance.exchange(nullptr);
}

CDigital::CDigital()
{
    TRACE_ENTER();
    Refresh();
}

void CDigital::Refresh()
{
    const unsigned char bOffered = LaneServicesHost().SupportsDecoderModes() ? 1 : 0;
    bAnalogInverted = bDecoderModes = bCarreraDigital = bSSD = bMAGRacing = bOffered;
}

bool CDigital::IsDigitalDecoding(const std::string& strDecoding)
{
    // The comparison is exact and case-sensitive; any other value, the empty string included,
    // counts as not digital.
    return strDecoding == "Carrera Digital" || strDecoding == "MAG-Racing" || strDecoding == "SSD";
}
