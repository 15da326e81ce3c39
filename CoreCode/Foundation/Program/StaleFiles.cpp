/*
 * Deletes leftover temporary files at start-up and counts them. It makes three passes over the
 * data folder. The first removes temporary files whose target is one of the program's own files.
 * The second removes the fixed scratch files by name. The third sweeps each kept folder
 * recursively, removing any temporary name, plus unrenamed checkpoint files in CheckPoint itself.
 * Removal always goes through RemoveStaleFile, which decides whether a file really goes.
 */
#include "CoreCode/Foundation/Program/StaleFiles.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Files/AtomicFile.h"

#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace {
// The program's own files in the data folder.
const char* const kDataFiles[] = {"Brexovant.ini",      "BrexovantEntry.ini", "BrexovantRecords.ini",
                                  "HeatDistributionHistory.txt", "known_hosts", "SaveTemp.ini",
                                  "_TempRaceSetup.ini", "_TempRaceSetup2.ini"};
// Scratch files that live only during one operation.
const char* const kScratchFiles[] = {"SaveTemp.ini", "_TempRaceSetup.ini", "_TempRaceSetup2.ini"};
// The folders the program keeps in the data folder.
const char* const kOwnFolders[] = {"Autosave", "CheckPoint", "EntryLists", "MultiMedia", "Setups", "WebMirror"};
// Sweeps start at depth 1 and recurse only while below 8, so nested folders are searched down to
// depth 8.
const int kMaxDepth = 8;

bool IsOwnDataFile(const std::string& strName)
{
    for (const char* psz : kDataFiles)
        if (strName == psz) return true;
    // The error reports match by prefix, so every "ErrorReport_..." name counts as the program's
    // own file.
    return strName.rfind("ErrorReport_", 0) == 0;
}

// "CheckPoint" + a file kind + "_NN.txt.tmp": a slot's file not yet renamed into place.
bool IsCheckPointTemp(const std::string& strName)
{
    static const char* const kKinds[] = {"Header", "Setup", "Entry", "Stats", "ScoreBoard"};
    const std::string_view name = strName;
    if (name.rfind("CheckPoint", 0) != 0 || name.size() < 10) return false;
    const std::string_view rest = name.substr(10);
    for (const char* pszKind : kKinds) {
        const size_t n = std::strlen(pszKind);
        // For "CheckPointSetup_03.txt.tmp", rest is "Setup_03.txt.tmp": the kind is 5 characters,
        // and the length 16 = 5 + 11 covers the '_', two digits and ".txt.tmp".
        if (rest.size() == n + 11 && rest.compare(0, n, pszKind) == 0 && rest[n] == '_' &&
            rest[n + 1] >= '0' && rest[n + 1] <= '9' && rest[n + 2] >= '0' && rest[n + 2] <= '9' &&
            rest.substr(n + 3) == ".txt.tmp")
            return true;
    }
    return false;
}

int SweepFolder(const std::string& strFolder, bool bCheckPoint, int nDepth)
{
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir) return 0;
    int nRemoved = 0;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..") continue;
        const std::string strPath = strFolder + strName;
        struct stat st;
        // The lstat call reports a link itself, so a link to a folder is never entered; entries it
        // cannot read are skipped.
        if (::lstat(strPath.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Only the top CheckPoint folder looks for checkpoint names; the folders inside it
            // pass false.
            if (nDepth < kMaxDepth) nRemoved += SweepFolder(strPath + "/", false, nDepth + 1);
            continue;
        }
        std::string strFor;
        // strFor receives the name the temporary file was for; here any target counts.
        if ((IsTempNameOf(strName, strFor) || (bCheckPoint && IsCheckPointTemp(strName))) && RemoveStaleFile(strPath))
            ++nRemoved;
    }
    ::closedir(pDir);
    return nRemoved;
}
}  // namespace

int RemoveStaleProgramFiles(const std::string& strDataPath)
{
    TRACE_ENTER();
    int nRemoved = 0;
    if (DIR* pDir = ::opendir(strDataPath.c_str())) {
        while (dirent* pEntry = ::readdir(pDir)) {
            std::string strFor;
            // In the data folder itself, a temporary file goes only when the file it was for is
            // one of the program's own.
            if (IsTempNameOf(pEntry->d_name, strFor) && IsOwnDataFile(strFor) &&
                RemoveStaleFile(strDataPath + pEntry->d_name))
                ++nRemoved;
        }
        ::closedir(pDir);
    }
    for (const char* pszName : kScratchFiles)
        if (RemoveStaleFile(strDataPath + pszName)) ++nRemoved;
    for (const char* pszFolder : kOwnFolders) {
        const std::string strFolder = strDataPath + pszFolder + "/";
        struct stat st;
        // The folder is checked without its trailing slash, so a link standing in for a kept
        // folder is not swept.
        if (::lstat((strDataPath + pszFolder).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            nRemoved += SweepFolder(strFolder, std::strcmp(pszFolder, "CheckPoint") == 0, 1);
    }
    if (nRemoved > 0) TraceLine("Start-up: " + std::to_string(nRemoved) + " stale temporary files removed");
    return nRemoved;
}
