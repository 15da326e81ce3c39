// The client side of the instance link: one connection to a link server,
// signed on with the raceway name and the link password; it forwards what
// this copy posts and acts on the server's answers, grants and pings.
// Everything but the address functions and the helper thread that connects
// for a start or a recovery runs on the GUI thread.
#pragma once
#include "Network/Link/LinkTimeLimits.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CQueue;
class CLinkConnection;

// What a start of the client needs, as copies taken on the GUI thread (text
// settings are read there only): the helper thread that connects reads
// nothing else.
struct structLinkClientStart
{
    CQueue* pMasterQueue = nullptr;
    std::string strClientName;  // TrkSetup/RacewayName
    std::string strPassword;    // ScoreBoard/Password, plain
    std::string strServerList;  // ScoreBoard/ServerName, entries separated by ';'
    int nPort = 0;              // ScoreBoard/PortNumber
};

class CLinkClient
{
public:
    static CLinkClient* GetInstance();
    static void DestroyInstance();
    // The one object when it exists, else nullptr (never creates it).
    static CLinkClient* PeekInstance() { return s_pInstance; }

    CLinkClient() = default;
    // Stops a running client first, and a start in progress.
    ~CLinkClient();
    CLinkClient(const CLinkClient&) = delete;
    CLinkClient& operator=(const CLinkClient&) = delete;

    // Tries the ';'-separated entries of strServerList in order, on the
    // calling thread; true when a connection was made and the sign-on sent.
    bool Start(CQueue* pMasterQueue, const std::string& strClientName, const std::string& strPassword,
               const std::string& strServerList, int nPort);
    // The same start without blocking the caller: a helper thread connects,
    // and a later tick (through WindowHandOff()) puts the connection in place,
    // sends the sign-on and then calls fnDone(true); fnDone(false) when no
    // entry connected. False, and nothing happens, while another start or a
    // recovery is in progress. A Stop before the result calls nothing.
    bool StartInBackground(const structLinkClientStart& start, std::function<void(bool)> fnDone);
    // Also calls off a start or recovery in progress and waits for its helper.
    void Stop();
    // One message of the link message queue (the caller keeps it).
    void OnMessage(const std::uint8_t* pMessage, std::uint32_t nLength);
    // Reconnects (on the helper thread) when the server has been silent too long.
    void Watchdog();
    void SendPing(bool bSilent);

    bool IsRunning() const { return bRunning.load(); }
    bool IsRejected() const { return bRejected; }
    void ClearRejected() { bRejected = false; }
    // A start or recovery is connecting on the helper thread, or its result
    // waits to be put in place.
    bool IsStarting() const { return m_pAttempt != nullptr; }
    int GetSocket() const { return nSocket; }
    std::string GetClientName() const { return strClientName; }

    void SetClock(std::function<std::uint32_t()> fnNow) { m_fnNow = std::move(fnNow); }
    void SetTimeLimits(const structLinkTimeLimits& limits) { m_limits = limits; }

    // The host name resolved, else the first IPv4 address of an interface
    // that is up, else "127.0.0.1".
    static std::string GetLocalAddress();
    // The dotted IPv4 text of a host ("0.0.0.0" when it does not resolve).
    static std::string GetAddressText(const std::string& strHost, int nPort);
    // The host's first IPv4 address in network byte order; 0 when none.
    static std::uint32_t Resolve(const std::string& strHost, int nPort);

private:
    struct structAttempt;

    // Keeps the copies and writes the first line of a start.
    void BeginStart(const structLinkClientStart& start);
    // Puts a connected socket in place (replacing an earlier connection) and sends the sign-on.
    void Install(int fd, const std::string& strEntry);
    // On the GUI thread: the helper's result.
    void FinishAttempt(const std::shared_ptr<structAttempt>& pAttempt);
    bool LaunchAttempt(std::function<void(bool)> fnDone, bool bRecovery);
    void CancelAttempt();
    void AnswerPing(bool bSilent);
    void Log(const std::string& strText, int nLevel);
    std::string Prefix() const;
    std::uint32_t Now() const;

    bool bRejected = false;
    int nSocket = -1;
    std::unique_ptr<CLinkConnection> pConnection;
    std::atomic<bool> bRunning{false};
    CQueue* pMasterQueue = nullptr;
    std::string strClientName;
    std::string strPassword;
    std::string m_strServerList;
    int m_nPort = 0;
    std::function<std::uint32_t()> m_fnNow;
    structLinkTimeLimits m_limits;
    // The start or recovery in progress (at most one) and its helper thread.
    std::shared_ptr<structAttempt> m_pAttempt;
    std::thread m_helper;
    static CLinkClient* s_pInstance;
};
