// The process-wide link to the lap-timer device. A command thread writes the
// queued commands to the transport; a reader thread decodes the device's
// reports and hands every passing to the GUI thread through nine locked
// per-channel queues (channels 0-7: lanes 1-8; channel 8: the remote
// track-call switch).
#pragma once

#include "CoreCode/RaceModel/LaneRecord.h"
#include "CoreCode/Singletons/ChronzetFrameDecoder.h"
#include "CoreCode/Singletons/ThreadSafeQueue.h"
#include "CoreCode/Timing/HardwareAccess.h"
#include "Platform/Devices/SerialPort.h"
#include "Platform/Processes/ProcessService.h"
#include "Platform/TimeAndThreads/BxEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The link's replaceable parts, for tests.
//
// How a port is opened: a factory returning null (or none) falls back to
// CRS232 on a serial port and the simulator on the simulator's port.
class CChronzetTransportFactoryHook
    : public CProcessHook<CChronzetTransportFactoryHook, std::shared_ptr<CHardwareAccess>(const std::string& strPort)>
{
public:
    static constexpr const char* kName = "ChronzetTransportFactory";
};
// The ports a search tries; an installed lister stands for every port of the
// machine (none: the serial ports the system lists).
class CChronzetPortListerHook : public CProcessHook<CChronzetPortListerHook, std::vector<std::string>()>
{
public:
    static constexpr const char* kName = "ChronzetPortLister";
};
// The folder whose serial/by-id/ holds the ports' stable names (none:
// CChronzet::DeviceFolder()).
class CChronzetDeviceFolderHook : public CProcessHook<CChronzetDeviceFolderHook, std::string()>
{
public:
    static constexpr const char* kName = "ChronzetDeviceFolder";
};

class CChronzet
{
public:
    // Where the lost port at strPath (the device node strNode when it was
    // opened) is opened again now: by a stable name that leads to a device
    // (the port itself only while it still leads to the node the stable name
    // leads to: another device may have taken the node); by the port itself
    // when it had no stable name. Empty while none of them is there.
    static std::vector<std::string> ReturnPathsNow(const std::string& strPath, const std::string& strNode,
                                                   const std::vector<std::string>& arrStableNames);
    enum ECommand {
        eCmdInitialise = 1,   // '>' 'R'
        eCmdPowerOn = 2,      // '>' 'N'
        eCmdPowerOff = 3,     // '>' 'F'
        eCmdLaneMask = 4,     // '>' 'M' mask
        eCmdBlindTime = 5,    // '>' 'B' high low
        eCmdStop = 6,         // ends the command thread after the batch in hand
        eCmdDecoderMode = 7,  // '>' 'J' mode
        eCmdHighResolution = 8,  // '>' 'Z'
    };

    struct CommandTray
    {
        int nCommand = 0;
        unsigned char nArg1 = 0;
        unsigned char nArg2 = 0;
    };

    // One sensor passing waiting for the GUI thread.
    struct structLaneHit
    {
        char cKind = 0;
        double dTime = 0;        // seconds of device time, one clock across the device's restarts
        double dOwnClock = 0;    // seconds on the device's own clock (since it last started)
        double dClockJoin = -1;  // the last device time before its clock was last joined on (-1: never)
        int32_t nStamp = 0;      // race-clock running milliseconds when queued
        uint32_t nTick = 0;      // the program's time (CWatch::GetTime) when queued
        uint32_t nSeq = 0;       // its number among the channel's passings
    };

    static constexpr const char* SIMULATOR_PORT = "(None)";
    static constexpr const char* BOOT_PREFIX = "ChronzetII - ";

    static CChronzet* GetInstance();
    // The link when it exists, else null (never creates it).
    static CChronzet* PeekInstance() { return s_pInstance; }
    // Deletes the link when it exists (the core's wiring at shut-down).
    static void DestroyInstance() { delete s_pInstance; }
    // Stops both threads, closes and deletes the transport, clears the instance.
    ~CChronzet();
    CChronzet(const CChronzet&) = delete;
    CChronzet& operator=(const CChronzet&) = delete;

