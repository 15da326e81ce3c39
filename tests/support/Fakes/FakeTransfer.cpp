/*
 * Stands in for a remote file connection with an in-memory store: folders as a set of resolved
 * paths, files as path-to-content entries, and listed names matched by suffix. Each call that goes
 * through Scripted records itself and can be failed, stalled or cancelled by the test before the
 * connection and paths are checked. Only a Logon with the constructor's server, user and password
 * connects, and it starts at the home folder. A stall is set with StallNext, awaited from another
 * thread with WaitForStall, and freed by ReleaseStall or Cancel.
 */
#include "FakeTransfer.h"

#include "Transfer/RemotePath.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

CFakeTransfer::CFakeTransfer(std::string strLoginDir, std::string strServer, std::string strUser,
                             std::string strPassword)
    : m_strServer(std::move(strServer)), m_strUser(std::move(strUser)), m_strPassword(std::move(strPassword))
{
    // The home is the login folder resolved from the root; AddFolder adds it and each folder above
    // it, so the home exists before any logon.
    CRemotePath::Resolve("/", "/", strLoginDir, m_strHome);
    AddFolder(m_strHome);
}

void CFakeTransfer::SetPassive(bool bPassive)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bPassive = bPassive;
}

// Returns true when the call is to fail, and records the call before anything else, even when
// cancelled. A Cancel comes first, then a pending stall that blocks and then fails, then counted
// failures, then a failing name. For example, after FailNext(eSendFile, 2) the next two SendFile
// calls fail whatever their name.
bool CFakeTransfer::Scripted(std::unique_lock<std::mutex>& lock, EOperation eOperation, const std::string& strCall,
                             const std::string& strName)
{
    m_calls.push_back(strCall);
    if (m_bCancel) return true;
    if (m_stallNext[eOperation]) {
        m_stallNext[eOperation] = false;
        m_bStalled = true;
        // Cleared here so that a ReleaseStall made before this stall began cannot let it pass.
        m_bReleased = false;
        m_stallChanged.notify_all();
        // The wait gives up m_lock, so WaitForStall, ReleaseStall and Cancel can take it from
        // another thread while this call blocks.
        m_stallChanged.wait(lock, [this] { return m_bCancel || m_bReleased; });
        m_bStalled = false;
        return true;
    }
    if (m_failNext[eOperation] > 0) {
        --m_failNext[eOperation];
        return true;
    }
    return m_failNames.count({eOperation, strName}) != 0;
}

bool CFakeTransfer::Resolve(const std::string& strName, std::string& strPath)
{
    return CRemotePath::Resolve(m_strLoginDirectory, m_strCurrentDir, strName, strPath);
}

bool CFakeTransfer::Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
                          const std::string&)
{
    m_trace.Write("Before logon", true);
    // Disconnect takes m_lock itself, so it runs before this call takes the lock; it also makes
    // each logon start a fresh session, and clearing m_bCancel below lets calls succeed again
    // after a Cancel.
    Disconnect();
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bCancel = false;
        if (!Scripted(lock, eLogon, "Logon", strServer) && strServer == m_strServer && strUser == m_strUser &&
            strPassword == m_strPassword) {
            bOk = m_bConnected = true;
            m_bSessionPassive = m_bPassive;
            m_strCurrentDir = m_strHome;
            m_strLoginDirectory = m_strHome;
        }
    }
    if (bOk)
        m_trace.Write("Logon " + strServer + " " + strUser + " Path=" + m_strHome);
    else
        m_trace.Write("Logon " + strServer + " " + strUser + " *FAIL* 530 Login incorrect.");
    return bOk;
}

bool CFakeTransfer::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Without a session nothing is recorded, so a Logon on a fresh fake adds no Disconnect to
    // Calls.
    if (!m_bConnected) return false;
    m_calls.push_back("Disconnect");
    m_trace.Write("Before Disconnect");
    m_bConnected = false;
    m_trace.Write("Disconnect");
    return true;
}

bool CFakeTransfer::IsConnected()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bConnected;
}

