/*
 * An SFTP transfer session built on libssh2, whose calls go through the publishing module's
 * function table. Logon connects a socket with a bounded wait and runs the handshake. It then
 * checks the server's host key against a known_hosts file in the data folder, recording a new host
 * and refusing a changed key. Next it authenticates by key file or password, starts SFTP and
 * records the login folder as the first current folder. Most operations take the process-wide
 * class lock and then this object's session lock, resolve the name and trace before and after.
 * Cancel only shuts the socket down, and ReleaseHandles frees everything a session opened.
 */
#include "Transfer/SFTP.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Processes/PublishingLibraries.h"
#include "Transfer/FTPListing.h"
#include "Transfer/SFTPListing.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes per local read and per server read; SendFile fills a whole block before sending it.
constexpr size_t kBlockSize = 32768;
// Room for one entry name read by ListDir.
constexpr int kNameBufferSize = 512;

// The SSH library is started once per process, before the first session,
// and never shut down; false when the publishing module could not be loaded.
bool StartLibrary()
{
    // Null when the publishing module is absent; Logon then traces the module error and connects
    // nothing.
    const structPublishingCalls* pCalls = PublishingCalls();
    if (!pCalls) return false;
    // A function-local static, so libssh2_init runs once per process even when several threads log
    // on; its result is not looked at.
    static const int nStarted = pCalls->libssh2_init(0);
    (void)nStarted;
    return true;
}

std::string Base64(const unsigned char* pBytes, size_t nLength)
{
    static const char* pszDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    // Each group of three bytes becomes four digits, and a last group of one or two bytes gives
    // two or three. A 32-byte SHA-256 hash gives 10 full groups (40 digits) plus a 2-byte rest (3
    // digits): 43 digits.
    for (size_t i = 0; i < nLength; i += 3) {
        unsigned int n = pBytes[i] << 16;
        if (i + 1 < nLength) n |= pBytes[i + 1] << 8;
        if (i + 2 < nLength) n |= pBytes[i + 2];
        strOut += pszDigits[(n >> 18) & 63];
        strOut += pszDigits[(n >> 12) & 63];
        // Without padding, as OpenSSH writes fingerprints.
        if (i + 1 < nLength) strOut += pszDigits[(n >> 6) & 63];
        if (i + 2 < nLength) strOut += pszDigits[n & 63];
    }
    return strOut;
}

// Maps the session's key type to the known-host key flag. It gives 0 for any type not listed,
// which keeps CheckKnownHost from recording a new host, so that host is refused.
int KnownHostKeyType(int nHostKeyType)
{
    switch (nHostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return 0;
    }
}

// The user hears of a changed host key once per run and host.
bool FirstWarningFor(const std::string& strHost)
{
    // One set for all sessions of the process, guarded by its own mutex.
    static std::mutex lock;
    static std::set<std::string> setWarned;
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only when the key is new. Host faults use the host name as key and list
    // faults use "list " plus the path, so neither kind silences the other.
    return setWarned.insert(strHost).second;
}

}  // namespace

std::recursive_mutex& CSFTP::ClassLock()
{
    // Allocated once and never destroyed; one recursive lock shared by every session, so a thread
    // holding it may take it again.
    static std::recursive_mutex* pLock = new std::recursive_mutex();
    return *pLock;
}

CSFTP::CSFTP(int nPort, int nConnectLimitSeconds, int nStallLimitSeconds)
    : m_nPort(nPort), m_nConnectLimitSeconds(nConnectLimitSeconds), m_nStallLimitSeconds(nStallLimitSeconds)
{
}

CSFTP::~CSFTP()
{
    // Takes only this object's lock, so destroying a session does not wait for other sessions'
    // transfers under the class lock.
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    CloseSession();
}

void CSFTP::SetTrace(bool bOn)
{
    m_trace.SetOn(bOn);
}

std::string CSFTP::KnownHostsPath()
{
    return AppContext().GetDataPath() + "known_hosts";
}

