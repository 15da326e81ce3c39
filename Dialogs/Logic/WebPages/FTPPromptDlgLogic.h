// The logon prompt before a manual web upload: the stored logon data shown
// read-only, and where the file goes (file name, index line, sub path on
// request). The caller fills the fields, runs the prompt and reads them
// back after OK; the prompt itself stores nothing.
#pragma once

#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>
#include <vector>

enum : int {
    IDD_FTPPROMPT_DLG = 164,
    IDC_FTPPROMPT_HELP = 3,
    IDC_FTPPROMPT_WEBPUBLISH = 1106,
    IDC_FTPPROMPT_FILENAME = 1227,
    IDC_FTPPROMPT_HOMEPATH = 1228,
    IDC_FTPPROMPT_SUBPATH = 1229,
    IDC_FTPPROMPT_USERID = 1236,
    IDC_FTPPROMPT_SERVER = 1244,
    IDC_FTPPROMPT_KEYFILE = 1245,
    IDC_FTPPROMPT_PASSWORD = 1253,
    IDC_FTPPROMPT_ALLOW_EDIT = 1257,
    IDC_FTPPROMPT_LABEL_FILENAME = 1281,
    IDC_FTPPROMPT_AUTOINDEX = 1282,
    IDC_FTPPROMPT_LABEL_USERID = 1283,
    IDC_FTPPROMPT_LABEL_SERVER = 1284,
    IDC_FTPPROMPT_LABEL_AUTOINDEX = 1285,
    IDC_FTPPROMPT_LABEL_SUBPATH = 1286,
    IDC_FTPPROMPT_GROUP_LOGON = 1469,
    IDC_FTPPROMPT_GROUP_SAVEAS = 1470,
    IDC_FTPPROMPT_LABEL_HOMEPATH = 1473,
    IDC_FTPPROMPT_WARNING = 1474,
    IDC_FTPPROMPT_SFTP = 1574,
    IDC_FTPPROMPT_NOTE = 1575,
    IDC_FTPPROMPT_LABEL_PASSWORD = 1576,
    IDC_FTPPROMPT_LABEL_SFTP = 1577,
};

inline constexpr const char* FTPPROMPT_DLG_CAPTION = "FTP information";
inline constexpr int FTPPROMPT_DLG_WIDTH = 300;
inline constexpr int FTPPROMPT_DLG_HEIGHT = 236;

const structDlgTemplate& FTPPromptDlgTemplate();

struct structFTPPromptData
{
    int sftp = 0;
    std::string keyFile;
    std::string server;
    std::string userId;
    std::string password;
    std::string fileName;
    std::string subPath;
    std::string homePath;  // ScoreBoard/FTPHomePath when made by FromSettings
    std::string autoIndex;
    bool bShowAutoIndex = true;
    int allowEditAll = 0;

    // The logon values and the home path from the settings.
    static structFTPPromptData FromSettings();
    // SFTP, key file, server, user id and password read again from the
    // settings (after the web-publishing dialog ended with OK); the user's
    // file name, sub path and index line stay.
    void ReloadLogon();
    // At opening: editing of all fields is offered exactly when no server
    // is set.
    void InitAllowEdit() { allowEditAll = server.empty() ? 1 : 0; }
    // The three logon settings in one replace of the settings file (and the
    // home path with them when asked).
    void StoreLogon(bool bWithHomePath = false) const;
    // The page is written under the typed file name: true when it is a plain
    // name that stays inside the page's folder; otherwise the user is told
    // and the answer is false.
    bool CheckTypedFileName() const;
};