bool CFakeTransfer::SendFile(const std::string& strLocal, const std::string& strRemote)
{
    m_trace.Before("SendFile");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strPath;
        // The upload needs a session, a resolvable path, an existing parent folder and no folder
        // at the path; a file already there is replaced, and an unreadable local file fails it.
        if (!Scripted(lock, eSendFile, "SendFile " + strRemote, strRemote) && m_bConnected &&
            Resolve(strRemote, strPath) && m_folders.count(CRemotePath::Parent(strPath)) &&
            !m_folders.count(strPath)) {
            std::ifstream in(strLocal, std::ios::binary);
            if (in) {
                std::ostringstream content;
                content << in.rdbuf();
                m_files[strPath] = content.str();
                bOk = true;
            }
        }
    }
    m_trace.Result("SendFile", strLocal, strRemote, bOk);
    return bOk;
}

bool CFakeTransfer::GetFile(const std::string& strRemote, const std::string& strLocal)
{
    m_trace.Before("GetFile");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strPath;
        const std::string* pContent = nullptr;
        if (!Scripted(lock, eGetFile, "GetFile " + strRemote, strRemote) && m_bConnected) {
            // A stored file at the resolved path comes first, but any listed name that ends the
            // remote name overrides it, the last match in the list winning.
            if (Resolve(strRemote, strPath) && m_files.count(strPath)) pContent = &m_files[strPath];
            for (const auto& [strName, strListed] : m_listedNames)
                if (strRemote.size() >= strName.size() &&
                    strRemote.compare(strRemote.size() - strName.size(), strName.size(), strName) == 0)
                    pContent = &strListed;
        }
        if (pContent) {
            // O_EXCL makes the fetch fail when the local file already exists; a short write
            // removes the partial file and fails.
            const int fd = ::open(strLocal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                const std::string& strContent = *pContent;
                bOk = ::write(fd, strContent.data(), strContent.size()) == static_cast<ssize_t>(strContent.size());
                ::close(fd);
                if (!bOk) ::unlink(strLocal.c_str());
            }
        }
    }
    m_trace.Result("GetFile", strRemote, strLocal, bOk);
    return bOk;
}

bool CFakeTransfer::RenameFile(const std::string& strFrom, const std::string& strTo)
{
    m_trace.Before("RenameFile");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strFromPath, strToPath;
        // Only files are renamed; the target's parent must exist and the target must not be a
        // folder. The source name is what FailName matches.
        if (!Scripted(lock, eRenameFile, "RenameFile " + strFrom + " " + strTo, strFrom) && m_bConnected &&
            Resolve(strFrom, strFromPath) && Resolve(strTo, strToPath) && m_files.count(strFromPath) &&
            m_folders.count(CRemotePath::Parent(strToPath)) && !m_folders.count(strToPath)) {
            std::string strContent = m_files[strFromPath];
            m_files.erase(strFromPath);
            m_files[strToPath] = strContent;
            bOk = true;
        }
    }
    m_trace.Result("RenameFile", strFrom, strTo, bOk);
    return bOk;
}

bool CFakeTransfer::DeleteFile(const std::string& strName)
{
    m_trace.Before("DeleteFile");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strPath;
        // Deletes only a file; the result is true only when one stood at the resolved path, and
        // folders are left alone.
        if (!Scripted(lock, eDeleteFile, "DeleteFile " + strName, strName) && m_bConnected &&
            Resolve(strName, strPath))
            bOk = m_files.erase(strPath) != 0;
    }
    m_trace.Result("DeleteFile", strName, bOk);
    return bOk;
}

bool CFakeTransfer::ChangeDir(const std::string& strDir)
{
    m_trace.Before("ChangeDir");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strPath;
        // Moves only into an existing folder; the current folder is the base that later relative
        // names resolve against.
        if (!Scripted(lock, eChangeDir, "ChangeDir " + strDir, strDir) && m_bConnected && Resolve(strDir, strPath) &&
            m_folders.count(strPath)) {
            m_strCurrentDir = strPath;
            bOk = true;
        }
    }
    m_trace.Result("ChangeDir", strDir, bOk);
    return bOk;
}

bool CFakeTransfer::MakeDir(const std::string& strDir)
{
    m_trace.Before("MakeDir");
    bool bOk = false;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::string strPath;
        // Makes one level only: the parent must exist, and no file or folder may already stand at
        // the path.
        if (!Scripted(lock, eMakeDir, "MakeDir " + strDir, strDir) && m_bConnected && Resolve(strDir, strPath) &&
            m_folders.count(CRemotePath::Parent(strPath)) && !m_folders.count(strPath) && !m_files.count(strPath)) {
            m_folders.insert(strPath);
            bOk = true;
        }
    }
    m_trace.Result("MakeDir", strDir, bOk);
    return bOk;
}

