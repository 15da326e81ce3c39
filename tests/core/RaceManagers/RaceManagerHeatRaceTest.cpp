// The heat race's heats, stints and lane rotations over a real entry list in
// a temporary data folder, its race position, what it decides after a stint,
// and the start of a stint driven headless through the main tick.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/ChronzetSimulator.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "EngineTestBed.h"
#include "MainTickFakes.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "SimulatorTick.h"
#include "SurfaceFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace RaceManagerHeatRaceTests {

namespace {
// The heat race with its pre-end alarm counted (on the race clock's worker).
class CCountingHeatRace : public CRaceManagerHeatRace
{
public:
    void OnPreEndAlarm() override { ++s_nPreEndAlarms; }
    // Atomic because the race clock's worker increments it while the test thread reads and resets
    // it; static inline so a test can reach it without the instance that the factory hook created.
    static inline std::atomic<int> s_nPreEndAlarms{0};
};

// Members are built in declaration order, so the factory hook in m_formats is installed before
// m_bed exists and is removed only after m_bed is gone; every engine made in SetUp therefore gets
// its race manager from the hook.
class HeatRace : public testing::Test
{
protected:
    // The engine must exist before its settings and race type are touched. SetRaceType comes last,
    // so the hook hands out a CCountingHeatRace, which Race() then casts to.
    void SetUp() override
    {
        m_bed.MakeEngine();
        // Called only for its side effect; the returned pointer is dropped.
        CWatch::GetInstance();
        // Eight lanes is the track most tests assume; tests that need four lanes set it again
        // after SetUp.
        g_pSettings->NumberOfLanes.Set(8);
        m_pEngine->SetRaceType(eRaceTypeHeatRace);
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    // Precondition: the race type must be eRaceTypeHeatRace. For any other type the hook returns a
    // plain CRaceManagerBase, and this downcast would not hold.
    CRaceManagerHeatRace& Race() { return *static_cast<CRaceManagerHeatRace*>(m_pEngine->GetRaceManager()); }
    // The entry list is a singleton, so entries stay between blocks of one test until RemoveAll or
    // SetCount clears them.
    CEntryList& Entries() { return *CEntryList::GetInstance(); }

    // Appends one entry per starting lane to the heat, named "H<heat>-<n>".
    void AddHeat(int nHeat, const std::vector<int>& lanes, int nTrack = 0)
    {
        // One batch covers the whole loop and ends when it leaves scope at the function's end.
        CEntryList::CWriteBatch batch(Entries());
        for (size_t i = 0; i < lanes.size(); ++i) {
            // New entries are appended after any already present; e.g. AddHeat(2, Lanes(1, 3))
            // after eight entries fills indices 8 to 10, named H2-1 to H2-3. Lane numbers here are
            // 1-based, while GetEntryOnLane takes 0-based lane indices.
            const int e = Entries().GetCount();
            Entries().SetCount(e + 1, false);
            Entries().SetDriver(e, "H" + std::to_string(nHeat) + "-" + std::to_string(i + 1));
            Entries().SetHeatNumber(e, nHeat);
            Entries().SetLaneNumber(e, lanes[i]);
            // A track of 0 leaves the entry's track unset, which keeps single-track tests
            // independent of the multi-track setup.
            if (nTrack > 0) Entries().SetTrackNumber(e, nTrack);
        }
    }
    // Inclusive on both ends: Lanes(1, 8) is {1, ..., 8}. The result is empty when nFrom > nTo.
    static std::vector<int> Lanes(int nFrom, int nTo)
    {
        std::vector<int> v;
        for (int i = nFrom; i <= nTo; ++i) v.push_back(i);
        return v;
    }
    // [stint - 1][lane]: the entry on the lane in each stint of the heat.
    std::vector<std::vector<int>> Table(int nHeat, int nStints, int nLanes = 8)
    {
        std::vector<std::vector<int>> table;
        for (int s = 1; s <= nStints; ++s) {
            std::vector<int> row;
            // A lane with nobody on it reads -1, which ExpectEveryLaneOnce and the tests skip or
            // count.
            for (int k = 0; k < nLanes; ++k) row.push_back(Race().GetEntryOnLane(k, nHeat, s));
            table.push_back(row);
        }
        return table;
    }
    // The same round, heat and stint go into both the settings and the engine, so the race manager
    // sees one consistent position whichever copy it reads.
    void SetPosition(int nRound, int nHeat, int nStint)
    {
        g_pSettings->Round.Set(nRound);
        g_pSettings->Heat.Set(nHeat);
        g_pSettings->Stint.Set(nStint);
        m_pEngine->SetRound(nRound);
        m_pEngine->SetHeat(nHeat);
        m_pEngine->SetStint(nStint);
    }
    // Read back from the settings in the order round, heat, stint, matching Step::from and
    // Step::to in RacePositionMovesOn.
    std::vector<int> Position()
    {
        return {static_cast<int>(g_pSettings->Round.Get()), static_cast<int>(g_pSettings->Heat.Get()),
                static_cast<int>(g_pSettings->Stint.Get())};
    }

    // Only the heat race gets the counting subclass; every other type gets the base manager, which
    // Race() must never be called on.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int nType) -> CRaceManagerBase* {
        if (nType == eRaceTypeHeatRace) return new CCountingHeatRace();
        return new CRaceManagerBase();
    }};
    CEngineTestBed m_bed{true};
    // A reference rather than a copy, so it follows the pointer that MakeEngine fills in during
    // SetUp.
    CEngine*& m_pEngine = m_bed.m_pEngine;
};

