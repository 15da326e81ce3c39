#include "Transfer/PcWebSync.h"

#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/Dictionary.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "Transfer/FileTransfer.h"
#include "Transfer/RemotePath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {
const char* const kSitePages[] = {
    "index.htm",         "ZeruRudado.htm",        "ZeruRudadoLoader.htm",       "ZeruRudadoLoaderNoLogo.htm",
    "ZeruRudadoLoaderNoPHP.htm", "ZeruRudadoLoaderUStream.htm", "ZeruRudadoLoaderSimple.htm", "RacewayDescriptor.htm",
};

// A name for a trace line: control characters shown as '?'.
std::string Printable(std::string strText)
{
    for (char& c : strText)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return strText;
}

std::string Replaced(std::string strText, char cFrom, char cTo)
{
    std::replace(strText.begin(), strText.end(), cFrom, cTo);
    return strText;
}
}  // namespace

// ---------------------------------------------------------------- the run

void CPcWebSync::Run(WebPublishParams params, IWebStatusLine* pDialog)
{
    TRACE_ENTER();
    // 1. A session of its own, traced whatever the setting says.
    dialog = pDialog;
    std::unique_ptr<IFileTransfer> pTransfer = CPublish::OpenWebSession(params);
    if (!pTransfer) return;
    // 2. Nothing missing: nothing to do.
    if (!Compare(pTransfer.get(), params)) {
        BxMessageBox(CDictionary::GetInstance()->Get(661), MB_OK);
    } else if (BxMessageBox(ReportText(), MB_OKCANCEL) == IDOK) {
        // 3. The copies on the user's word.
        Synchronise(pTransfer.get(), params);
    }
    // 4. The session ends with the run.
    pTransfer->Disconnect();
}

std::string CPcWebSync::ReportText() const
{
    CDictionary* pDictionary = CDictionary::GetInstance();
    char szCounts[64];
    std::snprintf(szCounts, sizeof szCounts, "%d ", static_cast<int>(missingOnDisk.size()));
    std::string strText = szCounts + pDictionary->Get(803) + "\n";
    std::snprintf(szCounts, sizeof szCounts, "%d ", static_cast<int>(missingOnWeb.size()));
    strText += szCounts + pDictionary->Get(804) + "\n\n" + pDictionary->Get(805) + "\n\n";
    strText += FormatFileList("Missing Disk files:", missingOnDisk, 15);
    strText += FormatFileList("Missing Web files:", missingOnWeb, 15);
    return strText;
}

bool CPcWebSync::Compare(IFileTransfer* pTransfer, const WebPublishParams& params)
{
    TRACE_ENTER();
    // The mirror holds the shared files the pages use, so that they are
    // counted (and sent) like the pages.
    CPublish::EnsureSharedFilesInMirror();
    ListLocalFiles(CPublish::GetLocalWebMirrorPath(), std::string(), localFiles);
    ListWebFiles(pTransfer, params.storedHomePath, std::string(), webFiles);
    BuildMissingLists();
    return !missingOnDisk.empty() || !missingOnWeb.empty();
}

// ---------------------------------------------------------------- the lists

void CPcWebSync::ListLocalFiles(const std::string& strRoot, const std::string& strRelative,
                                std::vector<std::string>& list)
{
    std::error_code ec;
    const fs::path folder = fs::path(strRoot) / Replaced(strRelative, '\\', '/');
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        std::error_code ecEntry;
        // A folder is entered unless it is a link (a link to a folder above
        // would never end).
        if (it->is_directory(ecEntry) && !it->is_symlink(ecEntry)) {
            ListLocalFiles(strRoot, strRelative + strName + "\\", list);
        } else if (it->is_regular_file(ecEntry) && !IsExcluded(strName) &&
                   (strRelative.empty() || !IsSharedSiteFile(strName))) {
            // The shared files take part only in the home folder, as on the web.
            list.push_back(strRelative + strName);
        }
    }
}

void CPcWebSync::ListWebFiles(IFileTransfer* pTransfer, const std::string& strHome, const std::string& /*strRelative*/,
                              std::vector<std::string>& list)
{
    TRACE_ENTER();
    list.clear();
    CPublish::BuildRecursiveFTPDirectory(pTransfer, strHome, false);
    std::vector<std::string> vecNames;
    pTransfer->ListFiles(vecNames, true);
    for (const std::string& strName : vecNames)
        if (!IsExcluded(strName)) list.push_back(strName);
}

bool CPcWebSync::IsSharedSiteFile(const std::string& strName)
{
    static const std::vector<std::string> s_shared = CPublish::SharedSiteFiles();
    return std::find(s_shared.begin(), s_shared.end(), strName) != s_shared.end();
}

bool CPcWebSync::IsExcluded(const std::string& strName)
{
    if (IsSharedSiteFile(strName)) return false;
    // A page kept off the web by its name, also in a sub-folder of the
    // server's listing (a page published by hand goes there under that name).
    const size_t nLeaf = strName.find_last_of("/\\");
    if (strName.compare(nLeaf == std::string::npos ? 0 : nLeaf + 1, 1, "_") == 0) return true;
    if (strName.size() <= 4 ? strName != ".htm" : strName.compare(strName.size() - 4, 4, ".htm") != 0) return true;
    for (const char* pszPage : kSitePages)
        if (strName == pszPage) return true;
    return false;
}

void CPcWebSync::FindMissing(std::vector<std::string>& result, const std::vector<std::string>& source,
                             const std::vector<std::string>& reference)
{
    result.clear();
    for (const std::string& strEntry : source)
        if (std::find(reference.begin(), reference.end(), strEntry) == reference.end()) result.push_back(strEntry);
}

