/*
 * Binds the link interface to the process's link server, client and log, and holds the connection
 * window's role switching. Each role handler first runs Validate, which saves the port, server
 * name, password, factor and track number to the settings. It then sets the control states and
 * RemoteConnectionType before starting or stopping the link. While automatic mode passes through
 * the client handler, nConnectionType stays 1, so a failed client start falls back to the server
 * handler instead of to no connection. The client start returns at once, and OnClientStarted
 * completes the role change later, guarded by the weak copy of m_pAlive.
 */
#include "Dialogs/Logic/Link/WEBConnectDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkServer.h"
#include "Platform/Files/IniFile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The leading integer of a text, as the controls' number reading takes it.
long LeadingLong(const std::string& strText) { return std::strtol(strText.c_str(), nullptr, 10); }

// Put before the caption of the server or client button whose role is active.
const char* const kActivePrefix = "==> ";

}  // namespace

// ---- the link of the process

bool IWEBConnectLink::IsServerRunning()
{
    // Start uses GetInstance, while the queries and stops here use PeekInstance and do nothing, or
    // answer false, when it returns null.
    CLinkServer* p = CLinkServer::PeekInstance();
    return p && p->IsRunning();
}

bool IWEBConnectLink::IsClientRunning()
{
    CLinkClient* p = CLinkClient::PeekInstance();
    return p && p->IsRunning();
}

bool IWEBConnectLink::StartServer(const std::string& strUserName, const std::string& strPassword, int nPort)
{
    // The server sends from the outbox's queue; a false result makes ConnectAsServer call
    // AskForServerPassword.
    return CLinkServer::GetInstance()->Start(CLinkOutbox::GetInstance()->GetQueue(), strUserName, strPassword, nPort);
}

void IWEBConnectLink::StopServer()
{
    if (CLinkServer* p = CLinkServer::PeekInstance()) p->Stop();
}

bool IWEBConnectLink::StartClient(const structLinkClientStart& start, std::function<void(bool)> fnDone)
{
    // The result only says whether a start began; whether the connection succeeded arrives later
    // through fnDone.
    return CLinkClient::GetInstance()->StartInBackground(start, std::move(fnDone));
}

void IWEBConnectLink::StopClient()
{
    if (CLinkClient* p = CLinkClient::PeekInstance()) p->Stop();
}

void IWEBConnectLink::PingAll()
{
    if (CLinkServer* p = CLinkServer::PeekInstance()) p->PingAll(false);
}

void IWEBConnectLink::SendPing()
{
    if (CLinkClient* p = CLinkClient::PeekInstance()) p->SendPing(false);
}

void IWEBConnectLink::LogStatus()
{
    if (CLinkServer* p = CLinkServer::PeekInstance()) p->LogStatus();
}

bool IWEBConnectLink::IsClientRejected()
{
    CLinkClient* p = CLinkClient::PeekInstance();
    return p && p->IsRejected();
}

void IWEBConnectLink::ClearClientRejected()
{
    if (CLinkClient* p = CLinkClient::PeekInstance()) p->ClearRejected();
}

void IWEBConnectLink::AddLog(const std::string& strText, int nLevel) { LinkLog().Add(strText, nLevel); }
bool IWEBConnectLink::HasNewLogLines() { return CLinkLog::GetInstance()->HasNewLines(); }
std::string IWEBConnectLink::GetLastLogLines(int n) { return CLinkLog::GetInstance()->GetLastLines(n); }
void IWEBConnectLink::ClearLog() { CLinkLog::GetInstance()->Clear(); }

// ---- the logic

CWEBConnectDlgLogic::CWEBConnectDlgLogic(IWEBConnectLink* pLink) : m_pLink(pLink ? pLink : &m_defaultLink)
{
    // Without settings the members keep their empty defaults, so the fields start blank.
    if (!g_pSettings) return;
    strPort = CUtil::FormatC("%d", static_cast<int>(g_pSettings->PortNumber.Get()));
    strServerName = g_pSettings->ServerName.Get();
    strPassword = g_pSettings->Password.Get();
    strPointFactor = PointFactorText(g_pSettings->ResultFactor.Get());
    strTrackNumber = CUtil::FormatC("%d", static_cast<int>(g_pSettings->RemoteTrackNumber.Get()));
    bConvertToPoints = g_pSettings->WEBConvertToPoints.Get();
}

