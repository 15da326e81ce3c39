// The reopen watch: where a lost port may come back (each connect asks), and
// the reader thread's wait once it is lost: told once, the port let go and
// looked for every 250 ms by the stable names under /dev/serial/by-id/ that
// led to its device (by the port itself only when it had none, or when it
// is still the node its stable name leads to), until the lap timer is back
// or the link is closed. A device found there is the lap timer only once it
// answers as one, as at the first open: asked for its boot line and nothing
// else, it has a second to give it; one that does not is let go again.
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/Devices/SerialPort.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {
// How often a lost port is looked for while the device is away.
constexpr int kReturnCheckMs = 250;
// How long a device found there has to give its boot line (as at the first open).
constexpr int kAnswerMs = 1000;

std::string StableNamesFolder()
{
    const CChronzetDeviceFolderHook::Function& folder = CChronzetDeviceFolderHook::Get();
    return folder ? folder() : CChronzet::DeviceFolder();
}
}  // namespace

std::vector<std::string> CChronzet::StableNamesOf(const std::string& strPath)
{
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(strPath, ec);
    if (ec) return {};
    std::vector<std::string> arrNames;
    const std::vector<std::string> arrStable = CSerialPort::ListStablePorts(StableNamesFolder());
    if (std::find(arrStable.begin(), arrStable.end(), strPath) != arrStable.end()) arrNames.push_back(strPath);
    for (const std::string& strStable : arrStable) {
        std::error_code linkError;
        if (strStable != strPath && std::filesystem::canonical(strStable, linkError) == device && !linkError)
            arrNames.push_back(strStable);
    }
    return arrNames;
}

std::vector<std::string> CChronzet::ReturnPathsNow(const std::string& strPath, const std::string& strNode,
                                                   const std::vector<std::string>& arrStableNames)
{
    // A port with no stable name can only be looked for where it was.
    if (arrStableNames.empty()) return {strPath};
    std::vector<std::string> arrPaths;
    for (const std::string& strStable : arrStableNames) {
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::canonical(strStable, ec);
        if (ec) continue;  // its device is not there
        // The port itself only while it is the node its stable name leads to
        // and the port still leads there (a port given by a link may have
        // been pointed at another device meanwhile).
        std::error_code portError;
        const bool bPortIsThatNode =
            device == strNode && std::filesystem::canonical(strPath, portError) == device && !portError;
        arrPaths.push_back(bPortIsThatNode ? strPath : strStable);
    }
    return arrPaths;
}

