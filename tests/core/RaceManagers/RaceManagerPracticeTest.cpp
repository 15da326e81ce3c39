// Free, timed and queued practice driven headless through the main tick on
// the lap-timer simulator.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "HeatRaceHarness.h"
#include "LinkFakes.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"
#include "RaceManagers/Formats/RaceManagerQueuedPractice.h"
#include "RaceManagers/Formats/RaceManagerTimedPractice.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace RaceManagerPracticeTests {

namespace {
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

size_t CountOf(const std::vector<std::string>& v, const std::string& s)
{
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

const char* const kBell = "..\\Common\\Bell.wav";
const char* const kBuzzer = "..\\Common\\Buzzer.wav";

// One text to the engine's QR socket, as the scanner sends it.
bool SendQr(const std::string& strPath, const std::string& strText)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", strPath.c_str());
    bool bOk = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               ::send(fd, strText.data(), strText.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(strText.size());
    ::close(fd);
    return bOk;
}

class PracticeHarness : public CHeatRaceHarness
{
protected:
    void SetUp() override
    {
        CHeatRaceHarness::SetUp();
        // The main window starts a practice through its tick.
        m_surface.onGoStart = [this] { m_pTick->GoStart(); };
        Posted();
    }
    // Every scoreboard record posted so far, decoded; the queue emptied.
    static std::vector<structScoreboardRecord> Posted()
    {
        std::vector<structScoreboardRecord> records;
        CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
        std::uint32_t n = 0;
        while (std::uint8_t* p = pOutbox->PopMessage(&n)) {
            structScoreboardRecord record;
            if (structScoreboardRecord::Decode(p, n, record) && record.eCmd == eCMD_SCOREBOARD_DATA)
                records.push_back(record);
            pOutbox->FreeMessage(p);
        }
        return records;
    }
    // The period now racing runs out, and the stint ends.
    void EndPeriod()
    {
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        RunOutStint();
    }
    // The intermission runs out and the next period starts by itself.
    void EndIntermission()
    {
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateLaneChange);
        Step(static_cast<uint32_t>(std::ceil(CWatch::GetInstance()->GetRemainingTime() * 1000.0)) + 1);
        Tick();
        ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    }
    std::vector<std::string> Sounds() { return m_announcer.log.Lines(); }
    CRaceManagerQueuedPractice& Queue()
    {
        return *dynamic_cast<CRaceManagerQueuedPractice*>(m_pEngine->GetRaceManager());
    }
    // The one message of the display set-up, and the duration forced to time.
    void ExpectDurationForced()
    {
        const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].strText, Text(800) + "3" + Text(801) + "1" + Text(802));
        EXPECT_EQ(g_pSettings->RaceDurationStyle.Get(), 0);
        EXPECT_EQ(g_pSettings->StintTime.Get(), 180);
        EXPECT_EQ(g_pSettings->Intermission.Get(), 1);
    }
    std::vector<std::string> Drivers()
    {
        std::vector<std::string> v;
        for (int i = 0; i < Entries().GetCount(); ++i) v.push_back(Entries().GetDriver(i));
        return v;
    }
};
}  // namespace

// ------------------------------------------------------------- free practice

TEST_F(PracticeHarness, FreePracticeStartsAtOnceOnEveryLaneAndNamesRowsAfterLanes)
{
    CLinkFakesFixture link;
    CLaneColours::GetInstance()->SetColour(2, "Blue", 0xFF0000);
    m_pEngine->SetRaceType(42);
    ASSERT_EQ(m_pEngine->GetRaceType(), eRaceTypeFreePractice);
    ASSERT_NE(dynamic_cast<CRaceManagerPractice*>(m_pEngine->GetRaceManager()), nullptr);
    ShowRace();

    // Started at once: every lane powered although four are configured.
    EXPECT_EQ(CountOf(m_surface.calls, "GoStart"), 1u);
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    EXPECT_EQ(pRelay->GetState(), ePowerRacing);
    EXPECT_EQ(pRelay->GetRelayMask(), 0xFF);
    EXPECT_EQ(g_pSettings->NumberOfLanes.Get(), 4);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateFreePractice);
    CWatch* pWatch = CWatch::GetInstance();
    EXPECT_FALSE(pWatch->IsRunning());
    EXPECT_EQ(pWatch->GetDisplayMode(), CWatch::eDisplayWallClock);
    EXPECT_EQ(m_surface.texts[IDC_HEAT], Text(158));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_pEngine->GetLane(i).nEntry, -1);
        EXPECT_EQ(m_pEngine->GetLane(i).nCarId, 0);
    }

    // Laps on lane 3 count without any driver.
    Pass(2);
    Step(4000);
    Pass(2);
    Step(3500);
    Pass(2);
    const double dBest = m_pEngine->GetLane(2).dBestLap;
    ASSERT_GT(dBest, 0.0);
    ASSERT_LT(dBest, 99.0);
    CScoreBoardDlgLogic board(*m_pEngine);
    Posted();
    board.SendLaneRecord(2, false);
    std::vector<structScoreboardRecord> records = Posted();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strDriver, "3-Blue");
    EXPECT_EQ(records[0].dScore, dBest);
    EXPECT_EQ(records[0].strComment, "");

    // Linked to other tracks the raceway's name keeps the rows apart.
    link.m_runtime.bServer = true;
    g_pSettings->RacewayName.Set("Club");
    board.SendLaneRecord(2, false);
    records = Posted();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strDriver, "3-Blue-Club");

    // Too long together: cut to 39 bytes, never inside a character.
    g_pSettings->RacewayName.Set(std::string(31, 'x') + "\xC3\xBC" + "yz");
    board.SendLaneRecord(2, false);
    records = Posted();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strDriver, "3-Blue-" + std::string(31, 'x'));

    // Timed practice never adds the raceway.
    CRaceManagerTimedPractice timed;
    structScoreboardRecord record;
    record.nLane = 3;
    record.dBestLap = 4.25;
    record.strComment = "x";
    EXPECT_TRUE(timed.FillScoreboardRecord(-1, &record));
    EXPECT_EQ(record.strDriver, "3-Blue");
    EXPECT_EQ(record.dScore, 4.25);
    EXPECT_EQ(record.strComment, "");
}

