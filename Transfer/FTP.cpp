/*
 * Runs FTP transfers over libcurl, reached through the publishing module's call table. Logon
 * parses the server and checks the user and password, then makes one easy handle and one multi
 * handle that are kept for the whole session. Each later operation builds a structRequest, and
 * Perform resets the handle's options, sets them again from that request and drives it through
 * RunRequest's short-poll loop, so the connection outlives each request. The current folder is
 * tracked locally, and every request addresses an absolute folder URL. A process-wide class lock
 * and a per-object session lock serialize the operations.
 */
#include "Transfer/FTP.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Processes/PublishingLibraries.h"
#include "Transfer/CurlGlobal.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "Transfer/FTPListing.h"
#include "Transfer/RemotePath.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- curl glue

struct CFTP::structRequest
{
    std::string strUrl;
    // Set for requests that only connect, change folder or run post-commands: curl moves no data
    // (CURLOPT_NOBODY).
    bool bNoBody = false;
    // Raw FTP commands sent after the transfer (CURLOPT_POSTQUOTE), such as RNFR then RNTO for a
    // rename.
    std::vector<std::string> vecPostCommands;
    // Upload from, download to (one of them), or collect the reply body.
    std::FILE* pUpload = nullptr;
    // The size announced to curl for the upload, taken from fstat on the same descriptor.
    long long nUploadSize = 0;
    // -1 means no download target; Write uses it only when pBody is null.
    int fdDownload = -1;
    // Set by Write when the descriptor refuses bytes; GetFile checks it besides Perform's result.
    bool bDownloadFailed = false;
    // When set, Write appends the reply here instead of to fdDownload; used for listings.
    std::string* pBody = nullptr;
};