// Joins without normalizing. A name at or below the login folder stays as it is, and any other
// absolute name gets the login folder (trailing '/' dropped) in front. With login "/home/u",
// "/www/a.htm" gives "/home/u/www/a.htm"; with login "/", "/home" comes back as "/home".
std::string CSFTP::ResolvePath(const std::string& strLoginDir, const std::string& strCurrentDir,
                               const std::string& strName)
{
    if (strName.empty()) return strCurrentDir;
    if (strName[0] == '/') {
        if (!strLoginDir.empty() &&
            (strName == strLoginDir || strName.compare(0, strLoginDir.size() + 1, strLoginDir + "/") == 0))
            return strName;
        std::string strBase = strLoginDir;
        if (!strBase.empty() && strBase.back() == '/') strBase.pop_back();
        return strBase + strName;
    }
    std::string strPath = strCurrentDir;
    // Keeps a current folder of "/" from giving "//a.htm" for "a.htm".
    if (!strPath.empty() && strPath.back() != '/') strPath += '/';
    return strPath + strName;
}

std::string CSFTP::LastError()
{
    // The library's last message is taken with its length; the result is "unknown" when there is
    // no session or no message.
    char* pszText = nullptr;
    int nLength = 0;
    if (m_pSession) Publishing().libssh2_session_last_error(m_pSession, &pszText, &nLength, 0);
    return (pszText && nLength > 0) ? std::string(pszText, static_cast<size_t>(nLength)) : std::string("unknown");
}

int CSFTP::ConnectSocket(const structServerAddress& server)
{
    addrinfo hints{};
    // IPv6 only when the address asks for it, otherwise whatever family the lookup returns.
    hints.ai_family = server.bIPv6 ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    if (::getaddrinfo(server.strHost.c_str(), std::to_string(server.nPort).c_str(), &hints, &pResult) != 0 ||
        !pResult)
        return -1;
    // The first address only.
    int fd = ::socket(pResult->ai_family, pResult->ai_socktype | SOCK_CLOEXEC, pResult->ai_protocol);
    if (fd >= 0) {
        // A connect bounded in time: non-blocking, then wait for it.
        const int nFlags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, nFlags | O_NONBLOCK);
        // On a non-blocking socket, connect normally returns at once with EINPROGRESS; any other
        // failure ends the attempt.
        bool bOk = ::connect(fd, pResult->ai_addr, pResult->ai_addrlen) == 0;
        if (!bOk && errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int nError = 0;
            socklen_t nSize = sizeof nError;
            // poll waits at most the connect limit (20 s gives 20000 ms). It also wakes for a
            // socket that failed, so SO_ERROR decides whether the connect succeeded.
            bOk = ::poll(&wait, 1, m_nConnectLimitSeconds * 1000) == 1 &&
                  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize) == 0 && nError == 0;
        }
        ::fcntl(fd, F_SETFL, nFlags);
        // The original flags were restored just before, so libssh2 gets a blocking socket. A
        // failed socket is closed here, and only a connected descriptor reaches the caller, who
        // then owns it.
        if (!bOk) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(pResult);
    // -1 for a failed lookup, socket or connect.
    return fd;
}

std::string CSFTP::KnownHostName(const std::string& strServer, int nPort)
{
    // The name OpenSSH writes for the host: bare on the service port.
    return nPort == eDefaultPort ? strServer : "[" + strServer + "]:" + std::to_string(nPort);
}

