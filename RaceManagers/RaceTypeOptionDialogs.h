// The option dialogs of the race formats that have one (move-up: seeding and
// advancing; Crash & Burn: track calls per stint and their duration; US
// Nationals: the stage sizes), as the formats' race-config operation opens
// them from the race setup dialog. The gui installs the real dialogs; until
// then the null form shows nothing and changes nothing. GUI thread only.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class IRaceTypeOptionDialogs
{
public:
    virtual ~IRaceTypeOptionDialogs() = default;
    // Each opens its dialog modally with the texts; true (and the texts
    // changed as the user left them) on OK, false and nothing changed else.
    virtual bool ShowMoveUpDialog(std::string& strSeeding, std::string& strAdvancing) = 0;
    virtual bool ShowCrashAndBurnDialog(std::string& strCallsPerStint, std::string& strDuration) = 0;
    // The US Nationals dialog reads and writes the USNationals_ settings
    // itself; true on OK. Until a dialog is installed nothing is shown.
    virtual bool ShowUSNationalsDialog() { return false; }
};

class CNullRaceTypeOptionDialogs : public IRaceTypeOptionDialogs
{
public:
    bool ShowMoveUpDialog(std::string&, std::string&) override { return false; }
    bool ShowCrashAndBurnDialog(std::string&, std::string&) override { return false; }
};

// The process-wide dialogs (never null: the null form until one is installed).
class CRaceTypeOptionDialogsSeam : public CProcessService<CRaceTypeOptionDialogsSeam, IRaceTypeOptionDialogs, CNullRaceTypeOptionDialogs>
{
public:
    static constexpr const char* kName = "RaceTypeOptionDialogs";
};
inline IRaceTypeOptionDialogs& RaceTypeOptionDialogs() { return CRaceTypeOptionDialogsSeam::Get(); }
