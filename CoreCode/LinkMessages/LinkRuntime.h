// The running state of the instance link (its server and client) as the
// message queue, the link coordination state and the multi-track
// configuration see it. Until the core's wiring installs the link, the null
// form serves: no link runs.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class ILinkRuntime
{
public:
    virtual ~ILinkRuntime() = default;
    virtual bool IsServerRunning() = 0;
    virtual bool IsClientRunning() = 0;
    // The client's current connection: its socket number and the client name.
    virtual int GetClientSocket() = 0;
    virtual std::string GetClientName() = 0;
    // The server's computer name.
    virtual std::string GetServerName() = 0;
    // The track name the connection of nOrigin signed on with at this copy's
    // server; empty when it is unknown (no server, not signed on).
    virtual std::string GetSignedOnName(int nOrigin)
    {
        (void)nOrigin;
        return std::string();
    }
};

class CNullLinkRuntime : public ILinkRuntime
{
public:
    bool IsServerRunning() override { return false; }
    bool IsClientRunning() override { return false; }
    int GetClientSocket() override { return 0; }
    std::string GetClientName() override { return std::string(); }
    std::string GetServerName() override { return std::string(); }
};

// The process-wide form (never null: the null form until the link is installed).
class CLinkRuntimeSeam : public CProcessService<CLinkRuntimeSeam, ILinkRuntime, CNullLinkRuntime>
{
public:
    static constexpr const char* kName = "LinkRuntime";
};
inline ILinkRuntime& LinkRuntime() { return CLinkRuntimeSeam::Get(); }