// ------------------------------------------------------------ timed practice

TEST_F(PracticeHarness, TimedPracticePeriodsFollowEachOther)
{
    g_pSettings->RaceDurationStyle.Set(1);
    m_pEngine->SetRaceType(eRaceTypeTimedPractice);
    ShowRace();
    // Always by time: the director is told and the settings are changed.
    ExpectDurationForced();
    EXPECT_EQ(m_surface.texts[IDC_HEAT], Text(159) + " - #1");
    EXPECT_EQ(CountOf(m_surface.calls, "GoStart"), 0u);
    EXPECT_NE(m_pEngine->GetRaceState(), eRaceStateRacing);

    // Period 1 on Start.
    m_pTick->OnButtonStart();
    CWatch* pWatch = CWatch::GetInstance();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    EXPECT_EQ(pWatch->GetRemainingSeconds(), 180);
    EXPECT_FALSE(pWatch->IsLapBased());
    EXPECT_EQ(pWatch->GetDisplayMode(), CWatch::eDisplayRemaining);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerRacing);

    // Its end: the practice sound, a one-second intermission, the next number.
    EndPeriod();
    EXPECT_EQ(CountOf(Sounds(), "EndOfPractice.wav"), 1u);
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLaneChange);
    EXPECT_EQ(pWatch->GetRemainingSeconds(), 1);
    EXPECT_EQ(m_pEngine->GetRaceManager()->EndOfStint(), 0);
    EXPECT_EQ(m_surface.texts[IDC_HEAT], Text(159) + " - #2");
    EXPECT_EQ(m_bed.m_prompt.Calls().size(), 1u);  // the duration is right now

    // Period 2 starts by itself; a longer intermission with its warnings.
    EndIntermission();
    EXPECT_EQ(pWatch->GetRemainingSeconds(), 180);
    g_pSettings->Intermission.Set(60);
    g_pSettings->Key10SecWarningIntermission.Set(true);
    EndPeriod();
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLaneChange);
    EXPECT_EQ(pWatch->GetRemainingSeconds(), 60);
    EXPECT_EQ(m_pEngine->GetRaceManager()->GetStatusText(), Text(159) + " - #3");
    m_announcer.log.Clear();
    EndIntermission();
    EXPECT_EQ(CountOf(Sounds(), "..\\Common\\BoxingBell.wav"), 1u);

    // A full reset returns to free practice.
    m_pTick->OnButtonResetAll();
    EXPECT_EQ(m_pEngine->GetRaceType(), eRaceTypeFreePractice);
}

// ----------------------------------------------------------- queued practice

