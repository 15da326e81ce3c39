// The link opened: the port of the setting, else a search of the ports, else
// the start-up question (why each port failed and what mends it) that leaves
// the program or goes on with the simulator; a connect that asks the device
// for its boot line and reads its features from it; the close.
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/ChronzetExitHook.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/RS232.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/Devices/SerialPort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
// One failure a device: a port tried again, under its own name or another
// that opens the same device, keeps what its first try found.
std::vector<CChronzet::structConnectFailure> DistinctFailures(const std::vector<CChronzet::structConnectFailure>& arr)
{
    std::vector<CChronzet::structConnectFailure> result;
    for (const CChronzet::structConnectFailure& failure : arr) {
        const std::string strPath = CChronzet::PortPath(failure.strPort);
        if (std::none_of(result.begin(), result.end(), [&](const CChronzet::structConnectFailure& kept) {
                return CChronzet::PortPath(kept.strPort) == strPath;
            }))
            result.push_back(failure);
    }
    return result;
}
}  // namespace

namespace {
// The root the devices are looked for under: "" for the machine's.
std::string DeviceRoot()
{
    const char* pszRoot = std::getenv("BREXOVANT_DEVICE_ROOT");
    std::string strRoot = pszRoot ? pszRoot : "";
    while (!strRoot.empty() && strRoot.back() == '/') strRoot.pop_back();
    return strRoot;
}
}  // namespace

std::string CChronzet::DeviceFolder() { return DeviceRoot() + "/dev/"; }

std::string CChronzet::PortPath(const std::string& strPort)
{
    if (!strPort.empty() && strPort[0] == '/') return strPort;
    if (strPort.size() > 3 && strPort.compare(0, 3, "COM") == 0 &&
        strPort.find_first_not_of("0123456789", 3) == std::string::npos && strPort.size() <= 6) {
        int n = std::atoi(strPort.c_str() + 3);
        if (n >= 1) return DeviceFolder() + "ttyS" + std::to_string(n - 1);
    }
    return DeviceFolder() + strPort;
}

bool CChronzet::IsLapTimerBootLine(const std::string& strBoot)
{
    const size_t nPrefix = std::char_traits<char>::length(BOOT_PREFIX);
    return strBoot.compare(0, nPrefix, BOOT_PREFIX) == 0 && strBoot.size() >= nPrefix + 3;
}

void CChronzet::ClearFeatures()
{
    m_bVersion2 = false;
    m_bDecoderModes = false;
    m_bPowerMask = false;
    m_bLapRaces = false;
    m_bHighResolution = false;
}

bool CChronzet::Open(structLane* pLaneRecords, bool bQuiet)
{
    TRACE_ENTER();
    BX_ASSERT(g_pSettings, "No settings store");
    m_pLanes = pLaneRecords;
    SetBootText(std::string());
    ClearFeatures();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        for (auto& q : m_queues) q.clear();
    }
    m_arrFailures.clear();
    const std::string strPort = g_pSettings->COM_A.Get();
    if (Connect(strPort)) return true;
    if (bQuiet) return false;
    std::vector<std::string> arrSearched;
    if (!g_pSettings->ComLock.Get() && SearchPorts(&arrSearched)) return true;

    WriteFailuresToStderr(m_arrFailures);
    if (BxMessageBox(OpenFailedQuestion(strPort, arrSearched, m_arrFailures), MB_OKCANCEL) == IDCANCEL) {
        CChronzetExitHook::Get()(8);
        return false;  // only when a test's exit function returns
    }
    return Connect(SIMULATOR_PORT);
}

std::vector<std::string> CChronzet::CandidatePorts(size_t nMax)
{
    const CChronzetPortListerHook::Function& lister = CChronzetPortListerHook::Get();
    if (!lister) return CSerialPort::ListPorts(DeviceFolder(), DeviceRoot() + "/sys/class/tty/", nMax);
    std::vector<std::string> ports = lister();
    if (ports.size() > nMax) ports.resize(nMax);
    return ports;
}