// Every driver of the table drives each lane of the set exactly once, no
// lane outside it is driven, and no driver stands on two lanes of a stint.
void ExpectEveryLaneOnce(const std::vector<std::vector<int>>& table, int nDrivers, const std::set<int>& lanes)
{
    // A multiset per entry, so a lane driven twice by one driver shows up as a duplicate in the
    // final comparison, not merely as a covered lane.
    std::map<int, std::multiset<int>> driven;
    for (size_t s = 0; s < table.size(); ++s) {
        std::set<int> seen;
        for (size_t k = 0; k < table[s].size(); ++k) {
            const int e = table[s][k];
            // -1 marks an empty lane and is not a driver.
            if (e < 0) continue;
            EXPECT_TRUE(seen.insert(e).second) << "entry " << e << " twice in stint " << s + 1;
            EXPECT_TRUE(lanes.count(static_cast<int>(k))) << "lane " << k << " in stint " << s + 1;
            driven[e].insert(static_cast<int>(k));
        }
    }
    // Every driver must have appeared at least once. ASSERT stops here, because the per-driver
    // checks below would be meaningless otherwise.
    ASSERT_EQ(driven.size(), static_cast<size_t>(nDrivers));
    // Each driver's lanes must equal the set exactly: with ten drivers on eight lanes, each entry
    // appears in eight of the ten stints and waits in the other two.
    for (const auto& [e, set] : driven) EXPECT_EQ(set, std::multiset<int>(lanes.begin(), lanes.end())) << "entry " << e;
}
}  // namespace