namespace {
// A monotonic clock in milliseconds, so stall timing is not moved by wall-clock changes.
long long SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The static functions curl calls back. Perform sets their data pointers: the CFTP for the socket,
// progress and debug callbacks, and the structRequest for read and write.
struct structFTPCallbacks
{
    // Makes each socket itself so that it is registered in m_sockets under m_socketLock. After
    // Cancel no new socket opens, because CURL_SOCKET_BAD fails the connect. SOCK_CLOEXEC keeps
    // the descriptor out of child processes.
    static curl_socket_t OpenSocket(void* pUser, curlsocktype, struct curl_sockaddr* pAddress)
    {
        CFTP* pThis = static_cast<CFTP*>(pUser);
        std::lock_guard<std::mutex> lock(pThis->m_socketLock);
        if (pThis->m_bCancel.load()) return CURL_SOCKET_BAD;
        const int fd = ::socket(pAddress->family, pAddress->socktype | SOCK_CLOEXEC, pAddress->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        pThis->m_sockets.insert(fd);
        return fd;
    }

    static int CloseSocket(void* pUser, curl_socket_t fd)
    {
        CFTP* pThis = static_cast<CFTP*>(pUser);
        std::lock_guard<std::mutex> lock(pThis->m_socketLock);
        // The descriptor is removed from the set before it is closed, under the same lock, so
        // Cancel never shuts down a number that is already closed.
        pThis->m_sockets.erase(fd);
        return ::close(fd);
    }

    // Called at least about once a second while a request runs.
    static int Progress(void* pUser, curl_off_t, curl_off_t nDownloaded, curl_off_t, curl_off_t nUploaded)
    {
        CFTP* pThis = static_cast<CFTP*>(pUser);
        // A non-zero return aborts the transfer; a pending cancel ends it at the next progress
        // call.
        if (pThis->m_bCancel.load()) return 1;
        const long long nBytes = static_cast<long long>(nDownloaded) + static_cast<long long>(nUploaded);
        const long long nNow = SteadyMilliseconds();
        // Any change in the combined byte count restarts the stall timer. With a 30 s limit and a
        // count unchanged since 10000 ms, the first call at or after 40000 ms sets m_bStalled and
        // aborts.
        if (nBytes != pThis->m_nProgressBytes) {
            pThis->m_nProgressBytes = nBytes;
            pThis->m_nProgressTime = nNow;
        } else if (nNow - pThis->m_nProgressTime >= pThis->m_nStallLimitSeconds * 1000LL) {
            pThis->m_bStalled = true;
            return 1;
        }
        return 0;
    }

    // Keeps the server's last reply for error texts. Nothing else of curl's
    // verbose output is kept (the commands sent hold the password).
    static int Debug(CURL*, curl_infotype eType, char* pData, size_t nSize, void* pUser)
    {
        // Only incoming header lines, which are the server's replies, are looked at.
        if (eType != CURLINFO_HEADER_IN) return 0;
        std::string strReply(pData, nSize);
        while (!strReply.empty() && (strReply.back() == '\r' || strReply.back() == '\n')) strReply.pop_back();
        // Trailing CR and LF are stripped, so "550 Failed\r\n" is kept as "550 Failed"; a blank
        // line leaves the previous reply in place.
        if (!strReply.empty()) static_cast<CFTP*>(pUser)->m_strLastReply = strReply;
        return 0;
    }

    static size_t Read(char* pBuffer, size_t nSize, size_t nCount, void* pUser)
    {
        auto* pRequest = static_cast<CFTP::structRequest*>(pUser);
        // Returning 0 at end of file ends the upload; a read error returns CURL_READFUNC_ABORT
        // instead, so a short file is not sent as complete.
        const size_t nRead = std::fread(pBuffer, 1, nSize * nCount, pRequest->pUpload);
        if (nRead == 0 && std::ferror(pRequest->pUpload)) return CURL_READFUNC_ABORT;
        return nRead;
    }

    // Returning fewer bytes than given makes curl fail the transfer with a write error; the size
    // cap and a failed write both use this.
    static size_t Write(char* pData, size_t nSize, size_t nCount, void* pUser)
    {
        auto* pRequest = static_cast<CFTP::structRequest*>(pUser);
        const size_t nBytes = nSize * nCount;
        // The body string takes priority. It is capped at 64 MiB, checked before appending, so a
        // chunk that would cross the cap is refused whole.
        if (pRequest->pBody) {
            // A listing is small; a reply beyond any sensible size is refused.
            if (pRequest->pBody->size() + nBytes > 64u * 1024u * 1024u) return 0;
            pRequest->pBody->append(pData, nBytes);
            return nBytes;
        }
        size_t nDone = 0;
        // ::write may write fewer bytes than asked, so the loop runs until all nBytes are out and
        // retries on EINTR; a return of 0 or any other error sets bDownloadFailed.
        while (nDone < nBytes) {
            ssize_t n = ::write(pRequest->fdDownload, pData + nDone, nBytes - nDone);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                pRequest->bDownloadFailed = true;
                return 0;
            }
            nDone += static_cast<size_t>(n);
        }
        return nBytes;
    }
};

// Without the publishing module's call table this returns false on every call. Once the table is
// present, call_once runs curl_global_init a single time across threads, and every later call just
// returns true.
bool InitCurlOnce()
{
    const structPublishingCalls* pCalls = PublishingCalls();
    if (!pCalls) return false;
    static std::once_flag s_once;
    std::call_once(s_once, [pCalls] { pCalls->curl_global_init(CURL_GLOBAL_DEFAULT); });
    return true;
}

namespace {

// Every component percent-encoded; '/' stays the separator.
std::string EncodePath(const std::string& strPath)
{
    static const char* const s_hex = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char c : strPath) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            strOut += static_cast<char>(c);
        } else {
            // Each other byte becomes %XX, high nibble first, in upper-case hex: a space (0x20)
            // becomes %20, and the UTF-8 pair 0xC3 0xA9 becomes %C3%A9.
            strOut += '%';
            strOut += s_hex[c >> 4];
            strOut += s_hex[c & 15];
        }
    }
    return strOut;
}

std::string FormatLogonFailure(const std::string& strError)
{
    // Caps the failure text for the trace line: a 300-character error keeps its first 255
    // characters.
    return strError.size() > 255 ? strError.substr(0, 255) : strError;
}
}  // namespace

