// The program's form of the race formats' option dialogs
// (RaceTypeOptionDialogs.h): the option windows of the move-up, Crash & Burn
// and US Nationals formats, each modal over the active window.
#pragma once

#include "RaceManagers/RaceTypeOptionDialogs.h"

#include <string>

class CQtRaceTypeOptionDialogs : public IRaceTypeOptionDialogs
{
public:
    bool ShowMoveUpDialog(std::string& strSeeding, std::string& strAdvancing) override;
    bool ShowCrashAndBurnDialog(std::string& strCallsPerStint, std::string& strDuration) override;
    bool ShowUSNationalsDialog() override;
};
