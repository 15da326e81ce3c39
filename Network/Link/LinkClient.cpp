#include "Network/Link/LinkClient.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkConnection.h"
#include "Network/Link/LinkRules.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>

CLinkClient* CLinkClient::s_pInstance = nullptr;

CLinkClient* CLinkClient::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CLinkClient();
    return s_pInstance;
}

void CLinkClient::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CLinkClient::~CLinkClient()
{
    Stop();
}

std::uint32_t CLinkClient::Now() const
{
    if (m_fnNow) return m_fnNow();
    return CWatch::GetInstance()->GetTime();
}

std::string CLinkClient::Prefix() const
{
    if (pConnection) return "CLIENT(" + std::to_string(nSocket) + " - " + strClientName + ") - ";
    return "CLIENT(" + strClientName + ") - ";
}

void CLinkClient::Log(const std::string& strText, int nLevel)
{
    LinkLog().Add(strText, nLevel);
}

namespace {

// What the connect loop needs, copied on the GUI thread.
struct structConnectPlan
{
    std::string strServerList;
    std::string strClientName;
    int nPort = 0;
    int nTimeoutMs = 5000;
    std::string strServerNameText;   // dictionary text 142
    std::string strNotResolvedText;  // dictionary text 143
};

// Tries the entries of the list in order (empty ones skipped, blanks kept as
// part of an entry): the socket of the first that connects, its entry in
// strEntry; -1 when none did or the attempt was called off. Runs on any
// thread: it reads only the plan.
int ConnectFirstEntry(const structConnectPlan& plan, const CConnectCancel* pCancel, std::string& strEntry)
{
    const std::string& strList = plan.strServerList;
    size_t nStart = 0;
    while (nStart <= strList.size()) {
        if (pCancel && pCancel->IsCancelled()) return -1;
        size_t nEnd = strList.find(';', nStart);
        if (nEnd == std::string::npos) nEnd = strList.size();
        const std::string strServer = strList.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (strServer.empty()) continue;
        // 1. Resolve.
        const std::uint32_t nAddress = CLinkClient::Resolve(strServer, plan.nPort);
        if (nAddress == 0) {
            LinkLog().Add(plan.strServerNameText + " \"" + strServer + "\" " + plan.strNotResolvedText, 1);
            continue;
        }
        // 2./3. Connect, bounded (and called off by a stop).
        char szAddress[INET_ADDRSTRLEN] = {};
        in_addr addr{};
        addr.s_addr = nAddress;
        ::inet_ntop(AF_INET, &addr, szAddress, sizeof szAddress);
        const int fd = ConnectTcp4(szAddress, plan.nPort, plan.nTimeoutMs, pCancel);
        if (fd >= 0) {
            strEntry = strServer;
            return fd;
        }
        if (pCancel && pCancel->IsCancelled()) return -1;
        LinkLog().Add("CLIENT(" + plan.strClientName + ") - Signon failed - Server does not respond (Timeout).", 1);
    }
    return -1;
}

}  // namespace

// A start or recovery on the helper thread. The helper writes the result and
// then hands the attempt to the GUI thread through WindowHandOff(); whatever
// holds the attempt last closes a socket nobody took.
struct CLinkClient::structAttempt
{
    ~structAttempt() { CloseSocket(fd); }

    structConnectPlan plan;
    CConnectCancel cancel;
    std::function<void(bool)> fnDone;
    bool bRecovery = false;
    CLinkClient* pOwner = nullptr;  // GUI thread only; cleared when the attempt is called off
    std::atomic<bool> bHandedOver{false};
    int fd = -1;  // the result, written before the hand-over
    std::string strEntry;
};

void CLinkClient::BeginStart(const structLinkClientStart& start)
{
    // 1./2.
    strClientName = start.strClientName;
    Log("CLIENT(" + strClientName + ") - Is starting.", 1);
    pMasterQueue = start.pMasterQueue;
    strPassword = start.strPassword;
    m_strServerList = start.strServerList;
    m_nPort = start.nPort;
}

bool CLinkClient::Start(CQueue* pQueue, const std::string& strName, const std::string& strPass,
                        const std::string& strServerList, int nPort)
{
    CancelAttempt();
    BeginStart(structLinkClientStart{pQueue, strName, strPass, strServerList, nPort});
    // 4. No server named: nothing more.
    if (strServerList.empty()) return false;
    // 5./6. The entries in order.
    CDictionary* pDict = CDictionary::GetInstance();
    const structConnectPlan plan{m_strServerList, strClientName, m_nPort, static_cast<int>(m_limits.nConnectTimeoutMs),
                                 pDict->Get(142), pDict->Get(143)};
    std::string strEntry;
    const int fd = ConnectFirstEntry(plan, nullptr, strEntry);
    if (fd < 0) return false;
    Install(fd, strEntry);
    return true;
}

bool CLinkClient::StartInBackground(const structLinkClientStart& start, std::function<void(bool)> fnDone)
{
    if (m_pAttempt && !m_pAttempt->bHandedOver.load()) return false;
    BeginStart(start);
    return LaunchAttempt(std::move(fnDone), false);
}