// ---------------------------------------------------------------- CFTP

std::recursive_mutex& CFTP::ClassLock()
{
    // Created once, before its first use, and never destroyed: transports
    // may still be in use while the process ends.
    static std::recursive_mutex* s_pLock = new std::recursive_mutex();
    return *s_pLock;
}

// The port is the default that Parse applies to a server name without one; the two limits are in
// seconds. No curl handle exists until Logon.
CFTP::CFTP(int nPort, int nConnectLimitSeconds, int nStallLimitSeconds)
    : m_nPort(nPort), m_nConnectLimitSeconds(nConnectLimitSeconds), m_nStallLimitSeconds(nStallLimitSeconds)
{
}

CFTP::~CFTP()
{
    // Under the class lock, ends any session (traced when one was connected) and frees the curl
    // handles.
    TRACE_ENTER();
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    if (m_bConnected.load()) {
        m_trace.Write("Before Disconnect");
        CloseSession();
        m_trace.Write("Disconnect");
    }
    CloseSession();
    m_trace.SetOn(false);
}

void CFTP::SetTrace(bool bOn)
{
    m_trace.SetOn(bOn);
}

void CFTP::SetPassive(bool bPassive)
{
    // Read only at Logon into m_bSessionPassive, so a change takes effect at the next logon.
    m_bPassive.store(bPassive);
}

bool CFTP::IsValidServerName(const std::string& strServer)
{
    // Parses the name only; nothing is connected.
    structServerAddress address;
    return structServerAddress::Parse(strServer, eDefaultPort, address);
}

bool CFTP::Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
                 const std::string&)
{
    TRACE_ENTER();
    m_trace.Write("Before logon", true);
    // The class lock comes before the session lock, the same order every method here uses when it
    // takes both.
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // Any earlier session is closed first. The cancel flag is cleared because Perform refuses
    // every request while it is set.
    Disconnect();
    m_bCancel.store(false);

    std::string strError;
    bool bOk = false;
    // Each failed check sets strError and skips the rest; the connect is tried only when all
    // checks pass.
    if (!structServerAddress::Parse(strServer, m_nPort, m_server)) {
        strError = "Invalid server name";
    } else if (CRemotePath::HasControlCharacter(strUser) || CRemotePath::HasControlCharacter(strPassword)) {
        // Each goes into a command line of its own; a line break would add commands.
        strError = "Invalid user name or password";
    } else if (!InitCurlOnce()) {
        strError = PublishingModuleError();
    } else if ((m_pCurl = Publishing().curl_easy_init()) == nullptr ||
               (m_pMulti = Publishing().curl_multi_init()) == nullptr) {
        // If the easy handle was made but the multi handle was not, CloseSession below frees the
        // one that exists.
        strError = "Out of memory";
    } else {
        m_strUser = strUser;
        m_strPassword = strPassword;
        // Passive or active mode is fixed for the whole session from here.
        m_bSessionPassive = m_bPassive.load();
        // Set before the first request, which addresses the server's root URL (FolderUrl of an
        // empty folder).
        m_strCurrentDir = "/";
        // A request without body on the server's address: connect, log on,
        // ask for the folder the logon landed in.
        structRequest request;
        request.strUrl = FolderUrl(std::string());
        request.bNoBody = true;
        // Perform needs only the handles and no pending cancel; m_bConnected is still false at
        // this point.
        bOk = Perform(request, &strError);
    }
    if (bOk) {
        const char* pszEntry = nullptr;
        std::string strEntry;
        // The entry path is the folder the server reported after logon; when it is missing or
        // empty, '/' is used, and Resolve against '/' sets m_strCurrentDir.
        if (Publishing().curl_easy_getinfo(m_pCurl, CURLINFO_FTP_ENTRY_PATH, &pszEntry) == CURLE_OK && pszEntry)
            strEntry = pszEntry;
        CRemotePath::Resolve("/", "/", strEntry.empty() ? std::string("/") : strEntry, m_strCurrentDir);
        // Connected is set before GetCurrentDir, which returns false while disconnected; the login
        // folder starts equal to the current folder.
        m_bConnected.store(true);
        GetCurrentDir(m_strLoginDirectory);
        m_trace.Write(CUtil::FormatC("Logon %s %s Path=%s", strServer.c_str(), strUser.c_str(),
                                     m_strLoginDirectory.c_str()));
    } else {
        // Frees any handle already made and wipes the stored password.
        CloseSession();
        m_trace.Write(CUtil::FormatC("Logon %s %s *FAIL* %s", strServer.c_str(), strUser.c_str(),
                                     FormatLogonFailure(strError).c_str()));
    }
    return bOk;
}