TEST_F(HeatRace, RotationOnOneTrack)
{
    const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    {
        SCOPED_TRACE("eight drivers, default rotation");
        AddHeat(1, Lanes(1, 8));
        // With as many drivers as lanes there is one stint per driver.
        ASSERT_EQ(Race().GetNumberOfStints(1), 8);
        const auto table = Table(1, 8);
        // In stint s, starter p (entry p - 1) stands on 0-based lane (p + s - 2) % 8. For example,
        // stint 3 puts entry 7 on (8 + 1) % 8 = 1, that is lane 2, so everyone moves up one lane a
        // stint and lane 8 wraps to lane 1.
        for (int s = 1; s <= 8; ++s)
            for (int p = 1; p <= 8; ++p) EXPECT_EQ(table[s - 1][(p + s - 2) % 8], p - 1) << "stint " << s << " p " << p;
    }
    {
        SCOPED_TRACE("ten drivers, on-deck lane 1");
        Entries().RemoveAll();
        AddHeat(1, Lanes(1, 10));
        // Ten drivers give ten stints, so each of them waits twice.
        ASSERT_EQ(Race().GetNumberOfStints(1), 10);
        const auto table = Table(1, 10);
        // The driver rotated onto lane 1 goes to the end of the queue, the
        // first waiting driver takes lane 1.
        EXPECT_EQ(table[1][0], 8);
        EXPECT_EQ(table[1][1], 0);
        EXPECT_EQ(table[2][0], 9);
        EXPECT_EQ(table[3][0], 7);
        ExpectEveryLaneOnce(table, 10, all);
    }
    {
        SCOPED_TRACE("eleven drivers, on-deck lanes 1 and 5");
        Entries().RemoveAll();
        AddHeat(1, Lanes(1, 11));
        // A second on-deck lane at lane 5. It is reset at the end of the block, because settings
        // persist into the following blocks.
        g_pSettings->OnDeckLane2.Set(5);
        ASSERT_EQ(Race().GetNumberOfStints(1), 12);
        const auto table = Table(1, 12);
        ExpectEveryLaneOnce(table, 11, all);
        // The empty place of the queue drives like a twelfth driver: one
        // lane at most stays empty in a stint, each lane once.
        std::set<int> emptyLanes;
        for (const auto& row : table) {
            const auto nEmpty = std::count(row.begin(), row.end(), -1);
            EXPECT_LE(nEmpty, 1);
            for (int k = 0; k < 8; ++k)
                if (row[k] < 0) emptyLanes.insert(k);
        }
        EXPECT_EQ(emptyLanes, all);
        g_pSettings->OnDeckLane2.Set(0);
    }
    {
        SCOPED_TRACE("half track, eight drivers");
        Entries().RemoveAll();
        AddHeat(1, Lanes(1, 8));
        g_pSettings->HalfTrackUsed.Set(true);
        // On half track, eight drivers need only four stints, and the same shift-by-one formula
        // holds for those four.
        ASSERT_EQ(Race().GetNumberOfStints(1), 4);
        const auto table = Table(1, 4);
        for (int s = 1; s <= 4; ++s)
            for (int p = 1; p <= 8; ++p) EXPECT_EQ(table[s - 1][(p + s - 2) % 8], p - 1) << "stint " << s << " p " << p;
        // Restored so the next block runs on the full track.
        g_pSettings->HalfTrackUsed.Set(false);
    }
    {
        SCOPED_TRACE("lane 3 not used");
        Entries().RemoveAll();
        // Rotation slot 0 takes lane 3 out of the rotation, as the empty column checked below
        // shows.
        g_pSettings->LaneRotation[2].Set(0);
        g_pSettings->LaneRotation[1].Set(4);
        // As the entry dialog assigns them: lane 3 skipped, the eighth driver waits.
        AddHeat(1, {1, 2, 4, 5, 6, 7, 8, 9});
        ASSERT_EQ(Race().GetNumberOfStints(1), 8);
        const auto table = Table(1, 8);
        for (const auto& row : table) {
            // Index 2 is lane 3, which stays empty in every stint.
            EXPECT_EQ(row[2], -1);
            EXPECT_EQ(std::count_if(row.begin(), row.end(), [](int e) { return e >= 0; }), 7) << "one driver waits";
        }
        // In eight stints each of the eight drivers drives each of the seven lanes once and waits
        // once.
        ExpectEveryLaneOnce(table, 8, {0, 1, 3, 4, 5, 6, 7});
    }
}

TEST_F(HeatRace, HeatsAndDriversCount)
{
    // Even an empty list reports one heat, while the highest starting position of an empty heat
    // reads -1.
    EXPECT_EQ(Race().GetNumberOfHeats(), 1) << "an empty list";
    EXPECT_EQ(Race().GetHighestStartingPosition(1), -1);
    // Heat 2 is added before heat 1 to show that counting does not depend on entry order.
    AddHeat(2, Lanes(1, 10));
    AddHeat(1, Lanes(1, 8));
    EXPECT_EQ(Race().GetNumberOfHeats(), 2);
    EXPECT_EQ(Race().GetDriversInHeat(2), 10);
    g_pSettings->Heat.Set(1);
    // -1 stands for the current heat from the settings, here heat 1 with eight drivers.
    EXPECT_EQ(Race().GetDriversInHeat(-1), 8);
    // Heat 2's entries start on lanes 1 to 10, so the highest starting position is 10.
    EXPECT_EQ(Race().GetHighestStartingPosition(2), 10);
    EXPECT_EQ(Race().GetNumberOfStints(2), 10);
    g_pSettings->MaxRound.Set(3);
    EXPECT_EQ(Race().GetNumberOfRounds(), 3);
    // Texts that are not numbers, and a heat no race can have, count as 0.
    const int e = Entries().GetCount();
    // Two extra entries with nothing but the texts set below: one heat too large, one heat not a
    // number.
    Entries().SetCount(e + 2, false);
    Entries().SetHeat(e, "2000000000");
    Entries().SetLane(e, "1");
    Entries().SetHeat(e + 1, "x");
    EXPECT_EQ(Race().GetNumberOfHeats(), 2);
    // Both odd entries count under heat 0, so heat 0 has two drivers and the number of heats stays
    // 2.
    EXPECT_EQ(Race().GetDriversInHeat(0), 2);
}

