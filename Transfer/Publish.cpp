#include "Transfer/Publish.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileCopyBatch.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/RemotePath.h"
#include "Transfer/UploadQueue.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {
// The copy into the mirror replaces what is there; a failure is ignored.
void CopyFileOver(const std::string& strSource, const std::string& strTarget)
{
    // A plain file only: a FIFO at its name never holds the copy.
    std::string strContent;
    if (!ReadFileBytes(strSource, strContent)) return;
    if (!ReplaceFileWhole(strTarget, strContent)) TraceLine("Could not copy " + strSource + " to " + strTarget);
}

const char* const kTemplateFiles[] = {
    "BrexovantResultLink.htm",   "BrexovantStyle.css",       "LiveMobileLogo.jpg",
    "ZeruRudadoLoader.htm",      "ZeruRudadoLoaderNoLogo.htm", "ZeruRudadoLoaderNoPHP.htm",
    "ZeruRudadoLoaderSimple.htm", "ZeruRudadoLoaderUStream.htm", "MobileStyle.css",
    "poweredbybrexovant.gif",    "ScoreBoardFoot.htm",       "ScoreBoardHeader.htm",
    "ScoreBoardHeaderWEBCam.htm", "ScoreBoardLine.htm",       "ScoreBoardLineEven.htm",
    "YourLogo.png",
};

const char kInsertMark[] = "<!--INSERTPOINT-DO NOT DELETE-->";
const char kGroupOpen[] = "<!--INSERTPOINT-DO NOT DELETE--><div class=\"group\">";
const char kLoaderUStream[] = "ZeruRudadoLoaderUStream.htm";

std::mutex g_runLock;
std::string g_strYear;  // fixed at its first use in the run
std::atomic<bool> g_bNewGroup{true};

std::string DataPath() { return AppContext().GetDataPath(); }

std::string CopyFailureText(const std::string& strLocal)
{
    return "Unexpected failure to copy the '" + strLocal + "' file. Process aborted.";
}

// One embed code with its marks and size keys.
struct structEmbedMarks
{
    const char* pszStart;
    const char* pszEnd;
    const char* pszWidthKey;
    const char* pszHeightKey;
    const char* pszEditorText;
};
const structEmbedMarks kLiveStreamMarks = {
    "<!-- LiveStreamStartMark -->", "<!-- LiveStreamEndMark -->", "video width=", "video height=",
    "You must now insert the EMBED CODES from your LIVE STREAM account into the HTML.\nWhen you end this "
    "message, the editor will load."};
const structEmbedMarks kChatMarks = {
    "<!-- ChatStartMark -->", "<!-- ChatEndMark -->", "chat width=", "chat height=",
    "You must now insert the EMBED CODES from your CHAT account into the HTML.\nWhen you end this message, the "
    "editor will load."};

void UpdateLoaderUStream(std::string& strCode, const std::string& strEditor, const structEmbedMarks& marks)
{
    TRACE_ENTER();
    // 1. The page (a missing one comes from the factory folder).
    std::string strPage;
    LoadTemplate(strPage, "MultiMedia/", kLoaderUStream, "MultiMedia/Factory/");
    const std::string strPath = DataPath() + "MultiMedia/" + kLoaderUStream;
    // 2. Both marks, the end one not before the start one.
    const std::string strStart = marks.pszStart;
    const size_t nStart = strPage.find(strStart);
    const size_t nEnd = strPage.find(marks.pszEnd);
    if (nStart != std::string::npos && nEnd != std::string::npos && nEnd >= nStart + strStart.size()) {
        const std::string strWidth = CPublish::GetArgument(strPage, marks.pszWidthKey);
        if (!strWidth.empty()) strCode = CPublish::StringArgModify(strCode, " width=", " width=" + strWidth);
        const std::string strHeight = CPublish::GetArgument(strPage, marks.pszHeightKey);
        if (!strHeight.empty()) strCode = CPublish::StringArgModify(strCode, " height=", " height=" + strHeight);
        strPage = strPage.substr(0, nStart + strStart.size()) + "\r\n" + strCode + "\r\n" + strPage.substr(nEnd);
        WriteTextFile(strPath, strPage, false);
        return;
    }
    // 3. The user puts the marks in with the text editor.
    BxMessageBox(marks.pszEditorText, MB_OK);
    if (strEditor.empty()) CExternalProgram::GetInstance()->OpenInNotepad(strPath, false);
    else CExternalProgram::GetInstance()->OpenWith(strEditor, strPath, false);
}
}  // namespace

