/*
 * Compares the local web mirror with the server's listing and, on the user's OK, copies what is
 * missing each way and sends the site's index pages. Run opens a session and calls Compare, which
 * fills the member lists in a fixed order: local names (with '\'), the pages linked from result
 * index pages, the server names (with '/'), the two missing lists and the pages to replace.
 * ReportText and Synchronise only read those lists, so Compare must run first in the same object.
 * Synchronise downloads first, then fixes the mirror's start page, then uploads, and sends the
 * index pages only after every upload folder could be made.
 */
#include "Transfer/PcWebSync.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"
#include "Transfer/FileTransfer.h"
#include "Transfer/Publish.h"
#include "Transfer/RemotePath.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {
// Pages of the site itself: IsExcluded leaves them out of both listings and AddLinkedPages skips
// them, so only FindOutdatedOwnPages handles the start and live pages.
const char* const kSitePages[] = {
    "index.htm",         "ZeruRudado.htm",        "ZeruRudadoLoader.htm",       "ZeruRudadoLoaderNoLogo.htm",
    "ZeruRudadoLoaderNoPHP.htm", "ZeruRudadoLoaderUStream.htm", "ZeruRudadoLoaderSimple.htm", "RacewayDescriptor.htm",
};

// A name for a trace line: control characters shown as '?'.
std::string Printable(std::string strText)
{
    // Bytes below 0x20 and DEL become '?', so a name from the server's listing cannot break a
    // trace line.
    for (char& c : strText)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return strText;
}

std::string Replaced(std::string strText, char cFrom, char cTo)
{
    std::replace(strText.begin(), strText.end(), cFrom, cTo);
    return strText;
}

bool Contains(const std::vector<std::string>& list, const std::string& strName)
{
    return std::find(list.begin(), list.end(), strName) != list.end();
}

bool IsSitePage(const std::string& strName)
{
    for (const char* pszPage : kSitePages)
        if (strName == pszPage) return true;
    return false;
}

const char kResultIndexStart[] = "BrexovantResultLink";
// The start page is fed from the web-cam mode's loader page; the live page is sent only when the
// server lacks it.
const char kStartPage[] = "index.htm";
const char kLivePage[] = "ZeruRudado.htm";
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
    strWhere = WhereText(params);
    // Compare fills the lists that both ReportText and Synchronise read; the disconnect below runs
    // on either branch.
    if (!Compare(pTransfer.get(), params)) {
        BxMessageBox(CDictionary::GetInstance()->Get(661) + "\n\n" + strWhere, MB_OK);
    } else if (BxMessageBox(ReportText(), MB_OKCANCEL) == IDOK) {
        // 3. The copies on the user's word.
        Synchronise(pTransfer.get(), params);
    }
    // 4. The session ends with the run.
    pTransfer->Disconnect();
}

// Counts come first, then at most 15 names per list: 20 missing web files show 15 names and a line
// "...".
std::string CPcWebSync::ReportText() const
{
    CDictionary* pDictionary = CDictionary::GetInstance();
    char szCounts[64];
    std::snprintf(szCounts, sizeof szCounts, "%d ", static_cast<int>(missingOnDisk.size()));
    std::string strText = strWhere.empty() ? std::string() : strWhere + "\n\n";
    strText += szCounts + pDictionary->Get(803) + "\n";
    std::snprintf(szCounts, sizeof szCounts, "%d ", static_cast<int>(missingOnWeb.size()));
    strText += szCounts + pDictionary->Get(804) + "\n";
    if (!replaceOnWeb.empty()) {
        std::snprintf(szCounts, sizeof szCounts, "%d ", static_cast<int>(replaceOnWeb.size()));
        strText += szCounts +
                   std::string(replaceOnWeb.size() == 1 ? "index page is" : "index pages are") +
                   " missing or out of date on your Website and will be sent from the PC.\n";
    }
    if (!replaceOnDisk.empty())
        strText += "The site's start page on the PC (index.htm) differs from the start page of the web-cam mode (" +
                   NameOf(replaceOnDisk.front().strLocal) + ") and will be replaced by it.\n";
    strText += "\n" + pDictionary->Get(805) + "\n\n";
    strText += FormatFileList("Missing Disk files:", missingOnDisk, 15);
    strText += FormatFileList("Missing Web files:", missingOnWeb, 15);
    if (!replaceOnWeb.empty()) {
        std::vector<std::string> names;
        for (const structOwnPage& page : replaceOnWeb) names.push_back(page.strName);
        strText += FormatFileList("Index pages to send:", names, 15);
    }
    return strText;
}