TEST_F(HeatRace, RotationOfThisTrackOnly)
{
    // A four-lane track; rotation slot 3 is set to 1 here as well as in
    // EachEntryOnItsLaneOfTheStint.
    g_pSettings->NumberOfLanes.Set(4);
    g_pSettings->LaneRotation[3].Set(1);
    AddHeat(1, Lanes(1, 4), 1);
    // Entries 0-3 are on track 1 and entries 4-7 on track 2, all in heat 1.
    AddHeat(1, Lanes(1, 4), 2);
    // Running as track 2, RotateLanesOfTrack answers only from entries 4-7. With the shift formula
    // on four lanes, starter p of stint s sits on (p + s - 2) % 4; e.g. s = 2, p = 4 gives lane 0
    // and entry 7.
    g_pSettings->RemoteTrackNumber.Set(2);
    for (int s = 1; s <= 4; ++s)
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(Race().RotateLanesOfTrack((p + s - 2) % 4, 1, s), 3 + p) << "stint " << s << " p " << p;
}

TEST_F(HeatRace, VirtualLanesSerpentine)
{
    CMultiTrackConfiguration* pTracks = CMultiTrackConfiguration::GetInstance();
    // One track of eight lanes, so the virtual lanes are that track's own lanes.
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=1 NumberOfLanes=8 TrackName=\"A\"", 0));
    auto path = [&](int nStints) {
        std::vector<int> lanes;  // 1-based lane of entry 0, 0 while waiting
        for (int s = 1; s <= nStints; ++s) {
            int nLane = 0;
            for (int k = 0; k < 8; ++k)
                if (Race().RotateVirtualLanes(k, 1, s) == 0) nLane = k + 1;
            lanes.push_back(nLane);
        }
        return lanes;
    };
    AddHeat(1, Lanes(1, 8));
    // Entry 0 goes up the odd lanes and back down the even ones, then returns to lane 1 in stint
    // 9.
    EXPECT_EQ(path(9), (std::vector<int>{1, 3, 5, 7, 8, 6, 4, 2, 1}));
    AddHeat(1, {9});
    // With a ninth driver, entry 0 waits in stint 9 and starts again on lane 1 in stint 10.
    EXPECT_EQ(path(10), (std::vector<int>{1, 3, 5, 7, 8, 6, 4, 2, 0, 1}));

    // Two tracks: this copy's lanes start after the first track's.
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=1 NumberOfLanes=4 TrackName=\"A\"", 0));
    ASSERT_TRUE(pTracks->UpdateFromText("TrackNumber=2 NumberOfLanes=3 TrackName=\"B\"", 0));
    g_pSettings->RemoteTrackNumber.Set(2);
    Entries().RemoveAll();
    // The list is empty, so there is nobody to place.
    EXPECT_EQ(Race().RotateVirtualLanes(0, 1, 1), -1) << "a rotation of the old list is never answered";
    // Odd totals of virtual lanes: nobody stands in two places.
    for (int nDrivers : {7, 9, 10}) {
        SCOPED_TRACE(nDrivers);
        Entries().RemoveAll();
        AddHeat(1, Lanes(1, nDrivers));
        // In stint 1, track 1's four lanes hold entries 0-3, so track 2's first lane holds entry
        // 4.
        EXPECT_EQ(Race().RotateVirtualLanes(0, 1, 1), 4);
        for (int s = 1; s <= 12; ++s) {
            std::set<int> seen;
            // The remote track number is switched so each track's copy is asked in turn. One
            // seen-set spans both tracks, so a driver on both tracks at once fails.
            g_pSettings->RemoteTrackNumber.Set(1);
            for (int k = 0; k < 4; ++k) {
                const int e = Race().RotateVirtualLanes(k, 1, s);
                if (e >= 0) {
                    EXPECT_TRUE(seen.insert(e).second) << s;
                }
            }
            g_pSettings->RemoteTrackNumber.Set(2);
            for (int k = 0; k < 3; ++k) {
                const int e = Race().RotateVirtualLanes(k, 1, s);
                if (e >= 0) {
                    EXPECT_TRUE(seen.insert(e).second) << s;
                }
            }
        }
    }
}

TEST_F(HeatRace, SettingsOutsideTheRowWriteNothingOutsideIt)
{
    AddHeat(1, Lanes(1, 10));
    const int e = Entries().GetCount();
    Entries().SetCount(e + 1, false);
    Entries().SetHeat(e, "1");
    // This entry's lane, 400, is far beyond the eight lanes, and the rotation and on-deck settings
    // below are out of range or negative.
    Entries().SetLane(e, "400");
    g_pSettings->LaneRotation[0].Set(400);
    g_pSettings->OnDeckLane.Set(0);
    g_pSettings->OnDeckLane2.Set(-7);
    g_pSettings->HalfTrackUsed.Set(true);
    g_pSettings->OnDeckLaneA.Set(100000);
    g_pSettings->OnDeckLaneB.Set(359);
    for (bool bHalf : {true, false}) {
        g_pSettings->HalfTrackUsed.Set(bHalf);
        for (int s = 1; s <= 30; ++s)
            for (int k = 0; k < 8; ++k) {
                const int nEntry = Race().GetEntryOnLane(k, 1, s);
                // Checking nEntry < e also shows that the lane-400 entry is never placed, and no
                // answer points outside the ten real entries.
                EXPECT_TRUE(nEntry >= -1 && nEntry < e) << nEntry;
            }
    }
    // Lane indices outside 0..7 give -1 rather than reading past the table.
    EXPECT_EQ(Race().GetEntryOnLane(8, 1, 1), -1);
    EXPECT_EQ(Race().GetEntryOnLane(-1, 1, 1), -1);
}

