// Checkpoints against real files: the ring of ten slots, which slots are
// offered and in what order, the header's bytes and description, a whole
// race saved and restored into another engine over another data folder, slots
// with missing files, a save that fails, and a saving process killed at
// random moments.
#include "CheckPointFixture.h"

#include <gtest/gtest.h>

namespace CheckPointTests {

TEST_F(CheckPoint, SaveAfterSlotTenWritesSlotOneWhole)
{
    g_pSettings->CheckPointLatest.Set(10);
    ASSERT_TRUE(m_pCheckPoint->Save());
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    // The five files of slot 1, its record and our note of it, and nothing
    // else (no temporary file is left).
    EXPECT_EQ(FilesIn(m_pCheckPoint->GetFolder()),
              (std::set<std::string>{"CheckPointHeader_01.txt", "CheckPointSetup_01.txt", "CheckPointEntry_01.txt",
                                     "CheckPointStats_01.txt", "CheckPointScoreBoard_01.txt", "CheckPointRecord_01.txt",
                                     "CheckPointRecordNote.txt"}));
    // A setting outside the ring starts it again at 1; 9 goes on to 10.
    for (auto [nLatest, nNext] : {std::pair{0, 1}, {9, 10}, {57, 1}, {-3, 1}}) EXPECT_EQ(CCheckPoint::NextSlot(nLatest), nNext);
}

TEST_F(CheckPoint, HeaderBytesAndDescription)
{
    g_pSettings->RaceNumber.Set(7);
    g_pSettings->Round.Set(1);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(2);
    m_bed.m_pEngine->SetRound(1);
    m_bed.m_pEngine->SetHeat(3);
    m_bed.m_pEngine->SetStint(1);
    g_pSettings->CheckPointLatest.Set(4);
    ASSERT_TRUE(m_pCheckPoint->Save());
    EXPECT_EQ(ReadBytes(Slot("CheckPointHeader", 5)),
              "Date=26/05/14\r\nTime=21:04:11\r\nRaceNo=7\r\nRound=1\r\nHeat=3\r\nStint=2\r\nLastRound=1\r\n"
              "LastHeat=3\r\nLastStint=1\r\n");
    EXPECT_EQ(m_pCheckPoint->GetDescription(0), "RaceId=7   Round=1   Heat=3   Stint=2   Time=26/05/14-21:04:11");
    EXPECT_EQ(m_pCheckPoint->GetDescription(5), m_pCheckPoint->GetDescription(0));
    // The position just run equals the one to go on from: nothing to resume.
    WriteBytes(Slot("CheckPointHeader", 6), Header(Position(2, 1, 1, 2, 1, 1)));
    EXPECT_EQ(m_pCheckPoint->GetDescription(6), "");
    EXPECT_EQ(m_pCheckPoint->GetDescription(7), "");  // no header at all
}

TEST_F(CheckPoint, OfferedSlotsNewestFirst)
{
    // Usable slots 1, 2, 3 and 9; slot 4 has nothing to resume, the rest no header.
    for (int nSlot : {1, 2, 3, 9}) WriteBytes(Slot("CheckPointHeader", nSlot), Header(Position(1, nSlot, 1, 1, 1, 2)));
    WriteBytes(Slot("CheckPointHeader", 4), Header(Position(2, 1, 1, 2, 1, 1)));
    g_pSettings->CheckPointLatest.Set(3);
    CCheckPointDlgLogic logic;
    CRecordingView view;
    logic.FindAvailableCheckpoints(view);
    EXPECT_EQ(logic.GetSlots(), (std::vector<int>{3, 2, 1, 9}));
    ASSERT_EQ(view.m_items.size(), 4u);
    EXPECT_EQ(view.m_items[0], m_pCheckPoint->GetDescription(3));
    EXPECT_EQ(view.m_nSelected, 0);
    EXPECT_EQ(logic.GetSelectedSlot(), 3);
    EXPECT_TRUE(view.m_states.empty());
    logic.OnSelChange(3);
    EXPECT_EQ(logic.GetSelectedSlot(), 9);
    logic.OnSelChange(4);  // no such entry
    EXPECT_EQ(logic.GetSelectedSlot(), 9);

    // The walk: ten slots backwards from the latest; 0 starts at 0 and goes on with 10.
    EXPECT_EQ(CCheckPointDlgLogic::WalkOrder(3), (std::vector<int>{3, 2, 1, 10, 9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(CCheckPointDlgLogic::WalkOrder(10), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(CCheckPointDlgLogic::WalkOrder(0), (std::vector<int>{0, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(CCheckPointDlgLogic::WalkOrder(23), CCheckPointDlgLogic::WalkOrder(0));

    // None usable: the message, the list disabled, no OK.
    CFixedDescriptions none;
    CRecordingView empty;
    none.FindAvailableCheckpoints(empty);
    EXPECT_EQ(none.m_asked, (std::vector<int>{3, 2, 1, 10, 9, 8, 7, 6, 5, 4}));
    EXPECT_TRUE(empty.m_items.empty());
    EXPECT_EQ(empty.m_strMessage, "There are no checkpoints available to restore - Please use the CANCEL button");
    EXPECT_EQ(empty.m_states,
              (std::vector<std::pair<int, int>>{{IDC_COMBO_CHECKPOINTS, CONTROL_DISABLED}, {IDOK, CONTROL_HIDDEN}}));
}

TEST_F(CheckPoint, RestoreOfSlotZeroUsesTheLatest)
{
    g_pSettings->Round.Set(5);
    ASSERT_TRUE(m_pCheckPoint->Save());
    g_pSettings->Round.Set(6);
    ASSERT_TRUE(m_pCheckPoint->Save());
    ASSERT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    g_pSettings->Round.Set(9);
    EXPECT_TRUE(m_pCheckPoint->Restore(0));
    EXPECT_EQ(g_pSettings->Round.Get(), 6);
    EXPECT_EQ(m_bed.m_pEngine->GetRound(), 6);
    // The race goes on from an earlier slot: it is the latest now, the one
    // a next start offers and a stint's reset goes back to, and the next
    // save goes into the slot after it.
    EXPECT_TRUE(m_pCheckPoint->Restore(1));
    EXPECT_EQ(g_pSettings->Round.Get(), 5);
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    // The main window's restore (start-up offer, checkpoint restart) is this one.
    CMainDlgServices services;
    g_pSettings->Round.Set(9);
    services.RestoreCheckPoint(0);
    EXPECT_EQ(g_pSettings->Round.Get(), 5);
    g_pSettings->Round.Set(7);
    ASSERT_TRUE(m_pCheckPoint->Save());
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    services.RestoreCheckPoint(0);
    EXPECT_EQ(g_pSettings->Round.Get(), 7);
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
}

TEST_F(CheckPoint, HeaderKeysByFirstOccurrenceMissingOnesGiveZero)
{
    m_pCheckPoint->SetSlot(7);
    WriteBytes(m_pCheckPoint->GetHeaderPath(), "Round=1\r\nHeat=3\r\nStint=2\r\nLastRound=4\r\nLastStint=5\r\n");
    m_bed.m_pEngine->SetHeat(8);
    ASSERT_TRUE(m_pCheckPoint->ReadHeader());
    EXPECT_EQ(m_bed.m_pEngine->GetRound(), 4);
    EXPECT_EQ(m_bed.m_pEngine->GetHeat(), 0);
    EXPECT_EQ(m_bed.m_pEngine->GetStint(), 5);
    EXPECT_EQ(g_pSettings->Round.Get(), 1);
    EXPECT_EQ(g_pSettings->Heat.Get(), 3);
    EXPECT_EQ(g_pSettings->Stint.Get(), 2);
}

TEST_F(CheckPoint, MissingHeaderIsShownAndTheOtherFilesRestored)
{
    AddEntries(5, "Then ");
    CStatistics::GetInstance()->AddResult("Ann", "Club", 1, 1, 10.5f, 10.5f, 0.0f, 5.25f, "", 0);
    g_pSettings->StintTime.Set(90);
    ASSERT_TRUE(m_pCheckPoint->Save());
    std::remove(Slot("CheckPointHeader", 1).c_str());

    AddEntries(2, "Now ");
    CStatistics::GetInstance()->Clear();
    g_pSettings->StintTime.Set(30);
    EXPECT_FALSE(m_pCheckPoint->Restore(1));
    const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "CheckPoint missing: " + Slot("CheckPointHeader", 1));
    EXPECT_EQ(calls[0].nFlags & 0xF, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(CEntryList::GetInstance()->GetCount(), 5);
    EXPECT_EQ(CEntryList::GetInstance()->GetDriver(4), "Then 4");
    ASSERT_EQ(CStatistics::GetInstance()->GetAllRecords().size(), 1u);
    EXPECT_EQ(CStatistics::GetInstance()->GetAllRecords()[0].strName, "Ann");
    EXPECT_EQ(g_pSettings->StintTime.Get(), 90);
}

TEST_F(CheckPoint, MissingFilesLeaveWhatIsStored)
{
    // A slot with its header only: the setup and the entry list stay as they
    // are (neither falls back to defaults nor is emptied).
    AddEntries(4, "Kept ");
    g_pSettings->StintTime.Set(75);
    const std::string strEntryFile = CEntryList::GetInstance()->GetPath();
    const std::string strBefore = ReadBytes(strEntryFile);
    m_pCheckPoint->SetSlot(3);
    WriteBytes(m_pCheckPoint->GetHeaderPath(), Header(Position(1, 2, 1, 1, 1, 2)));
    EXPECT_FALSE(m_pCheckPoint->Restore(3));
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_EQ(g_pSettings->StintTime.Get(), 75);
    EXPECT_EQ(CEntryList::GetInstance()->GetCount(), 4);
    EXPECT_EQ(ReadBytes(strEntryFile), strBefore);
    EXPECT_EQ(g_pSettings->Heat.Get(), 2);  // the header was read
}

TEST_F(CheckPoint, DamagedFileReplacesNothingIsKeptAsBadAndNamed)
{
    // Random bytes (with NULs), text with no settings, a header without its
    // position: the part the file would replace stays, every other part is
    // restored, the file is kept as NAME.bad and named in one box.
    std::string strRandom(4096, '\0');
    std::mt19937 random(88);
    for (char& c : strRandom) c = static_cast<char>(random());
    enum EPart { eHeader, eSetup, eEntry, eStats, eScoreBoard };  // what the file would replace
    const struct
    {
        const char* pszFile;
        EPart ePart;
        std::string strBytes;
    } cases[] = {
        {"CheckPointEntry", eEntry, strRandom},
        {"CheckPointEntry", eEntry, "Nobody here\r\nat all\r\n"},
        {"CheckPointSetup", eSetup, strRandom},
        {"CheckPointHeader", eHeader, strRandom},
        {"CheckPointHeader", eHeader, "Date=26/05/14\r\nRaceNo=7\r\n"},
        {"CheckPointStats", eStats, strRandom},
        // Statistics lines whose lane is no lane of a track.
        {"CheckPointStats", eStats, "Ann\tClub\t-1\t1\t0\t10.500\t10.500\t0.000\t5.250\t\t0\r\n"},
        {"CheckPointStats", eStats, "Ann\tClub\t2147483647\t1\t0\t10.500\t10.500\t0.000\t5.250\t\t0\r\n"},
        {"CheckPointScoreBoard", eScoreBoard, strRandom},
    };
    const std::string strEntryFile = CEntryList::GetInstance()->GetPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszFile) + " of " + std::to_string(c.strBytes.size()) + " bytes");
        AddEntries(12, "Then ");
        CStatistics::GetInstance()->Clear();
        CStatistics::GetInstance()->AddResult("Ann", "Club", 1, 1, 10.5f, 10.5f, 0.0f, 5.25f, "", 0);
        g_pSettings->StintTime.Set(90);
        ASSERT_TRUE(m_pCheckPoint->Save());
        const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
        const std::string strDamaged = Slot(c.pszFile, nSlot);
        WriteBytes(strDamaged, c.strBytes);

        AddEntries(2, "Now ");
        const std::string strEntriesNow = ReadBytes(strEntryFile);
        CStatistics::GetInstance()->Clear();
        g_pSettings->StintTime.Set(30);
        m_bed.m_prompt.Clear();
        EXPECT_FALSE(m_pCheckPoint->Restore(0));

        const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].strText.find(strDamaged + " (kept as " + strDamaged + ".bad)"), std::string::npos)
            << calls[0].strText;
        EXPECT_FALSE(Exists(strDamaged));
        EXPECT_EQ(ReadBytes(strDamaged + ".bad"), c.strBytes);

        EXPECT_EQ(CEntryList::GetInstance()->GetCount(), c.ePart == eEntry ? 2 : 12);
        if (c.ePart == eEntry) {
            EXPECT_EQ(ReadBytes(strEntryFile), strEntriesNow);
        }
        EXPECT_EQ(g_pSettings->StintTime.Get(), c.ePart == eSetup ? 30 : 90);
        EXPECT_EQ(CStatistics::GetInstance()->GetAllRecords().size(), c.ePart == eStats ? 0u : 1u);
    }
}

// What a save writes always reads as a whole file of its kind, also with
// nothing to hold (an entry file never written, no statistics, an empty
// board), and restores without a box; the header's keys are read from the
// line they open.
TEST_F(CheckPoint, EverySavedFileReadsWholeEvenWithNothingToHold)
{
    for (int nEntries : {0, 12}) {
        SCOPED_TRACE(nEntries);
        if (nEntries) AddEntries(nEntries, "Driver ");
        for (int i = 0; i < nEntries; ++i)
            CStatistics::GetInstance()->AddResult("Driver " + std::to_string(i), "Club", i % 4, 1, 10.5f, 10.5f, 0.0f,
                                                  5.25f, "", 0);
        ASSERT_TRUE(m_pCheckPoint->Save());
        const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
        for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind)
            EXPECT_EQ(CCheckPoint::DamageOf(nKind, m_pCheckPoint->SlotPath(nKind, nSlot)), "") << nKind;
        m_bed.m_prompt.Clear();
        EXPECT_TRUE(m_pCheckPoint->Restore(0));
        EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
        EXPECT_EQ(CEntryList::GetInstance()->GetCount(), nEntries);
    }
    // "Round=" inside "LastRound=" is no position: not offered, refused.
    m_pCheckPoint->SetSlot(9);
    WriteBytes(m_pCheckPoint->GetHeaderPath(), "Date=26/05/14\r\nRaceNo=7\r\nLastRound=2\r\nLastHeat=1\r\nLastStint=1\r\n");
    EXPECT_EQ(m_pCheckPoint->GetDescription(9), "");
    EXPECT_NE(CCheckPoint::DamageOf(CCheckPoint::eSlotHeader, m_pCheckPoint->GetHeaderPath()), "");
    EXPECT_EQ(CCheckPoint::DescribeHeader("LastRound=2\r\nLastHeat=1\r\nLastStint=1\r\n"), "");
}

TEST_F(CheckPoint, FailedSaveKeepsTheLatestAndOffersNoHalfSlot)
{
    ASSERT_TRUE(m_pCheckPoint->Save());
    ASSERT_TRUE(m_pCheckPoint->Save());
    ASSERT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    // Slot 3 from ten saves ago, and its statistics can no longer be written.
    WriteBytes(Slot("CheckPointHeader", 3), Header(Position(1, 2, 1, 1, 1, 2)));
    fs::create_directory(Slot("CheckPointStats", 3));
    EXPECT_FALSE(m_pCheckPoint->Save());
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    EXPECT_FALSE(Exists(Slot("CheckPointHeader", 3)));
    EXPECT_EQ(m_pCheckPoint->GetDescription(3), "");
    // The writer told the user, and that the checkpoint before is there.
    ASSERT_EQ(m_bed.m_prompt.MessageWindows().size(), 1u);
    const std::shared_ptr<CMessageWindow> pWindow = m_bed.m_prompt.MessageWindows()[0];
    EXPECT_NE(pWindow->Text().find("CheckPointStats_03.txt"), std::string::npos);
    EXPECT_NE(pWindow->Text().find("a crash or a close goes back to the checkpoint of"), std::string::npos)
        << pWindow->Text();
    // The disk is not full: the mend is not to free space on it.
    EXPECT_EQ(pWindow->Text().find("Free space"), std::string::npos) << pWindow->Text();
    EXPECT_NE(pWindow->Text().find("Make that folder writable again"), std::string::npos) << pWindow->Text();
    // A new race has set the checkpoints of the race before aside: its first
    // save that fails promises none, in the same window.
    m_pCheckPoint->SetAsidePreviousRace();
    m_bed.m_prompt.Clear();
    EXPECT_FALSE(m_pCheckPoint->Save());
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_NE(pWindow->Text().find("there is no checkpoint of this race to go back to"), std::string::npos)
        << pWindow->Text();
}

// An entry list that cannot be read leaves the slot without its copy: the
// save fails and is told by the copy's name, never taken as written.
TEST_F(CheckPoint, AnEntryListThatCannotBeReadFailsTheSaveAndIsTold)
{
    ASSERT_TRUE(m_pCheckPoint->Save());
    ASSERT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    const std::string strEntry = CEntryList::GetInstance()->GetPath();
    fs::rename(strEntry, strEntry + ".kept");
    fs::create_directory(strEntry);
    IniForgetCache();
    EXPECT_FALSE(m_pCheckPoint->Save());
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    ASSERT_EQ(m_bed.m_prompt.MessageWindows().size(), 1u);
    const std::string strText = m_bed.m_prompt.MessageWindows()[0]->Text();
    EXPECT_NE(strText.find("The checkpoint could not be saved"), std::string::npos) << strText;
    EXPECT_NE(strText.find("CheckPointEntry_02.txt"), std::string::npos) << strText;
    fs::remove(strEntry);
    fs::rename(strEntry + ".kept", strEntry);
    IniForgetCache();
}

// Two files of a slot cut at a line end, each still whole of its kind, and
// the header as its record names it: the record is this save's, so the two
// files are refused, never the record (which would let the cut files in).
TEST_F(CheckPoint, TwoFilesCutAtALineEndAreRefusedNotTheirRecord)
{
    AddEntries(12, "Then ");
    m_bed.m_pEngine->SetStint(1);
    g_pSettings->Stint.Set(2);
    CStatistics* pStats = CStatistics::GetInstance();
    pStats->Clear();
    for (int i = 0; i < 12; ++i)
        pStats->AddResult("Then " + std::to_string(i), "Club", i % 4, 1, 10.5f + i, 10.5f + i, 0.0f, 5.25f, "", 0);
    ASSERT_TRUE(m_pCheckPoint->Save());
    const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const std::string strEntry = ReadBytes(Slot("CheckPointEntry", nSlot));
    const size_t nLastDriver = strEntry.rfind("\nDriver");
    ASSERT_NE(nLastDriver, std::string::npos);
    WriteBytes(Slot("CheckPointEntry", nSlot), strEntry.substr(0, strEntry.find('\n', nLastDriver + 1) + 1));
    // The statistics cut after the first half of their lines (at a record's end).
    const std::string strStats = ReadBytes(Slot("CheckPointStats", nSlot));
    const long nLines = std::count(strStats.begin(), strStats.end(), '\n');
    size_t nCut = 0;
    for (long n = 0; n < nLines / 2; ++n) nCut = strStats.find('\n', nCut) + 1;
    ASSERT_GT(nCut, 0u);
    WriteBytes(Slot("CheckPointStats", nSlot), strStats.substr(0, nCut));
    EXPECT_EQ(CCheckPoint::KindDamage(CCheckPoint::eSlotStats, Slot("CheckPointStats", nSlot), false), "")
        << "whole of its kind, the race in progress aside";
    EXPECT_EQ(CCheckPoint::KindDamage(CCheckPoint::eSlotEntry, Slot("CheckPointEntry", nSlot), false), "")
        << "whole of its kind, the race in progress aside";

    const std::string strText = m_pCheckPoint->SetAsideDamagedSlot(nSlot);
    EXPECT_NE(strText.find("CheckPointEntry"), std::string::npos) << strText;
    EXPECT_NE(strText.find("CheckPointStats"), std::string::npos) << strText;
    EXPECT_EQ(strText.find("CheckPointRecord"), std::string::npos) << strText;
    EXPECT_TRUE(Exists(Slot("CheckPointRecord", nSlot)));
    EXPECT_EQ(m_pCheckPoint->GetDescription(nSlot), "");
}

// A header without its whole position is named with the lines it lacks.
TEST_F(CheckPoint, AHeaderWithoutItsWholePositionNamesTheLinesItLacks)
{
    const struct
    {
        std::string strHeader;
        const char* pszWhy;
    } cases[] = {
        {Header("Round=1\r\nHeat=3\r\nStint=2\r\n"),
         "It holds no whole race position: the LastRound=, LastHeat= and LastStint= lines are missing"},
        {Header("Round=1\r\nHeat=3\r\nStint=2\r\nLastRound=1\r\nLastHeat=3\r\n"),
         "It holds no whole race position: the LastStint= line is missing"},
        {Header("LastRound=1\r\nLastHeat=3\r\nLastStint=1\r\n"),
         "It holds no whole race position: the Round=, Heat= and Stint= lines are missing"},
        {Header(""), "It holds no race position: the Round=, Heat=, Stint=, LastRound=, LastHeat= and LastStint= lines "
                     "are missing"},
        {Header("Round=1\r\nHeat=x\r\nStint=2\r\nLastRound=1\r\nLastHeat=3\r\n"),
         "It holds no whole race position: the LastStint= line is missing, the Heat= line holds no number"},
        {Header(Position(1, 3, 2, 1, 3, 1)), ""},
    };
    m_pCheckPoint->SetSlot(4);
    for (const auto& c : cases) {
        WriteBytes(m_pCheckPoint->GetHeaderPath(), c.strHeader);
        EXPECT_EQ(CCheckPoint::DamageOf(CCheckPoint::eSlotHeader, m_pCheckPoint->GetHeaderPath()), c.pszWhy);
    }
}

// A file cut at a line end reads as a whole file of its kind; the record the
// save wrote beside the slot's files tells it. Such a slot is not offered,
// and a restore refuses the file (kept as NAME.bad and named), as it refuses
// a file whose bytes were changed. A slot saved without a record (by an
// older version) is judged by its files alone, as before.
TEST_F(CheckPoint, AFileCutAtALineEndIsNotTheOneSavedAndIsRefused)
{
    CScoreBoardDlgLogic board(*m_bed.m_pEngine);
    m_bed.m_pEngine->m_pScoreboard = &board;
    // The lines kept of a text: the first n, or all but the last n for n < 0.
    const auto Lines = [](const std::string& strText, int n) {
        std::vector<size_t> ends;
        for (size_t nAt = strText.find('\n'); nAt != std::string::npos; nAt = strText.find('\n', nAt + 1))
            ends.push_back(nAt + 1);
        const int nKeep = n >= 0 ? n : static_cast<int>(ends.size()) + n;
        return strText.substr(0, ends[static_cast<size_t>(nKeep) - 1]);
    };
    enum EPart { eEntry, eStats, eBoard };
    const struct
    {
        const char* pszCase;
        const char* pszFile;
        EPart ePart;
        std::function<std::string(const std::string&)> fnDamage;
    } cases[] = {
        {"entry copy cut after its last Driver line", "CheckPointEntry", eEntry,
         [&](const std::string& s) {
             size_t nEnd = s.rfind("\nDriver");
             return s.substr(0, s.find('\n', nEnd + 1) + 1);
         }},
        {"statistics cut at a record's end", "CheckPointStats", eStats,
         [&](const std::string& s) { return Lines(s, static_cast<int>(std::count(s.begin(), s.end(), '\n')) / 2); }},
        {"scoreboard cut after a row", "CheckPointScoreBoard", eBoard,
         [&](const std::string& s) { return Lines(s, 1); }},
        {"entry copy with one character changed", "CheckPointEntry", eEntry,
         [](std::string s) {
             // In a comment: a driver's name changed would not agree with
             // the statistics saved with it.
             s[s.rfind("Club 1")] = 'G';
             return s;
         }},
    };
    for (bool bRecord : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.pszCase) + (bRecord ? "" : ", slot without its record"));
            AddEntries(12, "Then ");
            // Stint 1 run, the race goes on from stint 2: the slot is offered.
            m_bed.m_pEngine->SetStint(1);
            g_pSettings->Stint.Set(2);
            CStatistics* pStats = CStatistics::GetInstance();
            pStats->Clear();
            // Each driver's total his result, as a save writes them together.
            for (int i = 0; i < 12; ++i)
                pStats->AddResult("Then " + std::to_string(i), "Club", i % 4, 1, 10.5f + i, 40.25f + i, 0.0f, 5.25f, "",
                                  0);
            board.DeleteAllRows();
            for (int i = 0; i < 12; ++i) {
                structScoreboardRecord row;
                row.strDriver = "Then " + std::to_string(i);
                row.dScore = row.dTotalLaps = 20 - i;
                row.nLane = i;
                CLinkOutbox::GetInstance()->PostScoreboardRecord(row);
            }
            ASSERT_TRUE(m_pCheckPoint->Save());
            const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
            ASSERT_EQ(board.GetRowCount(), 12);
            const std::string strFile = Slot(c.pszFile, nSlot);
            const std::string strBytes = c.fnDamage(ReadBytes(strFile));
            ASSERT_NE(strBytes, ReadBytes(strFile));
            WriteBytes(strFile, strBytes);
            const int nKind = c.ePart == eEntry   ? CCheckPoint::eSlotEntry
                              : c.ePart == eStats ? CCheckPoint::eSlotStats
                                                  : CCheckPoint::eSlotScoreBoard;
            ASSERT_EQ(CCheckPoint::KindDamage(nKind, strFile, false), "") << "reads as a whole file of its kind";
            if (!bRecord) RemoveRecord(nSlot);

            // The race as it is now: its results changed.
            AddEntries(12, "Then ");
            CEntryList::GetInstance()->SetRaceResult(0, "99.25", 1);
            pStats->Clear();
            board.DeleteAllRows();
            m_bed.m_prompt.Clear();
            // Without its record, the slot is judged by its files' kind and
            // against the race in progress: the entry copy cut after its
            // last Driver line lacks lines of the race's last entry, the cut
            // statistics the records of drivers with a result, the cut
            // scoreboard rows of its drivers; each is refused. A changed
            // character reads as whole.
            const bool bRefused =
                bRecord || c.ePart != eEntry || std::string(c.pszCase) == "entry copy cut after its last Driver line";
            EXPECT_EQ(m_pCheckPoint->GetDescription(nSlot).empty(), bRecord);
            EXPECT_EQ(m_pCheckPoint->Restore(nSlot), !bRefused);
            board.ScoreboardTimerTick();
            if (!bRefused) {
                EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
                EXPECT_EQ(ReadBytes(strFile), strBytes);
                continue;
            }
            const std::vector<structPromptCall> calls = m_bed.m_prompt.Calls();
            ASSERT_EQ(calls.size(), 1u);
            const char* const pszWhy = bRecord             ? "It is not the file the checkpoint wrote"
                                       : c.ePart == eEntry ? "It is no whole entry list: its entry 12 lacks the "
                                                             "Comment011= line, which the race in progress holds"
                                       : c.ePart == eStats ? "It is no whole statistics text: it holds no line of Then "
                                                           : "It is no whole scoreboard text: it holds 1 rows, but the "
                                                             "race in progress has 12 drivers";
            EXPECT_NE(calls[0].strText.find(strFile + " (kept as " + strFile + ".bad):\n" + pszWhy), std::string::npos)
                << calls[0].strText;
            EXPECT_EQ(ReadBytes(strFile + ".bad"), strBytes);
            EXPECT_FALSE(Exists(strFile));
            // What it would have replaced stays; the rest is restored.
            EXPECT_EQ(CEntryList::GetInstance()->GetRaceResult(0, 1), c.ePart == eEntry ? "99.25" : "40.25");
            EXPECT_EQ(pStats->GetAllRecords().size(), c.ePart == eStats ? 0u : 12u);
            EXPECT_EQ(board.GetRowCount(), c.ePart == eBoard ? 0 : 12);
        }
    }
    m_bed.m_pEngine->m_pScoreboard = nullptr;
}

