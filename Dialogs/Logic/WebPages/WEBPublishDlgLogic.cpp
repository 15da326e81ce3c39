/*
 * Backs the web-publishing window without touching its widgets: the control and tooltip tables it
 * is built from, the publishing record moved between the settings and m_params, the interval list,
 * the FTP enable button's face, the trace display and the factory reset of the page templates. The
 * window copies its controls into Params() before calling an action, and the action works on that
 * record. AcceptDialogData is the one path back into the settings: it normalises the home path,
 * writes every value inside one batch, flushes, and only then has the upload queue re-read its
 * settings. The global settings pointer and the upload queue's single instance are the state
 * shared with the rest of the program, and each method checks for their absence.
 */
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/IniFile.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/Publish.h"
#include "Transfer/TransferTrace.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// One entry of the interval list: the dictionary number of its text and the upload interval it
// stands for.
struct structInterval
{
    int nText;
    int nMilliseconds;
};
// The entries are indexed as the drop-down is. Index 0 carries 0 ms, and the others run from
// 120000 down to 2500; for example, IntervalValue(3) gives 30000.
constexpr structInterval kIntervals[CWEBPublishDlgLogic::INTERVAL_COUNT] = {
    {303, 0}, {298, 120000}, {299, 60000}, {300, 30000}, {301, 10000}, {302, 5000}, {595, 2500},
};

constexpr COLORREF CLR_FTP_SUSPENDED = RGB(255, 165, 0);
constexpr COLORREF CLR_FTP_ENABLED = RGB(204, 255, 204);
constexpr COLORREF CLR_FTP_DISABLED = RGB(255, 204, 204);

// The working copies the reset deletes from the data folder's "MultiMedia/",
// in order.
const char* const kResetFiles[] = {
    "ScoreBoardHeader.htm", "ScoreBoardHeaderWEBCam.htm", "ScoreBoardLine.htm", "ScoreBoardLineEven.htm",
    "ScoreBoardFoot.htm",   "YourLogo.png",               "BrexovantStyle.css", "MobileStyle.css",
    "LiveMobileLogo.jpg",   "poweredbybrexovant.gif",
};

// The error_code overload turns a missing or undeletable file into a quiet no-op instead of an
// exception, so the reset goes on with the next file.
void RemoveIfPresent(const std::string& strPath)
{
    std::error_code ec;
    std::filesystem::remove(strPath, ec);  // a missing file is skipped
}
}  // namespace

// ---------------------------------------------------------------- template