std::vector<std::string> CChronzet::PortChoices()
{
    const bool bListed = static_cast<bool>(CChronzetPortListerHook::Get());
    std::vector<std::string> arrPorts = CandidatePorts(64);
    // An installed lister stands for every port of the machine.
    if (!bListed)
        for (const std::string& strPort : CSerialPort::ListStablePorts(DeviceFolder()))
            if (std::find(arrPorts.begin(), arrPorts.end(), strPort) == arrPorts.end()) arrPorts.push_back(strPort);
    arrPorts.push_back(SIMULATOR_PORT);
    return arrPorts;
}

std::string CChronzet::PortDescription(const std::string& strPort)
{
    if (strPort == SIMULATOR_PORT) return strPort;
    const std::string strPath = PortPath(strPort);
    return strPath == strPort ? strPort : strPort + " (" + strPath + ")";
}

std::string CChronzet::FailureReason(const structConnectFailure& failure)
{
    const std::string strPort = PortDescription(failure.strPort);
    switch (failure.eCause) {
    case structConnectFailure::eNotPermitted:
        if (failure.bGroupMayOpen && !failure.strGroup.empty())
            return strPort + ": permission denied; the port belongs to group " + failure.strGroup + ".";
        return strPort + ": permission denied.";
    case structConnectFailure::eBusy: return strPort + ": in use by another program.";
    case structConnectFailure::eMissing: return strPort + ": no such port.";
    case structConnectFailure::eSetUpFailed:
        return strPort + ": not usable as a serial port (" + std::strerror(failure.nErrno) + ").";
    case structConnectFailure::eOpenFailed:
        return strPort + ": cannot be opened (" + std::strerror(failure.nErrno) + ").";
    case structConnectFailure::eNoAnswer: return strPort + ": opened, but no Chronzet answered.";
    case structConnectFailure::eUnknown: break;
    }
    return std::string();
}

std::string CChronzet::FailureMend(const structConnectFailure& failure)
{
    // A group is named only when joining it mends the open: never root's,
    // never one the user is in already (a new log-in may still bring it).
    const std::string& strGroup = failure.strGroup;
    if (failure.eCause == structConnectFailure::eNotPermitted && failure.bGroupMayOpen && !strGroup.empty() &&
        strGroup != "root" && strGroup != "0") {
        if (failure.eMembership == CSerialPort::eNotMember)
            return "To join group " + strGroup + ": sudo usermod -aG " + strGroup +
                   " $USER, then log out and log in again.";
        if (failure.eMembership == CSerialPort::eMemberFromNextLogIn)
            return "To use group " + strGroup + ": log out and log in again.";
    }
    if (failure.eCause == structConnectFailure::eMissing) {
        std::string strPresent;
        for (const std::string& strChoice : PortChoices())
            if (strChoice != SIMULATOR_PORT) strPresent += (strPresent.empty() ? "" : ", ") + strChoice;
        return strPresent.empty() ? "No serial port is present." : "Serial ports present: " + strPresent + ".";
    }
    return std::string();
}

std::string CChronzet::OpenFailedQuestion(const std::string& strPort, const std::vector<std::string>& arrSearched,
                                          const std::vector<structConnectFailure>& arrFailures)
{
    CDictionary* pDict = CDictionary::GetInstance();
    std::string strText = pDict->Get(223) + " " + PortDescription(strPort) + "\n";
    std::string strSearched;
    for (const std::string& s : arrSearched)
        if (s != strPort) strSearched += (strSearched.empty() ? "" : ", ") + PortDescription(s);
    if (!strSearched.empty()) strText += "Also tried: " + strSearched + "\n";
    const std::string strReasons = FailureLines(arrFailures);
    if (!strReasons.empty()) strText += "\n" + strReasons;
    return strText + "\n" + pDict->Get(95);
}

std::string CChronzet::FailureLines(const std::vector<structConnectFailure>& arrFailures)
{
    // Why each port failed, then what mends it (each mend once).
    std::string strReasons;
    std::vector<std::string> arrMends;
    for (const structConnectFailure& failure : DistinctFailures(arrFailures)) {
        const std::string strReason = FailureReason(failure);
        if (strReason.empty()) continue;
        strReasons += strReason + "\n";
        const std::string strMend = FailureMend(failure);
        if (!strMend.empty() && std::find(arrMends.begin(), arrMends.end(), strMend) == arrMends.end())
            arrMends.push_back(strMend);
    }
    for (const std::string& strMend : arrMends) strReasons += strMend + "\n";
    return strReasons;
}