// ---------------------------------------------------------------- lifetime

CPublish::CPublish()
{
    TRACE_ENTER();
    // The year folder first, so that the mirror exists before the copy.
    CUtil::CreateFolderPath(GetLocalStatisticsYearPath());
    CUtil::CreateFolderPath(DataPath() + "MultiMedia/");
    // The templates missing from "MultiMedia/" and the mirror, by the
    // file-write worker as the shipped files above (a first start's copies
    // hold them too).
    const std::string strData = DataPath();
    FileWriteQueue().Queue([strData] {
        for (const char* pszFile : kTemplateFiles) {
            const std::string strMedia = strData + "MultiMedia/" + pszFile;
            if (!FileExists(strMedia)) CopyFileIfMissing(strData + "MultiMedia/Factory/" + pszFile, strMedia);
            const std::string strMirror = strData + GetWebMirrorFolderName() + pszFile;
            if (!FileExists(strMirror)) CopyFileIfMissing(strMedia, strMirror);
        }
    });
}

CPublish::~CPublish() { TRACE_ENTER(); }

const char* const* CPublish::TemplateFiles(int& nCount)
{
    nCount = static_cast<int>(sizeof(kTemplateFiles) / sizeof(kTemplateFiles[0]));
    return kTemplateFiles;
}

const char* const* CPublish::SiteFiles(int& nCount)
{
    static const char* const kSiteFiles[] = {"BackArrow.png", "GetBrexovantInfo.php", "RacewayDescriptor.htm"};
    nCount = 3;
    return kSiteFiles;
}

namespace {
// The shipped web files with their places in the data folder: the program
// folder's "MultiMedia/Factory/" into the data folder's, and the site files.
std::vector<std::pair<std::string, std::string>> ShippedFiles(const std::string& strProgramPath)
{
    const std::string strData = DataPath();
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(strProgramPath + "MultiMedia/Factory/", ec)) {
        if (!entry.is_regular_file(ec)) continue;
        files.emplace_back(entry.path().string(), strData + "MultiMedia/Factory/" + entry.path().filename().string());
    }
    int nCount = 0;
    const char* const* ppszSite = CPublish::SiteFiles(nCount);
    for (int i = 0; i < nCount; ++i)
        files.emplace_back(strProgramPath + "MultiMedia/" + ppszSite[i], strData + "MultiMedia/" + ppszSite[i]);
    return files;
}
}  // namespace

void CPublish::CopyShippedFiles(const std::string& strProgramPath)
{
    TRACE_ENTER();
    CUtil::CreateFolderPath(DataPath() + "MultiMedia/Factory/");
    // Copied by the file-write worker (each put on the disk), after what was
    // handed to it before: a first start's copies, which hold these files,
    // are then in place, and the window's thread waits for no disk.
    FileWriteQueue().Queue([files = ShippedFiles(strProgramPath)] {
        std::error_code ec;
        for (const auto& [strSource, strTarget] : files)
            if (!std::filesystem::exists(strTarget, ec)) CopyFileIfMissing(strSource, strTarget);
    });
}

void CPublish::AddShippedCopies(CFileCopyBatch& copies, const std::string& strProgramPath)
{
    for (const auto& [strSource, strTarget] : ShippedFiles(strProgramPath)) copies.Add(strSource, strTarget);
    const std::string strData = DataPath();
    for (const char* pszFile : kTemplateFiles) {
        copies.Add(strData + "MultiMedia/Factory/" + pszFile, strData + "MultiMedia/" + pszFile);
        copies.Add(strData + "MultiMedia/" + pszFile, strData + GetWebMirrorFolderName() + pszFile);
    }
}

