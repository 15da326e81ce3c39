// A transfer session over an in-memory remote tree, for tests of the code
// that publishes through IFileTransfer. It keeps the interface's semantics:
// operations fail while not logged on (and still trace), paths resolve as
// on a real server (names starting with '/' inside the login folder),
// MakeDir fails on an existing name, SendFile replaces, GetFile never
// touches an existing local file, ListFiles gives files first, then each
// sub-folder's. Failures and stalls are scripted per operation.
#pragma once

#include "Transfer/FileTransfer.h"
#include "Transfer/TransferTrace.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CFakeTransfer : public IFileTransfer
{
public:
    enum EOperation { eLogon, eSendFile, eGetFile, eRenameFile, eDeleteFile, eChangeDir, eMakeDir, eListFiles, eCount };

    // The server accepts this server name, user and password; the logon
    // lands in strLoginDir, which exists.
    explicit CFakeTransfer(std::string strLoginDir = "/home/site", std::string strServer = "ftp.example.com",
                           std::string strUser = "user", std::string strPassword = "secret");

    void SetTrace(bool bOn) override { m_trace.SetOn(bOn); }
    void SetPassive(bool bPassive) override;
    bool Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
               const std::string& strKeyFile) override;
    bool Disconnect() override;
    bool IsConnected() override;
    bool SendFile(const std::string& strLocal, const std::string& strRemote) override;
    bool GetFile(const std::string& strRemote, const std::string& strLocal) override;
    bool RenameFile(const std::string& strFrom, const std::string& strTo) override;
    bool DeleteFile(const std::string& strName) override;
    bool ChangeDir(const std::string& strDir) override;
    bool MakeDir(const std::string& strDir) override;
    bool ListFiles(std::vector<std::string>& vecNames, bool bRecurse) override;
    bool GetCurrentDir(std::string& strDir) override;
    void Cancel() override;

    // ---- the remote tree (absolute paths; parent folders are created)
    void AddFolder(const std::string& strPath);
    void AddFile(const std::string& strPath, const std::string& strContent);
    bool HasFolder(const std::string& strPath);
    bool HasFile(const std::string& strPath);
    std::string FileContent(const std::string& strPath);
    std::vector<std::string> Folders();
    // A name the listing shows as it is (a hostile server's "../x.htm"):
    // every ListFiles gives it after the tree's names, and GetFile of a
    // remote name ending with it serves the content.
    void AddListedName(const std::string& strName, const std::string& strContent);

    // ---- scripts
    // The next nCount calls of the operation fail (with nothing changed).
    void FailNext(EOperation eOperation, int nCount = 1);
    // Every call of the operation on this name (as passed) fails.
    void FailName(EOperation eOperation, const std::string& strName);
    // The next call of the operation stalls until Cancel or ReleaseStall,
    // then fails. WaitForStall waits until a call stalls (false after
    // nTimeoutMs).
    void StallNext(EOperation eOperation);
    bool WaitForStall(int nTimeoutMs = 5000);
    void ReleaseStall();

    // Every call so far, "ChangeDir a", "MakeDir b", "Logon", ... in order.
    std::vector<std::string> Calls();
    void ClearCalls();
    bool LastLogonPassive();

private:
    // Records the call; true when a script makes it fail (a stall waits first).
    bool Scripted(std::unique_lock<std::mutex>& lock, EOperation eOperation, const std::string& strCall,
                  const std::string& strName);
    bool Resolve(const std::string& strName, std::string& strPath);

    std::mutex m_lock;
    std::condition_variable m_stallChanged;
    std::set<std::string> m_folders;
    std::map<std::string, std::string> m_files;
    std::vector<std::pair<std::string, std::string>> m_listedNames;
    std::string m_strServer, m_strUser, m_strPassword;
    std::string m_strHome;
    std::string m_strCurrentDir;
    bool m_bConnected = false;
    bool m_bPassive = true;
    bool m_bSessionPassive = true;
    bool m_bCancel = false;
    int m_failNext[eCount] = {};
    std::set<std::pair<int, std::string>> m_failNames;
    bool m_stallNext[eCount] = {};
    bool m_bStalled = false;
    bool m_bReleased = false;
    std::vector<std::string> m_calls;
    CTransferTrace m_trace;
};