const std::vector<structControlDef>& WEBPublishDlgControlTable()
{
    using K = EControlKind;
    // Built on first use and returned by reference. Each row gives the control id, its kind, a
    // rectangle in dialog units, a dictionary text number or, where that is 0, a literal caption,
    // and style flags.
    static const std::vector<structControlDef> s_table = {
        // The logon.
        {IDC_WEB_GROUP_LOGON, K::GroupBox, 5, 5, 235, 135, 252, nullptr, 0},
        {IDC_WEB_SFTP, K::CheckBox, 12, 18, 40, 12, 0, "SFTP", 0},
        {IDC_WEB_PRIVATE_KEY, K::Edit, 55, 18, 120, 13, 0, "", 0},
        {IDC_WEB_CHANGE_PRIVATE_KEY, K::PushButton, 180, 14, 55, 22, 821, nullptr, BXS_MULTILINE},
        {IDC_WEB_LABEL_SERVER, K::Label, 12, 42, 65, 10, 290, nullptr, 0},
        {IDC_WEB_SERVER, K::Edit, 80, 40, 155, 13, 0, "", 0},
        {IDC_WEB_LABEL_USERID, K::Label, 12, 58, 65, 10, 291, nullptr, 0},
        {IDC_WEB_USERID, K::Edit, 80, 56, 155, 13, 0, "", 0},
        {IDC_WEB_LABEL_PASSWORD, K::Label, 12, 74, 65, 10, 280, nullptr, 0},
        {IDC_WEB_PASSWORD, K::Edit, 80, 72, 155, 13, 0, "", BXS_PASSWORD},
        {IDC_WEB_LABEL_HOMEPATH, K::Label, 12, 88, 65, 20, 417, nullptr, BXS_MULTILINE},
        {IDC_WEB_HOMEPATH, K::Edit, 80, 90, 90, 13, 0, "", 0},
        {IDC_WEB_LABEL_PAGE, K::Label, 172, 92, 65, 10, 0, "+ ZeruRudado.htm", 0},
        {IDC_WEB_LABEL_INTERVAL, K::Label, 12, 116, 67, 10, 293, nullptr, 0},
        {IDC_WEB_INTERVAL, K::ComboBox, 80, 114, 90, 80, 0, nullptr, 0},
        // The web site.
        {IDC_WEB_GROUP_SITE, K::GroupBox, 5, 144, 235, 28, 420, nullptr, 0},
        {IDC_WEB_LABEL_HTTP, K::Label, 12, 156, 35, 10, 421, nullptr, 0},
        {IDC_WEB_WEBSITE, K::Edit, 50, 154, 185, 13, 0, "", 0},
        // The web cam and the embed codes.
        {IDC_WEB_GROUP_CAM, K::GroupBox, 5, 176, 235, 118, 97, nullptr, 0},
        {IDC_WEB_CAM_NONE, K::RadioButton, 12, 188, 70, 12, 367, nullptr, 0},
        {IDC_WEB_CAM_STILL, K::RadioButton, 85, 188, 80, 12, 368, nullptr, 0},
        {IDC_WEB_CAM_LIVE, K::RadioButton, 168, 188, 70, 12, 369, nullptr, 0},
        {IDC_WEB_LIVESTREAM_LABEL, K::Label, 12, 204, 150, 10, 608, nullptr, 0},
        {IDC_WEB_LIVESTREAM_CODE, K::Edit, 12, 215, 150, 30, 0, "", BXS_MULTILINE},
        {IDC_WEB_UPDATE_LIVESTREAM, K::PushButton, 166, 215, 70, 30, 606, nullptr, BXS_MULTILINE},
        {IDC_WEB_CHAT_LABEL, K::Label, 12, 249, 150, 10, 611, nullptr, 0},
        {IDC_WEB_CHAT_CODE, K::Edit, 12, 260, 150, 30, 0, "", BXS_MULTILINE},
        {IDC_WEB_UPDATE_CHAT, K::PushButton, 166, 260, 70, 30, 609, nullptr, BXS_MULTILINE},
        // The actions.
        {IDC_WEB_GROUP_ACTION, K::GroupBox, 245, 5, 150, 200, 279, nullptr, 0},
        {IDC_WEB_WIZARD, K::PushButton, 252, 18, 136, 22, 419, nullptr, 0},
        {IDC_WEB_FTP_ENABLE, K::ColorButton, 252, 46, 66, 24, 741, nullptr, BXS_MULTILINE},
        {IDC_WEB_FTP_RESTART, K::PushButton, 322, 46, 66, 24, 687, nullptr, 0},
        {IDC_WEB_PCWEBSYNC, K::PushButton, 252, 76, 66, 24, 658, nullptr, BXS_MULTILINE},
        {IDC_WEB_FACTORY_RESET, K::PushButton, 322, 76, 66, 24, 592, nullptr, 0},
        {IDC_WEB_FTP_TRACE_DISPLAY, K::PushButton, 252, 106, 66, 24, 698, nullptr, BXS_MULTILINE},
        {IDC_WEB_FACEBOOK, K::PushButton, 322, 106, 66, 24, 614, nullptr, 0},
        {IDC_WEB_GROUP_ERRORS, K::GroupBox, 252, 136, 136, 62, 694, nullptr, 0},
        {IDC_WEB_AUTO_DISABLE, K::CheckBox, 258, 150, 126, 20, 689, nullptr, BXS_MULTILINE},
        {IDC_WEB_TRACE, K::CheckBox, 258, 174, 126, 12, 691, nullptr, 0},
        {IDC_WEB_STATUS, K::Label, 245, 210, 150, 40, 0, "", BXS_MULTILINE | BXS_HIDDEN},
        // The dialog's buttons.
        {IDOK, K::ColorButton, 250, 296, 45, 16, TXT_OK, nullptr, BXS_DEFAULT},
        {IDCANCEL, K::ColorButton, 300, 296, 45, 16, TXT_CANCEL, nullptr, 0},
        {IDC_WEB_HELP, K::ColorButton, 350, 296, 45, 16, 4, nullptr, 0},
    };
    return s_table;
}

