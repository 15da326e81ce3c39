#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/ChronzetExitHook.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "CoreCode/Timing/RS232.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/Devices/SerialPort.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

CChronzet* CChronzet::s_pInstance = nullptr;

namespace {
std::mutex g_chronzetInstanceLock;

const char kResetText[] = "Unexpected Chronzet reset";
const char kAckMissingText[] =
    "Failure to receive PowerOn/PowerOff acknowledge from Chronzet.\n\n"
    "If you use a a USB-to-Serial converter based upon the Prolific chip,\n"
    "change it to one based upon the FTDI chip.\n"
    "Also make sure you have lash-back diodes on your power relays.\n"
    "More help: https://www.brexovant.example/help/SerialConverters.htm\n";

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

// How often a lost port is looked for while the device is away.
constexpr int kReturnCheckMs = 250;

// One box for a cause at a time: while it stands, the same cause shows none.
void ShowOneBox(const std::shared_ptr<std::atomic<bool>>& pOpen, const std::string& strText)
{
    if (pOpen->exchange(true)) return;
    BxNonModalMessageUntilClosed(strText, [pOpen] { pOpen->store(false); });
}

// Where a port may come back: the port itself, then the stable names under
// /dev/serial/by-id/ that lead to the same device now (a device plugged in
// again may get another node; its stable name follows it).
std::vector<std::string> ReturnPathsOf(const std::string& strPath)
{
    std::vector<std::string> arrPaths{strPath};
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::canonical(strPath, ec);
    if (ec) return arrPaths;
    for (const std::string& strStable : CSerialPort::ListStablePorts("/dev/")) {
        std::error_code linkError;
        if (strStable != strPath && std::filesystem::canonical(strStable, linkError) == device && !linkError)
            arrPaths.push_back(strStable);
    }
    return arrPaths;
}

long TicksPerSecond()
{
    long n = g_pSettings ? g_pSettings->TicksPerSec_A.Get() : 1000;
    return n > 0 ? n : 1000;  // a broken settings file never divides by zero
}
}  // namespace

// ---------------------------------------------------------------- lifetime

CChronzet* CChronzet::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_chronzetInstanceLock);
    if (!s_pInstance) s_pInstance = new CChronzet();
    return s_pInstance;
}

CChronzet::CChronzet()
{
    TRACE_ENTER();
    for (int i = 0; i < LANE_RECORD_COUNT; ++i) m_laneMap[i] = i;
    if (g_pSettings && g_pSettings->ReverseIRSequence.Get()) {
        long nLanes = g_pSettings->NumberOfLanes.Get();
        if (nLanes < 1) nLanes = 1;
        if (nLanes > 8) nLanes = 8;
        for (int i = 0; i < nLanes; ++i) m_laneMap[i] = static_cast<int>(nLanes) - 1 - i;
    }
    StartCommandThread();
}

CChronzet::~CChronzet()
{
    TRACE_ENTER();
    QueueCommand(eCmdStop);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Close();  // also wakes a command stuck in a write
    if (m_commandThread.joinable()) m_commandThread.join();
    m_commands.Clear();
    SetTransport(nullptr);
    std::lock_guard<std::mutex> lock(g_chronzetInstanceLock);
    if (s_pInstance == this) s_pInstance = nullptr;
}

std::shared_ptr<CHardwareAccess> CChronzet::Transport()
{
    std::lock_guard<std::mutex> lock(m_transportLock);
    return m_pTransport;
}

void CChronzet::SetTransport(std::shared_ptr<CHardwareAccess> pTransport)
{
    std::lock_guard<std::mutex> lock(m_transportLock);
    m_pTransport = std::move(pTransport);
}

// ---------------------------------------------------------------- open, connect, close