// The order is needed: AddLinkedPages reads and extends localFiles, ListWebFiles keeps excluded
// server names that are linked pages, and BuildMissingLists and FindOutdatedOwnPages need both
// listings. Returns true when anything is to be copied or replaced.
bool CPcWebSync::Compare(IFileTransfer* pTransfer, const WebPublishParams& params)
{
    TRACE_ENTER();
    // The mirror holds the shared files the pages use, so that they are
    // counted (and sent) like the pages.
    CPublish::EnsureSharedFilesInMirror();
    const std::string strMirror = CPublish::GetLocalWebMirrorPath();
    ListLocalFiles(strMirror, std::string(), localFiles);
    // What the site's index pages link takes part, whatever its name.
    AddLinkedPages(strMirror);
    ListWebFiles(pTransfer, params.ftpHomePath, std::string(), webFiles);
    BuildMissingLists();
    FindOutdatedOwnPages(pTransfer, params);
    return !missingOnDisk.empty() || !missingOnWeb.empty() || !replaceOnWeb.empty() || !replaceOnDisk.empty();
}

std::string CPcWebSync::WhereText(const WebPublishParams& params)
{
    return std::string("Website: ") + (params.sftp ? "SFTP" : "FTP") + " server " + params.ftpServer + ", folder '" +
           params.ftpHomePath + "'";
}

// A top-level name made of the prefix and ".htm" with anything between; a name in a sub-folder
// never is one.
bool CPcWebSync::IsResultIndexPage(const std::string& strName)
{
    const std::string strStart = kResultIndexStart;
    return strName.find_first_of("/\\") == std::string::npos && strName.size() >= strStart.size() + 4 &&
           strName.starts_with(strStart) && strName.ends_with(".htm");
}

std::vector<std::string> CPcWebSync::LinkedNames(const std::string& strIndexPage)
{
    // Only quoted href values are found, in either case of the attribute name.
    static const std::regex kLink(R"re(\bhref\s*=\s*["']([^"']*)["'])re", std::regex::icase);
    std::vector<std::string> names;
    for (std::sregex_iterator it(strIndexPage.begin(), strIndexPage.end(), kLink), end; it != end; ++it) {
        std::string strRef = (*it)[1].str();
        // Query and fragment are cut off: "a.htm?x=1#top" gives "a.htm".
        strRef = strRef.substr(0, strRef.find_first_of("?#"));
        // Only a page of this site, below the index: no address of another
        // site or scheme, no absolute path, nothing above the home.
        if (strRef.empty() || strRef[0] == '/' || strRef.find(':') != std::string::npos) continue;
        // Normalised, "pics/./a.htm" becomes "pics/a.htm" and "a/../../x.htm" becomes "../x.htm",
        // which the next test refuses along with every other name starting with "..".
        const std::string strName = fs::path(strRef).lexically_normal().generic_string();
        if (strName.empty() || strName == "." || strName.rfind("..", 0) == 0 || Contains(names, strName)) continue;
        names.push_back(strName);
    }
    return names;
}

