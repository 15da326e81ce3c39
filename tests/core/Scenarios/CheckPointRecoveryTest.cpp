// A heat race stopped in its third stint, a file of its latest checkpoint
// damaged in every way a disk or a hand can damage it, and the race taken up
// again as the director does: at the next start (the recovery offer) and
// while the program runs (Reset, Restart from Checkpoint). Each damage ends
// in one box naming the file, the file kept as NAME.bad, the entry list and
// its results as they were, and the race offered or named: a slot saved with
// its record is offered only whole, one without (an older version's) as
// before. And a stint that ends on a full disk.
#include "CheckPointRecoveryFixture.h"

#include <gtest/gtest.h>

namespace CheckPointRecoveryTests {

// The latest slot's record damaged in each way: where the record is the
// damaged party (it cannot be read as one, its own line does not match it,
// it names a size no such file can have, a file holds the bytes whose
// checksum it names but another size, or several whole files are not the
// ones it names), it is kept as NAME.bad and named, and the slot's files,
// whole of their kind, take the race up where it stopped, at this start and
// the next. One changed checksum in a record without its own line (as an
// older version wrote it) cannot be told from a changed file: the file is
// refused, as before.
TEST_F(CheckPointRecovery, ADamagedRecordBlamesItselfAndTheRaceGoesOnFromItsSlot)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const std::string strRecord = strFolder + CUtil::FormatC("CheckPointRecord_%02d.txt", m_nLatest);
    // The record's lines: the one opening with the key changed by fn.
    const auto Changed = [](std::string strText, const std::string& strKey,
                            const std::function<void(std::string&)>& fn) {
        const size_t nAt = strText.find(strKey + "=");
        std::string strLine = strText.substr(nAt, strText.find('\n', nAt) + 1 - nAt);
        const std::string strOld = strLine;
        fn(strLine);
        return strText.replace(nAt, strOld.size(), strLine);
    };
    const auto WithoutOwnLine = [](const std::string& strText) {
        return strText.substr(0, strText.find("CheckPointRecord="));
    };
    // One digit of the number after '=' (bCrc: after the blank) changed.
    const auto Digit = [](bool bCrc) {
        return [bCrc](std::string& strLine) {
            char& c = strLine[bCrc ? strLine.find(' ') + 1 : strLine.find('=') + 1];
            c = c == '1' ? '2' : '1';
        };
    };
    const struct
    {
        const char* pszCase;
        std::function<std::string(const std::string&)> fnDamage;
        const char* pszWhy;  // how the box names the record; null: a file is refused
    } cases[] = {
        {"the entry copy's size, one digit changed",
         [&](const std::string& r) { return Changed(r, "CheckPointEntry", Digit(false)); },
         "It was changed after it was written"},
        {"the entry copy's size changed, no own line",
         [&](const std::string& r) { return WithoutOwnLine(Changed(r, "CheckPointEntry", Digit(false))); },
         "It is damaged: its CheckPointEntry= line names"},
        {"a checksum digit changed", [&](const std::string& r) { return Changed(r, "CheckPointStats", Digit(true)); },
         "It was changed after it was written"},
        {"the header's size one no header can have, no own line",
         [&](const std::string& r) {
             return WithoutOwnLine(Changed(r, "CheckPointHeader", [](std::string& l) { l.replace(17, 3, "9"); }));
         },
         "It is not the record of this checkpoint: it names 9 bytes for CheckPointHeader, a size no such file can "
         "have"},
        {"the record of the slot before",
         [&](const std::string&) { return ReadBytes(strFolder + "CheckPointRecord_01.txt"); },
         "It is not the record of these files"},
        {"a line missing",
         [&](const std::string& r) { return Changed(r, "CheckPointSetup", [](std::string& l) { l.clear(); }); },
         "It is no whole record of the checkpoint's files: its CheckPointSetup= line is missing"},
        {"empty", [](const std::string&) { return std::string(); }, "It is empty"},
        {"a checksum digit changed, no own line",
         [&](const std::string& r) { return WithoutOwnLine(Changed(r, "CheckPointStats", Digit(true))); }, nullptr},
    };
    const std::string strBefore = [&] {
        Start();
        const std::string s = EntriesAndResults();
        CloseMainWindow();
        m_bed.DestroyEngine();
        return s;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        const std::string strWhole = ReadBytes(strRecord);
        ASSERT_NE(strWhole.find("\r\nCheckPointRecord="), std::string::npos);  // its own line, last
        const std::string strBytes = c.fnDamage(strWhole);
        ASSERT_NE(strBytes, strWhole);
        WriteBytes(strRecord, strBytes);
        for (int nStart = 1; nStart <= 2; ++nStart) {
            SCOPED_TRACE(nStart == 1 ? "first start" : "next start");
            int nChooserRuns = 0;
            const std::vector<structPromptCall> boxes = StartChoosingTheSlotBefore(nChooserRuns);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string strText = SingleSlashes(boxes[0].strText);
            if (!c.pszWhy) {
                // The file is refused: the slot before is taken up.
                EXPECT_NE(strText.find("cannot be offered for recovery"), std::string::npos) << strText;
                EXPECT_NE(strText.find("CheckPointStats_02.txt (kept as"), std::string::npos) << strText;
                EXPECT_EQ(g_pSettings->Stint.Get(), 2);
                EXPECT_TRUE(fs::exists(strRecord));
                CloseMainWindow();
                m_bed.DestroyEngine();
                break;
            }
            // Offered; the record named once, where it is kept.
            EXPECT_EQ(strText.rfind(Text(541), 0), 0u) << strText;
            EXPECT_EQ(strText.find(strRecord) != std::string::npos, nStart == 1) << strText;
            if (nStart == 1) {
                EXPECT_NE(strText.find(strRecord + " (kept as " + strRecord + ".bad):\n" + c.pszWhy), std::string::npos)
                    << strText;
                EXPECT_EQ(ReadBytes(strRecord + ".bad"), strBytes);
            }
            EXPECT_FALSE(fs::exists(strRecord));
            EXPECT_EQ(nChooserRuns, 0);
            EXPECT_EQ(g_pSettings->Stint.Get(), 3);
            EXPECT_EQ(EntriesAndResults(), strBefore);
            for (const char* pszName :
                 {"CheckPointHeader", "CheckPointSetup", "CheckPointEntry", "CheckPointStats", "CheckPointScoreBoard"})
                EXPECT_FALSE(fs::exists(strFolder + pszName + CUtil::FormatC("_%02d.txt.bad", m_nLatest))) << pszName;
            CloseMainWindow();
            m_bed.DestroyEngine();
        }
    }
}

