// What the message queue, the link coordination state and the multi-track
// configuration need of the instance link and of the settings store, reached
// through small interfaces. Until the engine installs the real ones, null
// forms serve: no link runs, the link log discards its lines and the link
// settings are read from the settings store (their defaults without one).
#pragma once

#include "Platform/ProcessService.h"

#include <cstdint>
#include <string>

// The running state of the link server and client.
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

// The link log: level 1 lines are also shown in the link dialog.
class ILinkLog
{
public:
    virtual ~ILinkLog() = default;
    virtual void Add(const std::string& strText, int nLevel) = 0;
    // A line that a connection (nOrigin; 0 for this copy) may repeat without
    // end, of one kind (strKind: a command's name, a reason): the link log
    // writes the first of a second and sums up the rest. This form writes
    // every line.
    virtual void AddRepeated(std::int32_t nOrigin, const std::string& strKind, const std::string& strText, int nLevel)
    {
        (void)nOrigin;
        (void)strKind;
        Add(strText, nLevel);
    }
    // A line about a connection from strAddress that has not signed on (or
    // one refused before it had a connection), of one kind: the link log sums
    // these across connections by address and kind, so no peer, however often
    // it connects, writes more than a few lines a second. True when the line
    // was written now, false when it was only counted. This form writes every
    // line.
    virtual bool AddFromAddress(const std::string& strAddress, const std::string& strKind, const std::string& strText,
                                int nLevel)
    {
        (void)strAddress;
        (void)strKind;
        Add(strText, nLevel);
        return true;
    }
    // The peer address of connection nOrigin while it has not signed on:
    // its repeated lines (AddRepeated) are summed with those of its address.
    // An empty address ends that.
    virtual void SetOriginAddress(std::int32_t nOrigin, const std::string& strAddress)
    {
        (void)nOrigin;
        (void)strAddress;
    }
    // Writes the sum of every kind whose second is over (once per tick).
    virtual void FlushRepeated() {}
};

// The link settings of section "ScoreBoard".
class ILinkSettings
{
public:
    virtual ~ILinkSettings() = default;
    virtual long GetCoordinationMode() = 0;   // CoordinationMode
    virtual bool GetConvertToPoints() = 0;    // WEBConvertToPoints
    virtual long GetRemoteTrackNumber() = 0;  // RemoteTrackNumber
};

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

// Null forms.
class CNullLinkHandOver : public ILinkHandOver
{
public:
    void ClientOnMessage(const std::uint8_t*, std::uint32_t) override {}
    void ServerHandleMessage(const std::uint8_t*, std::uint32_t) override {}
    void StopServer() override {}
    void StopClient() override {}
    void OnScoreboardTick() override {}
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

class CNullLinkLog : public ILinkLog
{
public:
    void Add(const std::string&, int) override {}
};

// Reads the items of g_pSettings; an item the store does not hold, or no
// store at all, gives the setting's default (2, off, 1).
class CDefaultLinkSettings : public ILinkSettings
{
public:
    long GetCoordinationMode() override;
    bool GetConvertToPoints() override;
    long GetRemoteTrackNumber() override;
};

// The process-wide forms (never null: the null forms and the settings read
// from the store until others are installed).
class CLinkRuntimeSeam : public CProcessService<CLinkRuntimeSeam, ILinkRuntime, CNullLinkRuntime>
{
public:
    static constexpr const char* kName = "LinkRuntime";
};
inline ILinkRuntime& LinkRuntime() { return CLinkRuntimeSeam::Get(); }

class CLinkLogSeam : public CProcessService<CLinkLogSeam, ILinkLog, CNullLinkLog>
{
public:
    static constexpr const char* kName = "LinkLog";
};
inline ILinkLog& LinkLog() { return CLinkLogSeam::Get(); }

class CLinkSettingsSeam : public CProcessService<CLinkSettingsSeam, ILinkSettings, CDefaultLinkSettings>
{
public:
    static constexpr const char* kName = "LinkSettings";
};
inline ILinkSettings& LinkSettings() { return CLinkSettingsSeam::Get(); }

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
