// The connection window without its window: the link role (no connection,
// automatic, server, client) and its setting RemoteConnectionType, the link
// settings, the race coordination mode, the points conversion with its
// handicap calculators and the link log view. The window (CWEBConnectDlg)
// moves its controls' texts into the members and back through the view.
//
// The client start never blocks the GUI thread: the link client connects on
// its helper thread while the window stays disabled, and a later scoreboard
// tick hands back the result, after which the role change goes on.
#pragma once

#include "Network/Link/LinkClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The window's control ids (template 160).
enum : int {
    IDD_WEBCONNECT_DLG = 160,
    IDC_WC_GROUP_ROLE = 1300,
    IDC_WC_RADIO_NOCONNECT = 1301,
    IDC_WC_RADIO_AUTO = 1302,
    IDC_WC_RADIO_SERVER = 1303,
    IDC_WC_RADIO_CLIENT = 1304,
    IDC_WC_SERVERNAME = 1305,
    IDC_WC_PORT_LABEL = 1306,
    IDC_WC_PORT = 1307,
    IDC_WC_PASSWORD_LABEL = 1308,
    IDC_WC_PASSWORD = 1309,
    IDC_WC_MODE_LABEL = 1310,
    IDC_WC_MODE = 1311,
    IDC_WC_MODE_HELP = 1312,
    IDC_WC_MODE_TEXT = 1313,
    IDC_WC_TRACKNUMBER_LABEL = 1314,
    IDC_WC_TRACKNUMBER = 1315,
    IDC_WC_CONVERT = 1316,
    IDC_WC_CONVERT_NOTE = 1317,
    IDC_WC_GROUP_HANDICAP = 1318,
    IDC_WC_LAPS_LABEL = 1319,
    IDC_WC_LAPS = 1320,
    IDC_WC_MINUTES_LABEL = 1321,
    IDC_WC_MINUTES = 1322,
    IDC_WC_CALC = 1323,
    IDC_WC_LAPTIME_LABEL = 1324,
    IDC_WC_LAPTIME = 1325,
    IDC_WC_CALC_LAPTIME = 1326,
    IDC_WC_FACTOR_LABEL = 1327,
    IDC_WC_FACTOR = 1328,
    IDC_WC_COMPUTER = 1329,
    IDC_WC_LOG_LABEL = 1330,
    IDC_WC_LOG = 1331,
    IDC_WC_CLEAR = 1332,
    IDC_WC_PING = 1333,
    IDC_WC_STATUS = 1334,
    IDC_WC_HELP = 1335,
    IDC_WC_CONNECTING = 1336,
};

// The link as the connection window drives it. The program's form is the
// link server and client of the process.
class IWEBConnectLink
{
public:
    virtual ~IWEBConnectLink() = default;
    virtual bool IsServerRunning();
    virtual bool IsClientRunning();
    // False when the server refused to start (an empty password).
    virtual bool StartServer(const std::string& strUserName, const std::string& strPassword, int nPort);
    virtual void StopServer();
    // The client's start on its helper thread; fnDone runs on the GUI thread
    // with the result. False, and fnDone is never called, when no start began.
    virtual bool StartClient(const structLinkClientStart& start, std::function<void(bool)> fnDone);
    virtual void StopClient();
    virtual void PingAll();
    virtual void SendPing();
    virtual void LogStatus();
    virtual bool IsClientRejected();
    virtual void ClearClientRejected();
    // The link log's level-1 lines.
    virtual void AddLog(const std::string& strText, int nLevel);
    virtual bool HasNewLogLines();
    virtual std::string GetLastLogLines(int n);
    virtual void ClearLog();
};

// What the logic asks of its window.
class IWEBConnectDlgView
{
public:
    virtual ~IWEBConnectDlgView() = default;
    // bSave: the controls into the logic's members; else the members into the controls.
    virtual void UpdateData(bool /*bSave*/) {}
    virtual void SetControlState(int /*nId*/, int /*nCode*/) {}
    virtual void SetCaption(int /*nId*/, const std::string& /*strText*/) {}
    virtual void ShowMessage(const std::string& /*strText*/) {}
    virtual void SetFocusTo(int /*nId*/) {}
    // The whole window disabled while a client start runs.
    virtual void EnableWindow(bool /*bEnable*/) {}
    virtual void SetConnectingNotice(const std::string& /*strText*/) {}
    virtual void ScrollLogToEnd() {}
    virtual void OpenInBrowser(const std::string& /*strPath*/) {}
};