// The entry copy is read as the entry list reads its file: entries between
// may have no keys (they read as empty), a count above 349 is 350. A copy
// without entries does not replace a list with drivers. Judged by its kind
// alone (no record), a copy must hold the race in progress's entries: as
// many, each line that holds a text in the race's list there.
TEST_F(CheckPoint, TheEntryCopyIsJudgedAsTheEntryListReadsIt)
{
    CEntryList* pList = CEntryList::GetInstance();
    AddEntries(3, "Then ");
    pList->SetDriver(10, "Late");  // entries 3-9 absent
    ASSERT_TRUE(m_pCheckPoint->Save());
    const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    ASSERT_EQ(GetPrivateProfileString("EntryList", "Driver005", "(none)", Slot("CheckPointEntry", nSlot)), "(none)");
    AddEntries(2, "Now ");
    EXPECT_TRUE(m_pCheckPoint->Restore(nSlot));
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    EXPECT_EQ(pList->GetCount(), 11);
    EXPECT_EQ(pList->GetDriver(10), "Late");
    EXPECT_EQ(pList->GetDriver(5), "");

    // Copies of an older version's slot (no record), the race holding two
    // entries, the second without a comment.
    RemoveRecord(nSlot);
    const std::string strCopy = Slot("CheckPointEntry", nSlot);
    const struct
    {
        const char* pszCopy;
        const char* pszWhy;  // null: taken
    } copies[] = {
        {"[EntryList]\r\nNoOfEntries=500\r\nDriver000=First\r\n",
         "It is no whole entry list: it names 350 entries, but the race in progress has 2"},
        {"[EntryList]\r\nNoOfEntries=2\r\nDriver000=First\r\nComment000=Club\r\nDriver001=Second\r\n", nullptr},
        {"[EntryList]\r\nNoOfEntries=2\r\nDriver000=First\r\nComment000=\r\nDriver001=Second\r\n", nullptr},
        {"[EntryList]\r\nNoOfEntries=2\r\nDriver000=First\r\nDriver001=Second\r\n",
         "It is no whole entry list: its entry 1 lacks the Comment000= line, which the race in progress holds"},
        {"[EntryList]\r\nNoOfEntries=2\r\nDriver000=First\r\nComment000=Club\r\n",
         "It is no whole entry list: its entry 2 lacks the Driver001= line, which the race in progress holds"},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.pszCopy);
        pList->RemoveAll();
        pList->SetDriver(0, "Now 0");
        pList->SetComment(0, "Club");
        pList->SetDriver(1, "Now 1");
        WriteBytes(strCopy, copy.pszCopy);
        EXPECT_EQ(CCheckPoint::KindDamage(CCheckPoint::eSlotEntry, strCopy, false), "");
        EXPECT_EQ(CCheckPoint::DamageOf(CCheckPoint::eSlotEntry, strCopy), copy.pszWhy ? copy.pszWhy : "");
        m_bed.m_prompt.Clear();
        EXPECT_EQ(m_pCheckPoint->Restore(nSlot), !copy.pszWhy);
        EXPECT_EQ(pList->GetCount(), 2);
        EXPECT_EQ(pList->GetDriver(0), copy.pszWhy ? "Now 0" : "First");
        if (copy.pszWhy) {
            ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
            EXPECT_NE(
                m_bed.m_prompt.Calls()[0].strText.find(strCopy + " (kept as " + strCopy + ".bad):\n" + copy.pszWhy),
                std::string::npos)
                << m_bed.m_prompt.Calls()[0].strText;
        }
    }

    // No entries in the copy, drivers in the race: refused, with or without
    // the record (a save made while the list was empty).
    for (bool bRecord : {false, true}) {
        SCOPED_TRACE(bRecord ? "saved with its record" : "no record");
        if (bRecord) {
            pList->RemoveAll();
            ASSERT_TRUE(m_pCheckPoint->Save());
        } else {
            WriteBytes(strCopy, "[EntryList]\r\nNoOfEntries=0\r\n");
        }
        const int nEmpty = static_cast<int>(g_pSettings->CheckPointLatest.Get());
        AddEntries(4, "Now ");
        m_bed.m_prompt.Clear();
        EXPECT_FALSE(m_pCheckPoint->Restore(nEmpty));
        ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
        EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find("it holds no entry (NoOfEntries=0), but the race in progress "
                                                         "has 4"),
                  std::string::npos)
            << m_bed.m_prompt.Calls()[0].strText;
        EXPECT_EQ(pList->GetCount(), 4);
    }
}

