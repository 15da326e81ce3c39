/*
 * Decides where file dialogs open, remembers the folder the user last chose, and turns filter
 * texts into Qt's form. Folders are stored in the "Path" section of the program's ini file under
 * the purpose's key. The start folder defaults to the data folder, or the program folder for
 * "Language", followed by the key.
 */
#include "CoreCode/Desktop/FileDialogFolders.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"

#include <vector>

std::string FileDialogStartFolder(const std::string& strKey)
{
    TRACE_ENTER();
    std::string strDefault =
        (strKey == "Language" ? AppContext().GetProgramPath() : AppContext().GetDataPath()) + strKey + "/";
    // Removes "/./" segments left when a base path ends in "./". For example,
    // "/opt/app/./Language/" becomes "/opt/app/Language/", because erasing two characters keeps
    // the slash after the dot.
    for (size_t pos; (pos = strDefault.find("/./")) != std::string::npos;) strDefault.erase(pos, 2);
    return ToNativePath(GetPrivateProfileString("Path", strKey, strDefault, AppContext().GetIniFileName()));
}

void RememberFileDialogFolder(const std::string& strChosenPath, const std::string& strKey)
{
    TRACE_ENTER();
    // Only the folder part is stored, converted to the native form first.
    WritePrivateProfileString("Path", strKey, FolderOf(ToNativePath(strChosenPath)), AppContext().GetIniFileName());
}

std::string FileDialogFilterToQt(const std::string& strFilter)
{
    // Pairs of description and patterns, each ended by '|'; "||" ends the list.
    std::vector<std::string> vecParts;
    std::string strPart;
    for (char c : strFilter) {
        // Each '|' ends a part, so the closing "||" leaves an empty part that stops the pairing
        // below.
        if (c == '|') {
            vecParts.push_back(strPart);
            strPart.clear();
        } else {
            strPart += c;
        }
    }
    if (!strPart.empty()) vecParts.push_back(strPart);
    std::string strQt;
    // Parts are read in pairs, and the loop ends at the first empty description. For example,
    // "Text (*.txt)|*.txt;*.log|All (*.*)|*.*||" gives "Text (*.txt) (*.txt *.log);;All (*.*)
    // (*)".
    for (size_t i = 0; i + 1 < vecParts.size(); i += 2) {
        if (vecParts[i].empty()) break;
        std::string strPatterns;
        size_t start = 0;
        const std::string& strList = vecParts[i + 1];
        // "<=" lets the loop take the pattern after the last ';'. Empty patterns are skipped, and
        // an empty list becomes "*".
        while (start <= strList.size()) {
            size_t end = strList.find(';', start);
            if (end == std::string::npos) end = strList.size();
            std::string strPattern = strList.substr(start, end - start);
            if (strPattern == "*.*") strPattern = "*";
            if (!strPattern.empty()) strPatterns += (strPatterns.empty() ? "" : " ") + strPattern;
            start = end + 1;
        }
        if (strPatterns.empty()) strPatterns = "*";
        if (!strQt.empty()) strQt += ";;";
        strQt += vecParts[i] + " (" + strPatterns + ")";
    }
    return strQt;
}