void CPublish::FactoryToMultimedia()
{
    TRACE_ENTER();
    for (const char* pszFile : kTemplateFiles) {
        EnsureTemplateFromFactory("MultiMedia/", pszFile, "MultiMedia/Factory/");
        EnsureTemplateFromFactory(GetWebMirrorFolderName(), pszFile, "MultiMedia/");
    }
}

void CPublish::ResetRunState()
{
    std::lock_guard<std::mutex> lock(g_runLock);
    g_strYear.clear();
    g_bNewGroup = true;
}

// ---------------------------------------------------------------- paths

std::string CPublish::GetYear4Digit()
{
    std::lock_guard<std::mutex> lock(g_runLock);
    if (g_strYear.empty()) {
        const int nYear = GetLocalTimeNow().nYear;
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%04d", nYear > 0 && nYear <= 9999 ? nYear : 0);
        g_strYear = sz;
    }
    return g_strYear;
}

std::string CPublish::GetLocalWebMirrorPath() { return DataPath() + GetWebMirrorFolderName(); }
std::string CPublish::GetLocalStatisticsPath() { return GetLocalWebMirrorPath() + "Statistics/"; }
std::string CPublish::GetLocalStatisticsYearPath() { return GetLocalStatisticsPath() + GetYear4Digit() + "/"; }
std::string CPublish::GetWebMirrorFolderName() { return "WebMirror/"; }
std::string CPublish::GetRemoteHomePath() { return g_pSettings ? g_pSettings->FTPHomePath.Get() : std::string(); }
std::string CPublish::GetRemoteStatisticsPath() { return GetRemoteHomePath() + "Statistics/"; }
std::string CPublish::GetRemoteStatisticsYearPath() { return GetRemoteStatisticsPath() + GetYear4Digit() + "/"; }

// ---------------------------------------------------------------- publishing

bool CPublish::IsAutoPublishOn() { return g_pSettings && g_pSettings->AutoPublish.Get(); }

std::string CPublish::ReadSnippet(const char* pszName) { return ReadWholeTextFile(AppContext().GetDataPath() + "MultiMedia/" + pszName); }

void CPublish::PublishRawData(const std::string& strPage, const std::string& strLocalDir, const std::string& strFile,
                              const std::string& strRemoteHome, bool bUpload)
{
    TRACE_ENTER();
    int nWriteError = 0;
    {
        // Written and queued under the engine lock; the page is put in place
        // whole, so the upload worker always sends one complete version.
        auto lock = LockEngineIfRunning();
        CUtil::CreateFolderPath(strLocalDir);
        if (!ReplaceFileWhole(strLocalDir + strFile, strPage)) nWriteError = errno ? errno : EIO;
        if (bUpload) {
            _ftpWorkUnit unit;
            unit.nKind = 0;
            unit.strLocalDir = strLocalDir;
            unit.strLocalName = strFile;
            unit.strRemoteHome = strRemoteHome;
            unit.strRemoteName = strFile;
            unit.bFreeText = false;
            UploadQueue().AddWorkUnit(std::move(unit));
        }
    }
    // Told once the lock is free, so the worker is never held by the box.
    if (nWriteError) BxMessageBox(WorkFileErrorText(strLocalDir + strFile, nWriteError), MB_OK | MB_ICONERROR);
}