    bool Open(structLane* pLaneRecords, bool bQuiet);
    bool Connect(const std::string& strPort);
    // Tries the candidate ports in turn; each port tried is added to pTried.
    bool SearchPorts(std::vector<std::string>* pTried = nullptr);
    // The ports a search tries, in order: the installed lister's, else the
    // serial ports backed by a device; at most nMax.
    static std::vector<std::string> CandidatePorts(size_t nMax);
    // The ports a user may choose from: the serial ports present (those a
    // search tries), their stable names under serial/by-id/, and last
    // the simulator's "(None)". An installed lister's ports stand for the
    // first two.
    static std::vector<std::string> PortChoices();
    // A port as the user reads it: its name and, where it differs, the
    // device it opens ("COM1 (/dev/ttyS0)").
    static std::string PortDescription(const std::string& strPort);
    // Why a connect failed.
    struct structConnectFailure
    {
        enum ECause { eUnknown, eNotPermitted, eBusy, eMissing, eSetUpFailed, eOpenFailed, eNoAnswer };
        std::string strPort;  // as the connect was given it
        ECause eCause = eUnknown;
        int nErrno = 0;
        std::string strGroup;        // eNotPermitted: the group of the device node
        bool bGroupMayOpen = false;  // ... and whether that group may open it
        CSerialPort::EMembership eMembership = CSerialPort::eNotMember;  // ... and whether the user is in it
    };
    // The connects that failed since Open began, in order (GUI thread).
    const std::vector<structConnectFailure>& ConnectFailures() const { return m_arrFailures; }
    // One line telling the user why a connect failed; empty when that is
    // not known (a transport other than the serial port).
    static std::string FailureReason(const structConnectFailure& failure);
    // What the user can do about it, or what is there instead; may be empty.
    static std::string FailureMend(const structConnectFailure& failure);
    // Why each of the failed connects failed (one line a device), then what
    // mends them (each mend once), every line ending in a line break; empty
    // when no reason is known.
    static std::string FailureLines(const std::vector<structConnectFailure>& arrFailures);
    // The same reasons on standard error, one line a device with its mend.
    static void WriteFailuresToStderr(const std::vector<structConnectFailure>& arrFailures);
    // The question asked when the port of the setting cannot be opened at
    // start-up: the port tried and the ports searched, why each failed and
    // what mends it, then dictionary text 95.
    static std::string OpenFailedQuestion(const std::string& strPort, const std::vector<std::string>& arrSearched,
                                          const std::vector<structConnectFailure>& arrFailures = {});
    void Close();

    bool PopLaneEvent(int nChannel);
    // Queues a passing of device time dTime, dOwnClock on the device's own
    // clock (below 0: the same), and tells the host
    // (IChronzetHost::OnPassingQueued and OnLaneHitQueued).
    void PushCounterMsg(int nChannel, char cKind, double dTime, double dOwnClock = -1.0);
    // A passing waits in any channel's queue.
    bool HasQueuedHits();

    void SetBlindTime(int nMilliseconds);
    // bGivesWay: a command of the power match, which gives way to the race's
    // own: the next power command sent ends the wait for its acknowledge at
    // once, rather than waiting behind it.
    void SendPowerOn(bool bGivesWay = false);
    void SendPowerOff(bool bGivesWay = false);
    double WaitPowerAck();
    // As WaitPowerAck, but a missing acknowledge only sets bMissing (0 is
    // returned); a caller that holds a lock shows AckMissingText() once it
    // has let go of the lock.
    double WaitPowerAck(bool& bMissing);
    static const char* AckMissingText();
    // After WaitPowerAck: whether the power command it waited for was
    // written to the device (false: dropped, the port gone or closed).
    bool PowerCommandSent() const { return m_bPowerSent.load(); }
    void SetMask(unsigned char nMask);
    void SendDecoderMode();
    // The device time of the last power-on acknowledge ('N'), 0 before the
    // first; kept by the reader before any passing behind it is queued.
    double LastPowerOnAckTime() const { return m_dLastOnAck.load(); }
    // How soon after a power-on's acknowledge a restart is taken for one the
    // power-on caused (the program's clock).
    static constexpr uint32_t kRestartAfterPowerOnMs = 2000;
    static const char* RestartsAtPowerOnText();