void CPcWebSync::AddLinkedPages(const std::string& strMirror)
{
    // The index pages are copied out first because the loop below appends to localFiles, which
    // would invalidate the iterators of a loop over it.
    linkedPages.clear();
    std::vector<std::string> indexPages;
    for (const std::string& strName : localFiles)
        if (IsResultIndexPage(strName)) indexPages.push_back(strName);
    for (const std::string& strIndex : indexPages) {
        for (const std::string& strName : LinkedNames(ReadWholeTextFile(strMirror + strIndex))) {
            // The site's own pages go their own way (FindOutdatedOwnPages).
            if (IsSitePage(strName) || !IsSafeRelativeName(strName)) continue;
            const std::string strPath = PathInsideMirror(strMirror, strName);
            std::error_code ec;
            // symlink_status looks at the entry itself, so a link is not taken even when it leads
            // to a regular file.
            if (strPath.empty() || !fs::is_regular_file(fs::symlink_status(strPath, ec))) continue;
            if (!Contains(linkedPages, strName)) linkedPages.push_back(strName);
            // Kept in the server's '/' form in linkedPages and in the local '\' form in
            // localFiles.
            const std::string strLocal = Replaced(strName, '/', '\\');
            if (!Contains(localFiles, strLocal)) localFiles.push_back(strLocal);
        }
    }
}

// Fills replaceOnWeb and replaceOnDisk from the server's current files; each differs call
// downloads one file into a scratch file in the data folder, which is removed before and after.
void CPcWebSync::FindOutdatedOwnPages(IFileTransfer* pTransfer, const WebPublishParams& params)
{
    TRACE_ENTER();
    replaceOnWeb.clear();
    replaceOnDisk.clear();
    const std::string strMirror = CPublish::GetLocalWebMirrorPath();
    const std::string strScratch = AppContext().GetDataPath() + "PcWebSyncCompare.tmp";
    // The server's copy against the local file; a copy that cannot be read
    // counts as the same, so nothing is replaced on a guess.
    auto differs = [&](const std::string& strLocal, const std::string& strName) {
        std::error_code ec;
        fs::remove(strScratch, ec);
        // With home "site/" and name "index.htm", the server path is "/site/index.htm".
        const bool bGot = pTransfer->GetFile("/" + params.ftpHomePath + strName, strScratch);
        const bool bDiffers = bGot && ReadWholeTextFile(strScratch) != ReadWholeTextFile(strLocal);
        fs::remove(strScratch, ec);
        return bDiffers;
    };
    auto isFile = [](const std::string& strPath) {
        std::error_code ec;
        return fs::is_regular_file(strPath, ec);
    };
    // The result index pages the server has in another version.
    for (const std::string& strName : localFiles)
        if (IsResultIndexPage(strName) && Contains(webFiles, strName) && differs(strMirror + strName, strName))
            replaceOnWeb.push_back({strName, strMirror + strName});
    // The site's start page: the loader page of the web-cam mode.
    const std::string strLoader =
        AppContext().GetDataPath() + "MultiMedia/" + CPublish::LoaderPageFor(params.webCamMode);
    // m_webListing is used because webFiles leaves out index.htm. The loader page is sent when the
    // server lacks a start page or holds another text; without a loader page nothing is sent, and
    // the live page is never compared.
    if (isFile(strLoader) && (!Contains(m_webListing, kStartPage) || differs(strLoader, kStartPage)))
        replaceOnWeb.push_back({kStartPage, strLoader});
    // The mirror holds the same start page as the site.
    if (isFile(strLoader) && ReadWholeTextFile(strMirror + kStartPage) != ReadWholeTextFile(strLoader))
        replaceOnDisk.push_back({kStartPage, strLoader});
    // The live page's last copy, for a site that has none yet.
    if (isFile(strMirror + kLivePage) && !Contains(m_webListing, kLivePage))
        replaceOnWeb.push_back({kLivePage, strMirror + kLivePage});
}

// ---------------------------------------------------------------- the lists