TEST_F(HeatRace, RotationCacheNeverChangesAnAnswer)
{
    AddHeat(1, Lanes(1, 8));
    // In stint 2, entry 2 (lane 3) stands on index (3 + 2 - 2) % 8 = 3.
    EXPECT_EQ(Race().GetEntryOnLane(3, 1, 2), 2);
    g_pSettings->LaneRotation[2].Set(6);
    // Changing rotation slot 2 must not be hidden by an answer cached earlier.
    EXPECT_EQ(Race().GetEntryOnLane(3, 1, 2), -1) << "a track-setup change takes effect";
    g_pSettings->LaneRotation[2].Set(4);
    // Setting slot 2 to 4 gives back the first answer.
    EXPECT_EQ(Race().GetEntryOnLane(3, 1, 2), 2);
    // Entries 2 and 4 swap starting lanes, so entry 4 now moves onto index 3 in stint 2.
    Entries().SetLaneNumber(2, 5);
    Entries().SetLaneNumber(4, 3);
    EXPECT_EQ(Race().GetEntryOnLane(3, 1, 2), 4) << "an entry-list change takes effect";
    g_pSettings->OnDeckLane.Set(3);
    AddHeat(1, {9});
    // A fresh manager has no cache of its own. Comparing every lane of nine stints with the
    // engine's long-used manager shows that caching alters no answer.
    CRaceManagerHeatRace second;
    for (int s = 1; s <= 9; ++s)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(second.GetEntryOnLane(k, 1, s), Race().GetEntryOnLane(k, 1, s));
}

TEST_F(HeatRace, RacePositionMovesOn)
{
    AddHeat(1, Lanes(1, 10));
    AddHeat(2, Lanes(1, 8));
    struct Step
    {
        bool bStintByStint;
        // Heat 1 has ten stints and heat 2 has eight.
        std::vector<int> from, to;  // round, heat, stint
        bool bLastOfRound;
    };
    // Stint by stint, each stint number runs in every heat before the next; heat 2 also gets
    // stints 9 and 10, so the round ends at heat 2 stint 10. Heat by heat, the round ends at heat
    // 2 stint 8.
    const std::vector<Step> steps = {
        {true, {1, 1, 9}, {1, 2, 9}, false},
        {true, {1, 2, 9}, {1, 1, 10}, false},
        {true, {1, 1, 10}, {1, 2, 10}, false},
        {true, {1, 2, 8}, {1, 1, 9}, false},
        {false, {1, 1, 9}, {1, 1, 10}, false},
        {false, {1, 1, 10}, {1, 2, 1}, false},
        {false, {1, 2, 7}, {1, 2, 8}, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(::testing::Message() << st.bStintByStint << " heat " << st.from[1] << " stint " << st.from[2]);
        g_pSettings->StintBeforeHeat.Set(st.bStintByStint);
        SetPosition(st.from[0], st.from[1], st.from[2]);
        EXPECT_EQ(Race().IsLastStintOfRound(), st.bLastOfRound);
        Race().AdvanceRacePosition();
        EXPECT_EQ(Position(), st.to);
        EXPECT_FALSE(Race().IsRaceOver());
    }
    // The last stint of the round in either order ends a one-round race.
    for (bool bStintByStint : {true, false}) {
        g_pSettings->StintBeforeHeat.Set(bStintByStint);
        // The last stint of the round depends on the order: stint 10 stint by stint, stint 8 heat
        // by heat.
        SetPosition(1, 2, bStintByStint ? 10 : 8);
        EXPECT_TRUE(Race().IsLastStintOfRound());
        EXPECT_TRUE(Race().IsEndOfPass());
        // Set here so the test can see that ending the race clears it.
        g_pSettings->RaceInProgress.Set(true);
        Race().AdvanceRacePosition();
        EXPECT_TRUE(Race().IsRaceOver());
        EXPECT_FALSE(g_pSettings->RaceInProgress.Get());
    }
    // A one-round race ends without any message window.
    EXPECT_TRUE(m_bed.m_prompt.MessageWindows().empty());
}

TEST_F(HeatRace, TwoRounds)
{
    AddHeat(1, Lanes(1, 8));
    g_pSettings->MaxRound.Set(2);
    SetPosition(1, 1, 8);
    // After the last stint of round 1, a two-round race moves to round 2, heat 1, stint 1.
    Race().AdvanceRacePosition();
    EXPECT_EQ(Position(), (std::vector<int>{2, 1, 1}));
    EXPECT_FALSE(Race().IsRaceOver());
    const auto calls = m_bed.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eKind, EPromptKind::MessageWindow);
    // The round change shows exactly one message, dictionary text 146.
    EXPECT_EQ(calls[0].strText, CDictionary::GetInstance()->Get(146));
    SetPosition(2, 1, 8);
    Race().AdvanceRacePosition();
    EXPECT_TRUE(Race().IsRaceOver());
    // Ending round 2 ends the race without another message.
    EXPECT_EQ(m_bed.m_prompt.Calls().size(), 1u);
}