void CPublish::AddToIndex(const std::string& strLink, const std::string& strText, const std::string& strClass,
                          bool bUpload, int nSpacing)
{
    TRACE_ENTER();
    // 1. The index page of the result set.
    const std::string strName =
        "BrexovantResultLink" + (g_pSettings ? g_pSettings->ResultSet.Get() : std::string()) + ".htm";
    auto lock = LockEngineIfRunning();
    // 2. The page from the mirror, made from the factory model when missing.
    std::string strPage;
    if (!LoadTemplateFile(strPage, GetWebMirrorFolderName(), strName, "MultiMedia/Factory/", "BrexovantResultLink.htm"))
        return;
    // 3. The link relative to the index page in the remote home.
    const std::string strHome = GetRemoteHomePath();
    std::string strTarget = strLink;
    if (!strHome.empty() && strTarget.compare(0, strHome.size(), strHome) == 0) strTarget.erase(0, strHome.size());
    // 4. The block: the link text comes from users, so it shows as text.
    const bool bNewGroup = g_bNewGroup.load();
    std::string strBlock = std::string(kGroupOpen) + "\r\n" + (nSpacing == 1 ? "<br />\r\n" : "") + "<a href=\"" +
                           strTarget + "\" class=\"" + strClass + "\">" + CUtil::HtmlEscapeText(strText) +
                           "</a><br />\r\n" + (nSpacing == -1 ? "<br />\r\n" : "") +
                           (bNewGroup ? "</div>\r\n<br />\r\n\r\n" : "");
    // 5. A later link of the run joins the block the run opened.
    if (!bNewGroup) CUtil::ReplaceAll(strPage, kGroupOpen, kInsertMark);
    CUtil::ReplaceAll(strPage, kInsertMark, strBlock);
    g_bNewGroup = false;
    // 6. The page goes out.
    PublishRawData(strPage, GetLocalWebMirrorPath(), strName, strHome, bUpload);
}

bool CPublish::BuildRecursiveFTPDirectory(IFileTransfer* pTransfer, const std::string& strPath, bool bQuiet)
{
    TRACE_ENTER();
    // Ends the walk: the next use of the session logs on again.
    auto abort = [&](const char* pszFailure, const std::string& strComponent) {
        if (!bQuiet)
            BxMessageBox(std::string("Unexpected failure to ") + pszFailure + " the '" + strComponent +
                             "' directory. Process aborted.",
                         MB_OK);
        pTransfer->Disconnect();
        return false;
    };
    // Back to the folder the logon landed in; a failure shows in the first
    // component.
    pTransfer->ChangeDir(pTransfer->m_strLoginDirectory);
    for (const std::string& strComponent : CRemotePath::Split(strPath)) {
        if (pTransfer->ChangeDir(strComponent)) continue;
        if (!pTransfer->MakeDir(strComponent)) return abort("create", strComponent);
        if (!pTransfer->ChangeDir(strComponent)) return abort("move to", strComponent);
    }
    return true;
}

// ---------------------------------------------------------------- embed codes

std::string CPublish::GetArgument(const std::string& strText, const std::string& strKey)
{
    const size_t nPos = strText.find(strKey);
    if (nPos == std::string::npos) return std::string();
    const size_t nStart = nPos + strKey.size();
    const size_t nEnd = strText.find_first_of(" ,", nStart);
    return strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
}

std::string CPublish::StringArgModify(const std::string& strText, const std::string& strKey,
                                      const std::string& strReplacement)
{
    const size_t nPos = strText.find(strKey);
    if (nPos == std::string::npos) return strText;
    size_t nEnd = strText.find_first_of(" >", nPos + 1);
    if (nEnd == std::string::npos) nEnd = strText.size();
    return strText.substr(0, nPos) + strReplacement + strText.substr(nEnd);
}

void CPublish::UpdateZeruRudadoLoaderUStreamWithLiveStream(WebPublishParams& params)
{
    UpdateLoaderUStream(params.liveStreamEmbedCode, params.editorProgram, kLiveStreamMarks);
}

void CPublish::UpdateZeruRudadoLoaderUStreamWithChat(WebPublishParams& params)
{
    UpdateLoaderUStream(params.chatEmbedCode, params.editorProgram, kChatMarks);
}

std::string CPublish::LogonFailureText(const WebPublishParams& params)
{
    std::string strText =
        "The FTP credentials that you have provided does not seem to grant access to your website.\nPlease check "
        "for spelling mistakes, and please note that passwords are case sensitive.\nAlternatively you might have "
        "to many open FTP sessions against this server already.\n";
    if (params.updateInterval != 0)
        strText += "(Since you already have enabled 'Automatic update', that will count as 1 previous open FTP "
                   "access.)";
    return strText;
}