void CPcWebSync::ListLocalFiles(const std::string& strRoot, const std::string& strRelative,
                                std::vector<std::string>& list)
{
    // Names are relative to strRoot with '\' between levels, such as "pics\a.htm"; a folder that
    // cannot be read ends its listing silently, and an entry whose type cannot be read is passed
    // over.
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

// strRelative is not used: the whole listing comes from one ListFiles call after
// BuildRecursiveFTPDirectory on the home folder. webFiles gets the filtered names, and
// m_webListing keeps them all for FindOutdatedOwnPages.
void CPcWebSync::ListWebFiles(IFileTransfer* pTransfer, const std::string& strHome, const std::string& /*strRelative*/,
                              std::vector<std::string>& list)
{
    TRACE_ENTER();
    list.clear();
    CPublish::BuildRecursiveFTPDirectory(pTransfer, strHome, false);
    std::vector<std::string> vecNames;
    pTransfer->ListFiles(vecNames, true);
    for (const std::string& strName : vecNames)
        if (!IsExcluded(strName) || Contains(linkedPages, strName)) list.push_back(strName);
    m_webListing = std::move(vecNames);
}

bool CPcWebSync::IsSharedSiteFile(const std::string& strName)
{
    static const std::vector<std::string> s_shared = CPublish::SharedSiteFiles();
    return std::find(s_shared.begin(), s_shared.end(), strName) != s_shared.end();
}

// The tests run in order: a shared site file is always kept; otherwise a last level starting with
// '_', any name not ending in ".htm", and the site pages by their exact name are left out.
// "pics/_old.htm" and "style.css" are out unless shared.
bool CPcWebSync::IsExcluded(const std::string& strName)
{
    if (IsSharedSiteFile(strName)) return false;
    // A page kept off the web by its name, also in a sub-folder of the
    // server's listing (a page published by hand goes there under that name).
    if (NameOf(ToNativePath(strName)).starts_with('_')) return true;
    if (!strName.ends_with(".htm")) return true;
    return IsSitePage(strName);
}

// Keeps source order and duplicates; names compare as whole strings, so both lists must use one
// separator.
void CPcWebSync::FindMissing(std::vector<std::string>& result, const std::vector<std::string>& source,
                             const std::vector<std::string>& reference)
{
    result.clear();
    for (const std::string& strEntry : source)
        if (std::find(reference.begin(), reference.end(), strEntry) == reference.end()) result.push_back(strEntry);
}

// Server names are compared in the '\' form, "pics/a.htm" as "pics\a.htm"; missingOnWeb is turned
// back to '/' for the upload, and missingOnDisk stays in the local form.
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

// "..." appears only when there are more than nMax entries: 15 entries with nMax 15 print all, 16
// print 15 and "...".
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
    CopyToDisk(pTransfer, missingOnDisk, params.ftpHomePath, CPublish::GetLocalWebMirrorPath());
    // The index pages last, once the pages they link are there.
    for (const structOwnPage& page : replaceOnDisk) {
        const std::string strLocal = CPublish::GetLocalWebMirrorPath() + page.strName;
        SetStatus(StatusText("To Disk:\n", strLocal, '/'));
        std::string strBytes;
        // A page that cannot be read is reported, and its copy in the mirror is left as it is.
        if (!ReadFileBytes(page.strLocal, strBytes)) ReportUnreadableFile(page.strLocal, errno);
        else if (!ReplaceFileWhole(strLocal, strBytes)) ReportUnwritableFile(strLocal, errno);
    }
    // CopyToWeb is false only when a server folder could not be made; the index pages are then not
    // sent.
    if (CopyToWeb(pTransfer, missingOnWeb, CPublish::GetLocalWebMirrorPath(), params.ftpHomePath))
        ReplaceOnWeb(pTransfer, replaceOnWeb, params.ftpHomePath);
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
        // With home "site/", the entry "pics\a.htm" is fetched from "/site/pics/a.htm".
        const std::string strRemote = "/" + strHome + Replaced(strEntry, '\\', '/');
        CUtil::CreateFolderPath(FolderOf(strLocal));
        // The folders just made must not have led outside either.
        strLocal = PathInsideMirror(strMirror, strEntry);
        std::error_code ec;
        // A link already at the target is refused, so the download cannot write through it to
        // another place.
        if (strLocal.empty() || fs::is_symlink(fs::symlink_status(strLocal, ec))) {
            TraceLine("CopyToDisk: refused the listed name '" + Printable(strEntry) + "'");
            continue;
        }
        SetStatus(StatusText("To Disk:\n", strLocal, '/'));
        pTransfer->GetFile(strRemote, strLocal);
    }
}