const std::vector<std::pair<int, int>>& WEBPublishDlgTooltips()
{
    // Pairs of control id and dictionary number, built once like the control table.
    static const std::vector<std::pair<int, int>> s_tips = {
        {IDC_WEB_SERVER, 411},          {IDC_WEB_USERID, 412},           {IDC_WEB_PASSWORD, 413},
        {IDC_WEB_INTERVAL, 414},        {IDC_WEB_HOMEPATH, 416},         {IDC_WEB_WIZARD, 418},
        {IDC_WEB_FACTORY_RESET, 593},   {IDC_WEB_PCWEBSYNC, 659},        {IDC_WEB_WEBSITE, 422},
        {IDC_WEB_CAM_NONE, 457},        {IDC_WEB_CAM_STILL, 458},        {IDC_WEB_CAM_LIVE, 459},
        {IDC_WEB_UPDATE_LIVESTREAM, 607}, {IDC_WEB_UPDATE_CHAT, 610},    {IDC_WEB_AUTO_DISABLE, 690},
        {IDC_WEB_TRACE, 692},           {IDC_WEB_SFTP, 820},             {IDC_WEB_PRIVATE_KEY, 823},
        {IDC_WEB_CHANGE_PRIVATE_KEY, 826}, {IDC_WEB_FTP_ENABLE, 827},    {IDC_WEB_FTP_TRACE_DISPLAY, 828},
        {IDC_WEB_FACEBOOK, 614},
    };
    return s_tips;
}

const char* const WEB_SERVER_PORT_HINT =
    "On another port: 'ftp.example.com:2121', '192.0.2.7:2121' or '[2001:db8::7]:2121'.";

// ---------------------------------------------------------------- record

void CWEBPublishDlgLogic::PopulateDialogData() { m_params = WebPublishParams::FromSettings(); }

// Examples: "web\\stats" becomes "web/stats/", and "web/" stays as it is.
std::string CWEBPublishDlgLogic::NormaliseHomePath(const std::string& strPath)
{
    if (strPath.empty()) return "./";
    // A '\' byte never occurs inside a multi-byte UTF-8 sequence, so a byte
    // walk replaces exactly the separators.
    std::string strResult = strPath;
    for (char& c : strResult)
        if (c == '\\') c = '/';
    // back() is only reached with at least one character, because the empty case has already
    // returned "./".
    if (strResult.back() != '/') strResult += '/';
    return strResult;
}

// Works on a copy, so m_params keeps the text exactly as typed while the sync sees the folder as
// AcceptDialogData would store it.
WebPublishParams CWEBPublishDlgLogic::ParamsForSync() const
{
    WebPublishParams params = m_params;
    params.ftpHomePath = NormaliseHomePath(params.ftpHomePath);
    return params;
}

std::string CWEBPublishDlgLogic::CaptionText(bool bSftp)
{
    std::string strCaption = AppContext().GetText(WEBPUBLISH_DLG_CAPTION_TEXT);
    // "(FTP server)": the server's kind follows the tick.
    const size_t nPos = strCaption.find("FTP");
    // Only the first "FTP" is looked at. For example, "(FTP server)" becomes "(SFTP server)",
    // while a caption already reading "SFTP" stays unchanged because the preceding 'S' is checked.
    if (bSftp && nPos != std::string::npos && (nPos == 0 || strCaption[nPos - 1] != 'S'))
        strCaption.insert(nPos, "S");
    return strCaption;
}

void CWEBPublishDlgLogic::AcceptDialogData()
{
    TRACE_ENTER();
    // Normalised before the settings check, so the record is tidied even when there are no
    // settings to store it in.
    m_params.ftpHomePath = NormaliseHomePath(m_params.ftpHomePath);
    if (!g_pSettings) return;
    CProgramSettings& s = *g_pSettings;
    {
        // The batch lives only in this block, so every write is made within it and the batch has
        // ended before Flush runs.
        CIniBatch batch(s.GetIniFile());
        s.WEBCam.Set(static_cast<long>(m_params.webCamMode));
        s.WebSite.Set(m_params.webSite);
        s.SFTP.Set(m_params.sftp != 0);
        s.SFTP_PrivateKeyFile.Set(m_params.privateKeyFile);
        s.FTPServer.Set(m_params.ftpServer);
        s.FTPUserid.Set(m_params.ftpUserId);
        s.FTPPassword.Set(m_params.ftpPassword);
        s.FTPHomePath.Set(m_params.ftpHomePath);
        s.LiveStreamEmbedCode.Set(m_params.liveStreamEmbedCode);
        s.ChatEmbedCode.Set(m_params.chatEmbedCode);
        s.FTPUpdate.Set(static_cast<long>(m_params.updateInterval));
        s.FTPAutoDisable.Set(m_params.autoDisable != 0);
        s.FTPTrace.Set(m_params.ftpTrace != 0);
    }
    s.Flush();
    // The queue re-reads only after the flush, so it picks up the values just stored.
    RefreshUploadQueue();
}