std::unique_ptr<IFileTransfer> CPublish::OpenWebSession(const WebPublishParams& params)
{
    TRACE_ENTER();
    // The transport the record shows, stored or not.
    std::unique_ptr<IFileTransfer> pTransfer(CreateFileTransfer(params.sftp != 0));
    if (!pTransfer->Logon(params.ftpServer, params.ftpUserId, params.ftpPassword, params.privateKeyFile)) {
        BxMessageBox(LogonFailureText(params), MB_OK);
        return nullptr;
    }
    pTransfer->SetTrace(true);
    return pTransfer;
}

void CPublish::UpdateFTPEmbedCode(WebPublishParams& params)
{
    TRACE_ENTER();
    // 1. A session of its own, traced whatever the setting says.
    std::unique_ptr<IFileTransfer> pTransfer = OpenWebSession(params);
    if (!pTransfer) return;
    // 2. The site's home folder.
    if (!BuildRecursiveFTPDirectory(pTransfer.get(), params.ftpHomePath, false)) return;
    // 3. The live-stream loader page and the loader of the web-cam mode.
    const std::string strFolder = DataPath() + "MultiMedia/";
    const char* pszLoader = LoaderPageFor(params.webCamMode);
    const std::pair<std::string, std::string> sends[] = {{strFolder + kLoaderUStream, kLoaderUStream},
                                                         {strFolder + pszLoader, "index.htm"}};
    for (const auto& send : sends) {
        if (!pTransfer->SendFile(send.first, send.second)) {
            BxMessageBox(CopyFailureText(send.first), MB_OK);
            pTransfer->Disconnect();
            return;
        }
    }
    // 4. The mirror's start page follows the site's. The live page now goes
    // out every 5 s.
    CopyFileOver(strFolder + pszLoader, GetLocalWebMirrorPath() + "index.htm");
    pTransfer->Disconnect();
    params.updateInterval = 5000;
}

namespace {
bool WebPublishUpdate(WebPublishParams& params, void (*pfnUpdate)(WebPublishParams&))
{
    if (params.webCamMode != 2 || params.ftpServer.empty() || params.ftpUserId.empty() || params.ftpPassword.empty())
        return false;
    if (params.ftpHomePath.empty()) params.ftpHomePath = "ZeruRudado/";
    for (char& c : params.ftpHomePath)
        if (c == '\\') c = '/';
    pfnUpdate(params);
    CPublish::UpdateFTPEmbedCode(params);
    return true;
}
}  // namespace

bool CPublish::WebPublishUpdateLiveStreamEmbedCode(WebPublishParams& params)
{
    TRACE_ENTER();
    return WebPublishUpdate(params, &CPublish::UpdateZeruRudadoLoaderUStreamWithLiveStream);
}

bool CPublish::WebPublishUpdateChatEmbedCode(WebPublishParams& params)
{
    TRACE_ENTER();
    return WebPublishUpdate(params, &CPublish::UpdateZeruRudadoLoaderUStreamWithChat);
}

// ---------------------------------------------------------------- web-site set-up

namespace {
const char kStandardHome[] = "ZeruRudado/";
}  // namespace

const char* CPublish::LoaderPageFor(int nWebCamMode)
{
    return nWebCamMode == 2 ? kLoaderUStream : nWebCamMode == 1 ? "ZeruRudadoLoaderNoLogo.htm" : "ZeruRudadoLoader.htm";
}

const char* const* CPublish::SetupFiles(int& nCount)
{
    static const char* const kSetupFiles[] = {
        "BackArrow.png",          "GetBrexovantInfo.php", "BrexovantStyle.css",        "LiveMobileLogo.jpg",
        "ZeruRudadoLoader.htm",   "ZeruRudadoLoaderNoLogo.htm", "ZeruRudadoLoaderSimple.htm", kLoaderUStream,
        "MobileStyle.css",        "poweredbybrexovant.gif", "RacewayDescriptor.htm",   "YourLogo.png",
    };
    nCount = static_cast<int>(sizeof(kSetupFiles) / sizeof(kSetupFiles[0]));
    return kSetupFiles;
}

