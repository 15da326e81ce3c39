// The link server and client as the rest of the program reaches them: the
// running state behind ILinkRuntime and the scoreboard tick's hand-over
// behind ILinkHandOver. Install() puts both in place, Remove() takes them
// out again (before the server and the client are deleted).
#pragma once
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"

class CLinkPlugIn : public ILinkRuntime, public ILinkHandOver
{
public:
    static void Install();
    static void Remove();
    // Installs each seam that still has its null form; takes out only what it installed.
    static void InstallIfNone();
    static void RemoveIfInstalled();

    bool IsServerRunning() override;
    bool IsClientRunning() override;
    int GetClientSocket() override;
    std::string GetClientName() override;
    std::string GetServerName() override;
    std::string GetSignedOnName(int nOrigin) override;

    void ClientOnMessage(const std::uint8_t* pMessage, std::uint32_t nLength) override;
    void ServerHandleMessage(const std::uint8_t* pMessage, std::uint32_t nLength) override;
    void StopServer() override;
    void StopClient() override;
    // The server's sign-on deadline and housekeeping, the client's watchdog.
    void OnScoreboardTick() override;
};
