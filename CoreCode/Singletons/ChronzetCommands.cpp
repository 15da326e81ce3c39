// The command thread: the commands queued for the device (initialise, power
// with its acknowledge, lane mask, blind time, decoder mode, resolution)
// written to the transport in order.
#include "CoreCode/Singletons/Chronzet.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <chrono>

namespace {
const char kAckMissingText[] = "Failure to receive PowerOn/PowerOff acknowledge from Chronzet.\n\n"
                               "If you use a a USB-to-Serial converter based upon the Prolific chip,\n"
                               "change it to one based upon the FTDI chip.\n"
                               "Also make sure you have lash-back diodes on your power relays.\n"
                               "More help: https://www.brexovant.example/help/SerialConverters.htm\n";
const char kRestartsAtPowerOnText[] = "Chronzet restarts each time the track power is switched on.\n\n"
                                      "The track power is left off.\n"
                                      "Make sure you have lash-back diodes on your power relays.\n"
                                      "Then press Start or Resume to switch the track power on again.";
}  // namespace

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

void CChronzet::SendPower(int nCommand, bool bGivesWay)
{
    // One power command outstanding at a time; a match's gives way to the
    // race's own, whose wait for it ends at once.
    if (!bGivesWay && m_bGivingWay.load()) m_bPowerCut = true;
    m_ackConsumed.Wait(1000);
    m_ackConsumed.Reset();
    m_bPowerCut = false;
    m_bGivingWay = bGivesWay;
    m_powerAck.Reset();
    m_bPowerWritten = false;
    m_powerSettled.Reset();
    QueueCommand(nCommand);
}

void CChronzet::SendPowerOn(bool bGivesWay)
{
    TRACE_ENTER();
    SendPower(eCmdPowerOn, bGivesWay);
}

void CChronzet::SendPowerOff(bool bGivesWay)
{
    TRACE_ENTER();
    SendPower(eCmdPowerOff, bGivesWay);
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
    // A command that gives way is waited for in short steps, each looking
    // whether the race's next command cut it short.
    bool bAcknowledged = false;
    bool bCut = false;
    if (!m_bLost) {
        if (!m_bGivingWay.load()) {
            bAcknowledged = m_powerAck.Wait(1000);
        } else {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
            while (!(bAcknowledged = m_powerAck.Wait(10))) {
                if ((bCut = m_bPowerCut.load()) || std::chrono::steady_clock::now() >= until) break;
            }
        }
    }
    // Written or dropped: the command thread says which as it takes the
    // command (a command cleared from the queue unsent never is).
    const bool bSent = m_powerSettled.Wait(1000) && m_bPowerWritten.load();
    m_bPowerSent = bSent;
    bMissing = !bAcknowledged && !bCut && !m_bLost && bSent;
    if (bAcknowledged && !m_bLost) dTime = m_dAckTime.load();
    m_ackConsumed.Set();
    return dTime;
}

const char* CChronzet::AckMissingText() { return kAckMissingText; }

const char* CChronzet::RestartsAtPowerOnText() { return kRestartsAtPowerOnText; }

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
            if (p->nCommand == eCmdStop) bStop = true;
            else ExecuteCommand(*p);
        }
    }
    m_commandRunning.Reset();
    m_commandEnded.Set();
}

void CChronzet::ExecuteCommand(const CommandTray& command)
{
    TRACE_ENTER();
    const bool bPower = command.nCommand == eCmdPowerOn || command.nCommand == eCmdPowerOff;
    std::shared_ptr<CHardwareAccess> pTransport = Transport();
    // A port that has gone takes nothing; that was told once, when it went.
    if (!pTransport || m_bLost) {
        if (bPower) SettlePowerCommand(false);
        return;
    }
    unsigned char bytes[4] = {'>', 0, 0, 0};
    size_t nCount = 2;
    const char* pszError = nullptr;
    switch (command.nCommand) {
    case eCmdInitialise:
        bytes[1] = 'R';
        pszError = "Chronzet Init failed.";
        break;
    case eCmdPowerOn: bytes[1] = 'N'; break;
    case eCmdPowerOff: bytes[1] = 'F'; break;
    case eCmdLaneMask:
        bytes[1] = 'M';
        bytes[2] = command.nArg1;
        nCount = 3;
        break;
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
    bool bWritten = true;
    for (size_t i = 0; i < nCount && bWritten; ++i)
        bWritten = pTransport->WriteByte(bytes[i], pszError);  // one report per failed command
    if (bPower) SettlePowerCommand(bWritten);
}

void CChronzet::SettlePowerCommand(bool bWritten)
{
    m_bPowerWritten = bWritten;
    m_powerSettled.Set();
}