// Two damages at once in the latest slot, each with the entry copy cut at a
// line end (whole lines, half of them: drivers and results gone): beside a
// record whose own line was changed (the record set aside, the files judged
// by their kind), and beside a record left whole while one digit of the
// header's time changed. The cut copy is refused and named, the slot is not
// offered, the slot before is, and the race goes on from it with its drivers
// and results; the next start offers that slot again.
TEST_F(CheckPointRecovery, ACutEntryCopyBesideAnotherDamageIsRefusedAndTheSlotBeforeTakenUp)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", m_nLatest);
    };
    // One digit after the key changed.
    const auto ChangeDigit = [](const std::string& strPath, const std::string& strKey) {
        std::string strBytes = ReadBytes(strPath);
        const size_t nAt = strBytes.find(strKey);
        ASSERT_NE(nAt, std::string::npos) << strKey;
        char& c = strBytes[strBytes.find_first_of("0123456789", nAt + strKey.size())];
        c = c == '1' ? '2' : '1';
        WriteBytes(strPath, strBytes);
    };
    const struct
    {
        const char* pszCase;
        const char* pszOther;  // the other file the box names
        std::function<void()> fnOther;
    } cases[] = {
        {"the record's own line changed", "CheckPointRecord",
         [&] { ChangeDigit(SlotFile("CheckPointRecord"), "\nCheckPointRecord="); }},
        {"a digit of the header's time changed", "CheckPointHeader",
         [&] { ChangeDigit(SlotFile("CheckPointHeader"), "Time="); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        const std::string strEntry = SlotFile("CheckPointEntry");
        const std::string strWhole = ReadBytes(strEntry);
        const std::string strCut = strWhole.substr(0, strWhole.find('\n', strWhole.size() / 2) + 1);
        WriteBytes(strEntry, strCut);
        c.fnOther();
        int nChooserRuns = 0;
        std::vector<structPromptCall> boxes = StartChoosingTheSlotBefore(nChooserRuns);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string strText = SingleSlashes(boxes[0].strText);
        EXPECT_NE(strText.find("cannot be offered for recovery"), std::string::npos) << strText;
        EXPECT_NE(strText.find(SingleSlashes(strEntry) + " (kept as " + SingleSlashes(strEntry) + ".bad):\n"),
                  std::string::npos)
            << strText;
        EXPECT_NE(strText.find(SingleSlashes(SlotFile(c.pszOther)) + " (kept as"), std::string::npos) << strText;
        EXPECT_EQ(ReadBytes(strEntry + ".bad"), strCut);
        EXPECT_EQ(nChooserRuns, 1);
        EXPECT_EQ(m_services.nChooserToldSlot, m_nLatest);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
        // Stint 1's drivers and results, every lane with its driver.
        const std::string strResumed = EntriesAndResults();
        EXPECT_EQ(strResumed.rfind("8|D1=", 0), 0u) << strResumed;
        EXPECT_NE(strResumed.find("D1=") + 3, strResumed.find('|', strResumed.find("D1="))) << strResumed;
        for (int nLane = 0; nLane < 4; ++nLane)
            EXPECT_FALSE(CEntryList::GetInstance()->GetDriver(m_pEngine->GetEntryOnLane(nLane)).empty()) << nLane;
        CloseMainWindow();
        m_bed.DestroyEngine();

        // The next start offers the slot taken up.
        Start();
        m_bed.m_prompt.Clear();
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].strText.rfind(Text(541), 0), 0u) << boxes[0].strText;
        EXPECT_EQ(EntriesAndResults(), strResumed);
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// The latest slot's record damaged beside a copy that reads as whole of its
// kind but is not (the statistics cut at a record's end, the entry copy cut
// at a line end with a digit of the header changed as well): the record
// cannot vouch, so each copy is judged against the race in progress, the
// copy is refused and named, and the slot is not offered ahead of the whole
// slot before it, now or at the next start. The race goes on from the slot
// before with its entries, results and statistics: nothing is lost beyond
// the stint just raced.
TEST_F(CheckPointRecovery, WithItsRecordDamagedACutCopyIsRefusedAndTheSlotBeforeOffered)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName, int nSlot) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
    };
    const auto ChangeDigit = [](const std::string& strPath, const std::string& strKey) {
        std::string strBytes = ReadBytes(strPath);
        const size_t nAt = strBytes.find(strKey);
        ASSERT_NE(nAt, std::string::npos) << strKey;
        char& c = strBytes[strBytes.find_first_of("0123456789", nAt + strKey.size())];
        c = c == '1' ? '2' : '1';
        WriteBytes(strPath, strBytes);
    };
    const struct
    {
        const char* pszCase;
        const char* pszRefused;  // the copy refused
        std::function<void()> fnDamage;
    } cases[] = {
        {"statistics cut at a record's end", "CheckPointStats",
         [&] {
             Damage({CCheckPoint::eSlotStats, eCutAtLineEnd, true});
         }},
        {"entry copy cut at a line end, a digit of the header changed", "CheckPointEntry",
         [&] {
             const std::string strEntry = SlotFile("CheckPointEntry", m_nLatest);
             const std::string strWhole = ReadBytes(strEntry);
             WriteBytes(strEntry, strWhole.substr(0, strWhole.find('\n', strWhole.size() / 2) + 1));
             ChangeDigit(SlotFile("CheckPointHeader", m_nLatest), "Time=");
         }},
    };
    const std::string strSlotBefore = EntriesAndResults(SlotFile("CheckPointEntry", 1));
    ASSERT_NE(strSlotBefore.find("D1=") + 3, strSlotBefore.find('|', strSlotBefore.find("D1=")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        c.fnDamage();
        ChangeDigit(SlotFile("CheckPointRecord", m_nLatest), "\nCheckPointRecord=");
        const std::string strRefused = SlotFile(c.pszRefused, m_nLatest);
        int nChooserRuns = 0;
        std::vector<structPromptCall> boxes = StartChoosingTheSlotBefore(nChooserRuns);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string strText = SingleSlashes(boxes[0].strText);
        EXPECT_EQ(strText.find(Text(541)), std::string::npos) << strText;
        EXPECT_NE(strText.find("cannot be offered for recovery"), std::string::npos) << strText;
        EXPECT_NE(strText.find(SingleSlashes(strRefused) + " (kept as " + SingleSlashes(strRefused) + ".bad):\n"),
                  std::string::npos)
            << strText;
        EXPECT_EQ(nChooserRuns, 1);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
        EXPECT_EQ(EntriesAndResults(), strSlotBefore);
        EXPECT_EQ(CStatistics::GetInstance()->GetAllRecords().size(), 4u);
        CloseMainWindow();
        m_bed.DestroyEngine();

        // The next start offers the slot taken up, not the refused one.
        Start();
        m_bed.m_prompt.Clear();
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].strText.rfind(Text(541), 0), 0u) << boxes[0].strText;
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_EQ(EntriesAndResults(), strSlotBefore);
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// While the program runs: the chooser names a header it cannot read and
// does not list its slot; any other damaged file is named as the restore of
// its slot starts, and replaces nothing.
TEST_F(CheckPointRecovery, EveryDamageThroughTheChooserIsNamedKeptAndClearsNothing)
{
    for (const structDamage& d : Damages()) {
        SCOPED_TRACE(Named(d));
        Fresh();
        Start();
        m_bed.m_prompt.QueueAnswer(IDOK);  // the race taken up at its latest checkpoint
        m_pLogic->InitDialog();
        ASSERT_EQ(g_pSettings->Stint.Get(), 3);
        const std::string strBefore = EntriesAndResults();
        const std::string strBytes = Damage(d);
        m_bed.m_prompt.Clear();

        // Reset, Restart from Checkpoint ...: the chooser opens.
        CCheckPointDlgLogic chooser;
        CChooserView view;
        chooser.FindAvailableCheckpoints(view);
        const std::vector<int> slots = chooser.GetSlots();
        if (d.nKind == CCheckPoint::eSlotHeader || d.bRecord) {
            // Named as the chooser opens, its slot not listed, nothing restored.
            EXPECT_EQ(slots, std::vector<int>{1});
            const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].strText.rfind("These checkpoints cannot be offered", 0), 0u) << boxes[0].strText;
            ExpectNamedAndKept(boxes, strBytes, d.eDamage == eFolder);
            EXPECT_EQ(EntriesAndResults(), strBefore);
            EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
            CloseMainWindow();
            m_bed.DestroyEngine();
            continue;
        }
        ASSERT_EQ(slots, (std::vector<int>{2, 1}));
        m_pLogic->CheckPointRestart(slots.front());
        const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), 1u);
        ExpectNamedAndKept(boxes, strBytes, d.eDamage == eFolder);
        EXPECT_EQ(EntriesAndResults(), strBefore);
        EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// A damaged record of the latest slot, met by the chooser: the record goes