std::string CChronzet::PortPath(const std::string& strPort)
{
    if (!strPort.empty() && strPort[0] == '/') return strPort;
    if (strPort.size() > 3 && strPort.compare(0, 3, "COM") == 0 &&
        strPort.find_first_not_of("0123456789", 3) == std::string::npos && strPort.size() <= 6) {
        int n = std::atoi(strPort.c_str() + 3);
        if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
    return "/dev/" + strPort;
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
    if (!lister) return CSerialPort::ListPorts("/dev/", "/sys/class/tty/", nMax);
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
        for (const std::string& strPort : CSerialPort::ListStablePorts("/dev/"))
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
        if (bSimulation)
            pTransport = std::make_shared<CChronzetSimulator>();
        else
            pTransport = std::make_shared<CRS232>();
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
        m_arrReturnPaths = bSimulation ? std::vector<std::string>{} : ReturnPathsOf(strPath);
    }
    m_bClosing = false;
    m_closeRequested.Reset();
    m_bLost = false;
    m_bResendOnBoot = false;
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
    if (strBoot.compare(0, nPrefix, BOOT_PREFIX) != 0 || strBoot.size() < nPrefix + 3) {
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

    // 10. Now that the features are known, the engine says whether the
    // track is digital; then the reader goes on with the reports behind the
    // boot line.
    m_bDigitalSystem = ChronzetHost().OnDeviceFeaturesKnown();
    m_featuresKnown.Set();
    return true;
}

void CChronzet::Close()
{
    TRACE_ENTER();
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

// ---------------------------------------------------------------- queues

int CChronzet::GetLaneMap(int nChannel) const
{
    if (nChannel < 0 || nChannel >= LANE_RECORD_COUNT) return -1;
    return m_laneMap[nChannel];
}

bool CChronzet::PopLaneEvent(int nChannel)
{
    BX_ASSERT(nChannel >= 0 && nChannel < LANE_RECORD_COUNT, "Invalid nLane");
    std::lock_guard<std::mutex> lock(m_queueLock);
    std::deque<structLaneHit>& q = m_queues[nChannel];
    if (q.empty()) return false;
    structLaneHit hit = q.front();
    q.pop_front();
    if (m_pLanes) {
        structLane& lane = m_pLanes[nChannel];
        lane.cKind = hit.cKind;
        lane.dDetectionTime = hit.dTime;
        lane.nDetectionStamp = hit.nStamp;
    }
    return true;
}

void CChronzet::PushCounterMsg(int nChannel, char cKind, double dTime)
{
    BX_ASSERT(nChannel >= 0 && nChannel < LANE_RECORD_COUNT, "Invalid counter argument");
    structLaneHit hit;
    hit.cKind = cKind;
    hit.dTime = dTime;
    hit.nStamp = static_cast<int32_t>(CWatch::GetInstance()->GetRunningTime());
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queues[m_laneMap[nChannel]].push_back(hit);
    }
    ChronzetHost().OnLaneHitQueued();
}

bool CChronzet::HasQueuedHits()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (const std::deque<structLaneHit>& q : m_queues)
        if (!q.empty()) return true;
    return false;
}

// ---------------------------------------------------------------- commands

void CChronzet::QueueCommand(int nCommand, unsigned char nArg1, unsigned char nArg2)
{
    auto p = std::make_unique<CommandTray>();
    p->nCommand = nCommand;
    p->nArg1 = nArg1;
    p->nArg2 = nArg2;
    m_commands.Push(std::move(p));
}

void CChronzet::SetBlindTime(int nMilliseconds)
{
    TRACE_ENTER();
    m_nBlindTime = nMilliseconds;
    unsigned nValue = static_cast<unsigned>(nMilliseconds) & 0xFFFFu;  // the device takes 16 bits
    QueueCommand(eCmdBlindTime, static_cast<unsigned char>(nValue >> 8), static_cast<unsigned char>(nValue));
}

void CChronzet::SendPower(int nCommand)
{
    m_ackConsumed.Wait(1000);  // one power command outstanding at a time
    m_ackConsumed.Reset();
    m_powerAck.Reset();
    QueueCommand(nCommand);
}

void CChronzet::SendPowerOn()
{
    TRACE_ENTER();
    SendPower(eCmdPowerOn);
}

void CChronzet::SendPowerOff()
{
    TRACE_ENTER();
    SendPower(eCmdPowerOff);
}

double CChronzet::WaitPowerAck()
{
    TRACE_ENTER();
    bool bMissing = false;
    const double dTime = WaitPowerAck(bMissing);
    if (bMissing) BxMessageBox(kAckMissingText, MB_OK);
    return dTime;
}

