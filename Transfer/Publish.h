// The publisher: the folder layout of everything published to the user's web
// site (the template folder with its factory copies, the local mirror, the
// layout on the server), publishing one page into the mirror and the upload
// queue, the result index pages, the walk to a remote folder, and fitting the
// live-stream and chat embed codes into the live-stream loader page.
//
// The main window builds one publisher at start-up (which prepares the
// folders and copies missing templates) and deletes it before the engine
// goes. Every other operation is class-level.
#pragma once

#include "Transfer/WebPublishParams.h"

#include <memory>
#include <string>
#include <vector>

class CFileCopyBatch;
class IFileTransfer;

class CPublish
{
public:
    // Creates the local year folder, then copies the missing templates.
    CPublish();
    virtual ~CPublish();

    // The sixteen templates from the factory folder into "MultiMedia/" and on
    // into "WebMirror/", never overwriting.
    static void FactoryToMultimedia();
    // The template files of that copy, in their order.
    static const char* const* TemplateFiles(int& nCount);

    // Every shipped file missing from its place in the data folder is copied
    // there, never overwriting: the program folder's "MultiMedia/Factory/"
    // into the data folder's, and the three site files of its "MultiMedia/".
    static void CopyShippedFiles(const std::string& strProgramPath);
    static const char* const* SiteFiles(int& nCount);
    // The copies of CopyShippedFiles and then of FactoryToMultimedia, added
    // to a batch that makes them together (the first start).
    static void AddShippedCopies(CFileCopyBatch& copies, const std::string& strProgramPath);

    // ---- paths (none creates a folder)
    static std::string GetYear4Digit();
    static std::string GetLocalWebMirrorPath();
    static std::string GetLocalStatisticsPath();
    static std::string GetLocalStatisticsYearPath();
    static std::string GetWebMirrorFolderName();
    static std::string GetRemoteHomePath();
    static std::string GetRemoteStatisticsPath();
    static std::string GetRemoteStatisticsYearPath();

    // ---- publishing (GUI thread, under the engine lock)
    // Setting AutoPublish: result and statistics pages go out as they are made
    // and get their index line (their names then lack the leading "_"); false
    // while there is no settings store.
    static bool IsAutoPublishOn();
    // A snippet file the user keeps for the pages (the data folder's
    // "MultiMedia/"), as it is; the empty text when it is missing.
    static std::string ReadSnippet(const char* pszName);
    // Writes the page whole into the folder and, when bUpload, queues its
    // upload into the remote folder (also when the write failed).
    static void PublishRawData(const std::string& strPage, const std::string& strLocalDir, const std::string& strFile,
                               const std::string& strRemoteHome, bool bUpload);
    // Adds one link at the top of the result index page and publishes it.
    // nSpacing 1 puts a line break before the link, -1 after it.
    static void AddToIndex(const std::string& strLink, const std::string& strText, const std::string& strClass,
                           bool bUpload, int nSpacing);

    // Makes the logged-on session stand in a remote folder, a path of
    // components separated by '/' taken below the login folder (also when it
    // begins with '/'), creating the components that are missing. On failure
    // tells the user unless bQuiet, disconnects the session and returns false.
    static bool BuildRecursiveFTPDirectory(IFileTransfer* pTransfer, const std::string& strPath, bool bQuiet);

    // ---- embed codes
    // The value right behind the key, up to the first blank or comma.
    static std::string GetArgument(const std::string& strText, const std::string& strKey);
    // The key and its old value (up to the next blank or '>') replaced.
    static std::string StringArgModify(const std::string& strText, const std::string& strKey,
                                       const std::string& strReplacement);
    static void UpdateZeruRudadoLoaderUStreamWithLiveStream(WebPublishParams& params);
    static void UpdateZeruRudadoLoaderUStreamWithChat(WebPublishParams& params);
    // Sends the live-stream loader page and the loader page of the web-cam
    // mode (as "index.htm") over a session of its own. Network work: callers
    // run it off the GUI thread.
    static void UpdateFTPEmbedCode(WebPublishParams& params);
    static bool WebPublishUpdateLiveStreamEmbedCode(WebPublishParams& params);
    static bool WebPublishUpdateChatEmbedCode(WebPublishParams& params);

    // ---- web-site set-up
    // The set-up wizard: checks the logon data, settles the home path, lets
    // the user paint the banner, fits the embed codes in live-stream mode and
    // runs the set-up. Network work and waits for other programs: callers run
    // it off the GUI thread; its boxes go through the user-prompt service.
    static void WebPublishWizard(WebPublishParams& params);
    // Creates the remote folders, sends the site files and the loader page of
    // the web-cam mode as "index.htm", and switches the live-page upload on.
    static void BuildFTPServerSetup(WebPublishParams& params);
    // The site files the set-up sends after the result index page, in order.
    static const char* const* SetupFiles(int& nCount);
    // The site's shared files among them: the style sheet, the pictures and
    // the script the pages use (every one that is not a page), in order.
    static std::vector<std::string> SharedSiteFiles();
    // Copies each shared file missing from the local mirror into it from the
    // template folder; an existing copy is never replaced.
    static void EnsureSharedFilesInMirror();
    // The template-folder file sent as "index.htm" for a web-cam mode.
    static const char* LoaderPageFor(int nWebCamMode);
    // The wizard's first box when the logon data are incomplete.
    static std::string WelcomeText(const std::string& strLanguageName);
    // The banner step: what the wizard waits for while the picture program
    // has the banner, and what it does without one.
    static std::string BannerWaitText(const std::string& strProgram, const std::string& strBanner);
    static std::string NoPictureProgramText(const std::string& strBanner);

    // A new transfer session of the record's kind (FTP or SFTP, as the
    // window shows it) logged on with the record's values, its trace
    // on whatever the setting says; null after telling the user of a refused
    // logon.
    static std::unique_ptr<IFileTransfer> OpenWebSession(const WebPublishParams& params);

    // The message shown when a logon with the record's values fails.
    static std::string LogonFailureText(const WebPublishParams& params);

    // A new run: the year is taken again at its next use and the next link
    // opens a new group.
    static void ResetRunState();
};