// aside alone and is named as such, and its slot is still listed (its files
// checked by their kind), never named among the slots not offered.
TEST_F(CheckPointRecovery, TheChooserListsASlotWhoseRecordAloneWasSetAside)
{
    Fresh();
    Start();
    m_bed.m_prompt.QueueAnswer(IDOK);
    m_pLogic->InitDialog();
    ASSERT_EQ(g_pSettings->Stint.Get(), 3);
    const std::string strRecord =
        m_bed.m_data.File("CheckPoint/") + CUtil::FormatC("CheckPointRecord_%02d.txt", m_nLatest);
    std::string strBytes = ReadBytes(strRecord);
    const size_t nAt = strBytes.find("CheckPointEntry=");
    ASSERT_NE(nAt, std::string::npos);
    char& cDigit = strBytes[nAt + std::strlen("CheckPointEntry=")];
    cDigit = cDigit == '1' ? '2' : '1';
    WriteBytes(strRecord, strBytes);
    m_bed.m_prompt.Clear();

    CCheckPointDlgLogic chooser;
    CChooserView view;
    chooser.FindAvailableCheckpoints(view);
    EXPECT_EQ(chooser.GetSlots(), (std::vector<int>{m_nLatest, 1}));
    const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string strText = SingleSlashes(boxes[0].strText);
    EXPECT_EQ(strText.find("cannot be offered"), std::string::npos) << strText;
    EXPECT_EQ(strText.rfind("The record of these checkpoints' files is damaged and is set aside", 0), 0u) << strText;
    EXPECT_NE(strText.find(SingleSlashes(strRecord) + " (kept as"), std::string::npos) << strText;
    CloseMainWindow();
    m_bed.DestroyEngine();
}