bool CFTP::Disconnect()
{
    TRACE_ENTER();
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // Returns false when no session is connected.
    if (!m_bConnected.load()) return false;
    m_trace.Write("Before Disconnect");
    CloseSession();
    m_trace.Write("Disconnect");
    return true;
}

void CFTP::CloseSession()
{
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    m_bConnected.store(false);
    // Ends the kept connection (QUIT when it is still alive).
    if (m_pMulti) {
        Publishing().curl_multi_cleanup(m_pMulti);
        m_pMulti = nullptr;
    }
    if (m_pCurl) {
        Publishing().curl_easy_cleanup(m_pCurl);
        m_pCurl = nullptr;
    }
    // Assigning the same length overwrites the password's characters in place with NULs before the
    // string is cleared.
    m_strPassword.assign(m_strPassword.size(), '\0');
    m_strPassword.clear();
}

bool CFTP::IsConnected()
{
    return m_bConnected.load();
}

void CFTP::Cancel()
{
    // The flag is set first, so any socket that OpenSocket tries afterwards is refused. Only the
    // socket lock is taken, so this can run while another thread holds the session and class
    // locks. The flag stays set until the next Logon.
    m_bCancel.store(true);
    // Shutting the sockets down wakes curl's wait at once; it then fails the
    // operation and drops the connection.
    std::lock_guard<std::mutex> lock(m_socketLock);
    for (int fd : m_sockets) ::shutdown(fd, SHUT_RDWR);
}

std::string CFTP::FolderUrl(const std::string& strFolder) const
{
    // An empty folder gives just the server's root URL, which is the folder the logon landed in.
    std::string strUrl = "ftp://" + m_server.HostAndPort() + "/";
    if (strFolder.empty()) return strUrl;
    // An absolute folder: the leading '/' is sent encoded, so curl changes
    // to it as it stands instead of below the login folder.
    strUrl += "%2F";
    // Each part is encoded and followed by '/', so a part "my files" is sent as my%20files/.
    for (const std::string& strPart : CRemotePath::Split(strFolder)) strUrl += EncodePath(strPart) + "/";
    return strUrl;
}

std::string CFTP::FileUrl(const std::string& strPath) const
{
    // The parent folder's absolute URL followed by the encoded leaf name.
    return FolderUrl(CRemotePath::Parent(strPath)) + EncodePath(CRemotePath::Leaf(strPath));
}