std::vector<std::string> CPublish::SharedSiteFiles()
{
    std::vector<std::string> vecFiles;
    int nCount = 0;
    const char* const* ppszFiles = SetupFiles(nCount);
    for (int i = 0; i < nCount; ++i) {
        const std::string strFile = ppszFiles[i];
        if (!strFile.ends_with(".htm")) vecFiles.push_back(strFile);
    }
    return vecFiles;
}

void CPublish::EnsureSharedFilesInMirror()
{
    TRACE_ENTER();
    CUtil::CreateFolderPath(GetLocalWebMirrorPath());
    for (const std::string& strFile : SharedSiteFiles())
        EnsureTemplateFromFactory(GetWebMirrorFolderName(), strFile, "MultiMedia/");
}

std::string CPublish::BannerWaitText(const std::string& strProgram, const std::string& strBanner)
{
    return "Your banner is open in " + strProgram + ":\n    " + strBanner +
           "\n\nPaint it there and save it, then press OK: the wizard goes on and sends the banner as it is saved.\n"
           "You need not close " +
           strProgram + " first.";
}

std::string CPublish::NoPictureProgramText(const std::string& strBanner)
{
    return "Your raceway banner is the picture\n    " + strBanner +
           "\n\nNo picture program is set for PNG pictures on this computer, so the wizard goes on and sends the "
           "banner as it is.\nTo change it later, paint it with any picture program and run the wizard again.";
}

std::string CPublish::WelcomeText(const std::string& strLanguageName)
{
    const std::string strNote = strLanguageName == "English" ? "" : "(Unfortunately this is in English only.)\n";
    return "Welcome to the WEB Publish wizard.\n" + strNote +
           "\n"
           "This might help you with the initial setup of the Brexovant 'ZeruRudado' feature.\n"
           "\n"
           "It will create directories and copy files to your WEB-page\n"
           "Before it can do so, you must initially have filled out:\n"
           "    - Your WEB-PAGE ADDRESS. (Like: www.example-raceway.org)\n"
           "    - The FTP ADDRESS you use to update your WEB page.\n"
           "          (Like: ftp.example-raceway.org)\n"
           "    - The FTP USERID used for your WEB page.\n"
           "    - The FTP PASSWORD used for your WEB page.\n"
           "\n"
           "    - Finally you must have selected the type of WEB-CAM SUPPORT you want to use.\n"
           "\n"
           "Please end this message, fill out the required data, and restart the wizard";
}

void CPublish::WebPublishWizard(WebPublishParams& params)
{
    TRACE_ENTER();
    // 1. Without the logon data the wizard only explains what it needs.
    if (params.ftpServer.empty() || params.ftpUserId.empty() || params.ftpPassword.empty()) {
        BxMessageBox(WelcomeText(params.languageName), MB_OK);
        return;
    }
    // 2. The site's home folder: the standard one unless the user keeps his own.
    if (params.ftpHomePath.empty()) params.ftpHomePath = kStandardHome;
    if (params.ftpHomePath != kStandardHome &&
        BxMessageBox("You are using a non-standard path for the ZeruRudado setup.\n\nVery good reasons for this might "
                     "be to compensate for your \nwebsite not being implemented in the same directory as the FTP "
                     "access.\n\nWould you like to keep your own definitions?\n  - YES will keep your definitions.\n"
                     "  - NO will reset the names to the default setup.\n",
                     MB_YESNO) == IDNO)
        params.ftpHomePath = kStandardHome;
    for (char& c : params.ftpHomePath)
        if (c == '\\') c = '/';
    // 3. The banner, painted with the desktop's picture program. The wizard
    // waits for the director's word, never for the program: one that stays
    // open (or lingers after its window was closed) cannot hold it up.
    const std::string strBanner = DataPath() + "MultiMedia/YourLogo.png";
    CExternalProgram* pPrograms = CExternalProgram::GetInstance();
    const std::vector<std::string> vecPaint = pPrograms->DefaultProgramForType("image/png", strBanner);
    if (vecPaint.empty()) {
        TraceLine("No picture program is associated with PNG images");
        BxMessageBox(NoPictureProgramText(strBanner), MB_OK);
    } else {
        BxMessageBox("Please paint your Raceway banner with your raceway name and address\nor any other decoration "
                     "you would like.\nWhen you end this message, PAINT will load.",
                     MB_OK);
        if (pPrograms->OpenWithProgram(vecPaint, strBanner, false))
            BxMessageBox(BannerWaitText(std::filesystem::path(vecPaint[0]).filename().string(), strBanner), MB_OK);
    }
    // 4. The embed codes of the live-stream mode.
    if (params.webCamMode == 2) {
        UpdateZeruRudadoLoaderUStreamWithLiveStream(params);
        UpdateZeruRudadoLoaderUStreamWithChat(params);
    }
    // 5. The site on the server.
    BuildFTPServerSetup(params);
}