TEST_F(HeatRace, RaceStateAfterTheStint)
{
    AddHeat(1, Lanes(1, 10));
    AddHeat(2, Lanes(1, 8));
    CWatch* pWatch = CWatch::GetInstance();
    struct Case
    {
        long nIntermission;
        bool bStintByStint;
        int nHeat, nStint;
        int nState;
        bool bClockRuns;
    };
    // Without an intermission the state goes to none. With 30 s, a stint within a heat (or stint 9
    // stint by stint) starts a timed intermission of 30 s. Heat 1's last stint heat by heat goes
    // to manual. The round's last stint gives an intermission with the clock stopped.
    const std::vector<Case> cases = {
        {0, false, 1, 3, eRaceStateNone, false},      {0, false, 2, 8, eRaceStateNone, false},
        {0, true, 1, 3, eRaceStateNone, false},       {30, false, 1, 3, eRaceStateIntermission, true},
        {30, false, 1, 10, eRaceStateManual, false},  {30, false, 2, 8, eRaceStateIntermission, false},
        {30, true, 2, 9, eRaceStateIntermission, true}, {30, true, 2, 10, eRaceStateIntermission, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nIntermission << " " << c.bStintByStint << " heat " << c.nHeat
                                          << " stint " << c.nStint);
        g_pSettings->Intermission.Set(c.nIntermission);
        g_pSettings->StintBeforeHeat.Set(c.bStintByStint);
        SetPosition(1, c.nHeat, c.nStint);
        // The watch runs before each case, so bClockRuns false means AfterEndOfStint left it
        // stopped.
        pWatch->Start(5, false, CWatch::eDisplayRemaining, false);
        m_pEngine->SetRaceState(eRaceStateStintEnded);
        CRecordingSurface surface;
        Race().AfterEndOfStint(&surface);
        EXPECT_EQ(m_pEngine->GetRaceState(), c.nState);
        EXPECT_EQ(pWatch->IsRunning(), c.bClockRuns);
        if (c.bClockRuns) {
            EXPECT_EQ(pWatch->GetRemainingSeconds(), 30);
        }
        EXPECT_EQ(surface.State(IDC_WARMUP), IMainWindowSurface::eControlEnabled);
        // In every case zone correction is switched off before anything else, and warm-up is
        // enabled again.
        EXPECT_EQ(surface.calls.front(), "ZoneCorrection off");
    }

    // Challenge mode with drive home: the cars drive home first.
    g_pSettings->ChallengeMode.Set(true);
    g_pSettings->Intermission.Set(0);
    SetPosition(1, 1, 3);
    m_pEngine->SetRaceState(eRaceStateStintEnded);
    CRecordingSurface surface;
    Race().AfterEndOfStint(&surface);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLineUp);
    EXPECT_TRUE(CDriveHome::GetInstance()->IsActive());
    EXPECT_EQ(surface.textColours[IDC_RACE_CLOCK], 0x95FFFFu);
    EXPECT_EQ(surface.textColours[IDC_RACE_STATE], 0x95FFFFu);
    EXPECT_EQ(surface.State(IDC_WARMUP), IMainWindowSurface::eControlDisabled);
    EXPECT_EQ(surface.State(IDC_WARMUP_SOUND), IMainWindowSurface::eControlDisabled);
    EXPECT_TRUE(pWatch->IsRunning()) << "the drive-home clock";
    // A second call, with drive-home active, ends it and lands on state none.
    Race().AfterEndOfStint(&surface);
    EXPECT_FALSE(CDriveHome::GetInstance()->IsActive());
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateNone);
}

