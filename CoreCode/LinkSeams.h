// What the message queue, the link coordination state and the multi-track
// configuration need of the instance link and of the settings store, reached
// through small interfaces. Until the engine installs the real ones, null
// forms serve: no link runs, the link log discards its lines and the link
// settings are read from the settings store (their defaults without one).
#pragma once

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
};

// The link log: level 1 lines are also shown in the link dialog.
class ILinkLog
{
public:
    virtual ~ILinkLog() = default;
    virtual void Add(const std::string& strText, int nLevel) = 0;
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

// Null forms.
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

// The installed forms (never null). Setting nullptr returns to the null form;
// the caller keeps ownership of what it installs.
ILinkRuntime& LinkRuntime();
void SetLinkRuntime(ILinkRuntime* pRuntime);
ILinkLog& LinkLog();
void SetLinkLog(ILinkLog* pLog);
ILinkSettings& LinkSettings();
void SetLinkSettings(ILinkSettings* pSettings);