double CChronzet::WaitPowerAck(bool& bMissing)
{
    TRACE_ENTER();
    double dTime = 0;
    // A port that has gone answers nothing: that was told once, when it went.
    const bool bAcknowledged = !m_bLost && m_powerAck.Wait(1000);
    bMissing = !bAcknowledged && !m_bLost;
    if (bAcknowledged && !m_bLost) dTime = m_dAckTime.load();
    m_ackConsumed.Set();
    return dTime;
}

const char* CChronzet::AckMissingText()
{
    return kAckMissingText;
}

void CChronzet::SetMask(unsigned char nMask)
{
    TRACE_ENTER();
    m_nLastMask = nMask;
    QueueCommand(eCmdLaneMask, nMask);
}

unsigned char CChronzet::DecoderModeByte(const std::string& strDecoding)
{
    if (strDecoding == "Analog Inverted") return 1;
    if (strDecoding == "Carrera Digital") return 16;
    if (strDecoding == "MAG-Racing") return 17;
    if (strDecoding == "SSD") return 18;
    return 0;  // "Analog" and anything unknown
}

void CChronzet::SendDecoderMode()
{
    TRACE_ENTER();
    m_nDecoderMode = DecoderModeByte(g_pSettings->Decoding.Get());
    if (!m_bDecoderModes) return;
    QueueCommand(eCmdDecoderMode, m_nDecoderMode);
}

void CChronzet::ResendDecoderMode()
{
    TRACE_ENTER();
    if (!m_bDecoderModes) return;
    QueueCommand(eCmdDecoderMode, m_nDecoderMode);
}

void CChronzet::StartCommandThread()
{
    m_commandEnded.Reset();
    m_commandRunning.Reset();
    m_commandThread = std::thread(&CChronzet::CommandThread, this);
    m_commandRunning.Wait();
}

void CChronzet::CommandThread()
{
    TRACE_ENTER();
    NameThisThread("laptimer cmd");
    RaiseThreadPriority(false);  // above normal where the system allows it
    m_commandEnded.Reset();
    m_commandRunning.Set();
    bool bStop = false;
    while (!bStop) {
        m_commands.WaitForData();
        while (std::unique_ptr<CommandTray> p = m_commands.Pop()) {
            if (p->nCommand == eCmdStop)
                bStop = true;
            else
                ExecuteCommand(*p);
        }
    }
    m_commandRunning.Reset();
    m_commandEnded.Set();
}

void CChronzet::ExecuteCommand(const CommandTray& command)
{
    TRACE_ENTER();
    std::shared_ptr<CHardwareAccess> pTransport = Transport();
    // A port that has gone takes nothing; that was told once, when it went.
    if (!pTransport || m_bLost) return;
    unsigned char bytes[4] = {'>', 0, 0, 0};
    size_t nCount = 2;
    const char* pszError = nullptr;
    switch (command.nCommand) {
    case eCmdInitialise: bytes[1] = 'R'; pszError = "Chronzet Init failed."; break;
    case eCmdPowerOn: bytes[1] = 'N'; break;
    case eCmdPowerOff: bytes[1] = 'F'; break;
    case eCmdLaneMask: bytes[1] = 'M'; bytes[2] = command.nArg1; nCount = 3; break;
    case eCmdBlindTime:
        bytes[1] = 'B';
        bytes[2] = command.nArg1;
        bytes[3] = command.nArg2;
        nCount = 4;
        pszError = "Chronzet Set_Blind_Time failed.";
        break;
    case eCmdDecoderMode:
        bytes[1] = 'J';
        bytes[2] = command.nArg1;
        nCount = 3;
        pszError = "Setting decoder mode.";
        break;
    case eCmdHighResolution: bytes[1] = 'Z'; break;
    default: return;
    }
    for (size_t i = 0; i < nCount; ++i)
        if (!pTransport->WriteByte(bytes[i], pszError)) break;  // one report per failed command
}

