/*
 * Keeps a path whole and split into folder and name, with separators normalised in Set. Read
 * passes the profile text through Set, so a read also saves to the item's own file, whichever file
 * was read.
 */
#include "CoreCode/Settings/PersistFilename.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

CPersistFilename::CPersistFilename(const std::string& strSection, const std::string& strKey,
                                   const std::string& strDefault, const std::string& strFile)
    : CPersistBase(strSection, strKey, strFile, strDefault, eFilename)
{
    Read(strFile);
}

void CPersistFilename::Read(const std::string& strFile)
{
    TRACE_ENTER();
    const std::string strText = GetProfileText(strFile);
    // With the path emptied, Set treats any non-empty text as new and splits and saves it. An
    // empty text returns early with all three parts already empty.
    m_strPath.clear();
    m_strFolder.clear();
    m_strFileName.clear();
    // Set writes the value read back to the item's own file.
    Set(strText);
}

void CPersistFilename::Write(const std::string& strFile) { PutProfileText(strFile, m_strPath); }

bool CPersistFilename::Set(const std::string& strValue)
{
    TRACE_ENTER();
    // The check uses the text before normalising, so "C:/a" after "C:\a" counts as a change and is
    // saved.
    if (strValue == m_strPath) return false;
    std::string strPath = strValue;
    char cSeparator;
    // "C:/Data/a.txt" becomes "C:\Data\a.txt", with folder "C:\Data\" and name "a.txt". "C:a.txt"
    // has no '\', so it is cut at the ':' into "C:" and "a.txt".
    if (strPath.find(':') != std::string::npos) {
        cSeparator = '\\';  // a local path
        for (char& c : strPath)
            if (c == '/') c = '\\';
    } else {
        cSeparator = '/';  // a path on the web server
        for (char& c : strPath)
            if (c == '\\') c = '/';
    }
    size_t nCut = strPath.rfind(cSeparator);
    if (nCut == std::string::npos) nCut = strPath.find(':');
    m_strFolder = nCut == std::string::npos ? std::string() : strPath.substr(0, nCut + 1);
    m_strFileName = nCut == std::string::npos ? strPath : strPath.substr(nCut + 1);
    m_strPath = strPath;
    Save();
    return true;
}
