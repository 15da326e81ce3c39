#include "Transfer/KeptPages.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "Network/Phones/PhoneMessages.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/PathUtil.h"
#include "Transfer/Publish.h"
#include "Transfer/RemotePath.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char kHeader[] = "Brexovant kept web pages 1";
const char kFileName[] = "KeptWebPages.txt";

// A path on the server below the logon folder: no ".." level, not absolute.
bool IsSiteRelative(const std::string& strPath)
{
    if (strPath.empty()) return true;
    if (strPath[0] == '/' || strPath[0] == '\\' || CRemotePath::HasControlCharacter(strPath)) return false;
    size_t nStart = 0;
    for (;;) {
        const size_t nEnd = strPath.find_first_of("/\\", nStart);
        if (strPath.compare(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart, "..") == 0)
            return false;
        if (nEnd == std::string::npos) return true;
        nStart = nEnd + 1;
    }
}

// A server folder that is the site's home folder or below it, compared as
// the setting stores the home (with or without a leading '/').
bool InsideHome(const std::string& strRemoteHome, const std::string& strHomePath)
{
    if (CRemotePath::HasControlCharacter(strRemoteHome)) return false;
    if (strRemoteHome == strHomePath) return true;
    std::string strHomeDir = strHomePath;
    if (!strHomeDir.empty() && strHomeDir.back() != '/' && strHomeDir.back() != '\\') strHomeDir += '/';
    return strRemoteHome.compare(0, strHomeDir.size(), strHomeDir) == 0 &&
           IsSiteRelative(strRemoteHome.substr(strHomeDir.size()));
}

// The local file a listed page is sent from: a file of the web mirror (links
// resolved). Empty for anything else.
std::string LocalFileInside(const std::string& strMirrorPath, const std::string& strDir, const std::string& strName)
{
    if (strDir.empty() || strName.empty() || strName.find('/') != std::string::npos || strName == "." ||
        strName == ".." || CRemotePath::HasControlCharacter(strDir + strName))
        return std::string();
    std::error_code ec;
    const fs::path mirror = fs::weakly_canonical(fs::path(strMirrorPath), ec);
    if (ec) return std::string();
    const fs::path file = fs::weakly_canonical(fs::path(strDir + strName), ec);
    if (ec) return std::string();
    const fs::path relative = file.lexically_relative(mirror);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return std::string();
    return strDir + strName;
}

// The local file a unit is listed by: its own, or a text unit's mirror copy.
std::string ListedFile(const _ftpWorkUnit& unit)
{
    return unit.strLocalName.empty() ? unit.strMirrorCopy : unit.strLocalDir + unit.strLocalName;
}

// The unit's line in the list (its flag stays in its place: a listed page is
// never deleted).
std::string KeptLine(const _ftpWorkUnit& unit)
{
    const std::string strFile = ListedFile(unit);
    return std::to_string(unit.nKind) + "\t0\t" + FolderOf(strFile) + "\t" + NameOf(strFile) + "\t" +
           unit.strRemoteHome + "\t" + unit.strRemoteName + "\n";
}
}  // namespace

std::string CKeptPages::Path() { return AppContext().GetDataPath() + kFileName; }

bool CKeptPages::IsListed(const _ftpWorkUnit& unit, const std::string& strMirrorPath, const std::string& strHomePath)
{
    const std::string strFile = ListedFile(unit);
    return (unit.nKind == 0 || unit.nKind == 1) && KeptLine(unit).size() <= kMostLineBytes &&
           !LocalFileInside(strMirrorPath, FolderOf(strFile), NameOf(strFile)).empty() &&
           InsideHome(unit.strRemoteHome, strHomePath) && !unit.strRemoteName.empty() &&
           IsSiteRelative(unit.strRemoteName);
}