CWEBConnectDlgLogic::~CWEBConnectDlgLogic() = default;

std::string CWEBConnectDlgLogic::WindowTitle()
{
    return "WEB Connection - " + (g_pSettings ? g_pSettings->RacewayName.Get() : std::string());
}

int CWEBConnectDlgLogic::ConnectionTypeOf(long nRemoteConnectionType)
{
    // Stored values 3 and 4 are what automatic mode writes once it has become server or client, so
    // both restore as automatic; unknown values give 0.
    switch (nRemoteConnectionType) {
    case 1: return 2;
    case 2: return 3;
    case 3:
    case 4: return 1;
    default: return 0;
    }
}

std::vector<std::string> CWEBConnectDlgLogic::CoordinationEntries(bool bDebugLayout)
{
    const std::string strPad(45, ' ');
    std::vector<std::string> arrEntries = {DictionaryText(717) + strPad, DictionaryText(719) + strPad, DictionaryText(720) + strPad};
    // The fourth entry, mode 3, appears only in the debug layout.
    if (bDebugLayout) arrEntries.push_back(DictionaryText(721) + strPad);
    return arrEntries;
}

std::string CWEBConnectDlgLogic::ExplainRaceCoordinationMode(int nMode)
{
    // Modes 1, 2 and 3 take texts 753, 754 and 755; any other value, 0 included, takes 752.
    const int nText = nMode == 1 ? 753 : nMode == 2 ? 754 : nMode == 3 ? 755 : 752;
    std::string strText = DictionaryText(nText), strOut;
    // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb"; a text already holding CR LF would
    // get CR CR LF.
    for (char c : strText) {
        if (c == '\n') strOut += '\r';
        strOut += c;
    }
    return strOut;
}

double CWEBConnectDlgLogic::HandicapFactor(const std::string& strLaps, const std::string& strMinutes,
                                          long nTrackSections)
{
    const double dLaps = ConvertCsTimeToNumber(strLaps);
    const double dSeconds = ConvertCsTimeToNumber(strMinutes) * 60;
    // The negated test also sends NaN back to 1.0.
    if (!(dLaps > 0 && dSeconds > 0)) return 1.0;
    // Example: dLaps 12.25 with 100 sections and dSeconds 600 gives 12 whole laps and 25 sections,
    // a fraction of 0.25, and a factor of 600 / 12.25 ≈ 48.98.
    const double dWhole = std::floor(dLaps);
    // The two decimals count the track sections of the unfinished lap.
    const double dSections = std::round((dLaps - dWhole) * 100);
    const double dFraction = nTrackSections > 0 ? dSections / nTrackSections : 0.0;
    // The part lap is capped just under one lap, so 100 of 100 sections counts as about 0.995.
    // With no sections (0), only the whole laps count.
    return dSeconds / (dWhole + std::min(static_cast<double>(0.995f), dFraction));
}

double CWEBConnectDlgLogic::HandicapFactorFromLapTime(const std::string& strLapTime)
{
    const double dFactor = ConvertCsTimeToNumber(strLapTime);
    // The lap time itself is the factor; a value not above zero gives 1.0.
    return dFactor > 0 ? dFactor : 1.0;
}

int CWEBConnectDlgLogic::NumberOfLines(int nFontHeight, int nViewHeight)
{
    // Example: font height -13 counts as 13, and 13 × 1.17 = 15.21 rounds to 15. A 200-high view
    // then holds 13 whole lines, so 12 are shown.
    const int nLineHeight = static_cast<int>(std::lround(std::abs(nFontHeight) * 1.17));
    // A zero font height returns here before the division.
    if (nLineHeight <= 0) return 0;
    return std::max(0, nViewHeight / nLineHeight - 1);
}