void CWEBPublishDlgLogic::RefreshUploadQueue()
{
    // PeekInstance is used so that storing settings never brings a queue into being.
    if (CFTPProcessor* pQueue = CFTPProcessor::PeekInstance()) pQueue->RefreshSettings();
}

// ---------------------------------------------------------------- interval

int CWEBPublishDlgLogic::IntervalValue(int nIndex)
{
    // An index outside the list, such as -1 for no selection, gives 0, the same value as the first
    // entry.
    return nIndex >= 0 && nIndex < INTERVAL_COUNT ? kIntervals[nIndex].nMilliseconds : 0;
}

int CWEBPublishDlgLogic::IntervalText(int nIndex)
{
    return nIndex >= 0 && nIndex < INTERVAL_COUNT ? kIntervals[nIndex].nText : 0;
}

int CWEBPublishDlgLogic::SetDropDownForUpdateInterval(int nMilliseconds)
{
    // The search starts at 1, so index 0 is reached only as the fallback: 60000 gives 2, while
    // 45000 or 0 gives 0.
    for (int i = 1; i < INTERVAL_COUNT; ++i)
        if (kIntervals[i].nMilliseconds == nMilliseconds) return i;
    return 0;
}

void CWEBPublishDlgLogic::OnCbnSelchangeComboSendToFtp(int nIndex) { m_params.updateInterval = IntervalValue(nIndex); }

// ---------------------------------------------------------------- upload state

bool CWEBPublishDlgLogic::IsQueueSuspended()
{
    // Reading the flag obtains the queue (made and started when missing).
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    // Without a queue the answer is false, so the face shows as plain enabled.
    return pQueue && pQueue->bSuspended.load();
}

structFtpEnableFace CWEBPublishDlgLogic::FtpEnableFaceFor(bool bEnabled)
{
    return bEnabled ? structFtpEnableFace{740, CLR_FTP_ENABLED} : structFtpEnableFace{741, CLR_FTP_DISABLED};
}

structFtpEnableFace CWEBPublishDlgLogic::FtpEnableFace()
{
    const bool bEnabled = g_pSettings && g_pSettings->FTPEnable.Get();
    // The && short-circuits, so the queue is fetched, and possibly made, only while publishing is
    // enabled; a disabled setting shows the disabled face even if the queue is suspended.
    if (bEnabled && IsQueueSuspended()) return {825, CLR_FTP_SUSPENDED};
    return FtpEnableFaceFor(bEnabled);
}

structFtpEnableFace CWEBPublishDlgLogic::OnBnClickedButtonFTPEnable()
{
    TRACE_ENTER();
    // The record is stored first, so the toggle acts on the logon shown on screen.
    AcceptDialogData();
    // With no settings, nothing is toggled and the disabled face is returned.
    if (!g_pSettings) return FtpEnableFaceFor(false);
    // The new state is read from the stored setting, not from the button, so two clicks return it
    // to where it was.
    const bool bNow = !g_pSettings->FTPEnable.Get();
    g_pSettings->FTPEnable.Set(bNow);
    // The queue sends (or holds back) from its next unit on.
    RefreshUploadQueue();
    return FtpEnableFaceFor(bNow);
}

void CWEBPublishDlgLogic::OnBnClickedButtonFTPRestart()
{
    TRACE_ENTER();
    // AcceptDialogData has already asked any existing queue to re-read; GetInstance then makes the
    // queue if it is missing, before Restart.
    AcceptDialogData();
    // The queue picks up its next item normally, the pages it kept first.
    if (CFTPProcessor* pQueue = CFTPProcessor::GetInstance()) pQueue->Restart();
}

void CWEBPublishDlgLogic::SetPrivateKeyFile(const std::string& strPath)
{
    m_params.privateKeyFile = strPath;
    if (!g_pSettings) return;
    g_pSettings->SFTP_PrivateKeyFile.Set(strPath);
    RefreshUploadQueue();
}

std::string CWEBPublishDlgLogic::TraceFilePath() { return AppContext().GetDataPath() + CTransferTrace::FileName(); }