bool CPcWebSync::CopyToWeb(IFileTransfer* pTransfer, const std::vector<std::string>& list, const std::string& strMirror,
                           const std::string& strHome)
{
    TRACE_ENTER();
    for (const std::string& strEntry : list) {
        const std::string strLocal = IsSafeRelativeName(strEntry) ? PathInsideMirror(strMirror, strEntry) : std::string();
        if (strLocal.empty()) {
            TraceLine("CopyToWeb: refused the local name '" + Printable(strEntry) + "'");
            continue;
        }
        // Entries are already in '/' form (BuildMissingLists), so the server path joins them
        // unchanged.
        if (!SendToWeb(pTransfer, strLocal, "/" + strHome + strEntry)) return false;
    }
    return true;
}

bool CPcWebSync::ReplaceOnWeb(IFileTransfer* pTransfer, const std::vector<structOwnPage>& list,
                              const std::string& strHome)
{
    TRACE_ENTER();
    // Stops at the first server folder that cannot be made.
    for (const structOwnPage& page : list)
        if (!SendToWeb(pTransfer, page.strLocal, "/" + strHome + page.strName)) return false;
    return true;
}

bool CPcWebSync::SendToWeb(IFileTransfer* pTransfer, const std::string& strLocal, const std::string& strRemote)
{
    // The remote path's folder, without its final '/', is built on the server before each send; a
    // failure is shown to the user and ends the copies.
    const std::string strFolder = FolderOfWithoutSlash(strRemote);
    if (!CPublish::BuildRecursiveFTPDirectory(pTransfer, strFolder, false)) {
        BxMessageBox("Unable to build FTP directory:" + strFolder, MB_OK);
        return false;
    }
    SetStatus(StatusText("To Web:", strRemote, '/'));
    // Returns true once the folder could be made, whatever the send does.
    pTransfer->SendFile(strLocal, strRemote);
    return true;
}

// ---------------------------------------------------------------- helpers

bool CPcWebSync::IsSafeRelativeName(const std::string& strName)
{
    // Refuses empty and absolute names and a drive letter such as "C:x.htm".
    if (strName.empty() || strName[0] == '/' || strName[0] == '\\') return false;
    if (strName.size() >= 2 && strName[1] == ':' && std::isalpha(static_cast<unsigned char>(strName[0]))) return false;
    if (CRemotePath::HasControlCharacter(strName)) return false;
    size_t nStart = 0;
    for (;;) {
        const size_t nEnd = strName.find_first_of("/\\", nStart);
        const std::string strLevel = strName.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        // Every level must be non-empty and neither "." nor "..": "a//b.htm" and "a/" are refused
        // by their empty level.
        if (strLevel.empty() || strLevel == "." || strLevel == "..") return false;
        if (nEnd == std::string::npos) return true;
        nStart = nEnd + 1;
    }
}

std::string CPcWebSync::PathInsideMirror(const std::string& strMirror, const std::string& strName)
{
    std::error_code ec;
    // Both paths are resolved through existing links; the result must lie below the mirror. If
    // "pics" in the mirror /m links to /tmp, "pics/a.htm" resolves to /tmp/a.htm, relative
    // "../tmp/a.htm", and is refused.
    const fs::path mirror = fs::weakly_canonical(fs::path(strMirror), ec);
    if (ec) return std::string();
    const std::string strPath = strMirror + (strMirror.empty() || strMirror.back() == '/' ? "" : "/") +
                                Replaced(strName, '\\', '/');
    const fs::path resolved = fs::weakly_canonical(fs::path(strPath), ec);
    if (ec) return std::string();
    const fs::path relative = resolved.lexically_relative(mirror);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return std::string();
    // The joined path is returned, not the resolved one, so the caller writes where the name says.
    return strPath;
}

std::string CPcWebSync::StatusText(const std::string& strPrefix, const std::string& strPath, char cSeparator)
{
    std::string strText = strPrefix;
    for (char c : strPath) {
        // Each separator starts a new indented line: "To Web:" with "/site/a.htm" gives "To Web:\n
        // /site\n  /a.htm".
        if (c == cSeparator) strText += "\n  ";
        strText += c;
    }
    return strText;
}

void CPcWebSync::SetStatus(const std::string& strText)
{
    if (dialog) dialog->SetStatusLine(strText);
}
