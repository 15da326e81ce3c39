// A temporary data folder with a settings store over its Brexovant.ini, for
// the tests of the lanes and the entry list. Everything it creates is
// destroyed again at the end of the test.
#pragma once

#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/RaceModel/LaneServicesHost.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Timing/Digital.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

// A host whose answers a test sets.
class CTestLaneHost : public ILaneServicesHost
{
public:
    bool IsResultInLaps() override { return bResultInLaps; }
    bool SupportsDecoderModes() override { return bDecoderModes; }

    bool bResultInLaps = true;
    bool bDecoderModes = false;
};

class CLaneFixture : public CFoundationFixture
{
public:
    CLaneFixture()
    {
        MakeSettings();
    }
    ~CLaneFixture()
    {
        DestroyServices();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    // The services as after a restart: built again from the files.
    void Restart()
    {
        DestroyServices();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
        MakeSettings();
    }
    std::string EntryFile() const { return m_dir.File("BrexovantEntry.ini"); }

    CTestLaneHost m_host;
    CScopedService<CLaneServicesHostSeam> m_laneServicesHostInstalled{&m_host};

private:
    void MakeSettings() { g_pSettings = new CProgramSettings(m_context.GetIniFileName()); }
    static void DestroyServices()
    {
        CEntryList::DestroyInstance();
        CLaneColours::DestroyInstance();
        CActiveLanes::DestroyInstance();
        CDistanceMath::DestroyInstance();
        CSpeedDisplay::DestroyInstance();
        CDigital::DestroyInstance();
    }
};