bool CLinkClient::LaunchAttempt(std::function<void(bool)> fnDone, bool bRecovery)
{
    // At most one at a time: one still connecting is left alone; one whose
    // result was handed over but never arrived (no tick takes it) is dropped.
    if (m_pAttempt && !m_pAttempt->bHandedOver.load()) return false;
    CancelAttempt();
    auto pAttempt = std::make_shared<structAttempt>();
    CDictionary* pDict = CDictionary::GetInstance();
    pAttempt->plan = structConnectPlan{m_strServerList, strClientName, m_nPort,
                                       static_cast<int>(m_limits.nConnectTimeoutMs), pDict->Get(142), pDict->Get(143)};
    pAttempt->fnDone = std::move(fnDone);
    pAttempt->bRecovery = bRecovery;
    pAttempt->pOwner = this;
    m_pAttempt = pAttempt;
    m_helper = std::thread([pAttempt] {
        NameThisThread("link connect");
        std::string strEntry;
        const int fd = ConnectFirstEntry(pAttempt->plan, &pAttempt->cancel, strEntry);
        pAttempt->fd = fd;
        pAttempt->strEntry = strEntry;
        pAttempt->bHandedOver.store(true);
        WindowHandOff().Post([pAttempt] {
            if (pAttempt->pOwner) pAttempt->pOwner->FinishAttempt(pAttempt);
        });
    });
    return true;
}

void CLinkClient::FinishAttempt(const std::shared_ptr<structAttempt>& pAttempt)
{
    if (pAttempt != m_pAttempt) return;
    if (m_helper.joinable()) m_helper.join();
    m_pAttempt.reset();
    pAttempt->pOwner = nullptr;
    const int fd = pAttempt->fd;
    pAttempt->fd = -1;
    if (fd >= 0) {
        Install(fd, pAttempt->strEntry);
        // The server learns this copy's readiness over the new connection.
        if (pAttempt->bRecovery && CSyncState::GetInstance()->IsReady()) {
            CSyncState::GetInstance()->Reset();
            CSyncState::GetInstance()->SetReady();
        }
    }
    // A failed recovery leaves the old connection in place, still running.
    if (pAttempt->fnDone) pAttempt->fnDone(fd >= 0);
}

void CLinkClient::CancelAttempt()
{
    if (m_pAttempt) {
        m_pAttempt->pOwner = nullptr;
        m_pAttempt->cancel.Cancel();
        m_pAttempt.reset();
    }
    if (m_helper.joinable()) m_helper.join();
}

void CLinkClient::Install(int fd, const std::string& strEntry)
{
    // 4. of the connect: the connection passes every command from the start;
    // the password stays out of it.
    auto pNew = std::make_unique<CLinkConnection>(fd, pMasterQueue, ELinkSide::eClientSide);
    pNew->strClientName = strClientName;
    pNew->nLastReceivedAt = static_cast<std::int32_t>(Now());
    // The connection it replaces (recovery) goes now.
    if (pConnection) ShutdownSocket(pConnection->nSocket);
    pConnection = std::move(pNew);
    nSocket = pConnection->nOrigin;
    // 5. of the start.
    bRunning.store(true);
    Log(Prefix() + "Signing on to server: " + strEntry, 1);
    const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, strPassword, strClientName, "1.01");
    pConnection->pSendQueue->Push(signOn.data(), static_cast<std::uint32_t>(signOn.size()));
}

std::uint32_t CLinkClient::Resolve(const std::string& strHost, int nPort)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    const std::string strService = std::to_string(nPort);
    if (::getaddrinfo(strHost.c_str(), strService.c_str(), &hints, &pList) != 0) return 0;
    std::uint32_t nResult = 0;
    for (addrinfo* p = pList; p; p = p->ai_next) {
        if (p->ai_family != AF_INET) continue;
        nResult = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
        break;
    }
    ::freeaddrinfo(pList);
    return nResult;
}

std::string CLinkClient::GetAddressText(const std::string& strHost, int nPort)
{
    in_addr addr{};
    addr.s_addr = Resolve(strHost, nPort);
    char szAddress[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr, szAddress, sizeof szAddress);
    return szAddress;
}

void CLinkClient::Stop()
{
    // A start or recovery in progress is called off first: no connection
    // comes in after a stop.
    CancelAttempt();
    if (!pConnection) return;
    Log(Prefix() + "Stopped as client.", 1);
    ShutdownSocket(pConnection->nSocket);
    pConnection.reset();
    bRunning.store(false);
    nSocket = -1;
}

