// The reopen watch: where a lost port may come back (each connect asks), and
// the reader thread's wait once it is lost: told once, the port let go and
// looked for every 250 ms by the stable names under /dev/serial/by-id/ that
// led to its device (by the port itself only when it had none, or when it
// is still the node its stable name leads to), until the device is back or
// the link is closed.
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Records/HistoryLog.h"
#include "Platform/Devices/SerialPort.h"

#include <algorithm>
#include <filesystem>

namespace {
// How often a lost port is looked for while the device is away.
constexpr int kReturnCheckMs = 250;

std::string DeviceFolder()
{
    const CChronzetDeviceFolderHook::Function& folder = CChronzetDeviceFolderHook::Get();
    return folder ? folder() : std::string("/dev/");
}
}  // namespace

std::vector<std::string> CChronzet::StableNamesOf(const std::string& strPath)
{
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(strPath, ec);
    if (ec) return {};
    std::vector<std::string> arrNames;
    const std::vector<std::string> arrStable = CSerialPort::ListStablePorts(DeviceFolder());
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

    while (!m_closeRequested.Wait(kReturnCheckMs)) {
        for (const std::string& strReturn : ReturnPathsNow(strPath, strNode, arrStableNames)) {
            std::lock_guard<std::mutex> lock(m_reopenLock);
            if (m_bClosing) return false;
            if (!transport.Reopen(strReturn)) continue;
            if (!transport.IsOpen()) {
                transport.Close();
                continue;
            }
            m_bLost = false;
            m_bResendOnBoot = true;
            m_readerRunning.Set();
            const std::string strBack =
                "The lap timer on " + strPath + " is back" + (strReturn == strPath ? "" : " as " + strReturn);
            TraceLine("Lap timer: " + strBack);
            HistoryLog().WriteEvent(strBack, 0.0);
            ShowOneBox(m_pBackBoxOpen, strBack + "\nLaps are counted again.");
            // The device may have restarted: it is asked for its boot line,
            // and what it forgot is sent again once that has come.
            QueueCommand(eCmdInitialise);
            return true;
        }
    }
    return false;
}
