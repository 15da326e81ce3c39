// The client side of the instance link: one connection to a link server,
// signed on with the raceway name and the link password; it forwards what
// this copy posts and acts on the server's answers, grants and pings.
// Everything but the address functions runs on the GUI thread.
#pragma once
#include "LinkServer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CQueue;
class CLinkConnection;

class CLinkClient
{
public:
    static CLinkClient* GetInstance();
    static void DestroyInstance();
    // The one object when it exists, else nullptr (never creates it).
    static CLinkClient* PeekInstance() { return s_pInstance; }

    CLinkClient() = default;
    // Stops a running client first.
    ~CLinkClient();
    CLinkClient(const CLinkClient&) = delete;
    CLinkClient& operator=(const CLinkClient&) = delete;

    // Tries the ';'-separated entries of strServerList in order; true when a
    // connection was made and the sign-on sent.
    bool Start(CQueue* pMasterQueue, const std::string& strClientName, const std::string& strPassword,
               const std::string& strServerList, int nPort);
    void Stop();
    // One message of the link message queue (the caller keeps it).
    void OnMessage(const std::uint8_t* pMessage, std::uint32_t nLength);
    // Reconnects when the server has been silent too long.
    void Watchdog();
    void SendPing(bool bSilent);

    bool IsRunning() const { return bRunning.load(); }
    bool IsRejected() const { return bRejected; }
    void ClearRejected() { bRejected = false; }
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
    bool Connect(const std::string& strServer, int nPort);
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
    static CLinkClient* s_pInstance;
};
