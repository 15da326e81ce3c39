/*
 * The FTP logon prompt's layout table, plus the data struct that carries its fields between the
 * settings and the prompt. FromSettings fills the logon fields and the home path, while
 * ReloadLogon refreshes only the logon part and leaves the user's typed fields. StoreLogon writes
 * server, user id and password, and the home path when asked, in one settings batch. Each of these
 * three returns early or skips the settings when g_pSettings is null.
 */
#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"

#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"

const structDlgTemplate& FTPPromptDlgTemplate()
{
    using K = EControlKind;
    // Built once on first call. The logon edits carry BXS_READONLY and the SFTP check
    // BXS_DISABLED, while the sub path, file name and index edits carry neither.
    static const structDlgTemplate s_template{
        FTPPROMPT_DLG_WIDTH, FTPPROMPT_DLG_HEIGHT,
        {
            {IDC_FTPPROMPT_GROUP_LOGON, K::GroupBox, 5, 5, 290, 122, 252, nullptr, 0},
            {IDC_FTPPROMPT_WEBPUBLISH, K::ColorButton, 12, 16, 70, 16, 211, nullptr, 0},
            {IDC_FTPPROMPT_NOTE, K::Label, 88, 16, 200, 18, 824, nullptr, BXS_MULTILINE},
            {IDC_FTPPROMPT_LABEL_SFTP, K::Label, 12, 40, 25, 10, 0, "SFTP", 0},
            {IDC_FTPPROMPT_SFTP, K::CheckBox, 40, 39, 12, 12, 0, "", BXS_DISABLED},
            {IDC_FTPPROMPT_KEYFILE, K::Edit, 88, 38, 200, 13, 0, "", BXS_READONLY},
            {IDC_FTPPROMPT_LABEL_SERVER, K::Label, 12, 58, 72, 10, 290, nullptr, 0},
            {IDC_FTPPROMPT_SERVER, K::Edit, 88, 56, 200, 13, 0, "", BXS_READONLY},
            {IDC_FTPPROMPT_LABEL_USERID, K::Label, 12, 74, 72, 10, 291, nullptr, 0},
            {IDC_FTPPROMPT_USERID, K::Edit, 88, 72, 200, 13, 0, "", BXS_READONLY},
            {IDC_FTPPROMPT_LABEL_PASSWORD, K::Label, 12, 90, 72, 10, 280, nullptr, 0},
            {IDC_FTPPROMPT_PASSWORD, K::Edit, 88, 88, 200, 13, 0, "", BXS_READONLY | BXS_PASSWORD},
            {IDC_FTPPROMPT_LABEL_HOMEPATH, K::Label, 12, 104, 72, 20, 417, nullptr, BXS_MULTILINE},
            {IDC_FTPPROMPT_HOMEPATH, K::Edit, 88, 106, 200, 13, 0, "", BXS_READONLY},
            {IDC_FTPPROMPT_GROUP_SAVEAS, K::GroupBox, 5, 132, 290, 80, 693, nullptr, 0},
            {IDC_FTPPROMPT_LABEL_SUBPATH, K::Label, 12, 145, 72, 10, 695, nullptr, 0},
            {IDC_FTPPROMPT_SUBPATH, K::Edit, 88, 143, 200, 13, 0, "", 0},
            {IDC_FTPPROMPT_LABEL_FILENAME, K::Label, 12, 161, 72, 10, 294, nullptr, 0},
            {IDC_FTPPROMPT_FILENAME, K::Edit, 88, 159, 200, 13, 0, "", 0},
            {IDC_FTPPROMPT_LABEL_AUTOINDEX, K::Label, 12, 177, 72, 10, 378, nullptr, 0},
            {IDC_FTPPROMPT_AUTOINDEX, K::Edit, 88, 175, 200, 13, 0, "", 0},
            {IDC_FTPPROMPT_WARNING, K::Label, 12, 190, 180, 18, 697, nullptr, BXS_MULTILINE},
            {IDC_FTPPROMPT_ALLOW_EDIT, K::CheckBox, 195, 192, 95, 12, 696, nullptr, 0},
            {IDOK, K::ColorButton, 5, 216, 45, 16, TXT_OK, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 55, 216, 45, 16, TXT_CANCEL, nullptr, 0},
            {IDC_FTPPROMPT_HELP, K::ColorButton, 105, 216, 45, 16, 4, nullptr, 0},
        }};
    return s_template;
}

structFTPPromptData structFTPPromptData::FromSettings()
{
    structFTPPromptData data;
    // Logon first, then the home path. Without settings every field keeps its default: empty
    // strings and sftp 0.
    data.ReloadLogon();
    if (g_pSettings) data.homePath = g_pSettings->FTPHomePath.Get();
    return data;
}

void structFTPPromptData::ReloadLogon()
{
    if (!g_pSettings) return;
    const CProgramSettings& s = *g_pSettings;
    // The boolean setting becomes the 0/1 int that the check box member holds.
    sftp = s.SFTP.Get() ? 1 : 0;
    keyFile = s.SFTP_PrivateKeyFile.Get();
    server = s.FTPServer.Get();
    userId = s.FTPUserid.Get();
    password = s.FTPPassword.Get();
}

void structFTPPromptData::StoreLogon(bool bWithHomePath) const
{
    if (!g_pSettings) return;
    CProgramSettings& s = *g_pSettings;
    // One batch covers the writes up to the return. SFTP and the key file are not written here.
    CIniBatch batch(s.GetIniFile());
    s.FTPServer.Set(server);
    s.FTPUserid.Set(userId);
    s.FTPPassword.Set(password);
    if (bWithHomePath) s.FTPHomePath.Set(homePath);
}

bool structFTPPromptData::CheckTypedFileName() const
{
    // Accepted only when non-empty and left unchanged by PlainFileName. An empty name fails too,
    // and the message then ends with nothing after the line break.
    if (!fileName.empty() && PlainFileName(fileName) == fileName) return true;
    BxMessageBox("The file name must be a plain file name without folders:\n" + fileName, MB_OK | MB_ICONERROR);
    return false;
}