bool CChronzet::AnswersAsTheLapTimer(CHardwareAccess& transport, std::string& strBoot)
{
    TRACE_ENTER();
    // The wait for the answer has a second: then the port is closed, which
    // ends a read still waiting for a byte.
    std::mutex lock;
    std::condition_variable answered;
    bool bDone = false;
    std::thread deadline([&] {
        NameThisThread("laptimer answer");
        std::unique_lock<std::mutex> guard(lock);
        if (!answered.wait_for(guard, std::chrono::milliseconds(kAnswerMs), [&] { return bDone; })) transport.Close();
    });
    bool bLapTimer = false;
    // The question, written here: while the port is lost the command thread
    // sends nothing.
    if (transport.WriteByte('>', nullptr) && transport.WriteByte('R', nullptr)) {
        CChronzetFrameDecoder decoder;
        unsigned char nByte = 0;
        while (transport.ReadByte(&nByte, nullptr)) {
            if (decoder.Feed(nByte) != CChronzetFrameDecoder::eBootLine) continue;
            strBoot = decoder.GetBootText();
            bLapTimer = IsLapTimerBootLine(strBoot);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        bDone = true;
    }
    answered.notify_all();
    deadline.join();
    return bLapTimer && transport.IsOpen();
}

bool CChronzet::AwaitReturn(CHardwareAccess& transport)
{
    TRACE_ENTER();
    std::string strPath, strNode;
    std::vector<std::string> arrStableNames;
    {
        std::lock_guard<std::mutex> lock(m_pathLock);
        strPath = m_strOpenedPath;
        strNode = m_strOpenedNode;
        arrStableNames = m_arrStableNames;
    }
    const std::string strReason = transport.LostReason();
    m_bLost = true;
    m_readerRunning.Reset();
    m_powerAck.Set();  // a power command waiting for its acknowledge waits no more
    // The node is let go at once, so that the device plugged in again gets
    // it back rather than another one.
    transport.Close();
    const std::string strGone =
        "The lap timer on " + strPath + " is gone" + (strReason.empty() ? "" : ": " + strReason);
    TraceLine("Lap timer: " + strGone);
    HistoryLog().WriteEvent(strGone, 0.0);
    ShowOneBox(m_pGoneBoxOpen,
               strGone + "\nNo laps are counted until it is back; it is opened again as soon as it is.");

    bool bToldNoAnswer = false;
    while (!m_closeRequested.Wait(kReturnCheckMs)) {
        for (const std::string& strReturn : ReturnPathsNow(strPath, strNode, arrStableNames)) {
            {
                std::lock_guard<std::mutex> lock(m_reopenLock);
                if (m_bClosing) return false;
                if (!transport.Reopen(strReturn)) continue;
                if (!transport.IsOpen()) {
                    transport.Close();
                    continue;
                }
            }
            // A close meanwhile closes the port, which ends the question.
            std::string strBoot;
            if (!AnswersAsTheLapTimer(transport, strBoot)) {
                transport.Close();
                // A close that cut the question off: nothing of it is told.
                if (m_closeRequested.IsSet()) return false;
                if (!bToldNoAnswer) {
                    // Told once, as the first open tells it; looked for anew.
                    bToldNoAnswer = true;
                    structConnectFailure failure;
                    failure.strPort = strReturn;
                    failure.eCause = structConnectFailure::eNoAnswer;
                    const std::string strNoAnswer = FailureReason(failure);
                    TraceLine("Lap timer: " + strNoAnswer);
                    HistoryLog().WriteEvent(strNoAnswer, 0.0);
                    ShowOneBox(m_pNoAnswerBoxOpen,
                               strNoAnswer +
                                   "\nThe lap timer is looked for again; no laps are counted until it answers.");
                }
                continue;
            }
            std::lock_guard<std::mutex> lock(m_reopenLock);
            if (m_bClosing) return false;
            SetBootText(strBoot);
            // It may have been restarted (a replug that cut its power): the
            // reports behind its answer may be on a clock started again.
            m_bMayHaveRestarted = true;
            m_bLost = false;
            m_readerRunning.Set();
            const std::string strBack =
                "The lap timer on " + strPath + " is back" + (strReturn == strPath ? "" : " as " + strReturn);
            TraceLine("Lap timer: " + strBack);
            HistoryLog().WriteEvent(strBack, 0.0);
            ShowOneBox(m_pBackBoxOpen, strBack + "\nLaps are counted again.");
            // It may have restarted: what it forgot is sent again, and its
            // power is made what the race holds.
            ResendDecoderMode();
            ResendDeviceSettings(true);
            MatchPowerSoon();
            m_booted.Set();
            return true;
        }
    }
    return false;
}

void CChronzet::MatchPowerSoon(bool bHold)
{
    std::lock_guard<std::mutex> lock(m_matchLock);
    if (m_bMatchStopped) return;
    m_bMatchAgain = true;
    m_bMatchHold = bHold;
    if (m_bMatchRunning) return;  // the running match matches once more
    // A thread that ran has left its loop: joined at once.
    if (m_matchThread.joinable()) m_matchThread.join();
    m_bMatchRunning = true;
    m_matchThread = std::thread(&CChronzet::PowerMatchThread, this);
}

void CChronzet::PowerMatchThread()
{
    TRACE_ENTER();
    NameThisThread("laptimer power");
    bool bHold = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_matchLock);
            if (!m_bMatchAgain || m_bMatchStopped) {
                m_bMatchRunning = false;
                return;
            }
            m_bMatchAgain = false;
            bHold = m_bMatchHold;
        }
        if (bHold) ChronzetHost().OnLapTimerRestartsAtPowerOn();
        else ChronzetHost().OnLapTimerAnswersAgain();
    }
}

void CChronzet::StopPowerMatches()
{
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(m_matchLock);
        m_bMatchStopped = true;
        running = std::move(m_matchThread);
    }
    if (running.joinable()) running.join();
}
