/*
 * Checks the default behaviour of CRaceManagerBase, the class formats derive from: status and
 * heading texts, traits, the scoreboard record, result correction, round values and the main
 * window set-up. The fixture builds the core wiring over a temporary data directory with a prompt,
 * lap services and announcer installed. Its factory makes a bare CRaceManagerBase for every race
 * type. One test installs the program's own formats instead. It shows that race types without
 * their own format, and numbers beyond the last type, behave exactly like free practice.
 */
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "LapFakes.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "RaceManagers/MainWindowSurface.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdlib>

namespace RaceManagerBaseTests {

namespace {
// Results per heat instead of per round.
class CPerHeatManager : public CRaceManagerBase
{
public:
    // Only this override differs from the base, so it isolates how per-heat results change
    // headings and round columns.
    bool HasResultsPerRound() override { return false; }
};

class RaceManagerBaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The second argument points the core at the temporary data directory, so the test never
        // reads or writes the real data.
        m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        m_pEngine = &m_pCore->Engine();
        m_pEngine->SetRaceType(eRaceTypeFreePractice);
    }
    void TearDown() override
    {
        // The engine belongs to the core, so the borrowed pointer is cleared before the core goes.
        m_pEngine = nullptr;
        m_pCore.reset();
    }
    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CRecordingLapServices m_services;
    CScopedService<CLapServicesSeam> m_lapServicesInstalled{&m_services};
    CRecordingAnnouncer m_announcer;
    CScopedService<CAnnouncerQueueSeam> m_announcerQueueInstalled{&m_announcer};
    // The base behaviour, which every format starts from.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
};
}  // namespace

TEST_F(RaceManagerBaseTest, DefaultsAreThoseOfFreePractice)
{
    CRaceManagerBase base;
    CDictionary* pDict = CDictionary::GetInstance();
    // With stint and heat at their defaults, the status reads 1/1 and 1/1, followed by dictionary
    // text 158.
    EXPECT_EQ(base.GetStatusText(), "1/1 [1/1 " + pDict->Get(158) + "]");
    g_pSettings->Stint.Set(2);
    g_pSettings->Heat.Set(3);
    // The stint and heat settings go into the first number of each pair.
    EXPECT_EQ(base.GetStatusText(), "2/1 [3/1 " + pDict->Get(158) + "]");
    EXPECT_EQ(base.GetEndOfRaceText(), pDict->Get(339));
    EXPECT_EQ(base.GetResultHeadingForRound(0), pDict->Get(52) + " 1");
    CPerHeatManager perHeat;
    // Per-heat headings use dictionary text 190 and a dash; per-round headings use text 52 and a
    // space. Round index 0 shows as 1 in both.
    EXPECT_EQ(perHeat.GetResultHeadingForRound(0), pDict->Get(190) + "-1");
    EXPECT_FALSE(base.ShowsRoundColumns());
    g_pSettings->MaxRound.Set(3);
    // With three rounds set, the base shows round columns; the per-heat manager still does not.
    EXPECT_TRUE(base.ShowsRoundColumns());
    EXPECT_FALSE(perHeat.ShowsRoundColumns());
    EXPECT_EQ(base.GetDisplayName(4, "Ann"), "Ann");
    EXPECT_EQ(base.GetEntryOnLane(0, 1, 1), -1);
    EXPECT_EQ(base.GetResetChoices(), 1);
    EXPECT_EQ(base.GetPrintFontSize(), 16);
    EXPECT_EQ(base.GetResultSortColumn(), -1);
    EXPECT_TRUE(base.IsResultSortDescending());
    EXPECT_TRUE(base.IsLaneInUse(7));
    // The base ends the stint with 0, unlike the high-score format's 1.
    EXPECT_EQ(base.EndOfStint(), 0);
    structScoreboardRecord record;
    record.dScore = 12.5;
    // The base accepts any record but clears its score: 12.5 becomes 0.
    EXPECT_TRUE(base.FillScoreboardRecord(3, &record));
    EXPECT_EQ(record.dScore, 0.0);
    EXPECT_TRUE(base.ShowsDistanceAtEnd());
    g_pSettings->RaceDurationStyle.Set(3);
    // In duration style 3, the distance is no longer shown at the end.
    EXPECT_FALSE(base.ShowsDistanceAtEnd());
    EXPECT_EQ(base.GetDurationStyle(), 3);
    std::string strWarnings;
    // Setup validation passes even with a null first argument.
    EXPECT_TRUE(base.ValidateSetup(nullptr, strWarnings, false));

    // Traits: true only where the default says so.
    const std::vector<std::pair<const char*, bool>> traits = {
        {"HasLivePositions", base.HasLivePositions()}, {"SendsLaneRecords", base.SendsLaneRecords()},
        {"ResendsLaneRecordsWhileRacing", base.ResendsLaneRecordsWhileRacing()}, {"IsPractice", base.IsPractice()},
        {"IsHeatRace", base.IsHeatRace()}, {"AnnouncesLapTimes", base.AnnouncesLapTimes()},
        {"ShowsTimeOfDay", base.ShowsTimeOfDay()}, {"ResetsToFreePractice", base.ResetsToFreePractice()},
        {"KeepsEntryAndResultEnabled", base.KeepsEntryAndResultEnabled()},
        {"RanksByBestLapTime", base.RanksByBestLapTime()}, {"StoresLastTypeOfRace", base.StoresLastTypeOfRace()},
        {"CountsTrackRecords", base.CountsTrackRecords()}, {"UsesPoints", base.UsesPoints()},
        {"IsByeRoundRun", base.IsByeRoundRun()}, {"AutoSavesAfterStint", base.AutoSavesAfterStint()},
        {"PublishesResults", base.PublishesResults()}, {"UsesCheckPoints", base.UsesCheckPoints()},
        {"UsesTimeListLayout", base.UsesTimeListLayout()},
        {"SupportsJumpStartDetection", base.SupportsJumpStartDetection()},
        {"UsesMonoPrediction", base.UsesMonoPrediction()}, {"SuppressesHotKeys", base.SuppressesHotKeys()},
    };
    // Each listed trait is false for the base; the four below are true.
    for (const auto& t : traits) EXPECT_FALSE(t.second) << t.first;
    EXPECT_TRUE(base.SortsScoreboard());
    EXPECT_TRUE(base.IsResultInLaps());
    EXPECT_TRUE(base.AccumulatesRounds());
    EXPECT_TRUE(base.HasResultsPerRound());
}