void CPcWebSync::BuildMissingLists()
{
    // The web names in the local form, so that both lists compare.
    std::vector<std::string> work;
    work.reserve(webFiles.size());
    for (const std::string& strName : webFiles) work.push_back(Replaced(strName, '/', '\\'));
    FindMissing(missingOnWeb, localFiles, work);
    for (std::string& strName : missingOnWeb) strName = Replaced(strName, '\\', '/');
    FindMissing(missingOnDisk, work, localFiles);
}

std::string CPcWebSync::FormatFileList(const std::string& strTitle, const std::vector<std::string>& list, int nMax)
{
    std::string strText = "\n" + strTitle + "\n";
    int nWritten = 0;
    for (const std::string& strEntry : list) {
        if (nWritten == nMax) {
            strText += "...\n";
            break;
        }
        strText += strEntry + "\n";
        ++nWritten;
    }
    return strText;
}

// ---------------------------------------------------------------- the copies

void CPcWebSync::Synchronise(IFileTransfer* pTransfer, const WebPublishParams& params)
{
    TRACE_ENTER();
    // The copies to the web use the lists made before any download.
    CopyToDisk(pTransfer, missingOnDisk, params.storedHomePath, CPublish::GetLocalWebMirrorPath());
    CopyToWeb(pTransfer, missingOnWeb, CPublish::GetLocalWebMirrorPath(), params.storedHomePath);
    SetStatus(std::string());
}

void CPcWebSync::CopyToDisk(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strHome,
                            const std::string& strMirror)
{
    TRACE_ENTER();
    if (!list.empty()) CUtil::CreateFolderPath(strMirror);
    for (const std::string& strEntry : list) {
        // Names from the server's listing: only plain pages inside the
        // mirror are written; any other name is passed over like a failed
        // download.
        std::string strLocal = IsSafeRelativeName(strEntry) ? PathInsideMirror(strMirror, strEntry) : std::string();
        if (strLocal.empty()) {
            TraceLine("CopyToDisk: refused the listed name '" + Printable(strEntry) + "'");
            continue;
        }
        const std::string strRemote = "/" + strHome + Replaced(strEntry, '\\', '/');
        CUtil::CreateFolderPath(strLocal.substr(0, strLocal.rfind('/') + 1));
        // The folders just made must not have led outside either.
        strLocal = PathInsideMirror(strMirror, strEntry);
        std::error_code ec;
        if (strLocal.empty() || fs::is_symlink(fs::symlink_status(strLocal, ec))) {
            TraceLine("CopyToDisk: refused the listed name '" + Printable(strEntry) + "'");
            continue;
        }
        SetStatus(StatusText("To Disk:\n", strLocal, '/'));
        pTransfer->GetFile(strRemote, strLocal);
    }
}

void CPcWebSync::CopyToWeb(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strMirror,
                           const std::string& strHome)
{
    TRACE_ENTER();
    for (const std::string& strEntry : list) {
        const std::string strLocal = IsSafeRelativeName(strEntry) ? PathInsideMirror(strMirror, strEntry) : std::string();
        if (strLocal.empty()) {
            TraceLine("CopyToWeb: refused the local name '" + Printable(strEntry) + "'");
            continue;
        }
        const std::string strRemote = "/" + strHome + strEntry;
        const std::string strFolder = strRemote.substr(0, strRemote.rfind('/'));
        if (!CPublish::BuildRecursiveFTPDirectory(pTransfer, strFolder, false)) {
            BxMessageBox("Unable to build FTP directory:" + strFolder, MB_OK);
            return;
        }
        SetStatus(StatusText("To Web:", strRemote, '/'));
        pTransfer->SendFile(strLocal, strRemote);
    }
}

// ---------------------------------------------------------------- helpers

bool CPcWebSync::IsSafeRelativeName(const std::string& strName)
{
    if (strName.empty() || strName[0] == '/' || strName[0] == '\\') return false;
    if (strName.size() >= 2 && strName[1] == ':' && std::isalpha(static_cast<unsigned char>(strName[0]))) return false;
    if (CRemotePath::HasControlCharacter(strName)) return false;
    size_t nStart = 0;
    for (;;) {
        const size_t nEnd = strName.find_first_of("/\\", nStart);
        const std::string strLevel = strName.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        if (strLevel.empty() || strLevel == "." || strLevel == "..") return false;
        if (nEnd == std::string::npos) return true;
        nStart = nEnd + 1;
    }
}

std::string CPcWebSync::PathInsideMirror(const std::string& strMirror, const std::string& strName)
{
    std::error_code ec;
    const fs::path mirror = fs::weakly_canonical(fs::path(strMirror), ec);
    if (ec) return std::string();
    const std::string strPath = strMirror + (strMirror.empty() || strMirror.back() == '/' ? "" : "/") +
                                Replaced(strName, '\\', '/');
    const fs::path resolved = fs::weakly_canonical(fs::path(strPath), ec);
    if (ec) return std::string();
    const fs::path relative = resolved.lexically_relative(mirror);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return std::string();
    return strPath;
}

std::string CPcWebSync::StatusText(const std::string& strPrefix, const std::string& strPath, char cSeparator)
{
    std::string strText = strPrefix;
    for (char c : strPath) {
        if (c == cSeparator) strText += "\n  ";
        strText += c;
    }
    return strText;
}

void CPcWebSync::SetStatus(const std::string& strText)
{
    if (dialog) dialog->SetStatusLine(strText);
}