std::string CWEBConnectDlgLogic::ComputerLine()
{
    char szHost[256] = {};
    // The buffer is zeroed and one byte held back, so the name stays terminated even when it is
    // truncated; on failure the name is empty.
    if (::gethostname(szHost, sizeof szHost - 1) != 0) szHost[0] = 0;
    const std::string strHost = szHost;
    return DictionaryText(628) + ":\n     " + strHost + " (" + CLinkClient::GetAddressText(strHost, 0) + ")";
}

// Three decimals in a field at least five wide: 1.5 gives "1.500" and 48.9796 gives "48.980".
std::string CWEBConnectDlgLogic::PointFactorText(double dFactor) { return CUtil::FormatC("%5.3f", dFactor); }

void CWEBConnectDlgLogic::OnInitDialog()
{
    TRACE_ENTER();
    nCoordinationMode = g_pSettings ? static_cast<int>(g_pSettings->CoordinationMode.Get()) : 0;
    // Same choice as the selection handler, so the start-up and a later mode change show the track
    // number alike.
    const int nTrackState = nCoordinationMode == 3 ? 5 : 4;
    m_pView->SetControlState(IDC_WC_TRACKNUMBER_LABEL, nTrackState);
    m_pView->SetControlState(IDC_WC_TRACKNUMBER, nTrackState);
    for (int nId : {IDC_WC_LAPS, IDC_WC_MINUTES, IDC_WC_LAPTIME})
        m_pView->SetControlState(nId, bConvertToPoints ? 5 : 4);
    nConnectionType = ConnectionTypeOf(g_pSettings ? g_pSettings->RemoteConnectionType.Get() : 0);
    // The members go into the controls first: each role handler starts with Validate, whose
    // UpdateData(true) would otherwise read the still-unfilled controls over the constructor's
    // values.
    m_pView->UpdateData(false);
    // The role the copy had: a client start goes on after its result.
    if (nConnectionType == 1 || nConnectionType == 3) {
        m_pView->SetConnectingNotice(DictionaryText(756));
        OnBnClickedRadioClientConnect();
    } else if (nConnectionType == 2) {
        m_pView->SetConnectingNotice(DictionaryText(756));
        OnBnClickedRadioServerConnect();
    } else {
        OnBnClickedRadioNoConnect();
    }
    // Only a client start still waiting keeps the notice; OnClientStarted clears it when the
    // result comes.
    if (!m_bStarting) m_pView->SetConnectingNotice(std::string());
}

bool CWEBConnectDlgLogic::Validate()
{
    m_pView->UpdateData(true);
    // strtol reads the leading digits, so "1357abc" is 1357, and text without digits is 0, which
    // fails the range check.
    const long nPort = LeadingLong(strPort);
    if (nPort < 1025 || nPort > 65535) {
        m_pView->ShowMessage(DictionaryText(304));
        return false;
    }
    // Without settings, only the port is checked.
    if (!g_pSettings) return true;
    // One replace of the settings file for the five values.
    CIniBatch batch(g_pSettings->GetIniFile());
    g_pSettings->PortNumber.Set(nPort);
    g_pSettings->ServerName.Set(strServerName);
    g_pSettings->Password.Set(strPassword);
    g_pSettings->ResultFactor.Set(ConvertCsTimeToNumber(strPointFactor));
    g_pSettings->RemoteTrackNumber.Set(LeadingLong(strTrackNumber));
    return true;
}

void CWEBConnectDlgLogic::SetRoleCaptions(int nActiveRole)
{
    // Role 0 clears both markers; automatic marks whichever role it took.
    m_pView->SetCaption(IDC_WC_RADIO_SERVER, (nActiveRole == 2 ? kActivePrefix : "") + DictionaryText(282));
    m_pView->SetCaption(IDC_WC_RADIO_CLIENT, (nActiveRole == 3 ? kActivePrefix : "") + DictionaryText(283));
}

void CWEBConnectDlgLogic::Finish()
{
    // Every role change ends here, including failures that go through the no-connect handler.
    Scoreboard().UpdateAllScoreBoardHeadings();
    m_pView->UpdateData(false);
}