bool CFTP::Perform(structRequest& request, std::string* pError)
{
    TRACE_ENTER();
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // The single gate for every request: missing handles (not logged on) or a pending cancel are
    // refused with "Not connected".
    if (!m_pCurl || !m_pMulti || m_bCancel.load()) {
        if (pError) *pError = "Not connected";
        return false;
    }
    CURL* h = m_pCurl;
    // The options go; the connection stays.
    Publishing().curl_easy_reset(h);
    char szError[CURL_ERROR_SIZE] = {};
    m_strLastReply.clear();
    // The stall timer starts now; Progress measures from this moment until bytes move.
    m_nProgressBytes = 0;
    m_nProgressTime = SteadyMilliseconds();
    m_bStalled = false;
    Publishing().curl_easy_setopt(h, CURLOPT_URL, request.strUrl.c_str());
    Publishing().curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    // The password goes only here, never into an address.
    Publishing().curl_easy_setopt(h, CURLOPT_USERNAME, m_strUser.c_str());
    Publishing().curl_easy_setopt(h, CURLOPT_PASSWORD, m_strPassword.c_str());
    Publishing().curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Publishing().curl_easy_setopt(h, CURLOPT_ERRORBUFFER, szError);
    // SINGLECWD sends one CWD to the whole folder path, which the leading %2F makes absolute.
    Publishing().curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    Publishing().curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nConnectLimitSeconds));
    // A stall is caught by the progress callback below, within about a
    // second; curl's own speed check (averaged over several seconds) backs it.
    Publishing().curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl's own check aborts when under 1 byte per second for the stall limit. The reply wait and
    // the active-mode accept (in ms) use the same limit.
    Publishing().curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_nStallLimitSeconds));
    Publishing().curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_nStallLimitSeconds));
    Publishing().curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(m_nStallLimitSeconds) * 1000L);
    // Active mode: "-" lets curl choose the local address for PORT or EPRT. Passive mode sets
    // nothing here.
    if (!m_bSessionPassive) Publishing().curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    Publishing().curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &structFTPCallbacks::OpenSocket);
    Publishing().curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    Publishing().curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &structFTPCallbacks::CloseSocket);
    Publishing().curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
    // Progress callbacks are off unless NOPROGRESS is 0.
    Publishing().curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Publishing().curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &structFTPCallbacks::Progress);
    Publishing().curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // Verbose output goes only to this callback, which keeps server replies.
    Publishing().curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    Publishing().curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &structFTPCallbacks::Debug);
    Publishing().curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);

    // The command list is built for each request and freed after the run, with POSTQUOTE cleared
    // first so the handle never points at a freed list.
    struct curl_slist* pCommands = nullptr;
    for (const std::string& strCommand : request.vecPostCommands)
        pCommands = Publishing().curl_slist_append(pCommands, strCommand.c_str());
    if (pCommands) Publishing().curl_easy_setopt(h, CURLOPT_POSTQUOTE, pCommands);
    if (request.bNoBody) Publishing().curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    // An upload takes precedence. Otherwise Write serves either a body string or a descriptor, and
    // bNoBody requests set neither.
    if (request.pUpload) {
        Publishing().curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        Publishing().curl_easy_setopt(h, CURLOPT_READFUNCTION, &structFTPCallbacks::Read);
        Publishing().curl_easy_setopt(h, CURLOPT_READDATA, &request);
        Publishing().curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.nUploadSize));
    } else if (request.pBody || request.fdDownload >= 0) {
        Publishing().curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &structFTPCallbacks::Write);
        Publishing().curl_easy_setopt(h, CURLOPT_WRITEDATA, &request);
    }

    // Runs the request to its end on the calling thread.
    const CURLcode eResult = static_cast<CURLcode>(RunRequest());
    Publishing().curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
    Publishing().curl_slist_free_all(pCommands);
    // The error buffer lives on this stack.
    Publishing().curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (eResult == CURLE_OK) return true;
    // With a 30 s limit and a last reply of "421 Timeout", the text reads: curl's message, " (no
    // progress for 30 s)", then " [421 Timeout]".
    if (pError) {
        *pError = szError[0] ? szError : Publishing().curl_easy_strerror(eResult);
        if (m_bCancel.load()) *pError += " (cancelled)";
        if (m_bStalled) *pError += CUtil::FormatC(" (no progress for %d s)", m_nStallLimitSeconds);
        if (!m_strLastReply.empty()) *pError += " [" + m_strLastReply + "]";
    }
    return false;
}

