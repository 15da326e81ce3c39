// What the conversions (CUtil) read of the settings, taken from a settings
// store's items: ShowTimeWith4Decimals, TrackSections and ResultFactor, free
// practice as the format. The settings store holds one over its own items and
// installs it for its lifetime where nothing else is installed; the engine's
// own reads the values through it.
#pragma once

#include "CoreCode/Foundation/UtilEnvironment.h"
#include "CoreCode/Settings/PersistBool.h"
#include "CoreCode/Settings/PersistDouble.h"
#include "CoreCode/Settings/PersistLong.h"

class CSettingsUtilEnvironment : public CDefaultUtilEnvironment
{
public:
    CSettingsUtilEnvironment(CPersistBool& showTimeWith4Decimals, CPersistLong& trackSections,
                             CPersistDouble& resultFactor)
        : m_showTimeWith4Decimals(showTimeWith4Decimals), m_trackSections(trackSections), m_resultFactor(resultFactor)
    {
    }
    bool ShowTimeWith4Decimals() override { return m_showTimeWith4Decimals.Get(); }
    int TrackSections() override { return m_trackSections.Get(); }
    double ResultFactor() override { return m_resultFactor.Get(); }

private:
    CPersistBool& m_showTimeWith4Decimals;
    CPersistLong& m_trackSections;
    CPersistDouble& m_resultFactor;
};