TEST_F(HeatRace, FirstStintOfARound)
{
    AddHeat(1, Lanes(1, 2));
    // Entry 0 has raced 60 s, which a new round must clear.
    Entries().SetTimeRaced(0, "60");
    CRecordingScoreboard scoreboard;
    // The scoreboard is a local, and the pointer is cleared after the first start, so the second
    // start runs with no scoreboard.
    m_pEngine->m_pScoreboard = &scoreboard;
    const long nRaceNumber = g_pSettings->RaceNumber.Get();
    m_pEngine->bRecordThisHeat = 1;
    // The settings say round 2 while the engine still says round 1; that gap makes StartOfStint
    // treat this as the first stint of a new round.
    SetPosition(2, 1, 1);
    m_pEngine->SetRound(1);
    m_pEngine->StartOfStint();
    m_pEngine->m_pScoreboard = nullptr;
    // The round is set up once for round 1's rows and once for round 2's.
    EXPECT_EQ(scoreboard.calls, (std::vector<std::string>{"Init", "Init"})) << "round 1's rows, then round 2's";
    EXPECT_EQ(g_pSettings->Round.Get(), 2);
    EXPECT_EQ(m_pEngine->GetRound(), 2);
    EXPECT_EQ(Entries().GetTimeRaced(0), "");
    EXPECT_EQ(g_pSettings->RaceNumber.Get(), nRaceNumber + 1);
    EXPECT_EQ(m_pEngine->bRecordThisHeat, 0);
    EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
    EXPECT_EQ(m_pEngine->m_lanes[0].nEntry, 0);
    EXPECT_EQ(m_pEngine->m_lanes[1].nEntry, 1);
    // Only two drivers, so lane index 2 stays empty.
    EXPECT_EQ(m_pEngine->m_lanes[2].nEntry, -1);

    // A later stint keeps what was raced, and the engine had no scoreboard.
    Entries().SetTimeRaced(0, "60");
    SetPosition(2, 1, 2);
    // The engine is already in round 2 now, so nothing round-wide is reset and the race number
    // stays the same.
    m_pEngine->StartOfStint();
    EXPECT_EQ(Entries().GetTimeRaced(0), "60");
    EXPECT_EQ(g_pSettings->RaceNumber.Get(), nRaceNumber + 1);
    EXPECT_EQ(scoreboard.calls.size(), 2u);
    EXPECT_EQ(m_pEngine->m_lanes[1].nEntry, 0) << "stint 2 rotated";
    // The previous entries are those of stint 1: entry 0 on lane index 0, entry 1 on index 1.
    EXPECT_EQ(m_pEngine->m_lanes[0].nPreviousEntry, 0);
    EXPECT_EQ(m_pEngine->m_lanes[1].nPreviousEntry, 1);
}

// The start of a stint headless: the main tick on the simulator.
class HeatRaceStart : public HeatRace
{
protected:
    void SetUp() override
    {
        HeatRace::SetUp();
        // The tick holds a reference to the engine, so it is made only after the base SetUp has
        // made the engine.
        m_pTick = std::make_unique<CSimulatorTick>(*m_pEngine, m_view, &m_surface);
        // ASSERT in SetUp ends the test before its body if the simulator does not read.
        ASSERT_TRUE(m_pTick->IsReading());
    }
    void TearDown() override
    {
        // Released before the engine it refers to is destroyed.
        m_pTick.reset();
        HeatRace::TearDown();
    }
    // The window's main display puts each lane's driver before a start.
    void Start()
    {
        m_pEngine->GetRaceManager()->SetupMainDisplay(&m_surface);
        // The button must bring the engine to racing. ASSERT here returns only from Start, so the
        // calling test carries on.
        m_pTick->Tick().OnButtonStart();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    }
    CRecordingSurface m_surface;
    CFakeTickView m_view;
    std::unique_ptr<CSimulatorTick> m_pTick;
};