TEST(CheckPointRoundTrip, WholeRaceIntoAnotherEngine)
{
    std::string strSetup, strStats;
    std::vector<std::vector<std::string>> entries;
    std::vector<StructStatRecord> records;
    std::vector<std::array<std::string, eScoreBoardColumns>> rows;
    CTempDir copy;
    {
        CEngineTestBed bed(false);
        CEngine& engine = bed.MakeEngine();
        CScoreBoardDlgLogic board(engine);
        engine.m_pScoreboard = &board;
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->RaceClass.Set("Open");
        g_pSettings->StintTime.Set(123);
        g_pSettings->MaxRound.Set(4);
        g_pSettings->Round.Set(2);
        g_pSettings->Heat.Set(3);
        g_pSettings->Stint.Set(1);
        engine.SetRound(2);
        engine.SetHeat(2);
        engine.SetStint(4);
        CEntryList* pList = CEntryList::GetInstance();
        {
            CEntryList::CWriteBatch batch(*pList);
            pList->SetCount(30, true);
            for (int i = 0; i < 30; ++i) {
                pList->SetDriver(i, "Driver " + std::to_string(i));
                pList->SetCarID(i, std::to_string(100 + i));
                pList->SetHeat(i, std::to_string(1 + i / 8));
                pList->SetLane(i, std::to_string(1 + i % 8));
                pList->SetRaceResult(i, CUtil::FormatC("%d.5", 20 + i), 1);
            }
        }
        CStatistics* pStats = CStatistics::GetInstance();
        for (int i = 0; i < 200; ++i)
            pStats->AddResult("Racer " + std::to_string(i), "Club", i % 8, 1 + i % 5, 10.0f + i * 0.25f,
                              10.0f + i * 0.25f, 0.0f, 4.0f + (i % 7) * 0.125f, i % 4 ? "" : "junior", 0);
        structScoreboardRecord record;
        record.strDriver = "Driver 3";
        record.dScore = 17.25;
        record.dTotalLaps = 17.25;
        record.nLane = 4;
        CLinkOutbox::GetInstance()->PostScoreboardRecord(record);  // still queued: the save's tick shows it

        ASSERT_TRUE(CCheckPoint::GetInstance()->Save());
        strSetup = ReadBytes(CCheckPoint::GetInstance()->GetSetupPath());
        for (int i = 0; i < pList->GetCount(); ++i) {
            entries.emplace_back();
            for (int f = 0; f < CEntryList::eFieldCount; ++f) entries.back().push_back(pList->GetField(i, f));
        }
        records = pStats->GetAllRecords();
        for (int i = 0; i < board.GetRowCount(); ++i) rows.push_back(board.GetRow(i).cells);
        ASSERT_EQ(rows.size(), 1u);
        fs::copy(CCheckPoint::GetInstance()->GetFolder(), copy.File("CheckPoint"));
        engine.m_pScoreboard = nullptr;
    }

    CEngineTestBed bed(false);
    fs::copy(copy.File("CheckPoint"), bed.m_data.File("CheckPoint"));
    CEngine& engine = bed.MakeEngine("[PgmSetup]\r\nCheckPointLatest=1\r\n[TrkSetup]\r\nNumberOfLanes=8\r\n");
    CScoreBoardDlgLogic board(engine);
    engine.m_pScoreboard = &board;
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    ASSERT_TRUE(pCheckPoint->Restore(0));
    board.ScoreboardTimerTick();

    // The settings.
    const std::string strAgain = bed.m_data.File("Again.txt");
    g_pSettings->SaveRaceSetup(strAgain);
    EXPECT_EQ(ReadBytes(strAgain), strSetup);
    EXPECT_EQ(g_pSettings->StintTime.Get(), 123);
    EXPECT_EQ(g_pSettings->RaceClass.Get(), "Open");
    EXPECT_EQ(engine.GetRound(), 2);
    EXPECT_EQ(engine.GetHeat(), 3);
    EXPECT_EQ(engine.GetStint(), 1);
    // The entries.
    CEntryList* pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 30);
    for (int i = 0; i < 30; ++i)
        for (int f = 0; f < CEntryList::eFieldCount; ++f)
            ASSERT_EQ(pList->GetField(i, f), entries[static_cast<size_t>(i)][static_cast<size_t>(f)]) << i << " " << f;
    // The statistics.
    const std::vector<StructStatRecord>& after = CStatistics::GetInstance()->GetAllRecords();
    ASSERT_EQ(after.size(), records.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].strName, records[i].strName);
        EXPECT_EQ(after[i].strComment, records[i].strComment);
        EXPECT_EQ(after[i].nHeat, records[i].nHeat);
        EXPECT_EQ(after[i].nStartLane, records[i].nStartLane);
        for (int l = 0; l < 8; ++l) {
            EXPECT_EQ(after[i].fLaneResult[l], records[i].fLaneResult[l]);
            EXPECT_EQ(after[i].fBestLap[l], records[i].fBestLap[l]);
        }
    }
    // The scoreboard.
    ASSERT_EQ(board.GetRowCount(), 1);
    EXPECT_EQ(board.GetCell(0, eSBColDriver), rows[0][eSBColDriver]);
    EXPECT_EQ(board.GetCell(0, eSBColTotalLaps), rows[0][eSBColTotalLaps]);
    EXPECT_EQ(board.GetCell(0, eSBColLane), "4");

    // The entry file holds the restored list on its own ...
    CEntryList::DestroyInstance();
    IniForgetCache();
    pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 30);
    EXPECT_EQ(pList->GetDriver(29), "Driver 29");
    EXPECT_EQ(pList->GetRaceResult(7, 1), "27.5");
    // ... and the next save copies it.
    ASSERT_TRUE(pCheckPoint->Save());
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    EXPECT_EQ(ReadBytes(pCheckPoint->GetEntryPath()), ReadBytes(pList->GetPath()));
    EXPECT_EQ(GetPrivateProfileString("EntryList", "Driver012", "", pCheckPoint->GetEntryPath()), "Driver 12");
    engine.m_pScoreboard = nullptr;
}