TEST_F(RaceManagerBaseTest, WindowAndScoreboardDefaults)
{
    CRaceManagerBase base;
    CRecordingSurface surface;
    // After a stint, the base only switches zone correction off.
    base.AfterEndOfStint(&surface);
    EXPECT_EQ(surface.calls, std::vector<std::string>{"ZoneCorrection off"});
    base.ResetScoreBoard();  // no scoreboard: nothing happens
    CRecordingScoreboard scoreboard;
    m_pEngine->m_pScoreboard = &scoreboard;
    base.ResetScoreBoard();
    // The pointer is cleared while the scoreboard is still alive.
    m_pEngine->m_pScoreboard = nullptr;
    EXPECT_EQ(scoreboard.calls, std::vector<std::string>{"Reset 0"});
}

TEST_F(RaceManagerBaseTest, CorrectEntryResult)
{
    struct Case {
        const char* name;
        std::string strResult, strOffset;
        double dOld, dNew;
        bool bOut;
        double dSum;
    };
    // 100 sections: the fraction counts sections of 0.01.
    const std::vector<Case> cases = {
        {"result equal to the offset laps sets the flag", "10.50", "10.50", 1.0, 3.0, true, 12.5},
        {"otherwise the flag stays", "10.50", "0", 0.6, 0.7, false, 10.6},
        {"sections carry into a lap", "10.60", "0", 0.0, 0.5, false, 11.1},
    };
    g_pSettings->TrackSections.Set(100);
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new base for each case, and the services log is cleared, so each case sees exactly its
        // own prediction line.
        CRaceManagerBase base;
        pEntries->SetRaceResult(2, c.strResult, 1);
        pEntries->SetOffsetLaps(2, c.strOffset);
        m_services.log.Clear();
        bool bOut = false;
        EXPECT_NEAR(base.CorrectEntryResult(2, c.dOld, c.dNew, &bOut), c.dSum, 1e-9);
        EXPECT_EQ(bOut, c.bOut);
        // The corrected value is also written back to round 1 of entry 2.
        EXPECT_NEAR(CUtil::ConvertCsTimeToNumber(pEntries->GetRaceResult(2, 1)), c.dSum, 1e-9);
        // Each correction reports the old and new values, to two decimals, as one prediction line.
        EXPECT_EQ(m_services.log.Lines(),
                  std::vector<std::string>{CUtil::FormatC("Prediction 2 %.2f %.2f", c.dOld, c.dNew)});
    }
}

