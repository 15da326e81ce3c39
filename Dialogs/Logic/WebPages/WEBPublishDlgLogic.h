// The web-publishing window's work behind its controls: the publishing
// record filled from the settings and stored back (home path normalised, the
// thirteen values in one replace of the settings file), the interval list,
// which fields show, the FTP enable button's three states, the restart of a
// suspended upload queue and the factory reset of the page templates.
// Qt-free: the window reads its controls into Params() before each action
// and writes them back after it.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Transfer/WebPublishParams.h"

#include <string>
#include <vector>

enum : int {
    IDD_WEBPUBLISH_DLG = 167,
    IDC_WEB_HELP = 1900,
    IDC_WEB_WIZARD,
    IDC_WEB_UPDATE_LIVESTREAM,
    IDC_WEB_UPDATE_CHAT,
    IDC_WEB_FACTORY_RESET,
    IDC_WEB_PCWEBSYNC,
    IDC_WEB_FTP_RESTART,
    IDC_WEB_FTP_ENABLE,
    IDC_WEB_FTP_TRACE_DISPLAY,
    IDC_WEB_FACEBOOK,
    IDC_WEB_AUTO_DISABLE,
    IDC_WEB_TRACE,
    IDC_WEB_SFTP,
    IDC_WEB_CHANGE_PRIVATE_KEY,
    IDC_WEB_PRIVATE_KEY,
    IDC_WEB_SERVER,
    IDC_WEB_USERID,
    IDC_WEB_PASSWORD,
    IDC_WEB_HOMEPATH,
    IDC_WEB_LIVESTREAM_CODE,
    IDC_WEB_CHAT_CODE,
    IDC_WEB_WEBSITE,
    IDC_WEB_INTERVAL,
    IDC_WEB_CAM_NONE,
    IDC_WEB_CAM_STILL,
    IDC_WEB_CAM_LIVE,
    IDC_WEB_LIVESTREAM_LABEL,
    IDC_WEB_CHAT_LABEL,
    IDC_WEB_STATUS,
    IDC_WEB_GROUP_LOGON,
    IDC_WEB_GROUP_SITE,
    IDC_WEB_GROUP_ACTION,
    IDC_WEB_GROUP_ERRORS,
    IDC_WEB_GROUP_CAM,
    IDC_WEB_LABEL_SERVER,
    IDC_WEB_LABEL_USERID,
    IDC_WEB_LABEL_PASSWORD,
    IDC_WEB_LABEL_HOMEPATH,
    IDC_WEB_LABEL_PAGE,
    IDC_WEB_LABEL_INTERVAL,
    IDC_WEB_LABEL_HTTP,
};

inline constexpr int WEBPUBLISH_DLG_CAPTION_TEXT = 64;
inline constexpr const char* WEBPUBLISH_PLACEMENT_SECTION = "WEBPublishDlg";
inline constexpr int WEBPUBLISH_DLG_WIDTH = 400;
inline constexpr int WEBPUBLISH_DLG_HEIGHT = 318;

// The window's controls (dialog units); captions are dictionary texts.
const std::vector<structControlDef>& WEBPublishDlgControlTable();
// The tooltip texts: control id and dictionary number.
const std::vector<std::pair<int, int>>& WEBPublishDlgTooltips();
// The line the server field's tooltip adds to its dictionary text: how a
// server on a port of its own is named.
extern const char* const WEB_SERVER_PORT_HINT;

// The dictionary texts and colours of the FTP enable button.
struct structFtpEnableFace
{
    int nText = 0;           // 825 suspended, 740 enabled, 741 disabled
    COLORREF face = 0;       // text always black
};

class CWEBPublishDlgLogic
{
public:
    CWEBPublishDlgLogic() = default;
    virtual ~CWEBPublishDlgLogic() = default;

    // Settings into the record.
    void PopulateDialogData();
    // The record into the settings (one replace of the settings file), then
    // the upload queue re-reads its logon data.
    void AcceptDialogData();
    WebPublishParams& Params() { return m_params; }
    // The record as the window shows it, for PC-Web Sync: every field as on
    // screen, stored or not, the home folder normalised as storing would.
    WebPublishParams ParamsForSync() const;
    // The window's caption: text 64, naming SFTP while SFTP is ticked.
    static std::string CaptionText(bool bSftp);

    // ---- the interval list: seven entries, milliseconds by index
    static constexpr int INTERVAL_COUNT = 7;
    static int IntervalValue(int nIndex);  // 0 for an index outside the list
    static int IntervalText(int nIndex);   // dictionary number of the entry
    // The index of an exact match, 0 ("(No)") for any other value.
    static int SetDropDownForUpdateInterval(int nMilliseconds);
    void OnCbnSelchangeComboSendToFtp(int nIndex);

    // ---- field states
    // The live-stream and chat fields show only in live-stream mode.
    bool LiveStreamOptionalFields() const { return m_params.webCamMode == 2; }
    // The key-file edit and button are enabled only with SFTP.
    bool EnableSftpFields() const { return m_params.sftp != 0; }

    // ---- the upload state
    // The enable button's face at opening: suspended (orange), enabled
    // (light green) or disabled (light red).
    static structFtpEnableFace FtpEnableFace();
    static structFtpEnableFace FtpEnableFaceFor(bool bEnabled);
    // The restart button is enabled while the upload queue is suspended.
    static bool IsQueueSuspended();
    // Stores the record, then toggles FTPEnable at once; the new face.
    structFtpEnableFace OnBnClickedButtonFTPEnable();
    // Stores the record and restarts the queue: the suspension is lifted and
    // the pages it kept go out first (the window shows the queue's state as
    // it changes).
    void OnBnClickedButtonFTPRestart();
    // The chosen key file: into the record and the setting at once.
    void SetPrivateKeyFile(const std::string& strPath);
    // The trace file the "Display FTP-trace" button opens.
    static std::string TraceFilePath();
    // "Display FTP-trace": the trace file in the text editor; while there is
    // none, a box says so, whether tracing is on, and where it is switched on.
    static void OnBnClickedButtonFTPTrace();
    // The text of that box.
    static std::string NoTraceText();
    // The help page of this window.
    static std::string HelpPath();

    // ---- the factory reset
    // Asks texts 594 + 777 (Yes, No, Cancel; No preselected) and resets.
    void OnBnClickedButtonWebFactoryReset();
    // The reset for an answer (IDYES, IDNO or IDCANCEL): the working copies
    // deleted, on Yes the result index page set aside; the missing templates
    // copied back in every case.
    static void FactoryReset(int nAnswer);
    // The name the result index page is set aside under (mirror folder).
    static std::string SavedIndexName(const std::string& strMirror, const std::string& strPage);

    // "ZeruRudado" -> "ZeruRudado/", '\' -> '/', empty -> "./".
    static std::string NormaliseHomePath(const std::string& strPath);

protected:
    // Asks the upload queue to re-read its logon settings (when it exists).
    virtual void RefreshUploadQueue();

private:
    WebPublishParams m_params;
};
