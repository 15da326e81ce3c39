// The link settings of section "ScoreBoard" as the message queue, the link
// coordination state and the multi-track configuration read them. Until
// others are installed, they are read from the settings store (their
// defaults without one).
#pragma once

#include "Platform/Processes/ProcessService.h"

class ILinkSettings
{
public:
    virtual ~ILinkSettings() = default;
    virtual long GetCoordinationMode() = 0;   // CoordinationMode
    virtual bool GetConvertToPoints() = 0;    // WEBConvertToPoints
    virtual long GetRemoteTrackNumber() = 0;  // RemoteTrackNumber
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

// The process-wide form (never null: the settings read from the store until
// others are installed).
class CLinkSettingsSeam : public CProcessService<CLinkSettingsSeam, ILinkSettings, CDefaultLinkSettings>
{
public:
    static constexpr const char* kName = "LinkSettings";
};
inline ILinkSettings& LinkSettings() { return CLinkSettingsSeam::Get(); }
