/*
 * Checks the catalogue of persistent settings that CProgramSettings builds over an ini file. It
 * covers how many items each section and value type holds, where each section run and each member
 * family sits in the item order, and what values an empty file yields. It also checks how the
 * lane-dependent defaults follow the lane count read from the file, and which items a race-setup
 * load takes. Each test builds its own CProgramSettings over the fixture's ini path. ValueText and
 * ItemsByKey turn items into comparable text and a lookup by key, so the tests can compare items
 * of any class against plain tables.
 */
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Settings/SettingsDefaults.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace SettingsCatalogueTests {

namespace
{
// Short aliases for the type codes GetType returns, so the tables below can name a type briefly
// and ValueText can switch on it.
constexpr int eLong = CPersistBase::eLong;
constexpr int eDouble = CPersistBase::eDouble;
constexpr int eBool = CPersistBase::eBool;
constexpr int eCString = CPersistBase::eCString;
constexpr int eFilename = CPersistBase::eFilename;
constexpr int ePassword = CPersistBase::ePassword;

// Copies and lower-cases through unsigned char, because std::tolower on a negative char value is
// undefined; it is used to prove keys stay unique when case is ignored.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The value of an item as text, whatever its class.
std::string ValueText(CPersistBase* pItem)
{
    // 64 bytes holds any int printed with %d and a %f double of ordinary size; snprintf truncates
    // rather than overruns if a value were larger.
    char buf[64];
    switch (pItem->GetType())
    {
    // Each case casts to the class that matches the type code, so the result is only right while
    // GetType agrees with the item's real class.
    case eLong:
        std::snprintf(buf, sizeof buf, "%d", static_cast<CPersistLong*>(pItem)->Get());
        return buf;
    case eDouble:
        // %f always prints six decimals, which is why the tables write 1.0 as "1.000000" and 0.5
        // as "0.500000".
        std::snprintf(buf, sizeof buf, "%f", static_cast<CPersistDouble*>(pItem)->Get());
        return buf;
    case eBool:
        // Booleans become "1" or "0", the form the expected tables use.
        return static_cast<CPersistBool*>(pItem)->Get() ? "1" : "0";
    case eCString:
        return static_cast<CPersistCString*>(pItem)->Get();
    case eFilename:
        return static_cast<CPersistFilename*>(pItem)->Get();
    case ePassword:
        return static_cast<CPersistPassword*>(pItem)->Get();
    }
    // An unknown type code yields "?", which no expected value equals, so such an item fails every
    // comparison made with it.
    return "?";
}

// Maps each key, case kept, to its item; a repeated key would keep only the later item, which is
// why the ordering test separately proves keys are unique.
std::map<std::string, CPersistBase*> ItemsByKey(CProgramSettings& settings)
{
    std::map<std::string, CPersistBase*> items;
    for (int n = 0; n < settings.GetItemCount(); ++n)
        items[settings.GetItem(n)->GetKey()] = settings.GetItem(n);
    return items;
}

// The race options a race-setup file holds, in the order they are written.
const std::vector<std::string> kRaceSetupKeys = {
    "RaceType", "RaceClass", "ResultSet", "Event", "MaxRound", "Round", "Heat", "Stint", "StintTime",
    "Intermission", "WarmUpTime", "DriveHomeTime", "RaceDurationStyle", "HalfTrackUsed", "ChallengeMode",
    "DriveHome", "QualTime", "QualTime2", "QualTime3", "QualMax2", "QualMax3", "QualStage",
    "QualIntermission", "QualMode", "QualLane", "QualByeRoundPenalty", "MinLapTime", "AnnounceWinner",
    "AnnounceNames", "Prediction", "PredictionOnMain", "AutoPublish", "AutoPublishInRace",
    "StintBeforeHeat", "ReverseTrackDirection", "StartSound", "JumpStartPenalty", "AutomaticTrackCall",
    "AnnounceRecords", "RecordsDuringPractise", "RecordsDuringQual", "10SecWarning",
    "10SecWarningIntermission", "Autoprint", "Autosave", "ShowVelocity", "Scale", "RaceStartAnnouncement",
    "PlingStatus", "AnnounceLapTimesDuringQualify", "AnnounceLapTimesMask", "PromotingSeeding",
    "PromotingAdvancing", "CrashAndBurnNumbersPerStint", "CrashAndBurnDuration", "USNationals_Stage",
    "USNationals_QToSemi", "USNationals_HeatsToSemi", "USNationals_HeatsToBunpHeat",
    "USNationals_BumpHeatToSemi", "USNationals_SemiToFinal",
};

// The cache is cleared both on construction and on destruction, so no test sees contents left by
// another. Members are built in declaration order, so f exists before ini takes the context's ini
// file name from it.
struct SettingsCatalogue : ::testing::Test
{
    SettingsCatalogue() { IniForgetCache(); }
    ~SettingsCatalogue() override { IniForgetCache(); }
    CFoundationFixture f;
    std::string ini = f.m_context.GetIniFileName();
};
}  // namespace

// The section counts sum to 369 (19+40+50+110+7+8+135), and each section's type counts sum to its
// section count, e.g. ScoreBoard 7+5+1+1+21+5 = 40 and Options 22+52+2+34 = 110.
TEST_F(SettingsCatalogue, CountsPerSectionAndType)
{
    CProgramSettings settings(ini);
    // ASSERT ends the test on a wrong total, since every table below assumes exactly this many
    // items.
    ASSERT_EQ(settings.GetItemCount(), 369);

    std::map<std::string, int> perSection;
    // Counting by the pair of section and type catches an item given the wrong type even when
    // every section total still matches.
    std::map<std::pair<std::string, int>, int> perSectionType;
    for (int n = 0; n < settings.GetItemCount(); ++n)
    {
        CPersistBase* pItem = settings.GetItem(n);
        ++perSection[pItem->GetSection()];
        ++perSectionType[{pItem->GetSection(), pItem->GetType()}];
    }
    const std::map<std::string, int> expectedSections = {
        {"PgmSetup", 19}, {"ScoreBoard", 40}, {"TrkSetup", 50}, {"Options", 110},
        {"Programs", 7},  {"Simulation", 8},  {"Memory", 135},
    };
    EXPECT_EQ(perSection, expectedSections);
    const std::map<std::pair<std::string, int>, int> expectedTypes = {
        {{"PgmSetup", eBool}, 7},     {{"PgmSetup", eCString}, 6},   {{"PgmSetup", eLong}, 6},
        {{"ScoreBoard", eBool}, 7},   {{"ScoreBoard", eCString}, 5}, {{"ScoreBoard", eDouble}, 1},
        {{"ScoreBoard", eFilename}, 1}, {{"ScoreBoard", eLong}, 21}, {{"ScoreBoard", ePassword}, 5},
        {{"TrkSetup", eBool}, 5},     {{"TrkSetup", eCString}, 9},   {{"TrkSetup", eDouble}, 1},
        {{"TrkSetup", eLong}, 35},    {{"Options", eBool}, 22},      {{"Options", eCString}, 52},
        {{"Options", eDouble}, 2},    {{"Options", eLong}, 34},      {{"Programs", eCString}, 7},
        {{"Simulation", eBool}, 1},   {{"Simulation", eCString}, 2}, {{"Simulation", eLong}, 5},
        {{"Memory", eCString}, 135},
    };
    EXPECT_EQ(perSectionType, expectedTypes);
}

TEST_F(SettingsCatalogue, OrderIndexesAndKeys)
{
    CProgramSettings settings(ini);
    ASSERT_EQ(settings.GetItemCount(), 369);

    // Keys are unique even when case is ignored, as the file's keys are.
    std::set<std::string> keys;
    // insert(...).second is false when the lowered key was already present; the streamed key names
    // the duplicate in the failure message.
    for (int n = 0; n < settings.GetItemCount(); ++n)
        EXPECT_TRUE(keys.insert(Lower(settings.GetItem(n)->GetKey())).second) << settings.GetItem(n)->GetKey();

    // The first and last item of every section run and of every family sit at
    // their index, and the members are the items at those indexes.
    struct Case { int index; const char* section; const char* key; CPersistBase* member; };
    // The indexes follow from the counts: ScoreBoard ends at 58, so TrkSetup starts at 59 = 19+40.
    // The first Options run holds 109..173 (65 items) and the race-class list the other 45
    // (189..233), together the 110 Options items. Each 45-entry list spans 45 indexes, ending at
    // 368 = count - 1. LaneRotation keys number from 1 while the arrays index from 0, so
    // LaneRotation1 is LaneRotation[0]; LaneColor keys number from 0.
    const std::vector<Case> cases = {
        {0, "PgmSetup", "FirstTime", &settings.FirstTime},
        {4, "PgmSetup", "12HourClock", &settings.Key12HourClock},
        {18, "PgmSetup", "PersonalCommunicationServerActive", &settings.PersonalCommunicationServerActive},
        {19, "ScoreBoard", "ResultFactor", &settings.ResultFactor},
        {44, "ScoreBoard", "ColCharWidth0", &settings.ColCharWidth[0]},
        {58, "ScoreBoard", "ColCharWidth14", &settings.ColCharWidth[14]},
        {59, "TrkSetup", "RacewayName", &settings.RacewayName},
        {62, "TrkSetup", "NumberOfLanes", &settings.NumberOfLanes},
        {76, "TrkSetup", "LaneRotation1", &settings.LaneRotation[0]},
        {83, "TrkSetup", "LaneRotation8", &settings.LaneRotation[7]},
        {84, "TrkSetup", "LaneRotationHalf1", &settings.LaneRotationHalf[0]},
        {91, "TrkSetup", "LaneRotationHalf8", &settings.LaneRotationHalf[7]},
        {92, "TrkSetup", "LaneColor0", &settings.LaneColor[0]},
        {99, "TrkSetup", "LaneColor7", &settings.LaneColor[7]},
        {100, "TrkSetup", "LaneColorRef0", &settings.LaneColorRef[0]},
        {107, "TrkSetup", "LaneColorRef7", &settings.LaneColorRef[7]},
        {108, "TrkSetup", "MinCornerMarchalls", &settings.MinCornerMarchalls},
        {109, "Options", "RaceType", &settings.RaceType},
        {111, "Options", "RaceClass", &settings.RaceClass},
        {112, "Options", "ResultSet", &settings.ResultSet},
        {152, "Options", "10SecWarning", &settings.Key10SecWarning},
        {173, "Options", "USNationals_SemiToFinal", &settings.USNationals_SemiToFinal},
        {174, "Programs", "Notepad", &settings.Notepad},
        {180, "Programs", "Video", &settings.Video},
        {181, "Simulation", "MinTime", &settings.MinTime},
        {188, "Simulation", "RaceNoSelect", &settings.RaceNoSelect},
        {189, "Options", "RaceClass0", &settings.RaceClassList[0]},
        {233, "Options", "RaceClass44", &settings.RaceClassList[44]},
        {234, "Memory", "ResultSet0", &settings.ResultSetList[0]},
        {278, "Memory", "ResultSet44", &settings.ResultSetList[44]},
        {279, "Memory", "DriverName0", &settings.DriverName[0]},
        {323, "Memory", "DriverName44", &settings.DriverName[44]},
        {324, "Memory", "DriverComment0", &settings.DriverComment[0]},
        {368, "Memory", "DriverComment44", &settings.DriverComment[44]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        CPersistBase* pItem = settings.GetItem(c.index);
        EXPECT_EQ(pItem->GetSection(), c.section);
        EXPECT_EQ(pItem->GetKey(), c.key);
        // Pointer equality proves the named member is the very object GetItem returns, not a
        // separate item with the same key.
        EXPECT_EQ(pItem, c.member);
    }

    // Sections come in runs, in this order ("Options" twice: its race options
    // and, after the simulator, the race-class list).
    std::vector<std::string> runs;
    // A new run starts whenever the section differs from the previous item's, so a section that
    // comes back later is listed a second time.
    for (int n = 0; n < settings.GetItemCount(); ++n)
        if (runs.empty() || runs.back() != settings.GetItem(n)->GetSection())
            runs.push_back(settings.GetItem(n)->GetSection());
    const std::vector<std::string> expectedRuns = {"PgmSetup", "ScoreBoard", "TrkSetup", "Options",
                                                   "Programs", "Simulation", "Options", "Memory"};
    EXPECT_EQ(runs, expectedRuns);
}

TEST_F(SettingsCatalogue, FreshFileGivesTheDefaults)
{
    // An empty file stores no values, so every item must take its default.
    WriteBytes(ini, "");
    CProgramSettings settings(ini);
    const auto items = ItemsByKey(settings);

    struct Case { const char* section; const char* key; int type; const char* value; };
    const std::vector<Case> cases = {
        {"PgmSetup", "FirstTime", eBool, "0"},
        {"PgmSetup", "COM_A", eCString, "/dev/ttyUSB0"},
        {"PgmSetup", "TicksPerSec_A", eLong, "1000"},
        {"PgmSetup", "12HourClock", eBool, "0"},
        {"PgmSetup", "Language", eCString, "English - Brexovant Team"},
        {"PgmSetup", "SpacebarRepeat", eLong, "600"},
        {"ScoreBoard", "ResultFactor", eDouble, "1.000000"},
        {"ScoreBoard", "PortNumber", eLong, "1357"},
        {"ScoreBoard", "FTPPassive", eBool, "1"},
        {"ScoreBoard", "LiveStreamEmbedCode", ePassword, "[Insert your Live Stream EMBED code here]"},
        {"ScoreBoard", "ChatEmbedCode", ePassword, "[Insert your Chat EMBED code here]"},
        {"ScoreBoard", "FTPAutoFilename", eFilename, "ZeruRudado.htm"},
        {"ScoreBoard", "FTPPassword", ePassword, ""},
        {"ScoreBoard", "ColCharWidth0", eLong, "0"},
        {"ScoreBoard", "ColCharWidth14", eLong, "0"},
        {"TrkSetup", "RacewayName", eCString, "BREXOVANT"},
        {"TrkSetup", "NumberOfLanes", eLong, "8"},
        {"TrkSetup", "TrackcallRollTime", eDouble, "0.500000"},
        {"TrkSetup", "TrackSections", eLong, "100"},
        {"TrkSetup", "LaneRotation1", eLong, "2"},
        {"TrkSetup", "LaneRotation8", eLong, "1"},
        {"TrkSetup", "LaneRotationHalf1", eLong, "2"},
        {"TrkSetup", "LaneRotationHalf8", eLong, "1"},
        {"TrkSetup", "LaneColor0", eCString, "Red"},
        {"TrkSetup", "LaneColor7", eCString, "Black"},
        {"TrkSetup", "LaneColorRef0", eLong, "6186725"},
        {"TrkSetup", "LaneColorRef7", eLong, "10790052"},
        {"Options", "RaceType", eCString, "Free practice"},
        {"Options", "LastTypeOfRace", eCString, "Heat race"},
        {"Options", "MaxDriversPerHeat", eLong, "8"},
        {"Options", "PromotingSeeding", eLong, "4"},
        {"Options", "PromotingAdvancing", eLong, "4"},
        {"Options", "QualMax2", eLong, "-1"},
        {"Options", "MinLapTime", eDouble, "1.500000"},
        {"Options", "10SecWarningIntermission", eBool, "0"},
        {"Options", "Scale", eCString, "1:1"},
        {"Options", "USNationals_SemiToFinal", eLong, "-1"},
        {"Options", "RaceClass0", eCString, ""},
        {"Options", "RaceClass44", eCString, ""},
        {"Programs", "Notepad", eCString, "xdg-open"},
        {"Programs", "Excel", eCString, ""},
        {"Programs", "Video", eCString, "xdg-open"},
        {"Simulation", "MinTime", eLong, "4000"},
        {"Simulation", "ReplayActive", eBool, "0"},
        {"Memory", "ResultSet0", eCString, ""},
        {"Memory", "DriverComment44", eCString, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        auto it = items.find(c.key);
        // ASSERT stops this case when the key is missing, since dereferencing end() below would be
        // undefined.
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->second->GetSection(), c.section);
        EXPECT_EQ(it->second->GetType(), c.type);
        EXPECT_EQ(ValueText(it->second), c.value);
    }

    // Through the members, the whole of each computed family.
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // In 1-based lane terms each lane rotates to the next and the eighth wraps to 1: i=0 gives
        // 2, i=6 gives 8, i=7 gives 1.
        EXPECT_EQ(settings.LaneRotation[i].Get(), i == 7 ? 1 : i + 2);
        EXPECT_EQ(settings.LaneRotationHalf[i].Get(), i == 7 ? 1 : i + 2);
        EXPECT_EQ(settings.LaneColor[i].Get(), DefaultLaneColorName(i));
        // The colour value is checked against the lookup by the default colour's name, which ties
        // the LaneColorRef family to the LaneColor family.
        EXPECT_EQ(settings.LaneColorRef[i].Get(), LaneColorValueByName(DefaultLaneColorName(i)));
    }

    // Only the filename item wrote itself back.
    EXPECT_EQ(ReadBytes(ini), "[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n");
}

// The expected numbers fit seeding = lanes / 2 rounded down and advancing = lanes minus that: 5
// lanes give 2 and 3, 7 give 3 and 4. Stored values replace a computed default only for the item
// they name.
TEST_F(SettingsCatalogue, ComputedDefaultsFollowTheLanesOfTheFile)
{
    struct Case { const char* file; long lanes, maxDrivers, seeding, advancing; };
    const std::vector<Case> cases = {
        {"[TrkSetup]\nNumberOfLanes=5\n", 5, 5, 2, 3},
        {"[TrkSetup]\nNumberOfLanes=6\n", 6, 6, 3, 3},
        {"[TrkSetup]\nNumberOfLanes=7\n", 7, 7, 3, 4},
        // advancing follows the lanes, not a stored seeding
        {"[TrkSetup]\nNumberOfLanes=5\n[Options]\nPromotingSeeding=1\n", 5, 5, 1, 3},
        // stored values win over computed defaults
        {"[TrkSetup]\nNumberOfLanes=5\n[Options]\nMaxDriversPerHeat=9\nPromotingAdvancing=7\n", 5, 9, 2, 7},
        // a race-setup file has no track section: eight lanes assumed
        {"[Options]\nRaceType=Heat race\n", 8, 8, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Cleared before each rewrite so the new settings object reads this case's bytes rather
        // than what an earlier case loaded.
        IniForgetCache();
        WriteBytes(ini, c.file);
        CProgramSettings settings(ini);
        // With no TrkSetup section the lane count falls back to 8, and the other three follow from
        // that: 8, 4, 4.
        EXPECT_EQ(settings.NumberOfLanes.Get(), c.lanes);
        EXPECT_EQ(settings.MaxDriversPerHeat.Get(), c.maxDrivers);
        EXPECT_EQ(settings.PromotingSeeding.Get(), c.seeding);
        EXPECT_EQ(settings.PromotingAdvancing.Get(), c.advancing);
    }
}

TEST_F(SettingsCatalogue, RaceSetupReadsTheRaceOptionsAndMaxDriversPerHeat)
{
    CProgramSettings settings(ini);

    // The race options written are the "Options" items but for four and the
    // race-class list, in their fixed order.
    std::vector<std::string> written;
    // The list must match kRaceSetupKeys element for element, so both membership and order are
    // checked.
    for (CPersistBase* pItem : settings.GetRaceSetupItems())
        written.push_back(pItem->GetKey());
    EXPECT_EQ(written, kRaceSetupKeys);
    std::set<std::string> options;
    for (int n = 0; n < settings.GetItemCount(); ++n)
        if (settings.GetItem(n)->GetSection() == "Options")
            options.insert(settings.GetItem(n)->GetKey());
    // erase returns how many elements it removed, so 1 proves each excluded key was an Options
    // item exactly once.
    for (const char* pszKey : {"LastTypeOfRace", "MaxDriversPerHeat", "CommentsInUse", "BlindTime"})
        EXPECT_EQ(options.erase(pszKey), 1u) << pszKey;
    // The 45 race-class entries are Options items too; once they are removed, the set left must
    // equal the race-setup keys.
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(options.erase("RaceClass" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(options, std::set<std::string>(kRaceSetupKeys.begin(), kRaceSetupKeys.end()));
    // 61 race options + 4 excluded keys + 45 race classes = 110, the Options count checked in the
    // first test.
    EXPECT_EQ(kRaceSetupKeys.size(), 61u);

    // A file in which every setting differs from its default: loading it as a
    // race setup takes exactly the 61 race options and MaxDriversPerHeat.
    const std::string strChanged = f.m_dir.File("Changed.ini");
    {
        // A second settings object over a separate file gets every item changed and flushed; the
        // inner block ends that object once the file is written, before settings loads it.
        CProgramSettings other(strChanged);
        for (int n = 0; n < other.GetItemCount(); ++n)
        {
            CPersistBase* pItem = other.GetItem(n);
            switch (pItem->GetType())
            {
            case eLong:
            {
                auto* pLong = static_cast<CPersistLong*>(pItem);
                // The duration style reads back only inside its range.
                pLong->Set(pLong == &other.RaceDurationStyle ? 3 : pLong->Get() + 1000);
                break;
            }
            case eDouble:
            {
                auto* pDouble = static_cast<CPersistDouble*>(pItem);
                // Adding 7.25 changes the six-decimal text of any ordinary default.
                pDouble->Set(pDouble->Get() + 7.25);
                break;
            }
            case eBool:
            {
                auto* pBool = static_cast<CPersistBool*>(pItem);
                // Negating a bool always changes it, so every boolean item differs from its
                // default in the file.
                pBool->Set(!pBool->Get());
                break;
            }
            case eCString: static_cast<CPersistCString*>(pItem)->Set("changed"); break;
            case eFilename: static_cast<CPersistFilename*>(pItem)->Set("changed.htm"); break;
            case ePassword: static_cast<CPersistPassword*>(pItem)->Set("changed"); break;
            }
        }
        // Writes every changed item to strChanged so the file holds a non-default value for each
        // setting.
        other.FlushFile(strChanged);
    }
    // Every item's text is snapshot by index so the items LoadRaceSetup altered can be found by
    // comparing afterwards.
    std::vector<std::string> before;
    for (int n = 0; n < settings.GetItemCount(); ++n)
        before.push_back(ValueText(settings.GetItem(n)));
    // Only items that LoadRaceSetup actually reads from the file can differ from the snapshot
    // afterwards.
    settings.LoadRaceSetup(strChanged);
    std::set<std::string> read;
    for (int n = 0; n < settings.GetItemCount(); ++n)
        if (ValueText(settings.GetItem(n)) != before[n])
            read.insert(settings.GetItem(n)->GetKey());
    // 61 race options plus MaxDriversPerHeat make 62; any other item changing, or a race option
    // left unread, breaks the equality.
    std::set<std::string> expected(kRaceSetupKeys.begin(), kRaceSetupKeys.end());
    expected.insert("MaxDriversPerHeat");
    EXPECT_EQ(expected.size(), 62u);
    EXPECT_EQ(read, expected);
}

}  // namespace SettingsCatalogueTests