namespace {
// One host as its line of a known-hosts file; false when it cannot be written.
bool KnownHostLine(LIBSSH2_KNOWNHOSTS* pHosts, libssh2_knownhost* pHost, std::string& strLine)
{
    // 16 KiB holds one OpenSSH line for the host.
    std::vector<char> buffer(16384);
    size_t nLength = 0;
    if (Publishing().libssh2_knownhost_writeline(pHosts, pHost, buffer.data(), buffer.size(), &nLength,
                                                 LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0)
        return false;
    strLine.assign(buffer.data(), nLength);
    // A line without its final newline, whether empty or cut off, is refused, so CheckKnownHost
    // never appends a partial line.
    return !strLine.empty() && strLine.back() == '\n';
}

}  // namespace

std::string CSFTP::KnownHostsFault(_LIBSSH2_SESSION* pSession, const std::string& strFile)
{
    std::string strText;
    // An unreadable file reports the system's error text instead.
    if (!ReadFileBytes(strFile, strText)) return std::strerror(errno);
    // The first line the library does not take, counted from 1.
    LIBSSH2_KNOWNHOSTS* pHosts = Publishing().libssh2_knownhost_init(pSession);
    if (!pHosts) return "it could not be checked";
    // Kept when every line passes on its own, which includes an empty file.
    std::string strFault = "it holds no host line that can be read";
    int nLine = 0;
    // Lines go one at a time into a fresh list so the first rejected one can be named. A last line
    // without '\n' is still taken, and a final '\n' adds no empty line.
    for (size_t nStart = 0; nStart < strText.size();) {
        const size_t nEnd = std::min(strText.find('\n', nStart), strText.size());
        ++nLine;
        const std::string strLine = strText.substr(nStart, nEnd - nStart);
        if (strLine.find('\0') != std::string::npos ||
            Publishing().libssh2_knownhost_readline(pHosts, strLine.data(), strLine.size(),
                                                    LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
            strFault = "line " + std::to_string(nLine) + " is no host line (host names, key type, key)";
            break;
        }
        nStart = nEnd + 1;
    }
    Publishing().libssh2_knownhost_free(pHosts);
    return strFault;
}

std::string CSFTP::KnownHostsNotFileText(const std::string& strFile)
{
    struct stat st {};
    const bool bFolder = ::stat(strFile.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return "The list of known SFTP servers " + strFile + " is not a file" + (bFolder ? " but a folder" : "") +
           ", so no server's key can be checked and the connection was refused. Move " +
           (bFolder ? "that folder" : "it") + " out of the way and connect again (the list is then made anew).";
}

// Only eHostKnown and eHostRecorded let CheckHostKey accept the server. A missing key, a failed
// init, a step of recording that fails or an unexpected check result all give eHostKeyUnchecked.
// strTrace receives one line in every case.
CSFTP::EHostKeyCheck CSFTP::CheckKnownHost(_LIBSSH2_SESSION* pSession, const std::string& strFile,
                                           const std::string& strServer, int nPort, const std::string& strKey,
                                           int nKeyType, const std::string& strFingerprint, std::string& strTrace)
{
    const std::string strHostName = KnownHostName(strServer, nPort);
    // Without the server's key there is nothing to compare, so the server is not accepted.
    if (strKey.empty()) {
        strTrace = "HostKey unavailable for " + strServer;
        return eHostKeyUnchecked;
    }
    LIBSSH2_KNOWNHOSTS* pHosts = Publishing().libssh2_knownhost_init(pSession);
    if (!pHosts) {
        strTrace = "HostKey check failed for " + strHostName;
        return eHostKeyUnchecked;
    }
    EHostKeyCheck eResult = eHostKeyUnchecked;
    // A folder (or any other thing that is no file) in the list's place
    // would read as an empty list and then fail to take the new host.
    struct stat st {};
    // A failing stat means no file, which falls through to the empty-list case below.
    if (::stat(strFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        strTrace = "HostKey list is not a file: " + strFile;
        Publishing().libssh2_knownhost_free(pHosts);
        return eHostListNotFile;
    }
    // A missing file is an empty list.
    if (::access(strFile.c_str(), F_OK) == 0 &&
        Publishing().libssh2_knownhost_readfile(pHosts, strFile.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        // The fault text reads the file again, line by line, to name the first bad line.
        strTrace = "HostKey list unreadable: " + strFile + ": " + KnownHostsFault(pSession, strFile);
        Publishing().libssh2_knownhost_free(pHosts);
        return eHostListDamaged;
    }
    // Plain host names and raw key bytes: the key compared is exactly what the server sent, and
    // the host is stored unhashed.
    const int nMask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW;
    libssh2_knownhost* pFound = nullptr;
    const int nCheck = Publishing().libssh2_knownhost_checkp(pHosts, strServer.c_str(), nPort, strKey.data(),
                                                             strKey.size(), nMask, &pFound);
    if (nCheck == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
        eResult = eHostKnown;
    } else if (nCheck == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND) {
        // The new host's line goes after the lines the file has, which stay
        // as they are (the library writes back only what it understood).
        const int nType = KnownHostKeyType(nKeyType);
        libssh2_knownhost* pAdded = nullptr;
        std::string strLine, strText;
        // Each step must succeed in turn: a known key type, the library adding the entry, that
        // entry written as one line, the old text read (ENOENT counts as empty), and the file
        // replaced whole. The new text is the old text, plus a '\n' if its last line lacked one,
        // plus the new line.
        if (nType != 0 &&
            Publishing().libssh2_knownhost_addc(pHosts, strHostName.c_str(), nullptr, strKey.data(), strKey.size(),
                                                nullptr, 0, nMask | nType, &pAdded) == 0 &&
            pAdded && KnownHostLine(pHosts, pAdded, strLine) && (ReadFileBytes(strFile, strText) || errno == ENOENT) &&
            ReplaceFileWhole(strFile, strText + (strText.empty() || strText.back() == '\n' ? "" : "\n") + strLine,
                             0600)) {
            strTrace = "HostKey recorded for " + strHostName + " " + strFingerprint;
            eResult = eHostRecorded;
        } else {
            // The result stays unchecked, so a new server whose line could not be saved is
            // refused.
            strTrace = "HostKey not recorded for " + strHostName + " " + strFingerprint;
        }
    } else if (nCheck == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
        // The file is left untouched; CheckHostKey tells the user.
        strTrace = "HostKey mismatch for " + strHostName;
        eResult = eHostKeyChanged;
    } else {
        strTrace = "HostKey check failed for " + strHostName;
    }
    // Reached on every path that got past init and past the two list checks, which free the list
    // themselves.
    Publishing().libssh2_knownhost_free(pHosts);
    return eResult;
}

bool CSFTP::CheckHostKey(const structServerAddress& server)
{
    size_t nKeyLength = 0;
    int nKeyType = 0;
    // Key bytes and type from the finished handshake. A null key is passed on as empty, which
    // CheckKnownHost turns into a refusal.
    const char* pKey = Publishing().libssh2_session_hostkey(m_pSession, &nKeyLength, &nKeyType);
    // The SHA-256 hash is 32 raw bytes, shown as "SHA256:" plus 43 digits.
    const char* pHash = Publishing().libssh2_hostkey_hash(m_pSession, LIBSSH2_HOSTKEY_HASH_SHA256);
    const std::string strFingerprint =
        pHash ? "SHA256:" + Base64(reinterpret_cast<const unsigned char*>(pHash), 32) : "unknown";
    const std::string strFile = KnownHostsPath();
    std::string strTrace;
    const EHostKeyCheck eCheck = CheckKnownHost(m_pSession, strFile, server.strHost, server.nPort,
                                                pKey ? std::string(pKey, nKeyLength) : std::string(), nKeyType,
                                                strFingerprint, strTrace);
    // The outcome is traced whether or not the user is told.
    m_trace.Write(strTrace);
    if (eCheck == eHostKeyChanged) {
        const std::string strHostName = KnownHostName(server.strHost, server.nPort);
        // Only the first refusal for a host name in a run raises a box; later logons to it fail
        // with the trace line only.
        if (FirstWarningFor(strHostName))
            BxNonModalMessage("The SFTP server " + strHostName +
                              " presented a host key that differs from the one recorded earlier, so the "
                              "connection was refused. If the server's key was changed on purpose, remove its "
                              "line from " + strFile + " and connect again.");
    } else if (eCheck == eHostListNotFile) {
        if (FirstWarningFor("list " + strFile)) BxNonModalMessage(KnownHostsNotFileText(strFile));
    } else if (eCheck == eHostListDamaged) {
        // The fault is worked out again for the box, reading the file once more.
        if (FirstWarningFor("list " + strFile))
            BxNonModalMessage("The list of known SFTP servers " + strFile + " is damaged: " +
                              KnownHostsFault(m_pSession, strFile) +
                              ". No server's key can be checked, so the connection was refused. Correct or "
                              "remove that line and connect again (a server without a line is recorded anew).");
    }
    // Any other outcome refuses the connection, and Logon then releases what it opened.
    return eCheck == eHostKnown || eCheck == eHostRecorded;
}

// Releases in the reverse order of opening: the SFTP channel, then the session (disconnect
// message, then free), then the socket, which the session still writes to while disconnecting.
// Each handle is nulled, so a second call does nothing.
void CSFTP::ReleaseHandles()
{
    if (m_pSftp) Publishing().libssh2_sftp_shutdown(m_pSftp);
    m_pSftp = nullptr;
    if (m_pSession) {
        Publishing().libssh2_session_disconnect_ex(m_pSession, SSH_DISCONNECT_BY_APPLICATION, "Normal shutdown", "");
        Publishing().libssh2_session_free(m_pSession);
    }
    m_pSession = nullptr;
    // The socket changes under the lock Cancel uses, so Cancel never shuts down a descriptor
    // already closed here.
    std::lock_guard<std::mutex> socket(m_socketLock);
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
}

bool CSFTP::CloseSession()
{
    // Returns false and releases nothing when no logon succeeded.
    if (!m_bConnected.load()) return false;
    ReleaseHandles();
    m_bConnected.store(false);
    m_trace.Write("Disconnect");
    return true;
}

// Replaces any session this object had. The steps are: start the library, parse the server text
// with m_nPort, connect, handshake, check the host key, authenticate and start SFTP; the first
// step that fails leaves bOk false. The result is read after the locks are released and traced
// without the password.
bool CSFTP::Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
                  const std::string& strKeyFile)
{
    TRACE_ENTER();
    m_trace.Write("Before logon");
    {
        // Class lock before session lock, the order kept by every method here that takes both.
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        CloseSession();
        // A cancel request left from before is cleared for the new session.
        m_bCancel.store(false);
        bool bOk = false;
        structServerAddress server;
        const bool bLibrary = StartLibrary();
        if (!bLibrary) m_trace.Write(PublishingModuleError());
        // No library, or server text that cannot be parsed, gives fd -1 and skips everything
        // below.
        const int fd = bLibrary && structServerAddress::Parse(strServer, m_nPort, server) ? ConnectSocket(server) : -1;
        if (fd >= 0) {
            {
                std::lock_guard<std::mutex> socket(m_socketLock);
                // Stored under the socket lock, so from here on Cancel can shut it down from
                // another thread.
                m_socket = fd;
            }
            m_pSession = Publishing().libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr);
        }
        if (m_pSession) {
            // Blocking calls, each giving up after the stall limit; 30 s becomes 30000 ms.
            Publishing().libssh2_session_set_blocking(m_pSession, 1);
            Publishing().libssh2_session_set_timeout(m_pSession, static_cast<long>(m_nStallLimitSeconds) * 1000);
            if (Publishing().libssh2_session_handshake(m_pSession, fd) != 0) {
                m_trace.Write("Handshake failed: " + LastError());
            } else if (CheckHostKey(server)) {
                bool bAuthenticated = false;
                // A key file means public-key logon, with the password passed as the key's
                // passphrase; otherwise password logon is used. Only one way is tried.
                if (!strKeyFile.empty()) {
                    bAuthenticated = Publishing().libssh2_userauth_publickey_fromfile_ex(
                                         m_pSession, strUser.c_str(), static_cast<unsigned int>(strUser.size()),
                                         nullptr, strKeyFile.c_str(), strPassword.c_str()) == 0;
                    if (!bAuthenticated)
                        m_trace.Write(CUtil::FormatC("PublicKeyAuth failed (key=%s): %s", strKeyFile.c_str(),
                                                     LastError().c_str()));
                } else {
                    bAuthenticated =
                        Publishing().libssh2_userauth_password_ex(
                            m_pSession, strUser.c_str(), static_cast<unsigned int>(strUser.size()), strPassword.c_str(),
                            static_cast<unsigned int>(strPassword.size()), nullptr) == 0;
                    if (!bAuthenticated)
                        m_trace.Write(CUtil::FormatC("PasswordAuth failed: %s", LastError().c_str()));
                }
                if (bAuthenticated) m_pSftp = Publishing().libssh2_sftp_init(m_pSession);
                if (m_pSftp) {
                    bOk = true;
                    char szPath[1024];
                    // Realpath of "." asks the server for its starting folder, leaving one byte of
                    // the buffer spare; without an answer "/" is used.
                    const int nLength = Publishing().libssh2_sftp_symlink_ex(m_pSftp, ".", 1, szPath, sizeof szPath - 1,
                                                                             LIBSSH2_SFTP_REALPATH);
                    m_strLoginDirectory = nLength >= 1 ? std::string(szPath, static_cast<size_t>(nLength)) : "/";
                    m_strCurrentDir = m_strLoginDirectory;
                }
            }
        }
        // CloseSession would do nothing here because m_bConnected is still false, so a failed
        // logon releases its handles directly.
        if (bOk) {
            m_bConnected.store(true);
        } else {
            // Nothing this logon opened stays.
            ReleaseHandles();
        }
    }
    const bool bConnected = m_bConnected.load();
    m_trace.Write(CUtil::FormatC("Logon %s %s mode=%s ok=%d", strServer.c_str(), strUser.c_str(),
                                 strKeyFile.empty() ? "password" : "key", bConnected ? 1 : 0));
    return bConnected;
}

bool CSFTP::Disconnect()
{
    // Waits on the class lock for any transfer of any session before closing; false when there was
    // no session.
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    return CloseSession();
}

bool CSFTP::IsConnected()
{
    // Atomic and taken without a lock, so it answers while another thread holds the session lock.
    return m_bConnected.load();
}

bool CSFTP::GetCurrentDir(std::string& strDir)
{
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // The last current folder is returned even without a connection; the result tells whether it
    // belongs to a live session.
    strDir = m_strCurrentDir;
    return m_bConnected.load();
}

void CSFTP::Cancel()
{
    // Takes neither the class nor the session lock, so it can run while a transfer on another
    // thread holds them.
    m_bCancel.store(true);
    // The blocking call in progress sees its connection end.
    std::lock_guard<std::mutex> socket(m_socketLock);
    // Shutdown rather than close: the descriptor stays owned by the session until ReleaseHandles.
    // With no socket yet, only the flag is set.
    if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

bool CSFTP::SendFile(const std::string& strLocal, const std::string& strRemote)
{
    TRACE_ENTER();
    m_trace.Before("SendFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        // -1, from an unusable session or a local file that cannot be opened, means no remote file
        // is touched.
        const int fd = Usable() ? OpenStoredFile(strLocal, O_RDONLY) : -1;
        if (fd >= 0) {
            const std::string strPath = ResolvePath(strRemote);
            // The remote file is created or cut to zero length, mode 0644, before any data goes.
            LIBSSH2_SFTP_HANDLE* pHandle = Publishing().libssh2_sftp_open_ex(
                m_pSftp, strPath.c_str(), static_cast<unsigned int>(strPath.size()),
                LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644, LIBSSH2_SFTP_OPENFILE);
            if (pHandle) {
                std::vector<char> vecBlock(kBlockSize);
                bOk = true;
                for (;;) {
                    // A full block unless the file ends.
                    size_t nRead = 0;
                    // Reads retry on EINTR, a read error fails the send, and a short block means
                    // end of file. A 70000-byte file goes as 32768, 32768 and 4464 bytes; a
                    // 65536-byte file needs a third read that returns 0 and sends nothing.
                    while (nRead < kBlockSize) {
                        const ssize_t n = ::read(fd, vecBlock.data() + nRead, kBlockSize - nRead);
                        if (n < 0 && errno == EINTR) continue;
                        if (n < 0) bOk = false;
                        if (n <= 0) break;
                        nRead += static_cast<size_t>(n);
                    }
                    size_t nDone = 0;
                    // The library may take less than offered, so the rest of the block is written
                    // until it is done or an error occurs.
                    while (bOk && nDone < nRead) {
                        const ssize_t n =
                            Publishing().libssh2_sftp_write(pHandle, vecBlock.data() + nDone, nRead - nDone);
                        if (n < 0) bOk = false;
                        else nDone += static_cast<size_t>(n);
                    }
                    if (!bOk || nRead < kBlockSize) break;
                }
                // Closing can report an error of its own, which fails the send even when every
                // write succeeded.
                if (Publishing().libssh2_sftp_close_handle(pHandle) != 0) bOk = false;
            }
            ::close(fd);
        }
    }
    m_trace.Result("SendFile", strLocal, strRemote, bOk);
    return bOk;
}

bool CSFTP::GetFile(const std::string& strRemote, const std::string& strLocal)
{
    TRACE_ENTER();
    m_trace.Before("GetFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        LIBSSH2_SFTP_HANDLE* pHandle = nullptr;
        if (Usable()) {
            const std::string strPath = ResolvePath(strRemote);
            pHandle =
                Publishing().libssh2_sftp_open_ex(m_pSftp, strPath.c_str(), static_cast<unsigned int>(strPath.size()),
                                                  LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
        }
        // No local file unless the remote one opened; the local file is put in
        // place whole once the download is complete (an existing one stays
        // as it was until then, and after a download that fails).
        if (pHandle) {
            CWholeFileWriter writer(strLocal);
            if (writer.Open()) {
                std::vector<char> vecBlock(kBlockSize);
                bool bRead = false;
                for (;;) {
                    // A read of 0 marks the end of the remote file and is the only way to a
                    // complete download. A negative read or a failed local write stops it
                    // uncommitted.
                    const ssize_t n = Publishing().libssh2_sftp_read(pHandle, vecBlock.data(), kBlockSize);
                    if (n == 0) {
                        bRead = true;
                        break;
                    }
                    if (n < 0 || !writer.Write(vecBlock.data(), static_cast<size_t>(n))) break;
                }
                // Committed, with mode 0644, only after the whole file arrived.
                bOk = bRead && writer.Commit(0644);
            }
            // Closed whether or not the download completed; the close result is not looked at.
            Publishing().libssh2_sftp_close_handle(pHandle);
        }
    }
    m_trace.Result("GetFile", strRemote, strLocal, bOk);
    return bOk;
}

bool CSFTP::RenameFile(const std::string& strFrom, const std::string& strTo)
{
    TRACE_ENTER();
    m_trace.Before("RenameFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        if (Usable()) {
            const std::string strOld = ResolvePath(strFrom);
            const std::string strNew = ResolvePath(strTo);
            // Asks the server to replace an existing target in one step.
            const long nFlags = LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE;
            auto rename = [&] {
                return Publishing().libssh2_sftp_rename_ex(m_pSftp, strOld.c_str(),
                                                           static_cast<unsigned int>(strOld.size()), strNew.c_str(),
                                                           static_cast<unsigned int>(strNew.size()), nFlags) == 0;
            };
            bOk = rename();
            // Many servers refuse to rename onto an existing name whatever
            // the flags: the target goes first, then the rename is repeated.
            LIBSSH2_SFTP_ATTRIBUTES attributes{};
            // The fallback runs only when both names exist (lstat, so a link counts as itself).
            // Checking the source first keeps the target from being deleted when the rename failed
            // because the source is missing.
            if (!bOk && Usable() &&
                Publishing().libssh2_sftp_stat_ex(m_pSftp, strNew.c_str(), static_cast<unsigned int>(strNew.size()),
                                                  LIBSSH2_SFTP_LSTAT, &attributes) == 0 &&
                Publishing().libssh2_sftp_stat_ex(m_pSftp, strOld.c_str(), static_cast<unsigned int>(strOld.size()),
                                                  LIBSSH2_SFTP_LSTAT, &attributes) == 0 &&
                Publishing().libssh2_sftp_unlink_ex(m_pSftp, strNew.c_str(),
                                                    static_cast<unsigned int>(strNew.size())) == 0)
                bOk = rename();
        }
    }
    m_trace.Result("RenameFile", strFrom, strTo, bOk);
    return bOk;
}

bool CSFTP::DeleteFile(const std::string& strName)
{
    TRACE_ENTER();
    m_trace.Before("DeleteFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        if (Usable()) {
            const std::string strPath = ResolvePath(strName);
            bOk = Publishing().libssh2_sftp_unlink_ex(m_pSftp, strPath.c_str(),
                                                      static_cast<unsigned int>(strPath.size())) == 0;
        }
    }
    m_trace.Result("DeleteFile", strName, bOk);
    return bOk;
}

bool CSFTP::MakeDir(const std::string& strDir)
{
    TRACE_ENTER();
    m_trace.Before("MakeDir");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        if (Usable()) {
            const std::string strPath = ResolvePath(strDir);
            // New folders get mode 0755.
            bOk = Publishing().libssh2_sftp_mkdir_ex(m_pSftp, strPath.c_str(),
                                                     static_cast<unsigned int>(strPath.size()), 0755) == 0;
        }
    }
    m_trace.Result("MakeDir", strDir, bOk);
    return bOk;
}

bool CSFTP::ChangeDir(const std::string& strDir)
{
    TRACE_ENTER();
    m_trace.Before("ChangeDir");
    bool bOk = false;
    {
        // Not the class lock; only this object's handles are kept whole.
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        if (Usable()) {
            const std::string strPath = ResolvePath(strDir);
            LIBSSH2_SFTP_ATTRIBUTES attributes{};
            // Only the path's existence counts.
            if (Publishing().libssh2_sftp_stat_ex(m_pSftp, strPath.c_str(), static_cast<unsigned int>(strPath.size()),
                                                  LIBSSH2_SFTP_STAT, &attributes) == 0) {
                // Later relative names build on this resolved path.
                m_strCurrentDir = strPath;
                bOk = true;
            }
        }
    }
    m_trace.Result("ChangeDir", strDir, bOk);
    return bOk;
}

bool CSFTP::ListFiles(std::vector<std::string>& vecNames, bool bRecurse)
{
    // Cleared first, so a false result leaves an empty list.
    vecNames.clear();
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    if (!Usable()) return false;
    // The empty prefix lists the current folder, and names come back relative to it.
    return ListDir(vecNames, std::string(), bRecurse);
}

// Takes no lock itself; it runs under the locks ListFiles took. A file is added as strPrefix plus
// its name, such as "img/a.gif" for a file in subfolder img, and folders are entered only when
// bRecurse.
bool CSFTP::ListDir(std::vector<std::string>& vecNames, const std::string& strPrefix, bool bRecurse)
{
    if (!Usable()) return false;
    const std::string strPath = ResolvePath(strPrefix);
    LIBSSH2_SFTP_HANDLE* pDir = Publishing().libssh2_sftp_open_ex(
        m_pSftp, strPath.c_str(), static_cast<unsigned int>(strPath.size()), 0, 0, LIBSSH2_SFTP_OPENDIR);
    if (!pDir) return false;
    std::vector<std::string> vecFolders;
    char szName[kNameBufferSize];
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const int nLength = Publishing().libssh2_sftp_readdir_ex(pDir, szName, sizeof szName, nullptr, 0, &attributes);
        // Below 1 ends the listing: 0 at the folder's end, a negative value on an error.
        if (nLength < 1) break;
        structFTPListEntry entry;
        // Entries TakeEntry rejects are left out; permission bits count only when the server sent
        // them.
        if (!CSFTPListing::TakeEntry(std::string(szName, static_cast<size_t>(nLength)),
                                     (attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) != 0, attributes.permissions,
                                     entry))
            continue;
        if (entry.bFolder) {
            if (bRecurse) vecFolders.push_back(entry.strName);
        } else {
            vecNames.push_back(strPrefix + entry.strName);
        }
    }
    // Closed before subfolders are read, so only one folder handle is open at a time. A subfolder
    // that cannot be opened adds nothing and leaves the result true.
    Publishing().libssh2_sftp_close_handle(pDir);
    for (const std::string& strFolder : vecFolders) ListDir(vecNames, strPrefix + strFolder + "/", bRecurse);
    return true;
}