TEST_F(HeatRaceStart, EachEntryOnItsLaneOfTheStint)
{
    // Four lanes and three drivers, so one lane is empty in each stint.
    g_pSettings->NumberOfLanes.Set(4);
    g_pSettings->LaneRotation[3].Set(1);
    AddHeat(1, Lanes(1, 3));
    // Entry 0 has not driven in this round, entries 1 and 2 have.
    Entries().SetOffsetLaps(0, "5");
    Entries().SetBestTime(0, "4.321");
    Entries().SetTimeRaced(1, "120");
    Entries().SetRaceResult(1, "17", 1);
    Entries().SetTimeRaced(2, "60");
    Entries().SetRaceResult(2, "9", 1);
    Entries().SetOffsetLaps(2, "2");
    Entries().SetOffsetPoints(2, "1.1");
    SetPosition(1, 1, 3);
    Start();
    // Stint 3: the lane-p starter on lane ((p + 1) mod 4) + 1.
    const CEngine::structLane* r = m_pEngine->m_lanes;
    // Entry 2, starter on lane 3, is on lane 1 in stint 3: ((3 + 1) mod 4) + 1 = 1.
    EXPECT_EQ(r[0].nEntry, 2);
    EXPECT_EQ(r[1].nEntry, -1);
    EXPECT_EQ(r[2].nEntry, 0);
    EXPECT_EQ(r[3].nEntry, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r[k].bCounting, k == 1 ? 0 : 1) << "only occupied lanes are armed, " << k;
    // A raced entry starts from its race result: entry 2 carries its 2 offset laps, its distance
    // is its result of 9, and its laps in this heat are 9 - 2 = 7.
    EXPECT_EQ(r[0].dCarriedDistance, 2.0);
    // The offset points are compared as the float 1.1 widened to double.
    EXPECT_EQ(r[0].dOffsetPoints, static_cast<double>(1.1f));
    EXPECT_EQ(r[0].dDistance, 9.0);
    EXPECT_EQ(r[0].dHeatLaps, 7.0);
    EXPECT_EQ(r[0].nTimeRaced, 60);
    // An entry that has not raced starts at its offset: distance 5 with 0 heat laps and no time
    // raced.
    EXPECT_EQ(r[2].dCarriedDistance, 5.0);
    EXPECT_EQ(r[2].dDistance, 5.0);
    EXPECT_EQ(r[2].dHeatLaps, 0.0);
    EXPECT_EQ(r[2].nTimeRaced, 0);
    EXPECT_EQ(Entries().GetBestTime(0), "") << "round 1: a first stint clears the best lap";
    // Entry 1 takes its result of 17 and its 120 s raced.
    EXPECT_EQ(r[3].dDistance, 17.0);
    EXPECT_EQ(r[3].nTimeRaced, 120);
    EXPECT_EQ(r[1].dDistance, 0.0);
    EXPECT_EQ(m_pEngine->GetStint(), 3);
    EXPECT_EQ(m_pEngine->GetHeat(), 1);
}

TEST_F(HeatRaceStart, JumpStartAlarmAtItsRaceTime)
{
    AddHeat(1, Lanes(1, 2));
    g_pSettings->StartSound.Set(5);
    g_pSettings->StintTime.Set(60);
    struct Case
    {
        long nStyle, nPenalty;
        uint32_t nAlarm;
    };
    // A penalty of 5 arms the pre-end alarm at 4000 ms in every duration style; penalties of 1 and
    // 0 arm it at 1000 ms.
    const std::vector<Case> cases = {{0, 5, 4000}, {1, 5, 4000}, {2, 5, 4000}, {3, 5, 4000},
                                     {0, 1, 1000}, {0, 0, 1000}, {2, 0, 1000}};
    CWatch* pWatch = CWatch::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.nStyle << " penalty " << c.nPenalty);
        g_pSettings->RaceDurationStyle.Set(c.nStyle);
        g_pSettings->JumpStartPenalty.Set(c.nPenalty);
        // The previous case's race is paused before the lanes are started again.
        m_pEngine->PauseLanes();
        SetPosition(1, 1, 1);
        CCountingHeatRace::s_nPreEndAlarms = 0;
        Start();
        EXPECT_EQ(pWatch->GetAlarm(CWatch::ePreEndAlarm), c.nAlarm);
        // Stepping to 2 ms before the alarm fires nothing, and 3 ms more passes it by 1 ms; e.g.
        // 3998 ms, then 4001 ms.
        m_bed.m_pClock->Step(c.nAlarm - 2);
        ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
        EXPECT_EQ(CCountingHeatRace::s_nPreEndAlarms, 0);
        m_bed.m_pClock->Step(3);
        ASSERT_TRUE(pWatch->WaitForAlarmsHandled());
        EXPECT_EQ(CCountingHeatRace::s_nPreEndAlarms, 1);
    }
    // Without jump-start detection nothing is armed.
    g_pSettings->StartSound.Set(0);
    m_pEngine->PauseLanes();
    Start();
    EXPECT_EQ(pWatch->GetAlarm(CWatch::ePreEndAlarm), static_cast<uint32_t>(CWatch::eUnset));
}

}  // namespace RaceManagerHeatRaceTests
