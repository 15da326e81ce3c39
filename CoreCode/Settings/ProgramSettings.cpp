#include "CoreCode/Settings/ProgramSettings.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/UtilEnvironment.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"

#include <algorithm>
#include <memory>

// Defaults that are not plain constants (lane rotation, colours, language,
// heat sizes) come from here when the catalogue uses them.
#if __has_include("SettingsDefaults.h")
#include "CoreCode/Settings/SettingsDefaults.h"
#endif

CProgramSettings* g_pSettings = nullptr;

int TrackLaneCount()
{
    const CProgramSettings* pSettings = g_pSettings;
    return pSettings ? static_cast<int>(std::clamp<long>(pSettings->NumberOfLanes.Get(), 0, 8)) : 8;
}

bool EveryLaneDrivesTheLaps()
{
    const CProgramSettings* pSettings = g_pSettings;
    return pSettings && pSettings->RaceDurationStyle.Get() == 3;
}

namespace {
// "LaneRotation%d" and 3 -> "LaneRotation3".
std::string FamilyKey(const char* pszFormat, int nNumber)
{
    std::string strKey = pszFormat;
    const size_t nAt = strKey.find("%d");
    if (nAt != std::string::npos) strKey.replace(nAt, 2, std::to_string(nNumber));
    return strKey;
}

// The settings file holds secrets: it is kept readable by its owner only,
// from the first write the items make while they are built.
const std::string& MarkSettingsFile(const std::string& strIniFile)
{
    const std::string strPath = ToNativePath(strIniFile);
    const std::string strSettings = ToNativePath(AppContext().GetIniFileName());
    if (strPath == strSettings || NameOf(strPath) == "Brexovant.ini") IniSetPrivate(strPath);
    return strIniFile;
}
}  // namespace

// Items are built in table order, so a default may read an item built earlier.
CProgramSettings::CProgramSettings(const std::string& strIniFile)
    : m_strIniFile(MarkSettingsFile(strIniFile))
#define BX_SETTING(Type, Section, Key, Member, Default) , Member(Section, Key, Default, m_strIniFile)
#define BX_SETTING_FAMILY(Type, Section, Key, Member, Count, FirstNumber, Default)                        \
    , Member(Count, [this](int i) {                                                                       \
        return std::make_unique<CPersist##Type>(Section, FamilyKey(Key, i + (FirstNumber)), Default,      \
                                                m_strIniFile);                                            \
    })
#include "CoreCode/Settings/SettingsCatalogue.inc"
#undef BX_SETTING
#undef BX_SETTING_FAMILY
{
    TRACE_ENTER();
#define BX_SETTING(Type, Section, Key, Member, Default) m_items.push_back(&Member);
#define BX_SETTING_FAMILY(Type, Section, Key, Member, Count, FirstNumber, Default) \
    for (int n = 0; n < Member.GetCount(); ++n) m_items.push_back(&Member[n]);
#include "CoreCode/Settings/SettingsCatalogue.inc"
#undef BX_SETTING
#undef BX_SETTING_FAMILY
    // A file is outside input: a duration style the race clock does not know
    // would end the program at its first tick.
    RaceDurationStyle.SetReadRange(0, 3, 0);
    // A file that could not be read is told once; the store keeps running on
    // what it read, and nothing is written to that file.
    ReportIniFault(m_strIniFile);
    // The conversions read this store's values, unless something else is
    // installed for them (the engine's context).
    CUtilEnvironmentSeam::InstallIfNone(&m_utilEnvironment);
}

CProgramSettings::~CProgramSettings() { CUtilEnvironmentSeam::Remove(&m_utilEnvironment); }

CPersistBase* CProgramSettings::GetItem(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < GetItemCount(), "settings item index out of bounds");
    return m_items[static_cast<size_t>(nIndex)];
}

CPersistBase* CProgramSettings::FindItem(const std::string& strKey)
{
    for (CPersistBase* pItem : m_items)
        if (EqualsNoCase(pItem->GetKey(), strKey)) return pItem;
    return nullptr;
}

void CProgramSettings::Flush()
{
    TRACE_ENTER();
    FlushFile(m_strIniFile);
}

void CProgramSettings::FlushFile(const std::string& strFile)
{
    TRACE_ENTER();
    if (!FlushPrivateProfile(strFile)) ReportIniFault(strFile);
}

std::vector<CPersistBase*> CProgramSettings::GetRaceSetupItems()
{
    return {&RaceType, &RaceClass, &ResultSet, &Event, &MaxRound, &Round, &Heat, &Stint, &StintTime,
            &Intermission, &WarmUpTime, &DriveHomeTime, &RaceDurationStyle, &HalfTrackUsed, &ChallengeMode,
            &DriveHome, &QualTime, &QualTime2, &QualTime3, &QualMax2, &QualMax3, &QualStage, &QualIntermission,
            &QualMode, &QualLane, &QualByeRoundPenalty, &MinLapTime, &AnnounceWinner, &AnnounceNames,
            &Prediction, &PredictionOnMain, &AutoPublish, &AutoPublishInRace, &StintBeforeHeat,
            &ReverseTrackDirection, &StartSound, &JumpStartPenalty, &AutomaticTrackCall, &AnnounceRecords,
            &RecordsDuringPractise, &RecordsDuringQual, &Key10SecWarning, &Key10SecWarningIntermission,
            &Autoprint, &Autosave, &ShowVelocity, &Scale, &RaceStartAnnouncement, &PlingStatus,
            &AnnounceLapTimesDuringQualify, &AnnounceLapTimesMask, &PromotingSeeding, &PromotingAdvancing,
            &CrashAndBurnNumbersPerStint, &CrashAndBurnDuration, &USNationals_Stage, &USNationals_QToSemi,
            &USNationals_HeatsToSemi, &USNationals_HeatsToBunpHeat, &USNationals_BumpHeatToSemi,
            &USNationals_SemiToFinal};
}

void CProgramSettings::SaveRaceSetup(const std::string& strFile)
{
    TRACE_ENTER();
    CIniBatch batch(strFile);
    for (CPersistBase* pItem : GetRaceSetupItems()) pItem->SaveTo(strFile);
    if (!batch.Commit()) ReportIniFault(strFile);
}

void CProgramSettings::LoadRaceSetup(const std::string& strFile)
{
    TRACE_ENTER();
    for (CPersistBase* pItem : GetRaceSetupItems()) pItem->LoadFrom(strFile);
    MaxDriversPerHeat.LoadFrom(strFile);
    ReportIniFault(strFile);
}

void CProgramSettings::PushRaceStateToEngine()
{
    if (IRaceStateReceiver* pReceiver = GetRaceStateReceiver()) PushRaceStateToEngine(*pReceiver);
}

void CProgramSettings::PushRaceStateToEngine(IRaceStateReceiver& receiver)
{
    TRACE_ENTER();
    receiver.SetRound(Round.Get());
    receiver.SetHeat(Heat.Get());
    receiver.SetStint(Stint.Get());
    receiver.SetRaceTypeByName(RaceType.Get());
}