std::string CKeptPages::Format(const std::deque<_ftpWorkUnit>& units, const std::string& strMirrorPath,
                               const std::string& strHomePath)
{
    std::string strText = std::string(kHeader) + "\n";
    for (const _ftpWorkUnit& unit : units) {
        if (unit.nKind != 0 && unit.nKind != 1) continue;
        // Only what the list is read back with: a text unit goes by its copy
        // in the mirror; anything else (the camera's picture) is sent anew
        // by the next update of its page.
        if (!IsListed(unit, strMirrorPath, strHomePath)) {
            TraceLine("Kept pages: " + unit.strRemoteHome + unit.strRemoteName +
                      " is no page of the site's mirror; not listed");
            continue;
        }
        const std::string strLine = KeptLine(unit);
        if (strText.size() + strLine.size() > kMostListBytes) {
            TraceLine("Kept pages: the list is full; " + unit.strRemoteHome + unit.strRemoteName +
                      " and the pages after it are left to PC-Web Sync");
            break;
        }
        strText += strLine;
    }
    return strText;
}

std::vector<_ftpWorkUnit> CKeptPages::Parse(const std::string& strText, const std::string& strMirrorPath,
                                            const std::string& strHomePath, int& nBadLine)
{
    std::vector<_ftpWorkUnit> units;
    nBadLine = 0;
    int nLine = 0;
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strText.size();
        // A line longer than the program writes is no kept page; it is not
        // copied.
        if (nEnd - nStart >= kMostLineBytes) {
            nStart = nEnd + 1;
            ++nLine;
            if (nBadLine == 0) nBadLine = nLine;
            if (nLine == 1) return units;  // no header: no list
            continue;
        }
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        ++nLine;
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        if (nLine == 1) {
            if (strLine != kHeader) {
                nBadLine = 1;
                return units;
            }
            continue;
        }
        if (strLine.empty()) continue;
        const std::vector<std::string> fields = SplitAtTabs(strLine);
        const bool bShape = fields.size() == 6 && (fields[0] == "0" || fields[0] == "1") &&
                            (fields[1] == "0" || fields[1] == "1");
        _ftpWorkUnit unit;
        if (bShape) {
            unit.nKind = fields[0] == "1" ? 1 : 0;
            // The delete flag is never taken from the list: a page of the
            // mirror stays where it is after its send.
            // The file is the folder and the name joined, as the send
            // reads them; kept as the list writes it, split at its last '/'.
            const std::string strFile = fields[2] + fields[3];
            unit.strLocalDir = FolderOf(strFile);
            unit.strLocalName = NameOf(strFile);
            unit.strRemoteHome = fields[4];
            unit.strRemoteName = fields[5];
        }
        if (!bShape || !IsListed(unit, strMirrorPath, strHomePath)) {
            if (nBadLine == 0) nBadLine = nLine;
            continue;
        }
        units.push_back(std::move(unit));
    }
    if (nLine == 0) nBadLine = 1;  // an empty file is no list
    return units;
}

void CKeptPages::Save(const std::deque<_ftpWorkUnit>& units, const std::string& strHomePath)
{
    struct structCopy
    {
        std::string strPath;
        std::shared_ptr<const std::string> pText;
    };
    std::vector<structCopy> copies;
    for (const _ftpWorkUnit& unit : units)
        if (unit.strLocalName.empty() && unit.pText && !unit.strMirrorCopy.empty())
            copies.push_back({unit.strMirrorCopy, unit.pText});
    std::string strText = Format(units, CPublish::GetLocalWebMirrorPath(), strHomePath);
    const bool bEmpty = strText == std::string(kHeader) + "\n";
    FileWriteQueue().Queue([strPath = Path(), strText = std::move(strText), copies = std::move(copies), bEmpty] {
        if (bEmpty) {
            if (::unlink(strPath.c_str()) != 0 && errno != ENOENT) ReportUnwritableFile(strPath, errno);
            return;
        }
        for (const structCopy& copy : copies)
            if (!ReplaceFileWhole(copy.strPath, *copy.pText)) ReportUnwritableFile(copy.strPath, errno);
        if (!ReplaceFileWhole(strPath, strText)) ReportUnwritableFile(strPath, errno);
    });
}

