#include "CoreCode/RaceControl/RaceService.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Engine/LapServices.h"
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/PowerRelay.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- saved power situation

void structPowerSituation::SaveAndStopCounting()
{
    CEngine* pEngine = g_pEngine;
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    for (int i = 0; i < 8; ++i) {
        bCounting[i] = pEngine ? static_cast<unsigned char>(pEngine->m_lanes[i].bCounting) : 0;
        if (pEngine) pEngine->m_lanes[i].bCounting = 0;
    }
    nPoweredLanes = pRelay->GetPoweredLanes();
    nPowerState = pRelay->GetState();
}

void structPowerSituation::RestoreCounting() const
{
    if (CEngine* pEngine = g_pEngine)
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bCounting = bCounting[i];
}

void structPowerSituation::RestorePower() const
{
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    pRelay->PowerOff(0xFF, nPowerState);
    pRelay->PowerOn(nPoweredLanes, nPowerState);
}

// ---- drive home

void CDriveHome::Begin()
{
    TRACE_ENTER();
    LapServices().WaitAnnouncerIdle();
    m_saved.SaveAndStopCounting();
    const long nSeconds = g_pSettings ? g_pSettings->DriveHomeTime.Get() : 10;
    CWatch::GetInstance()->Start(static_cast<double>(nSeconds), false, CWatch::eDisplayRemaining, false);
    CPowerRelay::GetInstance()->PowerOn(0xFF, ePowerDriveHome);
    m_bActive = true;
}

void CDriveHome::End()
{
    TRACE_ENTER();
    CPowerRelay::GetInstance()->PowerOff(0xFF, ePowerOff);
    m_saved.RestoreCounting();
    m_saved.RestorePower();
    AnnouncerQueue().Add("..\\Common\\Bell.wav");
    m_bActive = false;
}

// ---- warm-up

void CWarmUp::Begin(bool bWithStartSound)
{
    TRACE_ENTER();
    m_saved.SaveAndStopCounting();
    if (bWithStartSound) {
        AnnouncerQueue().Add("..\\Common\\GentelmenStartYouEngines.wav");
        LapServices().WaitAnnouncerIdle();
    }
    const long nSeconds = g_pSettings ? g_pSettings->WarmUpTime.Get() : 60;
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->Start(static_cast<double>(nSeconds), false, CWatch::eDisplayRemaining, false);
    CPowerRelay::GetInstance()->OccupiedLanesOn();
    if (g_pSettings && g_pSettings->Key10SecWarning.Get()) pWatch->SetWarnings(static_cast<int>(nSeconds), true, false);
    if (g_pEngine) g_pEngine->SetRaceState(eRaceStateWarmUp);
    m_bActive = true;
}

void CWarmUp::End()
{
    TRACE_ENTER();
    if (!m_bActive) return;
    m_saved.RestoreCounting();
    m_saved.RestorePower();
    CWatch::GetInstance()->EndCountdownNow();
    m_bActive = false;
}

// ---- lane power save (track test)

void CLanePowerSave::Save()
{
    TRACE_ENTER();
    m_saved.SaveAndStopCounting();
    CPowerRelay::GetInstance()->PowerOff(0xFF, ePowerTrackTest);
}

void CLanePowerSave::Restore()
{
    TRACE_ENTER();
    m_saved.RestoreCounting();
    m_saved.RestorePower();
}

void CLanePowerSave::PowerOn(uint8_t nMask)
{
    CPowerRelay::GetInstance()->PowerOn(nMask, ePowerTrackTest);
}

void CLanePowerSave::PowerOff(uint8_t nMask)
{
    CPowerRelay::GetInstance()->PowerOff(nMask, ePowerTrackTest);
}

// ---- companion notices

std::string CExternalNotifier::SocketPath()
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string strFolder = (pszRuntime && *pszRuntime) ? std::string(pszRuntime) : AppContext().GetDataPath();
    if (!strFolder.empty() && strFolder.back() != '/') strFolder += '/';
    return strFolder + WINDOW_CLASS;
}

void CExternalNotifier::Notify(int nCode)
{
    const std::string strPath = SocketPath();
    sockaddr_un addr{};
    if (strPath.size() >= sizeof(addr.sun_path)) return;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, strPath.c_str(), strPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    char szText[64];
    const int nLen = std::snprintf(szText, sizeof szText, "%s %d %d", MESSAGE_NAME, nCode, 0);
    // Nobody listening (no socket, or a full queue) is not an error.
    (void)::sendto(fd, szText, static_cast<size_t>(nLen), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::close(fd);
}

// ---- lane countdowns

namespace {
uint32_t RaceClockNow()
{
    return CWatch::GetInstance()->GetTime();
}
}  // namespace

void CLaneCountdown::Reset()
{
    const uint32_t nNow = RaceClockNow();
    for (int i = 0; i < 8; ++i) {
        m_nDeadline[i] = nNow;
        m_nState[i] = eIdle;
    }
}

void CLaneCountdown::SetSeconds(int nLane, int nSeconds)
{
    if (!InRange(nLane)) return;
    const uint32_t nNow = RaceClockNow();
    if (nSeconds > 0) {
        m_nDeadline[nLane] = nNow + static_cast<uint32_t>(nSeconds) * 1000u;
        m_nState[nLane] = eRunning;
    } else {
        m_nDeadline[nLane] = nNow;
        m_nState[nLane] = eIdle;
    }
}

int CLaneCountdown::GetRemainingSeconds(int nLane)
{
    if (!InRange(nLane)) return 0;
    // Signed: a deadline already past gives a negative difference.
    const int64_t nDiff = static_cast<int64_t>(static_cast<int32_t>(m_nDeadline[nLane] - RaceClockNow()));
    const int64_t r = (nDiff + 999) / 1000;
    if (r > 0) return static_cast<int>(r);
    if (m_nState[nLane] == eRunning) m_nState[nLane] = eExpired;
    return 0;
}

std::string CLaneCountdown::FormatRemaining(int nLane)
{
    const int n = GetRemainingSeconds(nLane);
    char sz[32];
    std::snprintf(sz, sizeof sz, "%02d:%02d", n / 60, n % 60);
    return sz;
}

bool CLaneCountdown::TakeExpired(int nLane)
{
    if (!InRange(nLane)) return false;
    GetRemainingSeconds(nLane);
    if (m_nState[nLane] != eExpired) return false;
    m_nState[nLane] = eIdle;
    return true;
}
