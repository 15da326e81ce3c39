// The FTP transport over libcurl. One easy handle and its multi handle per
// object hold the session; each operation resets the options and runs on the
// kept connection (curl logs on again by itself when the server dropped it).
//
// The server-side current directory is kept here as an absolute path and
// sent as one in every address, so a reconnect or a failed command never
// leaves an operation in the wrong folder. MKD, DELE and RNFR/RNTO run after
// the change into the current folder (post-transfer commands on a request
// without body), with absolute names.
//
// Locks: the class lock (recursive, one for all CFTP objects, never
// destroyed) serialises Logon, Disconnect, SendFile, GetFile, RenameFile,
// DeleteFile, MakeDir, ListFiles and GetCurrentDir; ChangeDir, IsConnected,
// SetTrace and SetPassive do not take it. Each object's own session lock
// keeps its handle whole between a ChangeDir and a Disconnect on another
// thread. Cancel takes neither.
#pragma once

#include "Transfer/FileTransfer.h"
#include "Transfer/ServerAddress.h"
#include "Transfer/TransferTrace.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

class CFTP : public IFileTransfer
{
public:
    enum {
        eDefaultPort = 21,
        eDefaultConnectLimitSeconds = 10,  // the connection and the logon
        eDefaultStallLimitSeconds = 30,    // a transfer or reply without progress
    };
    explicit CFTP(int nPort = eDefaultPort, int nConnectLimitSeconds = eDefaultConnectLimitSeconds,
                  int nStallLimitSeconds = eDefaultStallLimitSeconds);
    ~CFTP() override;
    CFTP(const CFTP&) = delete;
    CFTP& operator=(const CFTP&) = delete;

    void SetTrace(bool bOn) override;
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

    // A server name fit for an address: a host name (letters, digits, '.',
    // '-', '_') or an IPv6 address, optionally with a port (ServerAddress.h).
    static bool IsValidServerName(const std::string& strServer);

private:
    struct structRequest;

    void ListDir(std::vector<std::string>& vecNames, const std::string& strPrefix, bool bRecurse);
    void CloseSession();
    // The address of a remote folder, or of a file in it.
    std::string FolderUrl(const std::string& strFolder) const;
    std::string FileUrl(const std::string& strPath) const;
    // Runs one request on the session; false with the error text on failure.
    bool Perform(structRequest& request, std::string* pError = nullptr);
    // Drives the request to its end on the multi handle; curl's result.
    int RunRequest();
    // Commands run in the current folder after the change into it.
    bool RunCommands(const std::vector<std::string>& vecCommands);
    // One traced operation that sends a command with the full path of a name.
    bool RunOnName(const char* pszOperation, const char* pszCommand, const std::string& strName);
    bool ResolveName(const std::string& strName, std::string& strPath);

    static std::recursive_mutex& ClassLock();
    friend struct structFTPCallbacks;

    const int m_nPort;
    const int m_nConnectLimitSeconds;
    const int m_nStallLimitSeconds;

    std::recursive_mutex m_sessionLock;
    CURL* m_pCurl = nullptr;
    CURLM* m_pMulti = nullptr;  // holds the kept connection between requests
    std::atomic<bool> m_bConnected{false};
    structServerAddress m_server;  // host and port of the session
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strCurrentDir;
    bool m_bSessionPassive = true;
    std::string m_strLastReply;
    std::atomic<bool> m_bPassive{true};

    std::atomic<bool> m_bCancel{false};
    // No-progress watch of the request in progress: bytes moved so far and
    // when that count last changed (steady clock, milliseconds).
    long long m_nProgressBytes = 0;
    long long m_nProgressTime = 0;
    bool m_bStalled = false;
    std::mutex m_socketLock;
    std::set<int> m_sockets;

    CTransferTrace m_trace;
};