std::vector<_ftpWorkUnit> CKeptPages::Load(const std::string& strHomePath)
{
    TRACE_ENTER();
    const std::string strPath = Path();
    std::string strText;
    if (!ReadFileBytesUpTo(strPath, kMostListBytes, strText)) {
        // A list larger than the program writes is not read: it is moved
        // aside, so that it is not told again at every start.
        if (errno == EFBIG) {
            TraceLine("Kept pages: " + strPath + " is larger than a list of kept pages can be");
            const std::string strBad = BadCopyPath(strPath);
            if (::rename(strPath.c_str(), strBad.c_str()) != 0 || ::chmod(strBad.c_str(), 0600) != 0)
                ReportUnwritableFile(strBad, errno);
            BxNonModalMessage(TooLargeText(strPath));
            return {};
        }
        // No list: nothing was kept. A list that cannot be read is told.
        if (errno != ENOENT) ReportUnreadableFile(strPath, errno);
        return {};
    }
    int nBadLine = 0;
    std::vector<_ftpWorkUnit> units = Parse(strText, CPublish::GetLocalWebMirrorPath(), strHomePath, nBadLine);
    if (nBadLine != 0) {
        TraceLine("Kept pages: " + strPath + " line " + std::to_string(nBadLine) + " is no kept page");
        // A list with a good line is written anew once its pages went out; one
        // without is moved aside, so that it is not told again at every start.
        const std::string strBad = BadCopyPath(strPath);
        const bool bKept = units.empty()
                               ? ::rename(strPath.c_str(), strBad.c_str()) == 0 && ::chmod(strBad.c_str(), 0600) == 0
                               : KeepBadCopy(strPath);
        if (!bKept) ReportUnwritableFile(strBad, errno);
        BxNonModalMessage(DamagedText(strPath, nBadLine, units.size()));
    }
    TraceLine("Kept pages: " + std::to_string(units.size()) + " from " + strPath);
    return units;
}

std::string CKeptPages::DamagedText(const std::string& strPath, int nBadLine, size_t nTaken)
{
    const std::string strNative = ToNativePath(strPath);
    return "The list of pages kept for the web site " + strNative + " is damaged: line " + std::to_string(nBadLine) +
           " is no kept page.\n\nIt is kept as " + BadCopyPath(strNative) + ". " + std::to_string(nTaken) +
           (nTaken == 1 ? " page" : " pages") +
           " of the list could be read and " + (nTaken == 1 ? "goes" : "go") +
           " out now; every page stays on this PC, and 'PC-Web Sync' in the WEB Publish window sends what is "
           "missing on the web site.";
}

std::string CKeptPages::TooLargeText(const std::string& strPath)
{
    const std::string strNative = ToNativePath(strPath);
    const std::string strMost = std::to_string(kMostListBytes / (1024 * 1024)) + " MB";
    return "The list of pages kept for the web site " + strNative + " is damaged: it is larger than " + strMost +
           ", more than such a list can hold, and it was not read.\n\nIt is kept as " + BadCopyPath(strNative) +
           ". No page of it goes out now; every page stays on this PC, and 'PC-Web Sync' in the WEB Publish window "
           "sends what is missing on the web site.";
}

std::string CKeptPages::WaitingText(size_t nWaiting)
{
    if (nWaiting == 0) return std::string();
    return std::to_string(nWaiting) + (nWaiting == 1 ? " page" : " pages") + " for the web site " +
           (nWaiting == 1 ? "has" : "have") + " not reached the web server yet. " +
           (nWaiting == 1 ? "It is" : "They are") + " kept on this PC and " + (nWaiting == 1 ? "goes" : "go") +
           " out at the next start.";
}