    std::string GetBootText();
    // Whether lane reports name cars (a digital system). Set on the GUI
    // thread: by a connect, from the engine's answer once the device's
    // features are known, and again whenever Decoding changes. The reader
    // thread reads only this flag.
    void SetDigitalSystem(bool bDigital) { m_bDigitalSystem.store(bDigital); }
    bool IsDigitalSystem() const { return m_bDigitalSystem.load(); }
    bool HasHighResolution() const { return m_bHighResolution.load(); }
    bool HasPowerMask() const { return m_bPowerMask.load(); }
    bool SupportsLapRaces() const { return m_bLapRaces.load(); }
    bool SupportsDecoderModes() const { return m_bDecoderModes.load(); }
    bool IsVersion2() const { return m_bVersion2.load(); }
    unsigned char GetStatusByte() const { return m_nStatus.load(); }
    // The reader thread reads (false after a close, and while a lost port
    // is away).
    bool IsReading() { return m_readerRunning.IsSet(); }
    // The port was lost and has not come back yet: nothing is read or
    // written, and a power command waits for no acknowledge.
    bool IsLost() const { return m_bLost.load(); }
    // What the device sent may not all be queued yet: the reader is inside
    // a report, or bytes wait at the port. False while the link does not read.
    bool MayHoldUnqueuedReports();

    void SimulateLaneNow(int nLane);
    void SimulateLaneAt(int nLane, int nMilliseconds);
    void SimulatePower(bool bOn);

    // Written by the start-light dialog, read by the reader thread.
    std::atomic<unsigned char> bCountLaps{1};   // 0: lane reports are dropped
    std::atomic<unsigned char> bStartWatch{0};  // 1: a lane report only marks its lane as hit

    // The queue index of a channel (the device may number lanes in reverse).
    int GetLaneMap(int nChannel) const;
    // The device's decoder-mode byte for a Decoding text.
    static unsigned char DecoderModeByte(const std::string& strDecoding);
    // The device path of a port name: a path as it is, "COMn" the n-th
    // on-board serial port, any other name a device under DeviceFolder().
    static std::string PortPath(const std::string& strPort);
    // The folder of the machine's devices the ports are named and searched
    // in: /dev/, or the dev/ of the root that $BREXOVANT_DEVICE_ROOT names
    // (whose sys/class/tty/ then tells the devices behind them). The tests
    // point it at a folder of their own: no port of the machine they run on
    // is opened by a search, nor by a name.
    static std::string DeviceFolder();

private:
    CChronzet();