// ---------------------------------------------------------------- reader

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
        if (!pTransport->ReadByte(&nByte, nullptr)) {
            if (!pTransport->IsOpen()) {
                // Closed by the program: the reader ends. The device gone:
                // told, and read again once it is back.
                if (m_bClosing || !AwaitReturn(*pTransport)) break;
                bBootSeen = false;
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
    m_readerRunning.Reset();
    m_readerEnded.Set();
}

void CChronzet::OnBootLine(bool& bBootSeen)
{
    TRACE_ENTER();
    ResendDecoderMode();
    if (bBootSeen) {
        // The device restarted during the connection: it forgot the mask and
        // the resolution.
        HistoryLog().WriteEvent(kResetText, 0.0);
        AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
        // One box at a time: a device that keeps restarting stacks no boxes.
        ShowOneBox(m_pResetBoxOpen, kResetText);
        ResendDeviceSettings(false);
    } else if (m_bResendOnBoot.exchange(false)) {
        // The device answers at its port again after it was gone.
        ResendDeviceSettings(true);
    }
    m_booted.Set();
    bBootSeen = true;
}

void CChronzet::ResendDeviceSettings(bool bBlindTime)
{
    TRACE_ENTER();
    SetMask(m_nLastMask);
    if (g_pSettings->TicksPerSec_A.Get() == 10000) QueueCommand(eCmdHighResolution);
    if (bBlindTime && m_nBlindTime.load() >= 0) SetBlindTime(m_nBlindTime.load());
}

bool CChronzet::AwaitReturn(CHardwareAccess& transport)
{
    TRACE_ENTER();
    std::string strPath;
    std::vector<std::string> arrReturnPaths;
    {
        std::lock_guard<std::mutex> lock(m_pathLock);
        strPath = m_strOpenedPath;
        arrReturnPaths = m_arrReturnPaths;
    }
    const std::string strReason = transport.LostReason();
    m_bLost = true;
    m_readerRunning.Reset();
    m_powerAck.Set();  // a power command waiting for its acknowledge waits no more
    // The node is let go at once, so that the device plugged in again gets
    // it back rather than another one.
    transport.Close();
    const std::string strGone =
        "the lap timer on " + strPath + " is gone" + (strReason.empty() ? "" : ": " + strReason);
    TraceLine("Lap timer: " + strGone);
    HistoryLog().WriteEvent(strGone, 0.0);
    ShowOneBox(m_pGoneBoxOpen,
               strGone + "\nNo laps are counted until it is back; it is opened again as soon as it is.");

    while (!m_closeRequested.Wait(kReturnCheckMs)) {
        for (const std::string& strReturn : arrReturnPaths) {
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
                "the lap timer on " + strPath + " is back" + (strReturn == strPath ? "" : " as " + strReturn);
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

void CChronzet::DropUnknownReport(unsigned char nKind)
{
    TRACE_ENTER();
    (void)nKind;
}

void CChronzet::OnCountReport(unsigned char nKind, uint32_t nTicks)
{
    double dTime = static_cast<double>(nTicks) / static_cast<double>(TicksPerSecond());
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
        PushCounterMsg(nLane, cKind, dTime);
    } else if (nKind >= 'a' && nKind <= 'h') {
        if (!m_bDigitalSystem.load() || bCountLaps.load() != 1) return;
        int nLane = ChronzetHost().FindLaneForCar(8 + nKind - 'a');
        if (nLane >= 0 && nLane <= 7) PushCounterMsg(nLane, cKind, dTime);
    } else if (nKind == 'A' || nKind == 'D') {
        if (g_pSettings->RemoteTrackCallMode.Get() == 1) cKind = nKind == 'A' ? 'D' : 'A';
        PushCounterMsg(TRACK_CALL_CHANNEL, cKind, dTime);
    } else if (nKind == 'N' || nKind == 'F') {
        m_dAckTime = dTime;
        m_powerAck.Set();
    } else {
        DropUnknownReport(nKind);
    }
}

// ---------------------------------------------------------------- simulation

void CChronzet::SimulateLaneNow(int nLane)
{
    TRACE_ENTER();
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectLaneNow(nLane);
}

void CChronzet::SimulateLaneAt(int nLane, int nMilliseconds)
{
    TRACE_ENTER();
    (void)nMilliseconds;  // passings are stamped with the current time (the replay relies on it)
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectLaneNow(nLane);
}

void CChronzet::SimulatePower(bool bOn)
{
    TRACE_ENTER();
    if (std::shared_ptr<CHardwareAccess> p = Transport()) p->InjectPower(bOn);
}
