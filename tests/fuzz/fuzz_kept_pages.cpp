// The list of pages kept for the web server is read back at the start from
// the data folder, where it can be damaged or edited: whatever it holds, the
// pages taken are sent only from files of the web mirror, only to the site's
// home folder on the server or below it (written with a leading '/' or not),
// never deleted after the send, none from a line longer than the program
// writes, and a list the program writes of them reads back whole and alike.
//
// Input: the list's bytes ("DATA/" stands for the data folder).
#include "FuzzTempDir.h"
#include "Transfer/KeptPages.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

namespace {
const std::string& DataPath()
{
    static const std::string s_strPath = [] {
        const std::string strPath = FuzzTempDir("fuzz_kept_pages");
        std::filesystem::create_directories(strPath + "WebMirror");
        return strPath;
    }();
    return s_strPath;
}

bool ClimbsOut(const std::string& strPath)
{
    if (!strPath.empty() && (strPath[0] == '/' || strPath[0] == '\\')) return true;
    size_t nStart = 0;
    for (;;) {
        const size_t nEnd = strPath.find_first_of("/\\", nStart);
        if (strPath.compare(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart, "..") == 0)
            return true;
        if (nEnd == std::string::npos) return false;
        nStart = nEnd + 1;
    }
}

void Check(bool bOk)
{
    if (!bOk) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::string strText(reinterpret_cast<const char*>(pData), nSize);
    for (size_t nPos = strText.find("DATA/"); nPos != std::string::npos; nPos = strText.find("DATA/", nPos + 1))
        strText.replace(nPos, 5, DataPath());
    const std::string strMirror = DataPath() + "WebMirror/";
    // The home folder as the setting may store it, picked by the input.
    const std::string strHome = nSize % 2 == 0 ? "site/" : "/site/";
    int nBadLine = 0;
    const std::vector<_ftpWorkUnit> units = CKeptPages::Parse(strText, strMirror, strHome, nBadLine);
    namespace fs = std::filesystem;
    const fs::path mirror = fs::weakly_canonical(strMirror);
    for (const _ftpWorkUnit& unit : units) {
        Check(unit.nKind == 0 || unit.nKind == 1);
        Check(!unit.pText && unit.strMirrorCopy.empty() && !unit.bFreeText);
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(unit.strLocalDir + unit.strLocalName, ec);
        Check(!ec);
        const fs::path relative = file.lexically_relative(mirror);
        Check(!relative.empty() && *relative.begin() != "..");
        Check(unit.strRemoteHome.compare(0, strHome.size(), strHome) == 0 &&
              !ClimbsOut(unit.strRemoteHome.substr(strHome.size())));
        Check(!ClimbsOut(unit.strRemoteName) && !unit.strRemoteName.empty());
        // Its line: kind, flag, four fields, five tabs and the line end.
        Check(unit.strLocalDir.size() + unit.strLocalName.size() + unit.strRemoteHome.size() +
                  unit.strRemoteName.size() + 10 <=
              CKeptPages::kMostLineBytes);
    }
    // What is taken is written as a list that reads back whole and alike.
    const std::deque<_ftpWorkUnit> taken(units.begin(), units.end());
    int nAgainBad = 0;
    const std::vector<_ftpWorkUnit> again =
        CKeptPages::Parse(CKeptPages::Format(taken, strMirror, strHome), strMirror, strHome, nAgainBad);
    Check(nAgainBad == 0);
    Check(again.size() == units.size());
    for (size_t i = 0; i < units.size() && i < again.size(); ++i)
        Check(again[i].strLocalDir == units[i].strLocalDir && again[i].strLocalName == units[i].strLocalName &&
              again[i].strRemoteHome == units[i].strRemoteHome && again[i].strRemoteName == units[i].strRemoteName &&
              again[i].nKind == units[i].nKind && again[i].bFreeText == units[i].bFreeText);
    return 0;
}