void CWEBConnectDlgLogic::StopLinkWith(int eCloseCommand)
{
    // The multi-track configuration is emptied at once, while the leave notice and then the close
    // command go through the outbox in that order.
    CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_LEAVE_FROM_CONFIGURATION, std::string());
    CMultiTrackConfiguration::GetInstance()->Clear();
    CLinkOutbox::GetInstance()->PostCommand(eCloseCommand);
}

void CWEBConnectDlgLogic::OnBnClickedRadioNoConnect()
{
    TRACE_ENTER();
    // A bad port blocks even the switch to no connection, and the link keeps running.
    if (!Validate()) return;
    m_pView->SetControlState(IDC_WC_SERVERNAME, 5);
    m_pView->SetControlState(IDC_WC_STATUS, 0);
    SetRoleCaptions(0);
    if (g_pSettings) g_pSettings->RemoteConnectionType.Set(0);
    nConnectionType = 0;
    // The link closes at the next tick, after the leave notice went out.
    if (Link().IsServerRunning()) StopLinkWith(eCMD_CLOSE_SERVER);
    // Both checks run, so a server and a client running together would both be closed.
    if (Link().IsClientRunning()) StopLinkWith(eCMD_CLOSE_CLIENT);
    Finish();
}

void CWEBConnectDlgLogic::OnBnClickedRadioAutoConnect()
{
    TRACE_ENTER();
    if (!Validate()) return;
    // Auto may become the server, and no server signs on a copy without the
    // password: without one it is asked for here, as for the server.
    if (g_pSettings && g_pSettings->Password.Get().empty()) {
        AskForServerPassword();
        return;
    }
    // 4 is stored before the client attempt; if the attempt fails, the server handler stores 3
    // instead.
    if (g_pSettings) g_pSettings->RemoteConnectionType.Set(4);
    nConnectionType = 1;
    OnBnClickedRadioClientConnect();
}

void CWEBConnectDlgLogic::OnBnClickedRadioServerConnect()
{
    TRACE_ENTER();
    if (!Validate()) return;
    m_pView->SetControlState(IDC_WC_SERVERNAME, 4);
    m_pView->SetControlState(IDC_WC_STATUS, 5);
    SetRoleCaptions(2);
    // Coming from automatic, nConnectionType stays 1 and 3 is stored, so the next start restores
    // automatic; a direct server choice stores 1.
    if (nConnectionType == 1) {
        if (g_pSettings) g_pSettings->RemoteConnectionType.Set(3);
    } else {
        nConnectionType = 2;
        if (g_pSettings) g_pSettings->RemoteConnectionType.Set(1);
    }
    ConnectAsServer();
}

void CWEBConnectDlgLogic::ConnectAsServer()
{
    // An already running server is left alone and only Finish runs, so a second click does not
    // restart it.
    if (!Link().IsServerRunning()) {
        // A running client is stopped first, so this code never starts the server beside it.
        if (Link().IsClientRunning()) Link().StopClient();
        const std::string strName = g_pSettings ? g_pSettings->RacewayName.Get() : std::string();
        const std::string strPw = g_pSettings ? g_pSettings->Password.Get() : std::string();
        // 1357 is used only when there are no settings.
        const int nPort = g_pSettings ? static_cast<int>(g_pSettings->PortNumber.Get()) : 1357;
        if (!Link().StartServer(strName, strPw, nPort)) {
            AskForServerPassword();
            return;
        }
        // Only a newly started server announces the track.
        AnnounceTrack();
    }
    Finish();
}

void CWEBConnectDlgLogic::AskForServerPassword()
{
    // A server nobody needs a password for is open to anyone on the network,
    // so it never starts without one (the setting is empty until a password
    // is typed here).
    m_pView->ShowMessage("The link server needs a password. Type the password agreed with the other tracks in the "
                         "field \"" + DictionaryText(280) + "\", then connect again.");
    OnBnClickedRadioNoConnect();
    m_pView->SetFocusTo(IDC_WC_PASSWORD);
}

