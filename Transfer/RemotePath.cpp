/*
 * Turns remote names into absolute, normalized paths. Split breaks a path into its non-empty
 * components. Resolve joins a name to the login or current folder and folds "." and "..".
 * FromComponents rebuilds the text as "/a/b", with the root as "/". Parent and Leaf work on
 * Split's components, while Join only glues a folder and a name without normalizing.
 */
#include "Transfer/RemotePath.h"

namespace {
std::string FromComponents(const std::vector<std::string>& vecParts)
{
    if (vecParts.empty()) return "/";
    std::string strPath;
    for (const std::string& strPart : vecParts) strPath += "/" + strPart;
    return strPath;
}
}  // namespace

bool CRemotePath::HasControlCharacter(const std::string& strText)
{
    for (unsigned char c : strText)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::vector<std::string> CRemotePath::Split(const std::string& strPath)
{
    std::vector<std::string> vecParts;
    size_t nStart = 0;
    while (nStart <= strPath.size()) {
        size_t nEnd = strPath.find('/', nStart);
        if (nEnd == std::string::npos) nEnd = strPath.size();
        // Empty components from "//" or from a leading or trailing '/' are skipped, so "" yields
        // none.
        if (nEnd > nStart) vecParts.push_back(strPath.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vecParts;
}

bool CRemotePath::Resolve(const std::string& strLoginDir, const std::string& strCurrentDir, const std::string& strName,
                          std::string& strPath)
{
    if (HasControlCharacter(strName)) return false;
    std::string strJoined;
    if (strName.empty()) {
        strJoined = strCurrentDir;
    } else if (strName[0] == '/') {
        std::string strLogin = strLoginDir;
        while (!strLogin.empty() && strLogin.back() == '/') strLogin.pop_back();
        const bool bInside = !strLogin.empty() &&
                             (strName == strLogin || strName.compare(0, strLogin.size() + 1, strLogin + "/") == 0);
        // With login "/home/u", "/www" gives "/home/u/www", while "/home/u/www" is kept unchanged.
        strJoined = bInside ? strName : strLogin + strName;
    } else {
        // Current "/home/u/www" and "../x" join to "/home/u/www/../x", which folds to "/home/u/x".
        strJoined = strCurrentDir + "/" + strName;
    }
    std::vector<std::string> vecParts;
    for (const std::string& strPart : Split(strJoined)) {
        if (strPart == ".") continue;
        if (strPart == "..") {
            // At the root ".." is dropped, so "/.." resolves to "/".
            if (!vecParts.empty()) vecParts.pop_back();
            continue;
        }
        vecParts.push_back(strPart);
    }
    strPath = FromComponents(vecParts);
    return true;
}

std::string CRemotePath::Parent(const std::string& strPath)
{
    std::vector<std::string> vecParts = Split(strPath);
    if (!vecParts.empty()) vecParts.pop_back();
    return FromComponents(vecParts);
}

std::string CRemotePath::Leaf(const std::string& strPath)
{
    const std::vector<std::string> vecParts = Split(strPath);
    return vecParts.empty() ? std::string() : vecParts.back();
}

std::string CRemotePath::Join(const std::string& strFolder, const std::string& strName)
{
    // An empty folder yields the name alone; a folder ending in '/' gets no second one.
    if (strFolder.empty() || strFolder.back() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}