class CWEBConnectDlgLogic
{
public:
    // Null link: the link of the process.
    explicit CWEBConnectDlgLogic(IWEBConnectLink* pLink = nullptr);
    ~CWEBConnectDlgLogic();
    CWEBConnectDlgLogic(const CWEBConnectDlgLogic&) = delete;
    CWEBConnectDlgLogic& operator=(const CWEBConnectDlgLogic&) = delete;

    void SetView(IWEBConnectDlgView* pView) { m_pView = pView; }

    // ---- the texts and values the controls show
    std::string strPort, strServerName, strPassword, strLaps, strMinutes, strLapTime, strPointFactor, strLog,
        strTrackNumber;
    int nConnectionType = 0;  // 0 no connection, 1 automatic, 2 server, 3 client
    bool bConvertToPoints = false;
    int nCoordinationMode = 0;
    int nLogLines = 15;

    // "WEB Connection - " and the raceway name.
    static std::string WindowTitle();
    // The role button of a RemoteConnectionType value.
    static int ConnectionTypeOf(long nRemoteConnectionType);
    // The coordination list's entries (each padded with 45 blanks); mode 3
    // only in the development layout.
    static std::vector<std::string> CoordinationEntries(bool bDebugLayout);
    // The explanation of a mode, its line ends as CR LF.
    static std::string ExplainRaceCoordinationMode(int nMode);
    // The average lap time of a known race: laps (two decimals read as track
    // sections) in minutes; 1.0 unless both are above 0.
    static double HandicapFactor(const std::string& strLaps, const std::string& strMinutes, long nTrackSections);
    static double HandicapFactorFromLapTime(const std::string& strLapTime);
    // Log lines that fit a view: font height × 1.17 rounded is one line;
    // the whole lines of the view's height, minus 1.
    static int NumberOfLines(int nFontHeight, int nViewHeight);
    // Text 628, the computer's name and its address.
    static std::string ComputerLine();
    static std::string PointFactorText(double dFactor);

    // ---- the window's operations
    // Start-up: coordination mode, states, the role restored.
    void OnInitDialog();
    bool Validate();
    void OnBnClickedRadioNoConnect();
    void OnBnClickedRadioAutoConnect();
    void OnBnClickedRadioServerConnect();
    void OnBnClickedRadioClientConnect();
    void OnCbnSelchangeComboCoordinationMode(int nSelected);
    void OnBnClickedConvertToPoints();
    void SetPointsConvertion(bool bOn);
    void OnBnClickedButtonhandicapcalc();
    void OnBnClickedButtonhandicapcalcLapTime();
    void OnBnClickedButtonClearLog();
    void OnBnClickedButtonPing();
    void OnBnClickedButtonStatus();
    void OnBnClickedButtonhelp();
    void OnBnClickedButtonhelpAsOneTrack();
    // The view's font and height changed: nLogLines and the log text.
    void CalculateNumberOfLogLines(int nFontHeight, int nViewHeight);
    // Once per scoreboard tick: the log view and a refused client.
    void UpdateLinkStatus();
    // Cancel: the settings are kept (a bad port shows its message).
    void OnCancel();

    bool IsStarting() const { return m_bStarting; }

private:
    void ConnectAsServer();
    // The server did not start (it needs a password): one message, back to
    // no connection, the password field ready for typing.
    void AskForServerPassword();
    void ConnectAsClient();
    void OnClientStarted(bool bSuccess);
    // The track announced and every linked copy asked for its configuration.
    void AnnounceTrack();
    void StopLinkWith(int eCloseCommand);
    void SetRoleCaptions(int nActiveRole);
    void Finish();
    IWEBConnectLink& Link() { return *m_pLink; }

    IWEBConnectLink m_defaultLink;
    IWEBConnectLink* m_pLink;
    IWEBConnectDlgView m_nullView;
    IWEBConnectDlgView* m_pView = &m_nullView;
    bool m_bStarting = false;
    // Set while the logic lives: a start's result after it is gone changes nothing.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};