// Reset, Restart from Checkpoint ...: a slot refused because its record is
// gone (nothing of it set aside) is named with why, as the start-up names
// it; with both records gone the chooser lists none and says so after the
// box. A slot the start-up's box has just named is not named again.
TEST_F(CheckPointRecovery, TheChooserNamesASlotRefusedForItsRecordGone)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto Record = [&](int nSlot) { return strFolder + CUtil::FormatC("CheckPointRecord_%02d.txt", nSlot); };
    const std::string strWhy =
        ":\nIt is missing: the checkpoint was saved with this record of its files, and without it they cannot be "
        "checked.";
    const struct
    {
        const char* pszCase;
        std::vector<int> gone;   // the slots whose record is removed
        int nTold;               // the slot the start-up's box named
        std::vector<int> slots;  // listed
        std::vector<int> named;  // named in the box
    } cases[] = {
        {"the latest slot's record", {2}, 0, {1}, {2}},
        {"both records", {1, 2}, 0, {}, {2, 1}},
        {"both records, the latest told at the start", {1, 2}, 2, {}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        Start();
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        ASSERT_EQ(g_pSettings->Stint.Get(), 3);
        for (int nSlot : c.gone) fs::remove(Record(nSlot));
        m_bed.m_prompt.Clear();

        CCheckPointDlgLogic chooser;
        chooser.SetToldSlot(c.nTold);
        CChooserView view;
        chooser.FindAvailableCheckpoints(view);
        EXPECT_EQ(chooser.GetSlots(), c.slots);
        EXPECT_EQ(chooser.GetMessageText(), c.slots.empty() ? Text(775) : "");
        const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string strText = SingleSlashes(boxes[0].strText);
        EXPECT_EQ(strText.rfind("These checkpoints cannot be offered", 0), 0u) << strText;
        std::string strNamed;
        for (int nSlot : c.named) strNamed += "\n\n" + SingleSlashes(Record(nSlot)) + strWhy;
        EXPECT_NE(strText.find(strNamed), std::string::npos) << strText;
        EXPECT_EQ(strText.find(SingleSlashes(Record(c.nTold)) + ":"), std::string::npos) << strText;
        EXPECT_FALSE(fs::exists(Record(2) + ".bad"));
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// The disk is full as a stint ends: the checkpoint that cannot be saved is
// one window in its own words (not the settings files' "Changes are kept ..."),
// the latest stays the one before; when space is back, the history says in
// one line how many of its lines were lost, and the next stint's checkpoint
// is saved.
TEST_F(CheckPointRecovery, AFullDiskAtAStintEndIsOneBoxThenTheHistoryCountsWhatWasLost)
{
    Fresh();
    CScopedFileWriteWorker worker;  // as the program runs
    Start();
    m_bed.m_prompt.QueueAnswer(IDOK);
    m_pLogic->InitDialog();
    ASSERT_EQ(g_pSettings->Stint.Get(), 3);
    // The day's history file itself, not the recording one.
    CHistory history;
    CScopedService<CHistoryLogSeam> historyInstalled{&history};
    m_bed.m_prompt.Clear();
    const auto Told = [&](const std::string& strPart) {
        int n = 0;
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) n += call.strText.find(strPart) != std::string::npos;
        return n;
    };
    {
        CFullDisk disk("", 0);
        DriveRace([] { return g_pSettings->Stint.Get() >= 4; }, 1);
        DrainFileWrites();
        Tick();
        EXPECT_EQ(Told("The checkpoint could not be saved"), 1);
        EXPECT_EQ(Told("CheckPoint"), 1);
        EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), m_nLatest);
        disk.SetRoom(-1);
        // Space is back: the next stint ends as usual.
        DriveRace([] { return g_pSettings->Heat.Get() >= 2; }, 1);
        DrainFileWrites();
        Tick();
    }
    EXPECT_EQ(Told("The checkpoint could not be saved"), 1);
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), m_nLatest + 1);
    std::vector<structPromptCall> resumed;
    for (const structPromptCall& call : m_bed.m_prompt.Calls())
        if (call.strText.rfind("The race history is written again: ", 0) == 0) resumed.push_back(call);
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed[0].eKind, EPromptKind::MessageWindow);
    const int nLost = std::atoi(resumed[0].strText.c_str() + std::string("The race history is written again: ").size());
    EXPECT_GT(nLost, 4);  // a stint's laps and results at least
    const std::string strLine = resumed[0].strText.substr(0, resumed[0].strText.find('.'));
    EXPECT_NE(ReadBytes(history.GetPath()).find("\t1\t" + strLine + "\t"), std::string::npos);
}