std::string CWEBPublishDlgLogic::NoTraceText()
{
    const bool bOn = g_pSettings && g_pSettings->FTPTrace.Get();
    // Texts 691 and 694 are the trace checkbox's and error group's captions from the control
    // table, so the box names the controls as the user sees them.
    const std::string strSwitch = "'" + AppContext().GetText(691) + "' (" + AppContext().GetText(694) + ")";
    std::string strText =
        "There is no FTP trace yet:\n" + std::filesystem::path(TraceFilePath()).lexically_normal().string() + "\n\n";
    if (bOn) {
        strText += "Tracing is switched on (" + strSwitch +
                   "); the uploads are traced from the next start of the program.";
    } else {
        strText += "Tracing is off. To switch it on, tick " + strSwitch +
                   " in this window and press OK; the uploads are traced from the next start of the program.";
    }
    return strText + "\nThe set-up wizard and PC-Web Sync always write the trace.";
}

void CWEBPublishDlgLogic::OnBnClickedButtonFTPTrace()
{
    TRACE_ENTER();
    const std::string strPath = TraceFilePath();
    std::error_code ec;
    // With the error_code overload, a missing or unreachable path simply counts as no file, and
    // the box is shown instead of the editor.
    if (!std::filesystem::is_regular_file(strPath, ec)) {
        BxMessageBox(NoTraceText(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CExternalProgram::GetInstance()->OpenInNotepad(strPath, true);
}

std::string CWEBPublishDlgLogic::HelpPath()
{
    return AppContext().GetProgramPath() + "BrexovantHelp/BrexovantHelp_WEBPublishing.htm";
}

// ---------------------------------------------------------------- factory reset

std::string CWEBPublishDlgLogic::SavedIndexName(const std::string& strMirror, const std::string& strPage)
{
    // ".htm" is stripped only when present. For example, "Page.htm" in mirror M becomes M +
    // "Page_Saved_" + the local time as YYYYMMDD_hhmmss + ".htm".
    std::string strBase = strPage;
    if (strBase.ends_with(".htm")) strBase.resize(strBase.size() - 4);
    const structLocalTime t = GetLocalTimeNow();
    // 32 bytes leave room for the 15-character stamp; snprintf truncates rather than overrunning
    // if a field is wider.
    char szStamp[32];
    std::snprintf(szStamp, sizeof(szStamp), "%04d%02d%02d_%02d%02d%02d", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute,
                  t.nSecond);
    return strMirror + strBase + "_Saved_" + szStamp + ".htm";
}

void CWEBPublishDlgLogic::FactoryReset(int nAnswer)
{
    TRACE_ENTER();
    const std::string strMedia = AppContext().GetDataPath() + "MultiMedia/";
    // Yes and No both delete the working copies; Cancel keeps them and also skips the index page.
    if (nAnswer == IDYES || nAnswer == IDNO) {
        for (const char* pszFile : kResetFiles) RemoveIfPresent(strMedia + pszFile);
    }
    if (nAnswer == IDYES) {
        // The result index page goes aside, so that the next result starts a
        // fresh one from the factory model; the old page stays in the mirror.
        const std::string strMirror = CPublish::GetLocalWebMirrorPath();
        const std::string strPage =
            "BrexovantResultLink" + (g_pSettings ? g_pSettings->ResultSet.Get() : std::string()) + ".htm";
        std::error_code ec;
        // Errors are held in ec, so a failed rename leaves the page under its old name and the
        // reset carries on.
        if (std::filesystem::exists(strMirror + strPage, ec))
            std::filesystem::rename(strMirror + strPage, SavedIndexName(strMirror, strPage), ec);
    }
    if (nAnswer == IDYES || nAnswer == IDNO) RemoveIfPresent(strMedia + "ZeruRudadoLoaderUStream.htm");
    // Runs for every answer, Cancel included.
    CPublish::FactoryToMultimedia();
}

void CWEBPublishDlgLogic::OnBnClickedButtonWebFactoryReset()
{
    IAppContext& ctx = AppContext();
    // No is the default button, so pressing Enter still deletes the working copies and the loader
    // page but keeps the result index page where it is.
    const int nAnswer = BxMessageBox(ctx.GetText(594) + ctx.GetText(777), MB_YESNOCANCEL | MB_DEFBUTTON2);
    FactoryReset(nAnswer);
}