void CPublish::BuildFTPServerSetup(WebPublishParams& params)
{
    TRACE_ENTER();
    // 1. A session of its own, traced whatever the setting says.
    std::unique_ptr<IFileTransfer> pTransfer = OpenWebSession(params);
    if (!pTransfer) return;
    // 2. The year folder, then the home folder, from the corrected home path.
    const std::string strYearPath = params.ftpHomePath + "Statistics/" + GetYear4Digit() + "/";
    if (!BuildRecursiveFTPDirectory(pTransfer.get(), strYearPath, false)) {
        BxMessageBox("Unable to build FTP directory:" + strYearPath, MB_OK);
        return;
    }
    if (!BuildRecursiveFTPDirectory(pTransfer.get(), params.ftpHomePath, false)) {
        BxMessageBox("Unable to position in FTP directory:" + params.ftpHomePath, MB_OK);
        return;
    }
    // 3. The mirror's result index page, with the links collected so far,
    // made from the factory model when missing.
    const std::string strIndexName = "BrexovantResultLink" + params.resultSet + ".htm";
    EnsureFileFromFactory(GetWebMirrorFolderName(), strIndexName, "MultiMedia/Factory/", "BrexovantResultLink.htm");
    // 4. The site files: the index page from the mirror, then each template
    // file copied into the mirror and sent; the first failed send ends it.
    const std::string strTemplates = DataPath() + "MultiMedia/";
    const std::string strMirror = GetLocalWebMirrorPath();
    auto send = [&](const std::string& strLocal, const std::string& strRemote) {
        if (pTransfer->SendFile(strLocal, strRemote)) return true;
        BxMessageBox(CopyFailureText(strLocal), MB_OK);
        pTransfer->Disconnect();
        return false;
    };
    if (!send(strMirror + strIndexName, strIndexName)) return;
    int nCount = 0;
    const char* const* ppszFiles = SetupFiles(nCount);
    for (int i = 0; i < nCount; ++i) {
        CopyFileOver(strTemplates + ppszFiles[i], strMirror + ppszFiles[i]);
        if (!send(strTemplates + ppszFiles[i], ppszFiles[i])) return;
    }
    // 5. The site's start page: the loader of the web-cam mode, the same
    // page in the mirror as on the server.
    CopyFileOver(strTemplates + LoaderPageFor(params.webCamMode), strMirror + "index.htm");
    if (!send(strTemplates + LoaderPageFor(params.webCamMode), "index.htm")) return;
    // 7. The live page now goes out every 5 s.
    pTransfer->Disconnect();
    params.updateInterval = 5000;
    BxMessageBox("The wizard has completed.\n\nTo view the ZeruRudado, please use this link:\n    http://" +
                     params.webSite +
                     "/ZeruRudado/\n\nTo create a link to this page from your own WEB-page,\nInsert the following "
                     "HTML code into your WEB-site:\n    <a href=\"ZeruRudado\" target=\"_top\">",
                 MB_OK);
}