namespace {
// Boxes as the recording prompt has them, but a box that waits for its
// answer stands while nobody is at the keyboard: fnAway lets the race clock
// run on before it is answered.
class CBoxAnsweredLate : public CRecordingPrompt
{
public:
    explicit CBoxAnsweredLate(std::function<void()> fnAway) : m_fnAway(std::move(fnAway)) {}
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override
    {
        m_fnAway();
        return CRecordingPrompt::MessageBox(strText, strCaption, nFlags);
    }

private:
    std::function<void()> m_fnAway;
};

// A heat of four drivers: stints of 10 s, 2 s between them.
class CheckPointOnAFullDisk : public CMainDlgRaceHarness
{
protected:
    void SetUp() override
    {
        CMainDlgRaceHarness::SetUp();
        SetUpFourLaneHeatRace(*m_pEngine);
        g_pSettings->StintTime.Set(10);
        g_pSettings->Intermission.Set(2);
        AddHeatEntries(1, 4);
        OpenMainWindow();
    }
    // The stint racing ends; the milliseconds of the race clock until the
    // next one started by itself, the tick running every 50 ms meanwhile.
    uint32_t EndStintAndWaitForTheNext()
    {
        EXPECT_EQ(m_pEngine->GetRaceState(), eRaceStateRacing);
        DriveStint(1);
        DrainFileWrites();
        const uint32_t nEnded = CWatch::GetInstance()->GetTime();
        for (int n = 0; n < 200 && m_pEngine->GetRaceState() != eRaceStateRacing; ++n) {
            Step(50);
            Tick();
        }
        return CWatch::GetInstance()->GetTime() - nEnded;
    }
    std::vector<std::string> WindowTexts()
    {
        std::vector<std::string> texts;
        for (const auto& pWindow : m_prompt.MessageWindows()) texts.push_back(pWindow->Text());
        return texts;
    }
    std::string HeaderTime(int nSlot)
    {
        const std::string strPath =
            m_bed.m_data.File("CheckPoint/") + CUtil::FormatC("CheckPointHeader_%02d.txt", nSlot);
        return CCheckPoint::HeaderValue(ReadBytes(strPath), "Time=");
    }

