// The hand-over from the scoreboard's tick to the instance link's running
// sides. Until the core's wiring installs the link, the null form serves: no
// link runs.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>

// The scoreboard's tick hands every message of the link message queue to the
// running sides of the link before it applies the message itself, stops a
// side on this copy's own close command, and gives the link its per-tick
// housekeeping (sign-on deadline, pings, time-outs, the client's recovery).
// Called on the GUI thread only.
class ILinkHandOver
{
public:
    virtual ~ILinkHandOver() = default;
    // The client forwards this copy's messages and handles the server's answers.
    virtual void ClientOnMessage(const std::uint8_t* pMessage, std::uint32_t nLength) = 0;
    // The server handles sign-on, sync, ping and chat and relays to its connections.
    virtual void ServerHandleMessage(const std::uint8_t* pMessage, std::uint32_t nLength) = 0;
    virtual void StopServer() = 0;
    virtual void StopClient() = 0;
    // Once per scoreboard tick, after the queue was drained.
    virtual void OnScoreboardTick() = 0;
};

class CNullLinkHandOver : public ILinkHandOver
{
public:
    void ClientOnMessage(const std::uint8_t*, std::uint32_t) override {}
    void ServerHandleMessage(const std::uint8_t*, std::uint32_t) override {}
    void StopServer() override {}
    void StopClient() override {}
    void OnScoreboardTick() override {}
};

// The process-wide form (never null: the null form until the link is installed).
class CLinkHandOverSeam : public CProcessService<CLinkHandOverSeam, ILinkHandOver, CNullLinkHandOver>
{
public:
    static constexpr const char* kName = "LinkHandOver";
};
inline ILinkHandOver& LinkHandOver() { return CLinkHandOverSeam::Get(); }

// One message of the link message queue to the link's running sides, the
// client first, then the server (the scoreboard tick, before its own dispatch).
void HandMessageToLink(const std::uint8_t* pMessage, std::uint32_t nLength);

// This copy's own eCMD_CLOSE_SERVER or eCMD_CLOSE_CLIENT stops that side of
// the link through LinkHandOver(); one that arrived from a peer (nOrigin not
// 0) changes nothing. Any other command is left alone.
void ApplyLinkCloseCommand(std::int32_t eCmd, std::int32_t nOrigin);
