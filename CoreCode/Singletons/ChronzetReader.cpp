// The reader thread: the device's bytes decoded into boot lines, status and
// count reports; a boot line answers a connect or tells of a device that
// restarted, a count report becomes a passing in its lane's queue or a power
// acknowledge.
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <chrono>
#include <cmath>

namespace {
const char kResetText[] = "Unexpected Chronzet reset";
const char kRestartsAtPowerOnEvent[] = "Chronzet restarts at each power-on: track power left off";

// How far the device's clock may be from where the program's clock says it
// must be, and still be taken as the clock it had (no restart): the times a
// report takes to be read, and the clocks' drift between two reports.
constexpr double kClockAgreementSeconds = 0.1;

long TicksPerSecond()
{
    long n = g_pSettings ? g_pSettings->TicksPerSec_A.Get() : 1000;
    return n > 0 ? n : 1000;  // a broken settings file never divides by zero
}
}  // namespace

void CChronzet::SetBootText(const std::string& strText)
{
    std::lock_guard<std::mutex> lock(m_bootLock);
    m_strBootText = strText;
}

std::string CChronzet::GetBootText()
{
    std::lock_guard<std::mutex> lock(m_bootLock);
    return m_strBootText;
}

void CChronzet::ReaderThread(std::shared_ptr<CHardwareAccess> pTransport)
{
    TRACE_ENTER();
    NameThisThread("laptimer read");
    m_readerEnded.Reset();
    m_readerRunning.Set();
    bool bBootSeen = false;
    CChronzetFrameDecoder decoder;
    for (;;) {
        unsigned char nByte = 0;
        m_bReaderAtRest = !decoder.InReport();
        const bool bRead = pTransport->ReadByte(&nByte, nullptr);
        m_bReaderAtRest = false;
        if (!bRead) {
            if (!pTransport->IsOpen()) {
                // Closed by the program: the reader ends. The device gone:
                // told, and read again once it is back.
                if (m_bClosing || !AwaitReturn(*pTransport)) break;
                // Back once it gave its boot line: a later one is a restart.
                bBootSeen = true;
                decoder.Reset();
                continue;
            }
            // A failed read on a port still open: the report in hand is
            // incomplete and is dropped; wait a little before reading again.
            decoder.Reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        switch (decoder.Feed(nByte)) {
        case CChronzetFrameDecoder::eNone: break;
        case CChronzetFrameDecoder::eBootLine: {
            const bool bFirst = !bBootSeen;
            SetBootText(decoder.GetBootText());
            OnBootLine(bBootSeen);
            // What follows the first boot line may be a car report: it waits
            // until the connect knows whether the track is digital.
            if (bFirst) m_featuresKnown.Wait();
            break;
        }
        case CChronzetFrameDecoder::eBootAbandoned: SetBootText(decoder.GetBootText()); break;
        case CChronzetFrameDecoder::eStatus: m_nStatus = decoder.GetStatus(); break;
        case CChronzetFrameDecoder::eCount: OnCountReport(decoder.GetKind(), decoder.GetTicks()); break;
        }
    }
    m_bReaderAtRest = true;
    m_readerRunning.Reset();
    m_readerEnded.Set();
}

bool CChronzet::MayHoldUnqueuedReports()
{
    if (!IsReading()) return false;
    if (!m_bReaderAtRest.load()) return true;
    std::shared_ptr<CHardwareAccess> pTransport = Transport();
    return pTransport && pTransport->UnreadBytes() > 0;
}

void CChronzet::OnBootLine(bool& bBootSeen)
{
    TRACE_ENTER();
    ResendDecoderMode();
    // A boot line answers a connect or tells of a restart: the reports
    // behind it may be on a clock started again.
    m_bMayHaveRestarted = true;
    if (bBootSeen) {
        // The device restarted during the connection: it forgot the mask and
        // the resolution.
        HistoryLog().WriteEvent(kResetText, 0.0);
        AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
        // One box at a time: a device that keeps restarting stacks no boxes.
        ShowOneBox(m_pResetBoxOpen, kResetText);
        // It forgot its settings, and its relays came up as they do: the
        // settings are sent as at the start, its power made the race's;
        // unless it restarts whenever the track is switched on (relays
        // without lash-back diodes): powering it again would restart it
        // again, for ever. Its lanes are left off then, and the director
        // told once what to mend.
        ResendDeviceSettings(true);
        const bool bHold = RestartsAtPowerOn();
        if (bHold && !m_bPowerHeld) {
            m_bPowerHeld = true;
            HistoryLog().WriteEvent(kRestartsAtPowerOnEvent, 0.0);
            TraceLine(std::string("Lap timer: ") + kRestartsAtPowerOnEvent);
            ShowOneBox(m_pPowerOnResetBoxOpen, RestartsAtPowerOnText());
        }
        MatchPowerSoon(bHold);
    }
    m_booted.Set();
    bBootSeen = true;
}

bool CChronzet::RestartsAtPowerOn()
{
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    const bool bClose =
        m_bHaveOnAck && !m_bRestartSinceOnAck && static_cast<uint32_t>(nNow - m_nOnAckAt) <= kRestartAfterPowerOnMs;
    m_bRestartSinceOnAck = true;
    m_nPowerOnRestarts = bClose ? m_nPowerOnRestarts + 1 : 0;
    return m_nPowerOnRestarts >= 2;
}

void CChronzet::ResendDeviceSettings(bool bBlindTime)
{
    TRACE_ENTER();
    SetMask(m_nLastMask);
    if (g_pSettings->TicksPerSec_A.Get() == 10000) QueueCommand(eCmdHighResolution);
    if (bBlindTime && m_nBlindTime.load() >= 0) SetBlindTime(m_nBlindTime.load());
}

void CChronzet::DropUnknownReport(unsigned char nKind)
{
    TRACE_ENTER();
    (void)nKind;
}

double CChronzet::DeviceTime(double dOwnClock)
{
    // The program's time, which the simulator's clock is too.
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    double dTime = m_dClockOffset + dOwnClock;
    if (m_bHaveDeviceTime && m_bMayHaveRestarted) {
        const double dExpected = m_dLastDeviceTime + static_cast<uint32_t>(nNow - m_nLastDeviceTimeAt) / 1000.0;
        if (dTime < m_dLastDeviceTime || std::abs(dTime - dExpected) > kClockAgreementSeconds) {
            m_dClockOffset = dExpected - dOwnClock;
            m_dClockJoin = m_dLastDeviceTime;
            dTime = dExpected;
            TraceLine(CUtil::FormatC("Lap timer: its clock started again, at %.4f s; joined on at %.4f s", dOwnClock,
                                     dExpected));
        }
    }
    m_bMayHaveRestarted = false;
    m_bHaveDeviceTime = true;
    m_dLastDeviceTime = dTime;
    m_nLastDeviceTimeAt = nNow;
    return dTime;
}

void CChronzet::OnCountReport(unsigned char nKind, uint32_t nTicks)
{
    const double dOwnClock = static_cast<double>(nTicks) / static_cast<double>(TicksPerSecond());
    const double dTime = DeviceTime(dOwnClock);
    char cKind = static_cast<char>(nKind);
    if (nKind >= '1' && nKind <= '8') {
        if (bCountLaps.load() == 0) return;
        int nLane = nKind - '1';
        if (m_bDigitalSystem.load()) {
            nLane = ChronzetHost().FindLaneForCar(nKind - '1');
            if (nLane < 0 || nLane > 7) return;  // the car is on no lane
        }
        if (m_pLanes) {
            structLane& lane = m_pLanes[nLane];
            if (bStartWatch.load() == 1) {
                lane.bHitSeen = 1;
                lane.bSkipNextHit = 0;
                return;
            }
            if (lane.bSkipNextHit) {
                lane.bSkipNextHit = 0;
                return;
            }
        }
        PushCounterMsg(nLane, cKind, dTime, dOwnClock);
    } else if (nKind >= 'a' && nKind <= 'h') {
        if (!m_bDigitalSystem.load() || bCountLaps.load() != 1) return;
        int nLane = ChronzetHost().FindLaneForCar(8 + nKind - 'a');
        if (nLane >= 0 && nLane <= 7) PushCounterMsg(nLane, cKind, dTime, dOwnClock);
    } else if (nKind == 'A' || nKind == 'D') {
        if (g_pSettings->RemoteTrackCallMode.Get() == 1) cKind = nKind == 'A' ? 'D' : 'A';
        PushCounterMsg(TRACK_CALL_CHANNEL, cKind, dTime, dOwnClock);
    } else if (nKind == 'N' || nKind == 'F') {
        if (nKind == 'N') {
            // A restart closely after it may be one the power-on caused.
            // One that no restart followed ends a row of them.
            if (m_bHaveOnAck && !m_bRestartSinceOnAck) m_nPowerOnRestarts = 0;
            m_bHaveOnAck = true;
            m_bRestartSinceOnAck = false;
            m_bPowerHeld = false;  // switched on again: the director's word
            m_nOnAckAt = CWatch::GetInstance()->GetTime();
            m_dLastOnAck = dTime;
        }
        m_dAckTime = dTime;
        m_powerAck.Set();
    } else {
        DropUnknownReport(nKind);
    }
}