void CWEBConnectDlgLogic::OnBnClickedRadioClientConnect()
{
    TRACE_ENTER();
    if (!Validate()) return;
    m_pView->SetControlState(IDC_WC_SERVERNAME, 4);
    m_pView->SetControlState(IDC_WC_STATUS, 0);
    SetRoleCaptions(3);
    // As with the server: 4 is stored when coming from automatic, 2 for a direct client choice.
    if (nConnectionType == 1) {
        if (g_pSettings) g_pSettings->RemoteConnectionType.Set(4);
    } else {
        nConnectionType = 3;
        if (g_pSettings) g_pSettings->RemoteConnectionType.Set(2);
    }
    ConnectAsClient();
}

void CWEBConnectDlgLogic::ConnectAsClient()
{
    // A running client, or a start still in flight, is not started twice; only Finish runs.
    if (Link().IsClientRunning() || m_bStarting) {
        Finish();
        return;
    }
    if (Link().IsServerRunning()) Link().StopServer();
    structLinkClientStart start;
    start.pMasterQueue = CLinkOutbox::GetInstance()->GetQueue();
    if (g_pSettings) {
        start.strClientName = g_pSettings->RacewayName.Get();
        start.strPassword = g_pSettings->Password.Get();
        start.strServerList = g_pSettings->ServerName.Get();
        start.nPort = static_cast<int>(g_pSettings->PortNumber.Get());
    }
    // The window waits, disabled, for the helper's result.
    std::weak_ptr<int> alive = m_pAlive;
    // Set before StartClient, so the callback, or the direct failure call below, always finds it
    // set and clears it.
    m_bStarting = true;
    m_pView->EnableWindow(false);
    m_pView->SetConnectingNotice(DictionaryText(756));
    // The callback holds only a weak copy of m_pAlive; once the logic is destroyed, lock() returns
    // null and this is never used.
    const bool bBegun = Link().StartClient(start, [this, alive](bool bSuccess) {
        if (alive.lock()) OnClientStarted(bSuccess);
    });
    // When no start began, fnDone never runs, so the failure path runs here at once and enables
    // the window again.
    if (!bBegun) OnClientStarted(false);
}

void CWEBConnectDlgLogic::OnClientStarted(bool bSuccess)
{
    TRACE_ENTER();
    // The waiting state is cleared before any follow-up, so the window is usable whatever the
    // result.
    m_bStarting = false;
    m_pView->EnableWindow(true);
    m_pView->SetConnectingNotice(std::string());
    if (bSuccess) {
        AnnounceTrack();
        Finish();
    } else if (nConnectionType != 1) {
        OnBnClickedRadioNoConnect();
    } else {
        Link().AddLog("Auto: No existing server found, change to SERVER mode", 1);
        Link().AddLog("", 1);
        OnBnClickedRadioServerConnect();
    }
}

void CWEBConnectDlgLogic::AnnounceTrack()
{
    // Our configuration is applied locally first; then the ping asks the other copies for theirs.
    const std::string strConfig = Scoreboard().BroadcastOurTrackConfiguration();
    CMultiTrackConfiguration::GetInstance()->UpdateFromText(strConfig, 0);
    CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_PING_CONFIGURATION, std::string());
}

void CWEBConnectDlgLogic::OnCbnSelchangeComboCoordinationMode(int nSelected)
{
    TRACE_ENTER();
    // Reading the controls first keeps the user's edits in other fields: the later Finish writes
    // the members back into the controls.
    m_pView->UpdateData(true);
    nCoordinationMode = nSelected;
    if (g_pSettings) g_pSettings->CoordinationMode.Set(nCoordinationMode);
    m_pView->SetCaption(IDC_WC_MODE_TEXT, ExplainRaceCoordinationMode(nCoordinationMode));
    const int nState = nCoordinationMode == 3 ? 5 : 4;
    m_pView->SetControlState(IDC_WC_TRACKNUMBER_LABEL, nState);
    m_pView->SetControlState(IDC_WC_TRACKNUMBER, nState);
    // Modes 1 and 2 switch points conversion on, and any other mode switches it off, overriding
    // the checkbox.
    SetPointsConvertion(nCoordinationMode == 1 || nCoordinationMode == 2);
}

void CWEBConnectDlgLogic::OnBnClickedConvertToPoints()
{
    m_pView->UpdateData(true);
    // bConvertToPoints was just read from the checkbox by UpdateData(true).
    SetPointsConvertion(bConvertToPoints);
}