TEST_F(RaceManagerBaseTest, RoundResultValues)
{
    CRaceManagerBase base;
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    pEntries->SetRaceResult(0, "12.5", 1);
    pEntries->SetRaceResult(2, "3", 1);
    pEntries->SetRaceResult(2, "7", 2);
    float values[3] = {-1, -1, -1};
    // Returns the number of entries, three here. An entry with no result gives 0.
    EXPECT_EQ(base.GetRoundResultValues(values), 3);
    EXPECT_FLOAT_EQ(values[0], 12.5f);
    EXPECT_FLOAT_EQ(values[1], 0.0f);
    // Entry 2 gives 3, its round-1 result, not its round-2 result of 7.
    EXPECT_FLOAT_EQ(values[2], 3.0f);
}

TEST_F(RaceManagerBaseTest, EveryRaceTypeIsFreePracticeUntilItsFormatExists)
{
    // What a race director meets in a format: its stints, heats, drivers on
    // the lanes, the end of a stint, how results count and what it keeps.
    auto behaviour = [](CRaceManagerBase& m) {
        // Booleans become 0 or 1 in the vector. Indices 0 to 11 are these values, and 12 to 19 are
        // the entries on lanes 0 to 7.
        std::vector<long> v = {m.GetNumberOfStints(1), m.GetNumberOfHeats(), m.EndOfStint(),
                               m.IsResultInLaps(),     m.HasResultsPerRound(), m.AccumulatesRounds(),
                               m.GetNumberOfQualStages(), m.StoresLastTypeOfRace(), m.GetResetChoices(),
                               m.ShowsDistanceAtEnd(),  m.IsHeatRace(),         m.ResetsToFreePractice()};
        for (int nLane = 0; nLane < 8; ++nLane) v.push_back(m.GetEntryOnLane(nLane, 1, 1));
        return v;
    };
    // The formats of the program itself.
    CScopedHook<CRaceFormatFactoryHook> programFormats(ProgramRaceFormats());
    m_pEngine->SetRaceType(eRaceTypeHeatRace);
    // Going through heat race and back leaves a free-practice format made while the program's
    // formats are installed.
    m_pEngine->SetRaceType(eRaceTypeFreePractice);
    ASSERT_EQ(m_pEngine->GetRaceType(), eRaceTypeFreePractice);
    const std::vector<long> practice = behaviour(*m_pEngine->GetRaceManager());
    EXPECT_EQ(practice[0], 1);   // one stint
    EXPECT_EQ(practice[2], 0);   // the race goes on after a stint
    for (int nLane = 0; nLane < 8; ++nLane) EXPECT_EQ(practice[12 + nLane], -1);  // lanes open to anyone

    struct Case { int nType; int nRuns; };
    std::vector<Case> cases;
    // The formats that exist are tested on their own.
    const std::set<int> setOwnFormats = {eRaceTypeHighScoreList, eRaceTypeQualifying,   eRaceTypeBestOfRounds,
                                         eRaceTypeMoveUpHeatRace, eRaceTypeTeamRace,    eRaceTypeISRATeamRace,
                                         eRaceTypeCrashAndBurn,   eRaceTypeSpeedway,     eRaceTypeUSNationals,
                                         eRaceTypeQ1Q2Q3, eRaceTypeTimeSeller, eRaceTypeTimedPractice,
                                         eRaceTypeQueuedPractice, eRaceTypeNamedPractice, eRaceTypeTimeTrial};
    // Type 0 is free practice itself. Every other type without its own format is expected to keep
    // its own number as the type it runs.
    for (int n = 1; n < eRaceTypeCount; ++n)
        if (!setOwnFormats.count(n)) cases.push_back({n, n});
    // Numbers no format has run as free practice, under its name.
    for (int n : {17, 99, -1}) cases.push_back({n, eRaceTypeFreePractice});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        // Sets some other type first, so the next SetRaceType is a real change.
        m_pEngine->SetRaceType(c.nType == eRaceTypeTimedPractice ? eRaceTypeQueuedPractice : eRaceTypeTimedPractice);
        // SetRaceType returns true even for numbers no format has.
        EXPECT_TRUE(m_pEngine->SetRaceType(c.nType));
        EXPECT_EQ(m_pEngine->GetRaceType(), c.nRuns);
        // The setting stores the English name of the type that actually runs.
        EXPECT_EQ(g_pSettings->RaceType.Get(), CUtil::RaceTypeToEnglish(c.nRuns));
        ASSERT_NE(m_pEngine->GetRaceManager(), nullptr);
        // The formats that exist already run as themselves.
        if (c.nType == eRaceTypeHeatRace) {
            EXPECT_TRUE(m_pEngine->GetRaceManager()->IsHeatRace());
            continue;
        }
        // Every other case must match free practice value for value, lanes included.
        EXPECT_EQ(behaviour(*m_pEngine->GetRaceManager()), practice);
    }
}

