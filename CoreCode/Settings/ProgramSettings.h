// The settings store: every setting of Brexovant.ini as one persisted item
// (PersistBase.h, a header for each kind), built in catalogue order from
// SettingsCatalogue.inc. One store over the settings file lives for the whole
// run (g_pSettings); further stores are built over other files when a dialog
// needs a second whole set of values (race-setup files).
//
// Callers read and change items directly:
//   g_pSettings->NumberOfLanes.Get()
//   g_pSettings->RaceType.Set("Heat race")
//   g_pSettings->LaneRotation[i].Get()          (families index from 0)
// A key that begins with a digit has the member prefix "Key"
// (Key10SecWarning); a family's member is its key without the number, except
// the two lists whose stem is also a single setting (RaceClassList,
// ResultSetList).
#pragma once

#include "CoreCode/Settings/PersistBase.h"
#include "CoreCode/Settings/PersistBool.h"
#include "CoreCode/Settings/PersistCString.h"
#include "CoreCode/Settings/PersistDouble.h"
#include "CoreCode/Settings/PersistFamily.h"
#include "CoreCode/Settings/PersistFilename.h"
#include "CoreCode/Settings/PersistLong.h"
#include "CoreCode/Settings/PersistPassword.h"
#include "CoreCode/Settings/RaceStateReceiver.h"
#include "CoreCode/Settings/SettingsUtilEnvironment.h"
#include "Platform/Processes/ProcessService.h"

#include <string>
#include <vector>

class CProgramSettings
{
public:
    explicit CProgramSettings(const std::string& strIniFile);
    ~CProgramSettings();  // writes nothing
    CProgramSettings(const CProgramSettings&) = delete;
    CProgramSettings& operator=(const CProgramSettings&) = delete;

    const std::string& GetIniFile() const { return m_strIniFile; }

    // Makes the system put what was written to the store's file (or another
    // INI file) on disk; a batch in progress on that file is written at once.
    void Flush();
    static void FlushFile(const std::string& strFile);

    // Writes the 61 race options to section "Options" of the file (in one
    // replace of the file); MaxDriversPerHeat is not written.
    void SaveRaceSetup(const std::string& strFile);
    // Reads the 61 race options and MaxDriversPerHeat from the file into
    // memory; a key the file lacks gives the item's default. The store's own
    // file is not written.
    void LoadRaceSetup(const std::string& strFile);
    // Round, Heat, Stint and RaceType to the registered engine (nothing when
    // none is registered), or to the given receiver.
    void PushRaceStateToEngine();
    void PushRaceStateToEngine(IRaceStateReceiver& receiver);

    // What the conversions read of this store (ShowTimeWith4Decimals,
    // TrackSections, ResultFactor).
    IUtilEnvironment& UtilEnvironment() { return m_utilEnvironment; }

    // Every item in catalogue order.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CPersistBase* GetItem(int nIndex);
    // The item of a key (compared without regard to case), or nullptr.
    CPersistBase* FindItem(const std::string& strKey);
    // The race options in the order in which race-setup files are written.
    std::vector<CPersistBase*> GetRaceSetupItems();

private:
    // Declared first: every item is built over it.
    std::string m_strIniFile;

public:
#define BX_SETTING(Type, Section, Key, Member, Default) CPersist##Type Member;
#define BX_SETTING_FAMILY(Type, Section, Key, Member, Count, FirstNumber, Default) \
    CPersistFamily<CPersist##Type> Member;
#include "CoreCode/Settings/SettingsCatalogue.inc"
#undef BX_SETTING
#undef BX_SETTING_FAMILY

private:
    std::vector<CPersistBase*> m_items;
    // What the conversions read of the settings while the store lives.
    CSettingsUtilEnvironment m_utilEnvironment{ShowTimeWith4Decimals, TrackSections, ResultFactor};
};

// The store over the settings file; built and deleted by the engine.
extern CProgramSettings* g_pSettings;

// The lanes of the track: setting NumberOfLanes held to 0..8 (8 while there
// is no store).
int TrackLaneCount();
// Race duration style 3 (setting RaceDurationStyle): every lane drives the
// stint's laps and the time it takes decides; false while there is no store.
bool EveryLaneDrivesTheLaps();