TEST_F(PracticeHarness, QueuedPracticeWalksTheQueueOnePeriodAtATime)
{
    g_pSettings->NumberOfLanes.Set(2);
    g_pSettings->Intermission.Set(1);
    Entries().RemoveAll();
    m_pEngine->SetRaceType(eRaceTypeQueuedPractice);
    CRaceManagerQueuedPractice& q = Queue();
    EXPECT_TRUE(q.SuppressesHotKeys());
    EXPECT_FALSE(q.SortsScoreboard());

    for (const char* psz : {"A", "B", "C", "D"}) q.OnQRCodeScanned(psz);
    EXPECT_EQ(CountOf(Sounds(), kBell), 4u);
    q.OnQRCodeScanned("A");  // waiting already
    EXPECT_EQ(CountOf(Sounds(), kBuzzer), 1u);
    EXPECT_EQ(Drivers(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(Entries().GetLane(3), "1");

    // First display: A on the highest lane, B below; C stands by.
    ShowRace();
    auto Check = [&](const std::vector<std::string>& drivers, const std::vector<std::string>& comments,
                     int nLane2, int nLane1, const std::string& strStandby) {
        EXPECT_EQ(Drivers(), drivers);
        for (size_t i = 0; i < comments.size(); ++i) EXPECT_EQ(Entries().GetComment(static_cast<int>(i)), comments[i]);
        EXPECT_EQ(m_pEngine->GetLane(1).nEntry, nLane2);
        EXPECT_EQ(m_pEngine->GetLane(0).nEntry, nLane1);
        EXPECT_EQ(m_pEngine->GetLane(0).nCarId, -1);
        if (strStandby.empty()) {
            EXPECT_EQ(m_surface.State(IDC_MESSAGE), IMainWindowSurface::eControlHidden);
            return;
        }
        EXPECT_EQ(m_surface.texts[IDC_MESSAGE], Text(44) + ": " + strStandby);
        EXPECT_EQ(m_surface.State(IDC_MESSAGE), IMainWindowSurface::eControlEnabled);
    };
    const std::string R2 = Text(728) + "-2", R1 = Text(728) + "-1", Done = Text(727);
    Check({"A", "B", "C", "D"}, {R2, R1, "", ""}, 0, 1, "C");
    EXPECT_EQ(CountOf(m_surface.calls, "Name 1 A"), 1u);
    EXPECT_EQ(CountOf(m_surface.calls, "Name 0 B"), 1u);
    // Before the first period the clock shows its length, without power.
    EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateLaneChangeOver);
    EXPECT_EQ(CWatch::GetInstance()->GetRemainingSeconds(), 60);

    // A rebuild in the middle of a period keeps everyone where he is.
    m_pTick->OnButtonStart();
    ASSERT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
    ShowRace();
    Check({"A", "B", "C", "D"}, {R2, R1, "", ""}, 0, 1, "C");

    // After the first period A is done; B moves up, C drives.
    Pass(1);
    Step(4000);
    Pass(1);
    const double dBestA = m_pEngine->GetLane(1).dBestLap;
    EndPeriod();
    Check({"=> A", "B", "C", "D"}, {Done, R2, R1, ""}, 1, 2, "D");
    EXPECT_EQ(Entries().GetBestTime(0), CUtil::FormatLapTime(dBestA));
    ShowRace();  // and a rebuild in the intermission changes nothing
    Check({"=> A", "B", "C", "D"}, {Done, R2, R1, ""}, 1, 2, "D");

    // The second period's end removes A, in memory and in the file.
    EndIntermission();
    EndPeriod();
    Check({"=> B", "C", "D"}, {Done, R2, R1}, 1, 2, "");
    EXPECT_EQ(GetPrivateProfileString("EntryList", "Driver000", "", Entries().GetPath()), "=> B");
    EXPECT_EQ(GetPrivateProfileString("EntryList", "NoOfEntries", "", Entries().GetPath()), "3");

    // A driver on track cannot join; one whose only entry is done may join
    // again; a head marked already keeps one mark.
    q.OnQRCodeScanned("C");
    EXPECT_EQ(CountOf(Sounds(), kBuzzer), 2u);
    Entries().SetDriver(0, "B");
    q.OnQRCodeScanned("B");
    EXPECT_EQ(Entries().GetCount(), 4);
    EXPECT_EQ(Entries().GetDriver(3), "B");
    EXPECT_EQ(Entries().GetLane(3), "1");
    EXPECT_EQ(Entries().GetComment(3), "");
    Entries().SetDriver(0, "=> B");
    Entries().SetComment(0, R2);
    q.EndOfStint();
    q.AdvanceQueue();
    EXPECT_EQ(Entries().GetDriver(0), "=> B");
    EXPECT_EQ(Entries().GetComment(0), Done);

    // A full reset returns to free practice.
    m_pTick->OnButtonResetAll();
    EXPECT_EQ(m_pEngine->GetRaceType(), eRaceTypeFreePractice);
}

TEST_F(PracticeHarness, QueuedPracticeFillsEightLanesAndKeepsTheScoreboardInQueueOrder)
{
    CScoreBoardDlgLogic board(*m_pEngine);
    m_pEngine->m_pScoreboard = &board;
    struct CDetach
    {
        CEngine& engine;
        ~CDetach() { engine.m_pScoreboard = nullptr; }
    } detach{*m_pEngine};
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->RaceDurationStyle.Set(2);
    Entries().RemoveAll();
    m_pEngine->SetRaceType(eRaceTypeQueuedPractice);
    for (const char* psz : {"Xia", "Yul", "Zoe"}) Queue().OnQRCodeScanned(psz);
    ShowRace();
    ExpectDurationForced();

    EXPECT_EQ(Drivers(), (std::vector<std::string>{"Xia", "Yul", "Zoe", "-", "-", "-", "-", "-", "-"}));
    const std::vector<std::string> expected = {"Name 7 Xia", "Name 6 Yul", "Name 5 Zoe", "Name 4 -",
                                               "Name 3 -",   "Name 2 -",   "Name 1 -",   "Name 0 -"};
    std::vector<std::string> names;
    for (const std::string& s : m_surface.calls)
        if (s.rfind("Name ", 0) == 0) names.push_back(s);
    EXPECT_EQ(names, expected);
    for (int nLane = 7, nEntry = 0; nLane >= 0; --nLane, ++nEntry) EXPECT_EQ(m_pEngine->GetLane(nLane).nEntry, nEntry);

    // The board: one row per driver in queue order, each with its best lap;
    // the places kept free post no row.
    Entries().SetBestTime(0, "5.500");
    Entries().SetBestTime(1, "4.250");
    Entries().SetBestTime(2, "6.125");
    Queue().AdvanceQueue();
    board.ScoreboardTimerTick();
    ASSERT_EQ(board.GetRowCount(), 3);
    const char* const arrNames[3] = {"Xia", "Yul", "Zoe"};
    const char* const arrBest[3] = {"5.500", "4.250", "6.125"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(board.GetCell(r, eSBColDriver), arrNames[r]);
        EXPECT_EQ(board.GetCell(r, eSBColBestTime), arrBest[r]);
    }
}

TEST_F(PracticeHarness, QueuedPracticeRefusesWhatCannotJoin)
{
    Entries().RemoveAll();
    m_pEngine->SetRaceType(eRaceTypeQueuedPractice);
    CRaceManagerQueuedPractice& q = Queue();
    struct Case { std::string strScan; bool bJoins; std::string strStored; };
    const std::vector<Case> cases = {
        {"J\xC3\xBCrgen", true, "J\xC3\xBCrgen"},  // UTF-8 stays UTF-8
        {" Ann\t\r\n", true, "Ann"},               // control characters and outer blanks go
        {"Bo\x01" "b", true, "Bo b"},
        {"-", false, ""},                         // the queue's own marks
        {"=> Ann", false, ""},
        {"", false, ""},
        {" \r\n", false, ""},
        {"Ann", false, ""},                       // waiting already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strScan);
        const int nCount = Entries().GetCount();
        m_announcer.log.Clear();
        EXPECT_EQ(q.AddToQueue(c.strScan), c.bJoins);
        EXPECT_EQ(Sounds(), std::vector<std::string>{c.bJoins ? kBell : kBuzzer});
        ASSERT_EQ(Entries().GetCount(), nCount + (c.bJoins ? 1 : 0));
        if (c.bJoins) {
            EXPECT_EQ(Entries().GetDriver(nCount), c.strStored);
        }
    }

    // A full list: the scan is refused, nothing changes.
    {
        CEntryList::CWriteBatch batch(Entries());
        for (int i = Entries().GetCount(); i < CEntryList::eMaxEntries; ++i) Entries().SetDriver(i, "D" + std::to_string(i));
    }
    ASSERT_EQ(Entries().GetCount(), CEntryList::eMaxEntries);
    m_announcer.log.Clear();
    EXPECT_FALSE(q.AddToQueue("Late"));
    EXPECT_EQ(Sounds(), std::vector<std::string>{kBuzzer});
    EXPECT_EQ(Entries().GetCount(), CEntryList::eMaxEntries);
    EXPECT_EQ(Entries().FindByDriver("Late"), -1);
}

// Scans taken while the entry dialog is open wait until it has written the
// grid back, then join in their order.
TEST_F(PracticeHarness, ScansWaitForTheEntryDialog)
{
    Entries().RemoveAll();
    m_pEngine->SetRaceType(eRaceTypeQueuedPractice);
    const std::string strSocket = m_bed.m_runtime.File("QRPipe");
    m_pEngine->bEntryDialogOpen = 1;
    ASSERT_TRUE(SendQr(strSocket, "Kim\r\n"));
    ASSERT_TRUE(SendQr(strSocket, "Lou\r\n"));
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Tick();
    }
    EXPECT_EQ(Entries().GetCount(), 0);
    // The dialog's OK writes its grid back.
    {
        CEntryList::CWriteBatch batch(Entries());
        Entries().RemoveAll();
        Entries().SetDriver(0, "Max");
    }
    m_pEngine->bEntryDialogOpen = 0;
    Tick();
    EXPECT_EQ(Drivers(), (std::vector<std::string>{"Max", "Kim", "Lou"}));
    EXPECT_EQ(CountOf(Sounds(), kBell), 2u);
}

}  // namespace RaceManagerPracticeTests