TEST(RaceManagerTraits, FormattingAsksTheCurrentFormatWhetherResultsCountLaps)
{
    class CTimeResults : public CRaceManagerBase
    {
    public:
        bool IsResultInLaps() override { return false; }
    };
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CScopedHook<CRaceFormatFactoryHook> formats([](int nType) -> CRaceManagerBase* {
        // Only qualifying counts results in time; every other type gets the base, which counts
        // laps.
        if (nType == eRaceTypeQualifying) return new CTimeResults();
        return new CRaceManagerBase();
    });
    {
        // The inner braces destroy the core before the hook and prompt it was built with.
        CCoreWiring core(std::vector<std::string>{"brexovant", "path=" + data.Path()});
        CEngine& engine = core.Engine();
        engine.SetRaceType(eRaceTypeFreePractice);
        // CUtil::Environment() answers from the current format, so changing the race type changes
        // the answer.
        EXPECT_TRUE(CUtil::Environment().IsResultInLaps());
        engine.SetRaceType(eRaceTypeQualifying);
        EXPECT_FALSE(CUtil::Environment().IsResultInLaps());
    }
}

TEST_F(RaceManagerBaseTest, BaseMainDisplay)
{
    auto Text = [](int n) { return CDictionary::GetInstance()->Get(n); };
    struct Case { long style; std::string header; int rows, fit; };
    // Style 0 puts dictionary text 20 in the total header and sizes each lane as 1 and -1. Style 3
    // uses text 292, with 2 and 9.
    for (const Case& c : std::vector<Case>{{0, Text(20), 1, -1}, {3, Text(292), 2, 9}}) {
        SCOPED_TRACE(c.style);
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->RaceDurationStyle.Set(c.style);
        CRecordingSurface surface;
        m_pEngine->GetRaceManager()->SetupMainDisplay(&surface);
        // The full call sequence in order: heat name, control states, start and reset texts,
        // header, sizing for each of the two lanes, one stop, the state text, and then an empty
        // name for each lane.
        const std::vector<std::string> expected = {
            CUtil::FormatC("Text %d %s", IDC_HEAT, m_pEngine->GetRaceTypeName().c_str()),
            CUtil::FormatC("State %d 4", IDC_WARMUP), CUtil::FormatC("State %d 4", IDC_WARMUP_SOUND),
            CUtil::FormatC("State %d 0", IDC_ZONE_CORRECTION), CUtil::FormatC("State %d 0", IDC_BYE_ROUND),
            CUtil::FormatC("Text %d %s", IDC_START, Text(42).c_str()), CUtil::FormatC("State %d 5", IDC_START),
            CUtil::FormatC("Text %d %s", IDC_RESET, Text(30).c_str()),
            CUtil::FormatC("Text %d %s", IDC_HEADER_TOTAL, c.header.c_str()),
            CUtil::FormatC("Sizing %d %d %d", MainLaneIds(0).nTotal, c.rows, c.fit),
            CUtil::FormatC("Sizing %d %d %d", MainLaneIds(1).nTotal, c.rows, c.fit),
            "Stop2",
            CUtil::FormatC("Text %d %s", IDC_RACE_STATE, Text(170).c_str()),
            "Name 0 ", "Name 1 "};
        EXPECT_EQ(surface.calls, expected);
        // The display leaves the race in manual, with lane 0 holding no entry and no car.
        EXPECT_EQ(m_pEngine->GetRaceState(), int(eRaceStateManual));
        EXPECT_EQ(m_pEngine->GetLane(0).nEntry, -1);
        EXPECT_EQ(m_pEngine->GetLane(0).nCarId, -1);
    }
}

}  // namespace RaceManagerBaseTests
