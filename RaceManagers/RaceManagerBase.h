// The interface of a race format. The base class holds the defaults, which
// make any race type behave as free practice until its own format exists.
#pragma once

#include <string>

class CRaceManagerBase
{
public:
    virtual ~CRaceManagerBase() = default;

    // A text handed over by the QR-code scanner (on the GUI thread).
    virtual void OnQRCodeScanned(const std::string& strText);
    // Whether choosing this format also stores it as LastTypeOfRace.
    virtual bool StoresLastTypeOfRace();
    // Sets the settings this format needs; true when something changed.
    virtual bool AdjustSettingsForRaceType();
    // The entry on the lane in the given heat and stint, -1 for none.
    virtual int GetEntryOnLane(int nLane, int nHeat, int nStint);
};

// The free-practice format.
class CRaceManagerPractice : public CRaceManagerBase
{
};
