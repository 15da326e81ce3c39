// The web-publishing values the publishing dialog edits (server, logon,
// home folder, site and embed codes), as the publisher and the
// synchronisation (Publish.h, PcWebSync.h) take them; the embed-code
// operations change only the fields their steps name.
#pragma once

#include <string>

struct WebPublishParams
{
    int sftp = 0;
    std::string privateKeyFile;
    std::string ftpServer;
    std::string ftpUserId;
    std::string ftpPassword;
    std::string ftpHomePath;
    int updateInterval = 0;
    std::string webSite;
    std::string liveStreamEmbedCode;
    std::string chatEmbedCode;
    int webCamMode = 0;
    int autoDisable = 0;
    int ftpTrace = 0;
    // The text editor of Programs/Notepad, copied on the GUI thread for the
    // embed-code updates, which run on a worker thread (empty: read the
    // setting when the editor is needed).
    std::string editorProgram;
    // Further settings the wizard reads, copied on the GUI thread with the
    // record: the language name (first word of PgmSetup/Language) and
    // Options/ResultSet.
    std::string languageName;
    std::string resultSet;

    // The record filled from the settings store (GUI thread).
    static WebPublishParams FromSettings();
};
