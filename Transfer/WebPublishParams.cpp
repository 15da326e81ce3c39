/*
 * FromSettings copies each web-publishing setting into a new record and turns each flag into 0 or
 * 1. With no settings store it returns the defaults: zeros and empty strings.
 */
#include "Transfer/WebPublishParams.h"

#include "CoreCode/Settings/ProgramSettings.h"

WebPublishParams WebPublishParams::FromSettings()
{
    WebPublishParams params;
    if (!g_pSettings) return params;
    CProgramSettings& s = *g_pSettings;
    params.sftp = s.SFTP.Get() ? 1 : 0;
    params.privateKeyFile = s.SFTP_PrivateKeyFile.Get();
    params.ftpServer = s.FTPServer.Get();
    params.ftpUserId = s.FTPUserid.Get();
    params.ftpPassword = s.FTPPassword.Get();
    params.ftpHomePath = s.FTPHomePath.Get();
    params.updateInterval = static_cast<int>(s.FTPUpdate.Get());
    params.webSite = s.WebSite.Get();
    params.liveStreamEmbedCode = s.LiveStreamEmbedCode.Get();
    params.chatEmbedCode = s.ChatEmbedCode.Get();
    params.webCamMode = static_cast<int>(s.WEBCam.Get());
    params.autoDisable = s.FTPAutoDisable.Get() ? 1 : 0;
    params.ftpTrace = s.FTPTrace.Get() ? 1 : 0;
    params.editorProgram = s.Notepad.Get();
    const std::string strLanguage = s.Language.Get();
    // Only the first word is kept, so "English (UK)" gives "English"; with no space, find returns
    // npos and the whole name stays.
    params.languageName = strLanguage.substr(0, strLanguage.find(' '));
    params.resultSet = s.ResultSet.Get();
    return params;
}