void CLinkClient::OnMessage(const std::uint8_t* pBytes, std::uint32_t nBytes)
{
    structLinkMessage header;
    if (!DecodeLinkMessage(pBytes, nBytes, header)) return;
    // 1. Only what came from the server is a sign of life: this copy's own
    // rows say nothing about whether the server is still there.
    if (pConnection && header.nOrigin != 0) pConnection->nLastReceivedAt = static_cast<std::int32_t>(Now());
    // 2. Chat lines go to the chat log.
    if (header.eCmd == eCMD_CHAT) {
        structChatMessage chat;
        if (DecodeChatMessage(pBytes, nBytes, chat)) CChatLog::GetInstance()->Add(chat.strText);
    }
    // 3.
    if (!bRunning.load() || !pConnection) return;
    // 4. This copy's own messages go to the server.
    if (ClientForwardsMessage(header.eCmd, header.nOrigin, CLinkRole::GetInstance()->IsSharedScoreboard()))
        pConnection->pSendQueue->Push(pBytes, nBytes);
    // 5. The server's answers.
    const bool bFlagSet = nBytes > 12 && pBytes[12] == 1;
    switch (header.eCmd) {
    case eCMD_SIGNON_OK:
        Log(Prefix() + "Signon accepted.", 1);
        Log("", 1);
        break;
    case eCMD_SIGNON_FAIL_WRONG_PASSWORD:
        bRejected = true;
        Log(Prefix() + "Signon rejected by SERVER - Wrong password.", 1);
        Stop();
        break;
    case eCMD_SIGNON_FAIL_INCOMPATIBLE_VERSION:
        bRejected = true;
        Log(Prefix() + "Signon rejected by SERVER - Incompatible Brexovant version.", 1);
        Stop();
        break;
    case eCMD_SYNC_GRANTED:
        Log(Prefix() + "Sync granted to client.", 2);
        CSyncState::GetInstance()->Grant();
        break;
    case eCMD_PING:
        AnswerPing(bFlagSet);
        break;
    case eCMD_PING_ACKNOWLEDGE:
        if (nBytes > 12 && pBytes[12] == 0) {
            const int nMs = static_cast<int>(Now() - static_cast<std::uint32_t>(pConnection->nPingSentAt));
            Log(Prefix() + "PING acknowledged from Server: " + std::to_string(nMs) + " milliSec.", 1);
        }
        break;
    default:
        break;
    }
}

void CLinkClient::SendPing(bool bSilent)
{
    if (!pConnection) return;
    pConnection->nPingSentAt = static_cast<std::int32_t>(Now());
    const std::vector<std::uint8_t> ping = EncodeBareCommand(eCMD_PING, bSilent ? 1 : 0);
    pConnection->pSendQueue->Push(ping.data(), static_cast<std::uint32_t>(ping.size()));
    if (!bSilent) Log(Prefix() + "PING the server.", 1);
}

void CLinkClient::AnswerPing(bool bSilent)
{
    pConnection->nPingSentAt = static_cast<std::int32_t>(Now());
    const std::vector<std::uint8_t> ack = EncodeBareCommand(eCMD_PING_ACKNOWLEDGE, bSilent ? 1 : 0);
    pConnection->pSendQueue->Push(ack.data(), static_cast<std::uint32_t>(ack.size()));
    if (!bSilent) Log(Prefix() + "Responding to PING from Server.", 1);
}

void CLinkClient::Watchdog()
{
    if (!bRunning.load() || !pConnection) return;
    // At most one recovery at a time.
    if (m_pAttempt && !m_pAttempt->bHandedOver.load()) return;
    const std::uint32_t nNow = Now();
    // 1.
    if (static_cast<std::uint32_t>(nNow - static_cast<std::uint32_t>(pConnection->nLastReceivedAt)) <=
        m_limits.nWatchdogMs)
        return;
    // 2.
    Log(Prefix() + "Server connection lost - Attempt recovery.", 1);
    pConnection->nLastReceivedAt = static_cast<std::int32_t>(nNow);
    // 3.-5. The start again, connecting on the helper thread: a later tick
    // puts the new connection in place of the old one and tells the server
    // this copy's readiness again.
    BeginStart(structLinkClientStart{pMasterQueue, strClientName, strPassword, m_strServerList, m_nPort});
    LaunchAttempt(nullptr, true);
}

std::string CLinkClient::GetLocalAddress()
{
    char szHost[256] = {};
    if (::gethostname(szHost, sizeof szHost - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* pList = nullptr;
        if (::getaddrinfo(szHost, nullptr, &hints, &pList) == 0) {
            std::string strFound;
            for (addrinfo* p = pList; p; p = p->ai_next) {
                auto* pIn = reinterpret_cast<sockaddr_in*>(p->ai_addr);
                char buf[INET_ADDRSTRLEN];
                if (::inet_ntop(AF_INET, &pIn->sin_addr, buf, sizeof buf) && std::string(buf).rfind("127.", 0) != 0) {
                    strFound = buf;
                    break;
                }
            }
            ::freeaddrinfo(pList);
            if (!strFound.empty()) return strFound;
        }
    }
    ifaddrs* pIfs = nullptr;
    std::string strResult = "127.0.0.1";
    if (::getifaddrs(&pIfs) == 0) {
        for (ifaddrs* p = pIfs; p; p = p->ifa_next) {
            if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
            if (!(p->ifa_flags & IFF_UP) || (p->ifa_flags & IFF_LOOPBACK)) continue;
            char buf[INET_ADDRSTRLEN];
            if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr, buf, sizeof buf)) {
                strResult = buf;
                break;
            }
        }
        ::freeifaddrs(pIfs);
    }
    return strResult;
}