    // Nobody answers a box for two minutes.
    CBoxAnsweredLate m_prompt{[this] {
        m_bed.m_pClock->Step(120000);
        EXPECT_TRUE(CWatch::GetInstance()->WaitForAlarmsHandled());
    }};
    CScopedService<CUserPromptSeam> m_promptInstalled{&m_prompt};
};
}  // namespace

// A full disk at stint ends with nobody at the keyboard: each checkpoint that
// cannot be saved is told in one window, updated in place, that never holds
// the race (the next stint starts when the intermission is over), and says
// what a crash or a close would go back to; when space is back, the same
// window says the checkpoint is saved again.
TEST_F(CheckPointOnAFullDisk, AStintEndWithoutItsCheckpointDoesNotHoldTheNextStart)
{
    CScopedFileWriteWorker worker;  // as the program runs
    m_pCommands->OnButtonStart();
    EXPECT_LT(EndStintAndWaitForTheNext(), 2500u);
    ASSERT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
    const std::string strSaved = HeaderTime(1);
    ASSERT_FALSE(strSaved.empty());
    std::vector<std::string> told;
    {
        CFullDisk disk("", 0);
        // The first file of the slot that could not be written.
        const std::string strSetup = CCheckPoint::GetInstance()->SlotPath(CCheckPoint::kSetup, 2);
        for (int nUnsaved = 1; nUnsaved <= 2; ++nUnsaved) {
            SCOPED_TRACE(nUnsaved);
            EXPECT_LT(EndStintAndWaitForTheNext(), 2500u) << "the next stint waited for a box";
            EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
            told.push_back(CCheckPoint::SlotFaultText(strSetup, ENOSPC, true, strSaved, nUnsaved));
            EXPECT_EQ(WindowTexts(), std::vector<std::string>{told.back()});
        }
        EXPECT_NE(told[0].find("The race goes on"), std::string::npos);
        EXPECT_NE(told[1].find("goes back to the checkpoint of " + strSaved + " (2 lane changes ago)"),
                  std::string::npos)
            << told[1];
    }
    EndStintAndWaitForTheNext();
    EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 2);
    EXPECT_EQ(WindowTexts(), std::vector<std::string>{CCheckPoint::SavedAgainText(HeaderTime(2), 2)});
    // No box that waits for an answer (the settings files' own do not).
    for (const structPromptCall& call : m_prompt.Calls())
        EXPECT_TRUE(call.eKind != EPromptKind::Box || call.bNonModal) << call.strText;
}

}  // namespace CheckPointRecoveryTests