int CFTP::RunRequest()
{
    // The easy handle joins the multi handle only for this request and leaves it afterwards, so
    // the next Perform's reset and options act on a detached handle.
    if (Publishing().curl_multi_add_handle(m_pMulti, m_pCurl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode eResult = CURLE_OK;
    for (bool bDone = false; !bDone;) {
        int nRunning = 0;
        if (Publishing().curl_multi_perform(m_pMulti, &nRunning) != CURLM_OK) {
            eResult = CURLE_FAILED_INIT;
            break;
        }
        int nLeft = 0;
        while (CURLMsg* pMessage = Publishing().curl_multi_info_read(m_pMulti, &nLeft)) {
            // Only DONE messages count; the handle's own result becomes the request's result.
            if (pMessage->msg != CURLMSG_DONE) continue;
            eResult = pMessage->data.result;
            bDone = true;
        }
        if (bDone || nRunning == 0) break;
        // curl's own wait may sleep up to a second right after the server
        // named the data port, without a timer for the connect that must
        // follow; short waits keep each transfer within milliseconds.
        long nWait = -1;
        Publishing().curl_multi_timeout(m_pMulti, &nWait);
        // No timer (-1) or any longer wait is capped at 1 ms, so curl's 1000 ms becomes 1, while 0
        // stays 0.
        if (nWait < 0 || nWait > 1) nWait = 1;
        Publishing().curl_multi_poll(m_pMulti, nullptr, 0, static_cast<int>(nWait), nullptr);
    }
    Publishing().curl_multi_remove_handle(m_pMulti, m_pCurl);
    return eResult;
}

bool CFTP::ResolveName(const std::string& strName, std::string& strPath)
{
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // Gives the absolute path of a name against the current folder; false when Resolve rejects the
    // name.
    return CRemotePath::Resolve(m_strLoginDirectory, m_strCurrentDir, strName, strPath);
}

bool CFTP::RunCommands(const std::vector<std::string>& vecCommands)
{
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    structRequest request;
    // The commands run after curl's CWD into the current folder, with no data moved.
    request.strUrl = FolderUrl(m_strCurrentDir);
    request.bNoBody = true;
    request.vecPostCommands = vecCommands;
    return Perform(request);
}

bool CFTP::SendFile(const std::string& strLocal, const std::string& strRemote)
{
    TRACE_ENTER();
    m_trace.Before("SendFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        std::string strPath;
        // Not connected, a name that does not resolve, or the root itself all fail without
        // contacting the server.
        if (m_bConnected.load() && ResolveName(strRemote, strPath) && strPath != "/") {
            // A plain file only, opened without waiting (a FIFO at its
            // name never holds the session).
            const int fd = OpenStoredFile(strLocal, O_RDONLY);
            // fdopen hands the descriptor to the FILE; if it fails, the bare descriptor is closed
            // here, and otherwise fclose below closes it.
            std::FILE* pFile = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
            if (fd >= 0 && !pFile) ::close(fd);
            struct stat info {};
            // Only a regular file is sent, and its size comes from the same descriptor that is
            // read.
            if (pFile && ::fstat(::fileno(pFile), &info) == 0 && S_ISREG(info.st_mode)) {
                structRequest request;
                request.strUrl = FileUrl(strPath);
                request.pUpload = pFile;
                request.nUploadSize = info.st_size;
                bOk = Perform(request);
            }
            if (pFile) std::fclose(pFile);
        }
    }
    m_trace.Result("SendFile", strLocal, strRemote, bOk);
    return bOk;
}

bool CFTP::GetFile(const std::string& strRemote, const std::string& strLocal)
{
    TRACE_ENTER();
    m_trace.Before("GetFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        std::string strPath;
        if (m_bConnected.load() && ResolveName(strRemote, strPath) && strPath != "/") {
            // Created here or not at all: an existing local file stays as it
            // is, and the new one appears whole once the download is complete
            // (a failed or killed download leaves nothing behind).
            CWholeFileWriter writer(strLocal);
            if (writer.Open()) {
                structRequest request;
                request.strUrl = FileUrl(strPath);
                request.fdDownload = writer.Descriptor();
                // Success needs curl's result, every byte written and the writer's commit with
                // mode 0644.
                bOk = Perform(request) && !request.bDownloadFailed && writer.Commit(0644, false);
            }
        }
    }
    m_trace.Result("GetFile", strRemote, strLocal, bOk);
    return bOk;
}

bool CFTP::RenameFile(const std::string& strFrom, const std::string& strTo)
{
    TRACE_ENTER();
    m_trace.Before("RenameFile");
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        std::string strFromPath, strToPath;
        // Both names are resolved before anything is sent. RNFR and RNTO then go as post-commands
        // of one request.
        if (m_bConnected.load() && ResolveName(strFrom, strFromPath) && ResolveName(strTo, strToPath))
            bOk = RunCommands({"RNFR " + strFromPath, "RNTO " + strToPath});
    }
    m_trace.Result("RenameFile", strFrom, strTo, bOk);
    return bOk;
}

// Shared by DeleteFile and MakeDir: sends the command, a space and the resolved absolute path,
// such as "DELE " followed by the path.
bool CFTP::RunOnName(const char* pszOperation, const char* pszCommand, const std::string& strName)
{
    m_trace.Before(pszOperation);
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(ClassLock());
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        std::string strPath;
        if (m_bConnected.load() && ResolveName(strName, strPath))
            bOk = RunCommands({std::string(pszCommand) + " " + strPath});
    }
    m_trace.Result(pszOperation, strName, bOk);
    return bOk;
}

