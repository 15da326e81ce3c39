// A temporary data folder with a settings store over its Brexovant.ini, for
// the tests of the lanes and the entry list. Everything it creates is
// destroyed again at the end of the test.
#pragma once

#include "ActiveLanes.h"
#include "Digital.h"
#include "DistanceMath.h"
#include "IniFile.h"
#include "LaneColours.h"
#include "LaneServicesHost.h"
#include "ProgramSettings.h"
#include "SpeedDisplay.h"
#include "TestSupport.h"

// The texts these services show, whatever the dictionary holds.
class CLaneTestContext : public CTestAppContext
{
public:
    using CTestAppContext::CTestAppContext;
    std::string GetText(int nNumber) override
    {
        switch (nNumber) {
        case 148: return "Gray";
        case 681: return "MPH";
        case 682: return "Km/h";
        default: return CTestAppContext::GetText(nNumber);
        }
    }
};

// A host whose answers a test sets.
class CTestLaneHost : public ILaneServicesHost
{
public:
    bool IsResultInLaps() override { return bResultInLaps; }
    bool SupportsDecoderModes() override { return bDecoderModes; }
    std::string Translate(const std::string& strEnglish) override
    {
        return strEnglish == "White" ? std::string("Weiss") : strEnglish;
    }

    bool bResultInLaps = true;
    bool bDecoderModes = false;
};

class CLaneFixture : public CFoundationFixture
{
public:
    CLaneFixture() : m_laneContext(m_dir.Path())
    {
        SetAppContext(&m_laneContext);
        SetLaneServicesHost(&m_host);
        MakeSettings();
    }
    ~CLaneFixture()
    {
        DestroyServices();
        delete g_pSettings;
        g_pSettings = nullptr;
        SetLaneServicesHost(nullptr);
        SetAppContext(&m_context);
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

    CLaneTestContext m_laneContext;
    CTestLaneHost m_host;

private:
    void MakeSettings() { g_pSettings = new CProgramSettings(m_laneContext.GetIniFileName()); }
    static void DestroyServices()
    {
        CLaneColours::DestroyInstance();
        CActiveLanes::DestroyInstance();
        CDistanceMath::DestroyInstance();
        CSpeedDisplay::DestroyInstance();
        CDigital::DestroyInstance();
    }
};
