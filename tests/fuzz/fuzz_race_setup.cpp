// Race-setup files come from outside (the setup folder, a linked copy, a
// checkpoint's copy): whatever values a file holds, the race setup window
// either refuses it, naming a key (or none for a file of no settings at
// all), or takes it, and a setup it took saves and loads to the same file
// text once saved (while its durations are ones the window accepts); and the
// running program takes the same file as a checkpoint's setup: the engine's
// race type, round, heat and stint follow it, and the race format starts a
// stint, runs its clock and is reset without a fatal error.
//
// Input: the race-setup file.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
void Check(bool bOk)
{
    if (!bOk) std::abort();
}

void WriteFile(const std::string& strPath, const std::string& strBytes)
{
    if (FILE* f = std::fopen(strPath.c_str(), "wb")) {
        std::fwrite(strBytes.data(), 1, strBytes.size(), f);
        std::fclose(f);
    }
}

// The setup window without its window (nothing is shown or asked).
class CFileSetup : public CSetupDlgLogic
{
public:
    CFileSetup() : CSetupDlgLogic(*g_pSettings) {}

protected:
    bool TimerSupportsLapRaces() override { return true; }
    bool HasPowerMask() override { return false; }
    bool IsDebugLayout() override { return false; }
    bool CurrentHasRaceConfigDialog() override { return false; }
    int CountActiveLanes() override { return 4; }
    bool IsLinkActive() override { return false; }
    uint32_t GetTime() override { return 0; }
    void EndProcessForRestart(int) override { std::abort(); }
};

// Durations are shown as H:MM:SS and read back by the time reader, which is
// exact for every duration the window accepts (a day at most) but drifts by
// seconds for durations of years, which the window refuses when confirmed.
bool DurationsWithinADay(const CSetupDlgData& d)
{
    for (const std::string* pText : {&d.m_strStintTime, &d.m_strIntermission, &d.m_strWarmUpTime,
                                     &d.m_strDriveHomeTime, &d.m_strQualTime, &d.m_strQualTime2, &d.m_strQualTime3,
                                     &d.m_strQualIntermission, &d.m_strQualByeRoundPenalty})
        if (SetupSeconds(*pText) > 86400) return false;
    return true;
}

struct structFuzzBed
{
    structFuzzBed()
    {
        strDir = FuzzTempDir("fuzz_race_setup");
        ::setenv("XDG_RUNTIME_DIR", strDir.c_str(), 1);
        WriteFile(strDir + "Brexovant.ini", "[TrkSetup]\r\nNumberOfLanes=4\r\n");
        pWiring = new CCoreWiring(std::vector<std::string>{"brexovant", "path=" + strDir});
        pEngine = &pWiring->Engine();
        // Drivers in the lanes, so the stint's start has entries to clear.
        CEntryList* pEntries = CEntryList::GetInstance();
        for (int i = 0; i < 6; ++i) pEntries->SetDriver(i, "Driver " + std::to_string(i));
        for (int i = 0; i < 4; ++i) pEngine->m_lanes[i].nEntry = i;
        strLive = ReadWholeFile(strDir + "Brexovant.ini");
    }
    static std::string ReadWholeFile(const std::string& strPath)
    {
        std::string s;
        if (FILE* f = std::fopen(strPath.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }
    std::string strDir, strLive;
    CCoreWiring* pWiring = nullptr;
    CEngine* pEngine = nullptr;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static structFuzzBed* s_pBed = new structFuzzBed();
    const std::string strFile = s_pBed->strDir + "Setups/Fuzzed";
    const std::string strAgain = s_pBed->strDir + "Setups/Again";
    ::mkdir((s_pBed->strDir + "Setups").c_str(), 0700);
    WriteFile(strFile, std::string(reinterpret_cast<const char*>(data), size));
    // The live settings as they were before each input.
    WriteFile(s_pBed->strDir + "Brexovant.ini", s_pBed->strLive);
    ::unlink(strAgain.c_str());
    IniForgetCache();
    delete g_pSettings;
    g_pSettings = new CProgramSettings(s_pBed->strDir + "Brexovant.ini");

    // 1. The setup window loads the file.
    {
        CFileSetup setup;
        std::string strBadKey;
        if (!setup.LoadRaceSetup(strFile, &strBadKey)) {
            // Refused: a value out of its range, its key named, or a file of
            // no settings at all (no section, NUL bytes), no key named.
            Check(!strBadKey.empty() || IniGetFault(strFile).bNoSettings);
        } else {
            Check(IsValidUtf8(setup.m_data.m_strRaceType) && IsValidUtf8(setup.m_data.m_strEvent));
            (void)ValidateSetupFields(setup.m_data, *g_pSettings);
            // Saved and loaded again, it saves the same text from then on (the
            // first load may trim blanks and quotes at the ends of values, as
            // the INI reader does).
            WriteFile(strAgain, setup.GetCurrentRaceSetupAsString());
            CFileSetup again;
            Check(again.LoadRaceSetup(strAgain));
            const std::string strText = again.GetCurrentRaceSetupAsString();
            WriteFile(strAgain, strText);
            CFileSetup third;
            Check(third.LoadRaceSetup(strAgain));
            if (DurationsWithinADay(third.m_data)) Check(third.GetCurrentRaceSetupAsString() == strText);
        }
    }

    // 2. The running program takes the file as a checkpoint's setup.
    CEngine& engine = *s_pBed->pEngine;
    g_pSettings->LoadRaceSetup(strFile);
    g_pSettings->PushRaceStateToEngine(engine);
    Check(engine.GetRound() == g_pSettings->Round.Get() && engine.GetHeat() == g_pSettings->Heat.Get() &&
          engine.GetStint() == g_pSettings->Stint.Get());
    std::shared_ptr<CRaceManagerBase> pFormat = engine.GetRaceManagerShared();
    Check(pFormat != nullptr);
    pFormat->StartOfStint();
    (void)engine.GetRaceTypeAndDurationXlateText();
    (void)engine.IsPredictionShown();
    (void)pFormat->StartRaceClock();
    CWatch* pWatch = CWatch::GetInstance();
    (void)pWatch->GetRemainingSeconds();
    (void)pWatch->FormatClock();
    engine.ResetHeat();
    Check(!pWatch->IsRunning());
    return 0;
}