    void StartCommandThread();
    void CommandThread();
    void ReaderThread(std::shared_ptr<CHardwareAccess> pTransport);
    void ExecuteCommand(const CommandTray& command);
    void QueueCommand(int nCommand, unsigned char nArg1 = 0, unsigned char nArg2 = 0);
    void OnBootLine(bool& bBootSeen);
    // Reader thread, once the port is lost: tells it, frees the port and
    // waits until the lap timer is back where ReturnPathsNow looks and has
    // answered there with its boot line (true: the port is open again) or
    // the link is closed (false).
    bool AwaitReturn(CHardwareAccess& transport);
    // Reader thread: the device at the port opened again is asked for its
    // boot line and has a second to give it (true: the lap timer's, kept in
    // strBoot); nothing else is sent to it. The port is closed when no
    // answer came.
    bool AnswersAsTheLapTimer(CHardwareAccess& transport, std::string& strBoot);
    // A boot line of the lap timer: its name and a version.
    static bool IsLapTimerBootLine(const std::string& strBoot);
    // The stable names under /dev/serial/by-id/ that lead to the device of
    // strPath now (strPath first when it is one): a device plugged in again
    // may get another node, and its stable name follows it.
    static std::vector<std::string> StableNamesOf(const std::string& strPath);
    // One box for a cause at a time: while it stands, the same cause shows none.
    static void ShowOneBox(const std::shared_ptr<std::atomic<bool>>& pOpen, const std::string& strText);
    // What the device forgets when it loses power: sent again.
    void ResendDeviceSettings(bool bBlindTime);
    // The lap timer answers again (restarted, back at its port): the host
    // is told (IChronzetHost::OnLapTimerAnswersAgain) on the power-match
    // thread, never on the reader, which brings the acknowledges the host's
    // power commands wait for. A match asked for while one runs runs once
    // more after it.
    // bHold: the lap timer restarts whenever its relays switch the track on:
    // the host is told (IChronzetHost::OnLapTimerRestartsAtPowerOn) instead,
    // which leaves the lanes off.
    void MatchPowerSoon(bool bHold = false);
    void PowerMatchThread();
    // Reader thread, at a restart: whether it came closely after a power-on
    // the second time in a row (the relays reset the device as they switch
    // on); counts the restarts that did.
    bool RestartsAtPowerOn();
    // No more matches; the one running finishes (a close, before the port goes).
    void StopPowerMatches();
    // The command thread: the power command in hand was written (or not).
    void SettlePowerCommand(bool bWritten);
    // The reader thread's form of SendDecoderMode: the mode byte the GUI
    // thread last read from the settings (text settings are not read there).
    void ResendDecoderMode();
    void OnCountReport(unsigned char nKind, uint32_t nTicks);
    // Reader thread: the device time of a report on the device's own clock
    // dOwnClock. A device that may have restarted (a boot line came since its
    // last report: a restart, a return to a lost port, a connect) may have
    // started its clock at 0 again, while the program compares its times with
    // those from before: the first report after the boot line joins its clock
    // on where the program's clock (CWatch::GetTime) says it must be (the
    // last device time plus the program's time since), unless it is not
    // earlier and agrees with that. Device times stay monotonic.
    double DeviceTime(double dOwnClock);
    void DropUnknownReport(unsigned char nKind);
    void SetBootText(const std::string& strText);
    void ClearFeatures();
    std::shared_ptr<CHardwareAccess> Transport();
    void SetTransport(std::shared_ptr<CHardwareAccess> pTransport);
    void SendPower(int nCommand, bool bGivesWay);
    // Keeps why a connect failed; eUnknown: the transport's open failed,
    // and the serial port tells why.
    void NoteFailure(const std::string& strPort, const std::string& strPath, CHardwareAccess* pTransport,
                     structConnectFailure::ECause eCause);

    static CChronzet* s_pInstance;

    std::mutex m_bootLock;
    std::string m_strBootText;

    std::mutex m_transportLock;
    std::shared_ptr<CHardwareAccess> m_pTransport;

    std::mutex m_queueLock;
    std::deque<structLaneHit> m_queues[LANE_RECORD_COUNT];
    uint32_t m_nQueuedSeq[LANE_RECORD_COUNT] = {};  // the number of each channel's last passing, under m_queueLock

    CBxEvent m_readerRunning;
    CBxEvent m_readerEnded;
    CBxEvent m_booted;
    CBxEvent m_commandRunning;
    CBxEvent m_commandEnded;
    // Set once a connect has read the device's features (or the link is
    // closed): the reports behind the first boot line wait for it.
    CBxEvent m_featuresKnown;

    structLane* m_pLanes = nullptr;
    std::vector<structConnectFailure> m_arrFailures;

