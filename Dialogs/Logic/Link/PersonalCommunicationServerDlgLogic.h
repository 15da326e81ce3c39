// The phone-server window without its window: the start/stop toggle, the
// address the phones open (with its QR code) and the count and log lines.
// What the window shows follows whether the server listens, not the
// setting alone: a start whose port failed shows no running server.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>
#include <vector>

enum : int {
    IDD_PERSONAL_COMMUNICATION_SERVER_DLG = 274,
    IDC_PCS_STARTSTOP = 1106,
    IDC_PCS_HELP = 1567,
    IDC_PCS_OK = 1,
    IDC_PCS_LOG = 1568,
    IDC_PCS_COUNT = 1569,
    IDC_PCS_QR = 1571,
    IDC_PCS_QR_FRAME = 1572,
    IDC_PCS_ADDRESS = 1573,
    PCS_TIMER_ID = 1033,
    PCS_TIMER_MS = 500,
};

// The dark modules of a QR code, row by row (n × n).
struct structQrModules
{
    int n = 0;
    std::vector<bool> arrDark;
    bool IsDark(int x, int y) const { return arrDark[static_cast<size_t>(y) * n + x]; }
};

class CPersonalCommunicationServerDlg;

class CPersonalCommunicationServerDlgLogic
{
public:
    // What the window shows.
    struct structState
    {
        bool bListening = false;
        std::string strButton;  // text 813 or 817
        COLORREF crButton = 0;  // its face
        std::string strAddress; // empty when not listening
        std::string strCount;   // text 818 and the count
        std::string strLog;     // newest first, or "<No data>"
    };

    // The state now; the log is read (clearing its new-lines flag).
    static structState ReadState();
    // The server listens (a front exists and its WebSocket side accepts).
    static bool IsListening();
    // A press: starts the server when it does not listen, else stops it.
    static void OnBnClickedButtonStartStopServer();
    // The timer: true when new log lines came or the listening state changed.
    static bool NeedsRefresh(bool bShownListening);
    static std::string HelpPath();

    // The code of a text at error-correction level MEDIUM (the encoder's
    // default boost of the level).
    static structQrModules EncodeQr(const std::string& strText);
    // The module size for a frame: size / (n + 8), at least 1.
    static int ModuleSize(int nFrameSize, int n);
};