void CWEBConnectDlgLogic::SetPointsConvertion(bool bOn)
{
    bConvertToPoints = bOn;
    if (g_pSettings) g_pSettings->WEBConvertToPoints.Set(bOn);
    for (int nId : {IDC_WC_LAPS, IDC_WC_MINUTES, IDC_WC_LAPTIME}) m_pView->SetControlState(nId, bOn ? 5 : 4);
    Finish();
}

void CWEBConnectDlgLogic::OnBnClickedButtonhandicapcalc()
{
    m_pView->UpdateData(true);
    const double dFactor =
        HandicapFactor(strLaps, strMinutes, g_pSettings ? g_pSettings->TrackSections.Get() : 100);
    strPointFactor = PointFactorText(dFactor);
    // Stored unrounded here; a later Validate or OnCancel stores what ConvertCsTimeToNumber makes
    // of the three-decimal text instead.
    if (g_pSettings) g_pSettings->ResultFactor.Set(dFactor);
    m_pView->UpdateData(false);
}

void CWEBConnectDlgLogic::OnBnClickedButtonhandicapcalcLapTime()
{
    m_pView->UpdateData(true);
    const double dFactor = HandicapFactorFromLapTime(strLapTime);
    strPointFactor = PointFactorText(dFactor);
    if (g_pSettings) g_pSettings->ResultFactor.Set(dFactor);
    m_pView->UpdateData(false);
}

void CWEBConnectDlgLogic::OnBnClickedButtonClearLog()
{
    m_pView->UpdateData(true);
    // Both the link's log and the shown copy are emptied.
    Link().ClearLog();
    strLog.clear();
    m_pView->UpdateData(false);
}

void CWEBConnectDlgLogic::OnBnClickedButtonPing()
{
    // Each running role gets its own ping.
    if (Link().IsClientRunning()) Link().SendPing();
    if (Link().IsServerRunning()) Link().PingAll();
}

void CWEBConnectDlgLogic::OnBnClickedButtonStatus()
{
    // Only a server logs a status.
    if (Link().IsServerRunning()) Link().LogStatus();
}

void CWEBConnectDlgLogic::OnBnClickedButtonhelp()
{
    m_pView->OpenInBrowser(AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_WEBConnect.htm");
}

void CWEBConnectDlgLogic::OnBnClickedButtonhelpAsOneTrack()
{
    m_pView->OpenInBrowser(AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_WEBAsOneTrack.htm");
}

void CWEBConnectDlgLogic::CalculateNumberOfLogLines(int nFontHeight, int nViewHeight)
{
    // nLogLines also sets how many lines UpdateLinkStatus fetches later; it is 0 when no whole
    // line fits.
    nLogLines = NumberOfLines(nFontHeight, nViewHeight);
    strLog = Link().GetLastLogLines(nLogLines);
    m_pView->UpdateData(false);
    m_pView->ScrollLogToEnd();
}

void CWEBConnectDlgLogic::UpdateLinkStatus()
{
    // The log is fetched again only when the link reports new lines; reading the controls first
    // keeps edits in other fields from being overwritten.
    if (Link().HasNewLogLines()) {
        m_pView->UpdateData(true);
        strLog = Link().GetLastLogLines(nLogLines);
        m_pView->UpdateData(false);
        m_pView->ScrollLogToEnd();
    }
    // A refused sign-on: the next program start does not try again.
    if (Link().IsClientRejected()) {
        // The flag is cleared so that one refusal is handled only once.
        Link().ClearClientRejected();
        // Only the stored role becomes 0; nConnectionType and the role captions stay as they are.
        if (g_pSettings) g_pSettings->RemoteConnectionType.Set(0);
        m_pView->SetControlState(IDC_WC_SERVERNAME, 5);
        m_pView->UpdateData(false);
    }
}

void CWEBConnectDlgLogic::OnCancel()
{
    TRACE_ENTER();
    // Validate's result is ignored: with a bad port it shows the message and saves nothing, yet
    // the factor is still stored below.
    Validate();
    if (g_pSettings) g_pSettings->ResultFactor.Set(ConvertCsTimeToNumber(strPointFactor));
}