void CChronzet::WriteFailuresToStderr(const std::vector<structConnectFailure>& arrFailures)
{
    for (const structConnectFailure& failure : DistinctFailures(arrFailures)) {
        const std::string strReason = FailureReason(failure);
        if (strReason.empty()) continue;
        const std::string strMend = FailureMend(failure);
        TraceLine("Lap timer: " + strReason + (strMend.empty() ? "" : " " + strMend));
    }
}

void CChronzet::NoteFailure(const std::string& strPort, const std::string& strPath, CHardwareAccess* pTransport,
                            structConnectFailure::ECause eCause)
{
    structConnectFailure failure;
    failure.strPort = strPort;
    failure.eCause = eCause;
    // Only the serial port knows why its open failed.
    const CRS232* pSerial = dynamic_cast<const CRS232*>(pTransport);
    if (pSerial && eCause == structConnectFailure::eUnknown) {
        failure.nErrno = pSerial->LastOpenErrno();
        switch (pSerial->LastOpenResult()) {
        case CSerialPort::eNotPermitted:
            failure.eCause = structConnectFailure::eNotPermitted;
            if (CSerialPort::NodeGroup(strPath, failure.strGroup, failure.bGroupMayOpen))
                failure.eMembership = CSerialPort::GroupMembership(failure.strGroup);
            break;
        case CSerialPort::eBusy: failure.eCause = structConnectFailure::eBusy; break;
        case CSerialPort::eMissing: failure.eCause = structConnectFailure::eMissing; break;
        case CSerialPort::eConfigFailed: failure.eCause = structConnectFailure::eSetUpFailed; break;
        case CSerialPort::eOpenFailed: failure.eCause = structConnectFailure::eOpenFailed; break;
        case CSerialPort::eOpened: break;
        }
    }
    m_arrFailures.push_back(failure);
}

bool CChronzet::SearchPorts(std::vector<std::string>* pTried)
{
    TRACE_ENTER();
    // Only a port where a device answered with its boot line is remembered.
    for (const std::string& strPort : CandidatePorts(20)) {
        if (pTried) pTried->push_back(strPort);
        if (Connect(strPort)) {
            g_pSettings->COM_A.Set(strPort);
            return true;
        }
    }
    return false;
}