bool CFTP::DeleteFile(const std::string& strName)
{
    TRACE_ENTER();
    return RunOnName("DeleteFile", "DELE", strName);
}

bool CFTP::MakeDir(const std::string& strDir)
{
    TRACE_ENTER();
    return RunOnName("MakeDir", "MKD", strDir);
}

bool CFTP::ChangeDir(const std::string& strDir)
{
    TRACE_ENTER();
    m_trace.Before("ChangeDir");
    bool bOk = false;
    {
        // Not the class lock: only this object's session.
        std::lock_guard<std::recursive_mutex> session(m_sessionLock);
        std::string strPath;
        if (m_bConnected.load() && ResolveName(strDir, strPath)) {
            // The server must accept the change into the folder.
            structRequest request;
            request.strUrl = FolderUrl(strPath);
            request.bNoBody = true;
            bOk = Perform(request);
            // The tracked folder changes only after the server accepted the change; on failure the
            // old folder stays.
            if (bOk) m_strCurrentDir = strPath;
        }
    }
    m_trace.Result("ChangeDir", strDir, bOk);
    return bOk;
}

// Returns the locally tracked folder, without asking the server.
bool CFTP::GetCurrentDir(std::string& strDir)
{
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    if (!m_bConnected.load()) return false;
    strDir = m_strCurrentDir;
    return true;
}

bool CFTP::ListFiles(std::vector<std::string>& vecNames, bool bRecurse)
{
    TRACE_ENTER();
    // Cleared even when not connected, so the list is then empty.
    vecNames.clear();
    std::lock_guard<std::recursive_mutex> lock(ClassLock());
    std::lock_guard<std::recursive_mutex> session(m_sessionLock);
    // Starts in the current folder with an empty prefix.
    ListDir(vecNames, std::string(), bRecurse);
    return true;
}

void CFTP::ListDir(std::vector<std::string>& vecNames, const std::string& strPrefix, bool bRecurse)
{
    TRACE_ENTER();
    if (!m_bConnected.load()) return;
    std::string strReply;
    structRequest request;
    request.strUrl = FolderUrl(m_strCurrentDir);
    request.pBody = &strReply;
    // A failed listing adds nothing, and its subfolders are not visited.
    if (!Perform(request)) return;
    std::vector<std::string> vecFolders;
    // Files are added with the prefix. Folders are held back, so the whole reply is handled before
    // ChangeDir moves the current folder.
    for (const structFTPListEntry& entry : CFTPListing::Parse(strReply)) {
        if (entry.bFolder) {
            if (bRecurse) vecFolders.push_back(entry.strName);
        } else {
            vecNames.push_back(strPrefix + entry.strName);
        }
    }
    for (const std::string& strFolder : vecFolders) {
        // A folder the server will not enter is skipped. Names one level down get the folder as
        // prefix: a file x.png in folder img is added as img/x.png. '..' then returns to the
        // parent.
        if (!ChangeDir(strFolder)) continue;
        ListDir(vecNames, strPrefix + strFolder + "/", bRecurse);
        ChangeDir("..");
    }
}