// A process saving checkpoints in a loop is killed at random moments; each
// save i has Round i in its header and its setup and "Driver i" first in its
// entry file.
TEST(CheckPointCrash, KilledSaveLeavesTheLatestSlotWhole)
{
    CEngineTestBed bed(false);
    std::mt19937 random(2026);
    for (int nKill = 0; nKill < 20; ++nKill) {
        SCOPED_TRACE(nKill);
        // The saving process, until it is killed.
        auto saveForever = [&](const std::function<void()>& fnUnderWay) {
            CCoreWiring core({"brexovant", "path=" + bed.m_data.Path()});
            CEntryList* pList = CEntryList::GetInstance();
            {
                CEntryList::CWriteBatch batch(*pList);
                for (int i = 0; i < 40; ++i) pList->SetDriver(i, "Driver " + std::to_string(i));
            }
            // Every save's round differs from the round just run (1), or the
            // slot would rightly not be offered: nothing left to resume.
            for (int i = 1;; ++i) {
                const int nRound = (nKill + 1) * 100000 + i;
                g_pSettings->Round.Set(nRound);
                pList->SetDriver(0, "Driver " + std::to_string(nRound));
                if (!CCheckPoint::GetInstance()->Save()) ::_exit(4);
                if (i == 1) fnUnderWay();
            }
        };
        ASSERT_NO_FATAL_FAILURE(KillWhileWorking(saveForever, static_cast<unsigned>(random() % 60000)));

        CEngine& engine = bed.MakeEngine();
        CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
        const int nLatest = g_pSettings->CheckPointLatest.Get();
        ASSERT_GE(nLatest, 1);
        // Every slot offered is whole and of one save.
        CCheckPointDlgLogic logic;
        CRecordingView view;
        logic.FindAvailableCheckpoints(view);
        ASSERT_FALSE(logic.GetSlots().empty());
        EXPECT_EQ(logic.GetSlots().front(), nLatest);
        for (int nSlot : logic.GetSlots()) {
            SCOPED_TRACE(nSlot);
            pCheckPoint->SetSlot(nSlot);
            for (const std::string* p : {&pCheckPoint->GetSetupPath(), &pCheckPoint->GetEntryPath(),
                                         &pCheckPoint->GetStatsPath(), &pCheckPoint->GetScoreBoardPath()})
                EXPECT_TRUE(Exists(*p)) << *p;
            const int nRound = CUtil::GetKeyValueInt(ReadBytes(pCheckPoint->GetHeaderPath()), "Round=");
            EXPECT_EQ(GetPrivateProfileInt("Options", "Round", -1, pCheckPoint->GetSetupPath()), nRound);
            EXPECT_EQ(GetPrivateProfileString("EntryList", "Driver000", "", pCheckPoint->GetEntryPath()),
                      "Driver " + std::to_string(nRound));
            // Its record is there (the slot was judged by it).
            EXPECT_TRUE(Exists(pCheckPoint->SlotPath("CheckPointRecord", nSlot)));
        }
        // The latest restores.
        const int nRound = CUtil::GetKeyValueInt(ReadBytes(pCheckPoint->SlotPath("CheckPointHeader", nLatest)), "Round=");
        EXPECT_EQ(nRound / 100000, nKill + 1) << "the latest slot is not of this process's saves";
        EXPECT_TRUE(pCheckPoint->Restore(0));
        EXPECT_EQ(bed.m_prompt.Count(), 0u);
        EXPECT_EQ(g_pSettings->Round.Get(), nRound);
        EXPECT_EQ(engine.GetRound(), nRound);
        EXPECT_EQ(CEntryList::GetInstance()->GetDriver(0), "Driver " + std::to_string(nRound));
        bed.DestroyEngine();
        IniForgetCache();
    }
}

}  // namespace CheckPointTests