bool CChronzet::Connect(const std::string& strPort)
{
    TRACE_ENTER();
    BX_ASSERT(g_pSettings, "No settings store");
    // 1. Retire the transport in use. What the last device could do says
    // nothing about the next one.
    if (Transport()) {
        Close();
        m_commands.Clear();
        SetTransport(nullptr);
    }
    ClearFeatures();
    m_bDigitalSystem = false;
    m_nDecoderMode = DecoderModeByte(g_pSettings->Decoding.Get());

    // 2. The simulator or a serial port.
    std::shared_ptr<CHardwareAccess> pTransport;
    bool bSimulation = strPort == SIMULATOR_PORT;
    if (const CChronzetTransportFactoryHook::Function& factory = CChronzetTransportFactoryHook::Get())
        pTransport = factory(strPort);
    if (!pTransport) {
        if (bSimulation) pTransport = std::make_shared<CChronzetSimulator>();
        else pTransport = std::make_shared<CRS232>();
    }
    ChronzetHost().SetSimulation(bSimulation);
    SetTransport(pTransport);

    // 3. Open.
    const std::string strPath = bSimulation ? strPort : PortPath(strPort);
    if (!pTransport->Open(strPath)) {
        NoteFailure(strPort, strPath, pTransport.get(), structConnectFailure::eUnknown);
        m_commands.Clear();
        SetTransport(nullptr);
        return false;
    }

    // 4. The reader. The first boot line it reads answers this connect.
    if (m_readerThread.joinable()) m_readerThread.join();
    {
        std::lock_guard<std::mutex> lock(m_pathLock);
        m_strOpenedPath = strPath;
        std::error_code ec;
        m_strOpenedNode = bSimulation ? std::string() : std::filesystem::canonical(strPath, ec).string();
        m_arrStableNames = bSimulation ? std::vector<std::string>{} : StableNamesOf(strPath);
    }
    m_bClosing = false;
    m_closeRequested.Reset();
    {
        std::lock_guard<std::mutex> lock(m_matchLock);
        m_bMatchStopped = false;
    }
    m_bLost = false;
    SetBootText(std::string());
    m_booted.Reset();
    m_featuresKnown.Reset();
    m_readerEnded.Reset();
    m_readerRunning.Reset();
    m_readerThread = std::thread(&CChronzet::ReaderThread, this, pTransport);
    m_readerRunning.Wait();

    // 5. Initialise and wait for the boot line.
    QueueCommand(eCmdInitialise);
    if (!m_booted.Wait(1000)) {
        // 6. No device answered: restart the command thread (it may hang in
        // a write), close and give up.
        QueueCommand(eCmdStop);
        m_commandEnded.Wait(1000);
        Close();  // wakes a write still waiting on this transport
        if (m_commandThread.joinable()) m_commandThread.join();
        m_commands.Clear();
        StartCommandThread();
        SetTransport(nullptr);
        NoteFailure(strPort, strPath, pTransport.get(), structConnectFailure::eNoAnswer);
        return false;
    }

    // 7. The boot line names the device and its version ("ChronzetII - 2.4").
    std::string strBoot = GetBootText();
    const size_t nPrefix = std::char_traits<char>::length(BOOT_PREFIX);
    if (!IsLapTimerBootLine(strBoot)) {
        Close();
        SetTransport(nullptr);
        NoteFailure(strPort, strPath, pTransport.get(), structConnectFailure::eNoAnswer);
        return false;
    }

    // 8. Features by version.
    char cMajor = strBoot[nPrefix];
    char cMinor = strBoot[nPrefix + 2];
    ClearFeatures();
    bool bHigh = false;
    if (cMajor == '1') {
        m_bPowerMask = cMinor >= '4';
        m_bLapRaces = cMinor >= '5';
    } else if (cMajor == '2') {
        m_bVersion2 = true;
        m_bPowerMask = true;
        m_bLapRaces = true;
        bHigh = cMinor >= '4';
    } else {
        m_bVersion2 = true;
        m_bDecoderModes = true;
        m_bPowerMask = true;
        m_bLapRaces = true;
        bHigh = cMajor != '3';
    }

    // 9. Resolution.
    m_bHighResolution = bHigh;
    if (bHigh) {
        g_pSettings->TicksPerSec_A.Set(10000);
        QueueCommand(eCmdHighResolution);
    } else {
        g_pSettings->ShowTimeWith4Decimals.Set(false);
        g_pSettings->TicksPerSec_A.Set(1000);
    }
    SendDecoderMode();

    // 10. A link opened again (the program setup's) sends the blind time as
    // the program's start did; the first open leaves it to the start.
    if (m_nBlindTime.load() >= 0) SetBlindTime(m_nBlindTime.load());

    // 11. Now that the features are known, the engine says whether the
    // track is digital; then the reader goes on with the reports behind the
    // boot line.
    m_bDigitalSystem = ChronzetHost().OnDeviceFeaturesKnown();
    m_featuresKnown.Set();
    return true;
}

void CChronzet::Close()
{
    TRACE_ENTER();
    // A power match under way finishes while the device can still answer it.
    StopPowerMatches();
    std::shared_ptr<CHardwareAccess> pTransport = Transport();
    if (!pTransport) return;
    {
        // A reader waiting for a lost port opens it no more.
        std::lock_guard<std::mutex> lock(m_reopenLock);
        m_bClosing = true;
    }
    m_closeRequested.Set();
    pTransport->Close();
    m_featuresKnown.Set();  // a reader waiting for them sees the closed port and ends
    if (m_readerThread.joinable()) m_readerThread.join();
    m_bLost = false;
}