    // Set by Close before it closes the transport: a lost port is not
    // waited for then. The lock keeps a reopen from coming after it.
    std::mutex m_reopenLock;
    std::atomic<bool> m_bClosing{false};
    CBxEvent m_closeRequested;
    std::atomic<bool> m_bLost{false};
    // The reader waits for a byte with no report in hand.
    std::atomic<bool> m_bReaderAtRest{true};
    std::atomic<int> m_nBlindTime{-1};  // the milliseconds last sent, -1 before
    // The port of the connect as opened, and where it may come back: the
    // port itself, then the stable names that led to the same device.
    std::mutex m_pathLock;
    std::string m_strOpenedPath;
    std::string m_strOpenedNode;                // the device node it led to when opened
    std::vector<std::string> m_arrStableNames;  // of the opened port's device
    CThreadSafeQueue<CommandTray> m_commands;

    // The power command queued last was written or dropped (m_bPowerWritten).
    CBxEvent m_powerSettled{CBxEvent::eManualReset, true};
    std::atomic<bool> m_bPowerWritten{true};
    std::atomic<bool> m_bPowerSent{true};  // of the power command last waited for
    // The power-match thread (MatchPowerSoon), under its lock.
    std::mutex m_matchLock;
    std::thread m_matchThread;
    bool m_bMatchRunning = false;
    bool m_bMatchAgain = false;
    bool m_bMatchStopped = false;
    bool m_bMatchHold = false;  // the next match leaves the lanes off
    // The power command outstanding gives way (a match's), and was cut short
    // by the race's next one.
    std::atomic<bool> m_bGivingWay{false};
    std::atomic<bool> m_bPowerCut{false};
    std::atomic<double> m_dLastOnAck{0.0};
    // Restarts that followed a power-on closely (reader thread only).
    bool m_bHaveOnAck = false;
    uint32_t m_nOnAckAt = 0;  // the program's time the last power-on acknowledge was read
    bool m_bRestartSinceOnAck = false;
    int m_nPowerOnRestarts = 0;
    bool m_bPowerHeld = false;  // left off for it, and told, until a power-on
    CBxEvent m_powerAck{CBxEvent::eAutoReset, false};
    CBxEvent m_ackConsumed{CBxEvent::eAutoReset, true};
    std::atomic<double> m_dAckTime{0.0};

    // The device's clock as one across its restarts (DeviceTime; the reader
    // thread only, kept across connects: the program keeps its times).
    double m_dClockOffset = 0;  // added to the device's own clock
    double m_dClockJoin = -1;   // the last device time before the last join (-1: none)
    bool m_bMayHaveRestarted = false;
    bool m_bHaveDeviceTime = false;
    double m_dLastDeviceTime = 0;
    uint32_t m_nLastDeviceTimeAt = 0;  // the program's time (CWatch::GetTime) it was read

    std::atomic<unsigned char> m_nLastMask{0};
    std::atomic<unsigned char> m_nDecoderMode{0};
    int m_laneMap[LANE_RECORD_COUNT] = {};

    std::atomic<bool> m_bVersion2{false};
    std::atomic<bool> m_bDecoderModes{false};
    std::atomic<bool> m_bPowerMask{false};
    std::atomic<bool> m_bLapRaces{false};
    std::atomic<bool> m_bHighResolution{false};
    std::atomic<unsigned char> m_nStatus{0};
    std::atomic<bool> m_bDigitalSystem{false};
    // The "unexpected reset" box is open. Shared with the box's close
    // notice, which may come after the link is gone.
    std::shared_ptr<std::atomic<bool>> m_pResetBoxOpen = std::make_shared<std::atomic<bool>>(false);
    // The same for the boxes telling that the port has gone and is back.
    std::shared_ptr<std::atomic<bool>> m_pGoneBoxOpen = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_pBackBoxOpen = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_pNoAnswerBoxOpen = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_pPowerOnResetBoxOpen = std::make_shared<std::atomic<bool>>(false);

    std::thread m_commandThread;
    std::thread m_readerThread;
};
