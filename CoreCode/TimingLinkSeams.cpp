#include "TimingLinkSeams.h"

#include <atomic>
#include <chrono>

namespace {
uint32_t SteadyMs()
{
    static const auto s_start = std::chrono::steady_clock::now();
    auto d = std::chrono::steady_clock::now() - s_start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::atomic<PFN_LINK_CLOCK> g_pfnTime{nullptr};
std::atomic<PFN_LINK_CLOCK> g_pfnRunning{nullptr};

std::atomic<IChronzetHost*> g_pHost{nullptr};
}  // namespace

uint32_t LinkClockTime()
{
    PFN_LINK_CLOCK pfn = g_pfnTime.load();
    return pfn ? pfn() : SteadyMs();
}

uint32_t LinkClockRunningMs()
{
    PFN_LINK_CLOCK pfn = g_pfnRunning.load();
    return pfn ? pfn() : SteadyMs();
}

void SetLinkClock(PFN_LINK_CLOCK pfnTime, PFN_LINK_CLOCK pfnRunningMs)
{
    g_pfnTime = pfnTime;
    g_pfnRunning = pfnRunningMs;
}

IChronzetHost& ChronzetHost()
{
    static IChronzetHost s_null;
    IChronzetHost* p = g_pHost.load();
    return p ? *p : s_null;
}

void SetChronzetHost(IChronzetHost* pHost)
{
    g_pHost = pHost;
}