bool CFakeTransfer::ListFiles(std::vector<std::string>& vecNames, bool bRecurse)
{
    vecNames.clear();
    std::unique_lock<std::mutex> lock(m_lock);
    // A scripted failure or a missing session still returns true, with the list left empty.
    if (Scripted(lock, eListFiles, "ListFiles", std::string()) || !m_bConnected) return true;
    // Files of a folder first, then each sub-folder's, by name.
    std::vector<std::pair<std::string, std::string>> vecPending = {{m_strCurrentDir, std::string()}};
    // Each pending entry pairs a folder with the prefix its files get: the folders below the
    // current one, each followed by '/', so a file b in sub-folder a is listed as a/b.
    while (!vecPending.empty()) {
        const auto [strFolder, strPrefix] = vecPending.front();
        vecPending.erase(vecPending.begin());
        std::vector<std::pair<std::string, std::string>> vecSubFolders;
        for (const auto& [strPath, strContent] : m_files)
            if (CRemotePath::Parent(strPath) == strFolder) vecNames.push_back(strPrefix + CRemotePath::Leaf(strPath));
        if (!bRecurse) break;
        for (const std::string& strPath : m_folders)
            if (strPath != "/" && CRemotePath::Parent(strPath) == strFolder)
                vecSubFolders.push_back({strPath, strPrefix + CRemotePath::Leaf(strPath) + "/"});
        // Depth first, as a walk through the folders lists them.
        vecPending.insert(vecPending.begin(), vecSubFolders.begin(), vecSubFolders.end());
    }
    // Listed names are added last, whatever the current folder and even without recursion.
    for (const auto& [strName, strContent] : m_listedNames) vecNames.push_back(strName);
    return true;
}

bool CFakeTransfer::GetCurrentDir(std::string& strDir)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bConnected) return false;
    strDir = m_strCurrentDir;
    return true;
}

void CFakeTransfer::Cancel()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Stays set until the next Logon, so every later scripted call fails at once; the notify wakes
    // a stalled call.
    m_bCancel = true;
    m_stallChanged.notify_all();
}

void CFakeTransfer::AddFolder(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::string strFolder;
    CRemotePath::Resolve("/", "/", strPath, strFolder);
    // Adds the folder and each one above it, ending only at the root, so adding a deep folder
    // alone makes its whole chain exist.
    for (;; strFolder = CRemotePath::Parent(strFolder)) {
        m_folders.insert(strFolder);
        if (strFolder == "/") break;
    }
}

void CFakeTransfer::AddFile(const std::string& strPath, const std::string& strContent)
{
    std::string strFile;
    CRemotePath::Resolve("/", "/", strPath, strFile);
    // AddFolder takes m_lock itself, so it runs before this lock is taken.
    AddFolder(CRemotePath::Parent(strFile));
    std::lock_guard<std::mutex> lock(m_lock);
    m_files[strFile] = strContent;
}

bool CFakeTransfer::HasFolder(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folders.count(strPath) != 0;
}

bool CFakeTransfer::HasFile(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files.count(strPath) != 0;
}

std::string CFakeTransfer::FileContent(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_files.find(strPath);
    return it == m_files.end() ? std::string() : it->second;
}

std::vector<std::string> CFakeTransfer::Folders()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::vector<std::string>(m_folders.begin(), m_folders.end());
}

void CFakeTransfer::FailNext(EOperation eOperation, int nCount)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Counts add up: two calls of FailNext with 1 make the next two calls of that kind fail.
    m_failNext[eOperation] += nCount;
}

void CFakeTransfer::FailName(EOperation eOperation, const std::string& strName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A named failure is never removed and fails every call with that name, not only the next one.
    m_failNames.insert({eOperation, strName});
}

void CFakeTransfer::StallNext(EOperation eOperation)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stallNext[eOperation] = true;
}

bool CFakeTransfer::WaitForStall(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Returns at once when a call already stands stalled, and false when none stalls within the
    // time.
    return m_stallChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bStalled; });
}

void CFakeTransfer::ReleaseStall()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bReleased = true;
    m_stallChanged.notify_all();
}

std::vector<std::string> CFakeTransfer::Calls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

void CFakeTransfer::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

bool CFakeTransfer::LastLogonPassive()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bSessionPassive;
}

void CFakeTransfer::AddListedName(const std::string& strName, const std::string& strContent)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_listedNames.push_back({strName, strContent});
}