namespace CheckPointTests {

// The slot a race goes on from when the setting naming the latest cannot be
// read: the newest header by its date and time; of equal times the last of
// a run of slots in the ring (across slot 10 to 1 too); a header that is
// no whole header only when no whole one is there; none without headers.
TEST_F(CheckPoint, TheNewestHeaderStandsForTheLatestSlot)
{
    const auto At = [](const char* pszDate, const char* pszTime) {
        return std::string("Date=") + pszDate + "\r\nTime=" + pszTime + "\r\nRaceNo=7\r\n" + Position(1, 1, 2, 1, 1, 1);
    };
    const struct
    {
        const char* pszCase;
        std::vector<std::pair<int, std::string>> headers;
        int nNewest;
    } cases[] = {
        {"no header", {}, 0},
        {"a later time",
         {{1, At("26/05/14", "21:04:11")}, {2, At("26/05/14", "21:10:00")}, {3, At("26/05/14", "21:05:00")}},
         2},
        {"a later day", {{4, At("26/05/15", "08:00:00")}, {5, At("26/05/14", "23:59:59")}}, 4},
        {"equal times in a row",
         {{1, At("26/05/14", "21:04:11")}, {2, At("26/05/14", "21:04:11")}, {3, At("26/05/14", "21:04:11")}},
         3},
        {"equal times across 10 to 1",
         {{9, At("26/05/14", "21:04:11")},
          {10, At("26/05/14", "21:04:11")},
          {1, At("26/05/14", "21:04:11")},
          {5, At("26/05/14", "20:00:00")}},
         1},
        {"a damaged header and a whole one", {{6, "Date=26/05/1"}, {2, At("26/05/14", "21:04:11")}}, 2},
        {"a damaged header alone", {{6, "Date=26/05/1"}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        for (int nSlot = 1; nSlot <= CCheckPoint::eSlots; ++nSlot) fs::remove(Slot(CCheckPoint::kHeader, nSlot));
        for (const auto& [nSlot, strHeader] : c.headers) WriteBytes(Slot(CCheckPoint::kHeader, nSlot), strHeader);
        EXPECT_EQ(m_pCheckPoint->NewestHeaderSlot(), c.nNewest);
    }
}

}  // namespace CheckPointTests
