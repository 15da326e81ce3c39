// The SFTP transport over libssh2: a TCP connection to the server, an SSH
// session on it and an SFTP channel on the session. SFTP keeps no current
// directory on the server, so the transport keeps it and turns every name
// into a full remote path (names starting with '/' lie inside the login
// directory).
//
// The server's host key is checked after the handshake and before any
// authentication against "known_hosts" in the data folder (OpenSSH format,
// mode 0600): a new host is recorded, a changed key is refused and the user
// is told once per run and host.
//
// Locks: the class lock (recursive, one for all CSFTP objects, never
// destroyed) serialises Logon, Disconnect, SendFile, GetFile, RenameFile,
// DeleteFile, MakeDir, ListFiles and GetCurrentDir; ChangeDir, IsConnected,
// SetTrace and SetPassive do not take it. Each object's own session lock
// keeps its handles whole between a ChangeDir and a Disconnect on another
// thread. Cancel shuts the socket down and takes neither.
#pragma once

#include "Transfer/FileTransfer.h"
#include "Transfer/ServerAddress.h"
#include "Transfer/TransferTrace.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_SFTP;

class CSFTP : public IFileTransfer
{
public:
    enum {
        eDefaultPort = 22,
        eDefaultConnectLimitSeconds = 10,  // the TCP connect
        eDefaultStallLimitSeconds = 30,    // each blocking call of the SSH library
    };
    explicit CSFTP(int nPort = eDefaultPort, int nConnectLimitSeconds = eDefaultConnectLimitSeconds,
                   int nStallLimitSeconds = eDefaultStallLimitSeconds);
    ~CSFTP() override;
    CSFTP(const CSFTP&) = delete;
    CSFTP& operator=(const CSFTP&) = delete;

    void SetTrace(bool bOn) override;
    void SetPassive(bool) override {}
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

    // The full remote path of a name, against a login and a current
    // directory; nothing is removed from the name.
    static std::string ResolvePath(const std::string& strLoginDir, const std::string& strCurrentDir,
                                   const std::string& strName);
    // The known-hosts file: "known_hosts" in the data folder.
    static std::string KnownHostsPath();

    // What the check of a server's host key found.
    // eHostListDamaged: the file exists but cannot be read as a list;
    // eHostListNotFile: something that is no file (a folder) stands in its place.
    enum EHostKeyCheck {
        eHostKnown,
        eHostRecorded,
        eHostKeyChanged,
        eHostKeyUnchecked,
        eHostListDamaged,
        eHostListNotFile
    };
    // Checks the key strServer presented on nPort (its bytes and the SSH
    // library's host key type) against the known-hosts file strFile, through
    // a session of the SSH library that need not be connected. A host seen
    // for the first time is recorded: the file is put in place whole (mode
    // 0600), so a crash leaves the old list or the new one. strTrace gets the
    // line for the transfer trace.
    static EHostKeyCheck CheckKnownHost(_LIBSSH2_SESSION* pSession, const std::string& strFile,
                                        const std::string& strServer, int nPort, const std::string& strKey,
                                        int nKeyType, const std::string& strFingerprint, std::string& strTrace);
    // What is wrong with a known-hosts file the SSH library does not read:
    // the system's reason, or the first line that is no host line.
    static std::string KnownHostsFault(_LIBSSH2_SESSION* pSession, const std::string& strFile);
    // What the director is told when the list's path is no file.
    static std::string KnownHostsNotFileText(const std::string& strFile);
    // The host as the known-hosts file names it: "[host]:port" off port 22.
    static std::string KnownHostName(const std::string& strServer, int nPort);

private:
    std::string ResolvePath(const std::string& strName) const
    {
        return ResolvePath(m_strLoginDirectory, m_strCurrentDir, strName);
    }
    bool ListDir(std::vector<std::string>& vecNames, const std::string& strPrefix, bool bRecurse);
    // The steps of Disconnect, without the class lock.
    bool CloseSession();
    // Releases whatever a logon opened, without trace.
    void ReleaseHandles();
    int ConnectSocket(const structServerAddress& server);
    // False when the host's key differs from the recorded one (or cannot be
    // checked); records a host seen for the first time.
    bool CheckHostKey(const structServerAddress& server);
    std::string LastError();
    bool Usable() const { return m_bConnected.load() && !m_bCancel.load(); }

    static std::recursive_mutex& ClassLock();

    const int m_nPort;
    const int m_nConnectLimitSeconds;
    const int m_nStallLimitSeconds;

    std::recursive_mutex m_sessionLock;
    std::mutex m_socketLock;  // guards the socket between Cancel and its close
    int m_socket = -1;
    _LIBSSH2_SESSION* m_pSession = nullptr;
    _LIBSSH2_SFTP* m_pSftp = nullptr;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bCancel{false};
    std::string m_strCurrentDir;

    CTransferTrace m_trace;
};
