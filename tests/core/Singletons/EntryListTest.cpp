/*
 * Tests the entry-list singleton against its file: the key names of the fields, values written
 * through to the file and read back after a restart, limits on indexes and counts, sorting, write
 * batches, locking and a write that fails. Each test builds a CLaneFixture, which supplies the
 * entry file and a fresh instance. f.Restart() drops the instance, so the next GetInstance() reads
 * the file again; every round trip is checked this way. RawValue reads one key from the raw file
 * text, and EntryFileWith builds a file in the form the list reads.
 */
#include "CoreCode/Foundation/Util.h"
#include "LaneTestFixture.h"
#include "Platform/Files/PathUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace EntryListTests {

namespace {

// The value of a key as it stands in the file's text ("" when absent).
std::string RawValue(const std::string& strFileText, const std::string& strKey)
{
    // Both the key and the text get a leading newline, so a key matches only at the start of a
    // line, the first line included, and never inside another line's text.
    const std::string strFind = "\n" + strKey + "=";
    const std::string strText = "\n" + strFileText;
    const size_t nAt = strText.find(strFind);
    // A missing key yields the marker "(absent)", so comparing it with any expected value fails,
    // the empty one included.
    if (nAt == std::string::npos) return "(absent)";
    const size_t nStart = nAt + strFind.size();
    // The value runs to the next CRLF. On a last line without one, find gives npos, and the huge
    // length makes substr take the rest of the text.
    return strText.substr(nStart, strText.find("\r\n", nStart) - nStart);
}

// Builds an entry file in the list's own form: the [EntryList] section header, then each given
// line, with every line ended by CRLF.
std::string EntryFileWith(const std::vector<std::string>& lines)
{
    std::string s = "[EntryList]\r\n";
    for (const std::string& line : lines) s += line + "\r\n";
    return s;
}

}  // namespace

TEST(EntryList, KeysOfTheFields)
{
    // A key is the field name plus the entry index in three digits. Qualifying stages after 0 add
    // "[n]", and race-result stages after 0 put their number before the index, so eRaceResult + 2
    // at index 5 is "RaceResult2005". Index 350 and field 32 lie outside the list and give the
    // empty key.
    struct Case { int field; int index; const char* key; };
    const std::vector<Case> cases = {
        {CEntryList::eDriver, 5, "Driver005"},
        {CEntryList::eComment, 0, "Comment000"},
        {CEntryList::eQualResult, 7, "QualResult007"},
        {CEntryList::eQualResult + 2, 5, "QualResult[2]005"},
        {CEntryList::eQualByeTime, 349, "QualByeTime349"},
        {CEntryList::eRaceResult, 12, "RaceResult012"},
        {CEntryList::eRaceResult + 2, 5, "RaceResult2005"},
        {CEntryList::eRaceResult + 15, 349, "RaceResult15349"},
        {CEntryList::eTimeRaced, 42, "TimeRaced042"},
        {CEntryList::eDriver, 350, ""},
        {32, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CEntryList::KeyName(c.field, c.index), c.key);
    }
}

TEST(EntryList, ResultsRoundTripThroughTheFile)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 0);
    EXPECT_TRUE(FileExists(f.EntryFile()));

    // Race rounds run from 1 to 16 and map to field eRaceResult + round - 1, so round 3 of entry
    // 12 is stored under RaceResult2012. Rounds 0 and 17 are rejected, and reading them gives the
    // empty text.
    EXPECT_TRUE(pList->SetRaceResult(12, "25.30", 3));
    EXPECT_EQ(pList->GetRaceResult(12, 3), "25.30");
    EXPECT_FALSE(pList->SetRaceResult(12, "1", 0));
    EXPECT_FALSE(pList->SetRaceResult(12, "1", 17));
    EXPECT_EQ(pList->GetRaceResult(12, 17), "");
    // Qualifying stages are used as given. Values with leading or trailing blanks are written
    // inside single quotes so the blanks survive the file. A value already in quotes, or one
    // holding a double quote, is read back exactly.
    EXPECT_TRUE(pList->SetQualResult(0, " 12.5", 0));
    EXPECT_TRUE(pList->SetQualResult(0, "9.1 ", 3));
    EXPECT_TRUE(pList->SetDriver(1, "'Bob'"));
    EXPECT_TRUE(pList->SetComment(1, "  leading"));
    EXPECT_TRUE(pList->SetCarID(1, "x\"y"));

    const std::string strText = ReadBytes(f.EntryFile());
    EXPECT_EQ(RawValue(strText, "RaceResult2012"), "25.30");
    EXPECT_EQ(RawValue(strText, "QualResult000"), "' 12.5'");
    EXPECT_EQ(RawValue(strText, "QualResult[3]000"), "'9.1 '");
    // Setting entry 12 grew the list to 13 entries, and that count is written as NoOfEntries.
    EXPECT_EQ(RawValue(strText, "NoOfEntries"), "13");
    EXPECT_EQ(RawValue(strText, "CarID001"), "x\"y");

    f.Restart();
    pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 13);
    EXPECT_EQ(pList->GetRaceResult(12, 3), "25.30");
    EXPECT_EQ(pList->GetQualResult(0, 0), " 12.5");
    EXPECT_EQ(pList->GetQualResult(0, 3), "9.1 ");
    EXPECT_EQ(pList->GetDriver(1), "'Bob'");
    EXPECT_EQ(pList->GetComment(1), "  leading");
    EXPECT_EQ(pList->GetCarID(1), "x\"y");
    // A list just read from the file reports a change once, and the first call clears the flag.
    EXPECT_TRUE(pList->TestAndClearChanged());
    EXPECT_FALSE(pList->TestAndClearChanged());
}

TEST(EntryList, LastEntryIsAlwaysWritten)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    pList->SetDriver(0, "Anna");
    pList->SetDriver(1, "Ben");
    pList->SetDriver(2, "Cleo");
    pList->TestAndClearChanged();

    // An earlier entry: only a change is written.
    EXPECT_FALSE(pList->SetDriver(0, "Anna"));
    // Setting an earlier entry to the text it already holds returns false and raises no change.
    EXPECT_FALSE(pList->TestAndClearChanged());
    EXPECT_TRUE(pList->SetDriver(0, "Anne"));
    EXPECT_TRUE(pList->TestAndClearChanged());

    // The last entry: written every time, so the same text repairs the file.
    EXPECT_TRUE(pList->SetDriver(2, "Cleo"));
    EXPECT_TRUE(pList->TestAndClearChanged());
    // Edits the file behind the list's back, replacing both drivers with "Edited" in the raw text.
    std::string strText = ReadBytes(f.EntryFile());
    for (const char* key : {"Driver000", "Driver002"}) {
        const std::string strOld = std::string(key) + "=" + RawValue(strText, key);
        strText.replace(strText.find(strOld), strOld.size(), std::string(key) + "=Edited");
    }
    WriteBytes(f.EntryFile(), strText);
    // Makes the following writes start from the edited bytes on disk; the expectations below rely
    // on that.
    IniForgetCache();
    // Entry 0 already holds "Anne" in memory, so nothing is written and its edit stays. Entry 2 is
    // the last entry, so its text is written again and repairs the file.
    EXPECT_FALSE(pList->SetDriver(0, "Anne"));
    EXPECT_TRUE(pList->SetDriver(2, "Cleo"));
    strText = ReadBytes(f.EntryFile());
    EXPECT_EQ(RawValue(strText, "Driver000"), "Edited");
    EXPECT_EQ(RawValue(strText, "Driver002"), "Cleo");
}

TEST(EntryList, DriverSetBeyondTheList)
{
    CLaneFixture f;
    // A file left by a longer list: three entries now, old keys beyond them.
    WriteBytes(f.EntryFile(), EntryFileWith({"NoOfEntries=3", "Driver000=A", "Driver001=B", "Driver002=C",
                                             "Driver005=Old five", "Comment010=Old comment", "Heat010=4"}));
    CEntryList* pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 3);
    // Setting index 10 of a three-entry list grows it to 11 entries. Entries 3 to 9 come up empty,
    // and the stale keys beyond the old count (Driver005, Comment010, Heat010) are not taken over.
    EXPECT_TRUE(pList->SetDriver(10, "Kai"));
    EXPECT_EQ(pList->GetCount(), 11);
    for (int i = 3; i < 10; ++i) EXPECT_EQ(pList->GetDriver(i), "") << i;
    EXPECT_EQ(pList->GetComment(10), "");
    EXPECT_EQ(pList->GetDriver(10), "Kai");
    // FindByDriver compares exactly, case included, and gives -1 when no entry matches.
    EXPECT_EQ(pList->FindByDriver("Kai"), 10);
    EXPECT_EQ(pList->FindByDriver("kai"), -1);
    EXPECT_EQ(pList->FindByDriver("B"), 1);

    // Read again, the list is the same: nothing of the old list comes back.
    f.Restart();
    pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 11);
    EXPECT_EQ(pList->GetDriver(2), "C");
    for (int i = 3; i < 10; ++i) EXPECT_EQ(pList->GetDriver(i), "") << i;
    EXPECT_EQ(pList->GetDriver(10), "Kai");
    EXPECT_EQ(pList->GetComment(10), "");
    EXPECT_EQ(pList->GetHeat(10), "");
}

TEST(EntryList, CountsAndIndexesFromOutside)
{
    CLaneFixture f;
    struct Case { const char* count; int expected; };
    // NoOfEntries is read as a leading integer and clamped to 0 to 350. Text without digits gives
    // 0, "12abc" gives 12, and a value too large for an int gives 350.
    const std::vector<Case> cases = {
        {"500", 350}, {"350", 350}, {"349", 349}, {"1", 1}, {"0", 0}, {"-3", 0}, {"abc", 0}, {"", 0},
        {"12abc", 12}, {"99999999999999", 350},
    };
    std::vector<std::string> lines;
    // Zero-pads the index to three digits, so i = 7 gives Driver007=D7 and i = 42 gives
    // Driver042=D42. With 500 drivers present, only the count limits what is loaded.
    for (int i = 0; i < 500; ++i) lines.push_back("Driver" + std::to_string(i).insert(0, i < 10 ? "00" : i < 100 ? "0" : "") + "=D" + std::to_string(i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::string> file = lines;
        file.insert(file.begin(), std::string("NoOfEntries=") + c.count);
        WriteBytes(f.EntryFile(), EntryFileWith(file));
        f.Restart();
        CEntryList* pList = CEntryList::GetInstance();
        EXPECT_EQ(pList->GetCount(), c.expected);
        if (c.expected > 0) {
            // The entry just below the count is read and the one at the count is empty, so the
            // count alone decides what is loaded.
            EXPECT_EQ(pList->GetDriver(c.expected - 1), "D" + std::to_string(c.expected - 1));
        }
        EXPECT_EQ(pList->GetDriver(c.expected), "");
    }
    CEntryList* pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 350);
    // Indexes run from 0 to 349 and fields stay below 32. Sets outside these ranges return false,
    // gets give the empty text, and RemoveAt ignores them, so the count stays at 350.
    EXPECT_FALSE(pList->SetDriver(350, "X"));
    EXPECT_FALSE(pList->SetDriver(-1, "X"));
    EXPECT_FALSE(pList->SetField(0, 32, "X"));
    EXPECT_EQ(pList->GetDriver(-1), "");
    EXPECT_EQ(pList->GetDriver(350), "");
    EXPECT_EQ(pList->GetCount(), 350);
    pList->RemoveAt(-1);
    pList->RemoveAt(350);
    EXPECT_EQ(pList->GetCount(), 350);
}

TEST(EntryList, LineBreaksCannotAddKeys)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    // Each CR and each LF becomes a blank, so CRLF gives two blanks. The value therefore cannot
    // start a new key or section in the file.
    EXPECT_TRUE(pList->SetDriver(0, "Eve\r\nNoOfEntries=200\n[Other]"));
    EXPECT_EQ(pList->GetDriver(0), "Eve  NoOfEntries=200 [Other]");
    f.Restart();
    pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 1);
    EXPECT_EQ(pList->GetDriver(0), "Eve  NoOfEntries=200 [Other]");
}

TEST(EntryList, NumberSetters)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    // With 8 lanes, a lane number up to 8 shows its colour name after it; 9 shows the bare number
    // and 0 clears the text.
    g_pSettings->NumberOfLanes.Set(8);
    EXPECT_TRUE(pList->SetLaneNumber(0, 2));
    EXPECT_EQ(pList->GetLane(0), "2 (White)");
    pList->SetLaneNumber(0, 1);
    EXPECT_EQ(pList->GetLane(0), "1 (Red)");
    EXPECT_TRUE(pList->SetLaneNumber(0, 9));
    EXPECT_EQ(pList->GetLane(0), "9");
    EXPECT_TRUE(pList->SetLaneNumber(0, 0));
    EXPECT_EQ(pList->GetLane(0), "");
    // Colour index 3 belongs to lane 4. After a custom colour is set, the lane text carries the
    // marker shown in the expected string in place of a name.
    CLaneColours::GetInstance()->SetColour(3, "Custom", 0x102030);
    pList->SetLaneNumber(0, 4);
    EXPECT_EQ(pList->GetLane(0), "4 (***)");
    // With only 3 lanes, lane 4 lies beyond them and shows the bare number.
    g_pSettings->NumberOfLanes.Set(3);
    pList->SetLaneNumber(0, 4);
    EXPECT_EQ(pList->GetLane(0), "4");

    pList->SetHeatNumber(0, 3);
    pList->SetTrackNumber(0, 2);
    pList->SetTimeRacedNumber(0, 240);
    EXPECT_EQ(pList->GetHeat(0), "3");
    EXPECT_EQ(pList->GetTrack(0), "2");
    EXPECT_EQ(pList->GetTimeRacedValue(0), 240);
    // The time raced is read from the leading number of the text, with blanks before it skipped.
    pList->SetTimeRaced(0, " 17 s");
    EXPECT_EQ(pList->GetTimeRacedValue(0), 17);

    // Values at or below 0.005 (single precision) give the empty text.
    pList->SetRaceResultDecimal(0, 12.345, 1);
    // 12.345 is given two decimals, "12.35".
    EXPECT_EQ(pList->GetRaceResult(0, 1), "12.35");
    pList->SetRaceResultDecimal(0, static_cast<double>(0.005f), 1);
    EXPECT_EQ(pList->GetRaceResult(0, 1), "");
    pList->SetRaceResultDecimal(0, 0.005, 1);  // the double 0.005 is above the single-precision one
    EXPECT_EQ(pList->GetRaceResult(0, 1), "0.01");
    // Offsets use the same floor: 0.004 gives the empty text, while 7.5 is formatted as laps.
    pList->SetOffsetLapsValue(0, 0.004);
    EXPECT_EQ(pList->GetOffsetLaps(0), "");
    pList->SetOffsetPointsValue(0, 7.5);
    EXPECT_EQ(pList->GetOffsetPoints(0), CUtil::FormatLaps(7.5, false));
    pList->SetRaceResultValue(0, 12.5, 2);
    EXPECT_EQ(pList->GetRaceResult(0, 2), CUtil::FormatLaps(12.5, false));
    // A race time goes through FormatRaceTime, and 0 clears the result.
    pList->SetRaceResultTime(0, 61.25, 3);
    EXPECT_EQ(pList->GetRaceResult(0, 3), CUtil::FormatRaceTime(61.25));
    pList->SetRaceResultTime(0, 0, 3);
    EXPECT_EQ(pList->GetRaceResult(0, 3), "");
}

TEST(EntryList, RemoveAndSortAreWrittenThrough)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    {
        // The batch gathers every write made while it lives into one replacement of the file when
        // it goes out of scope.
        CEntryList::CWriteBatch batch(*pList);
        const char* const names[] = {"A", "B", "C", "D", "E"};
        const char* const results[] = {"10.5", "", "12", "9,5", "11"};
        for (int i = 0; i < 5; ++i) {
            pList->SetDriver(i, names[i]);
            pList->SetRaceResult(i, results[i], 1);
        }
    }
    // Removing entry 0 shifts every later entry down one place.
    pList->RemoveAt(0);
    ASSERT_EQ(pList->GetCount(), 4);
    EXPECT_EQ(pList->GetDriver(0), "B");

    // Laps: higher first; times: lower first; B without a result last either way.
    pList->SortByRaceResult();
    std::string strOrder;
    for (int i = 0; i < pList->GetCount(); ++i) strOrder += pList->GetDriver(i);
    EXPECT_EQ(strOrder, "CEDB");
    // The fixture's host setting chooses the direction: results in laps sort descending, times
    // sort ascending.
    f.m_host.bResultInLaps = false;
    pList->SortByRaceResult();
    strOrder.clear();
    for (int i = 0; i < pList->GetCount(); ++i) strOrder += pList->GetDriver(i);
    EXPECT_EQ(strOrder, "DECB");

    f.m_host.bResultInLaps = true;
    // Sorts, keeps only the first two entries (C and E) and removes the rest from the file as
    // well, as the restart shows.
    pList->SortByRaceResultAndTruncate(2);
    EXPECT_EQ(pList->GetCount(), 2);

    f.Restart();
    pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 2);
    EXPECT_EQ(pList->GetDriver(0), "C");
    EXPECT_EQ(pList->GetRaceResult(0, 1), "12");
    EXPECT_EQ(pList->GetDriver(1), "E");
    // An entry added later does not bring back the old third entry's texts.
    pList->SetComment(2, "new");
    f.Restart();
    EXPECT_EQ(CEntryList::GetInstance()->GetDriver(2), "");
    EXPECT_EQ(CEntryList::GetInstance()->GetRaceResult(2, 1), "");
}

TEST(EntryList, SortByRaceResultPutsEntriesWithoutAResultBehindAllOthers)
{
    struct Case
    {
        bool bInLaps;
        const char* pszExpected;
    };
    // In laps, C's "1:05.000" counts as 65 and leads, followed by A 12, E 3 and F 0.5; times
    // reverse that order. B, D and G have no result and keep their own order at the end either
    // way, with G's blanks counting as none.
    for (const Case& c : {Case{true, "CAEFBDG"}, Case{false, "FEACBDG"}}) {
        SCOPED_TRACE(c.bInLaps);
        CLaneFixture f;
        f.m_host.bResultInLaps = c.bInLaps;
        CEntryList* pList = CEntryList::GetInstance();
        // B and D never raced, G holds only blanks; F's result is 0.5.
        const char* const names[] = {"A", "B", "C", "D", "E", "F", "G"};
        const char* const results[] = {"12", "", "1:05.000", "", "3", "0.5", "  "};
        for (int i = 0; i < 7; ++i) {
            pList->SetDriver(i, names[i]);
            pList->SetRaceResult(i, results[i], 1);
        }
        pList->SortByRaceResult();
        std::string strOrder;
        for (int i = 0; i < pList->GetCount(); ++i) strOrder += pList->GetDriver(i);
        EXPECT_EQ(strOrder, c.pszExpected);
        // Cut to three, no result is kept in place of a real one.
        pList->SortByRaceResultAndTruncate(3);
        f.Restart();
        pList = CEntryList::GetInstance();
        strOrder.clear();
        for (int i = 0; i < pList->GetCount(); ++i) strOrder += pList->GetDriver(i);
        EXPECT_EQ(strOrder, std::string(c.pszExpected, 3));
    }
}

TEST(EntryList, SortByQualResult)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    const char* const names[] = {"A", "B", "C", "D"};
    // In mode 0 the results are compared as texts: " 12.5 s" comes before "12.5" because a blank
    // sorts before a digit, and "9.75" comes after both because '9' sorts after '1'.
    const char* const results[] = {" 12.5 s", "9.75", "12.5", "30"};
    for (int i = 0; i < 4; ++i) {
        pList->SetDriver(i, names[i]);
        pList->SetQualResult(i, results[i], 1);
    }
    // Qualifying by time (texts, ascending), only the first three take part.
    g_pSettings->QualMode.Set(0);
    pList->SortByQualResult(1, 3);
    struct Row { const char* driver; const char* place; };
    // The place goes into stage 0 as a three-wide number, " - " and the value; A's text shows as
    // 12.5 there. D lies outside the first three and gets no place.
    std::vector<Row> rows = {{"A", "  1 - 12.5"}, {"C", "  2 - 12.5"}, {"B", "  3 - 9.75"}, {"D", ""}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pList->GetDriver(i), rows[i].driver);
        EXPECT_EQ(pList->GetQualResult(i, 0), rows[i].place);
    }
    // Qualifying by laps (numbers, descending), n beyond the list.
    g_pSettings->QualMode.Set(1);
    // In mode 1 the values are compared as numbers, descending. A and C tie at 12.5 and keep their
    // order, and n = 350 simply takes the whole list.
    pList->SortByQualResult(1, 350);
    const char* const order = "DACB";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pList->GetDriver(i), std::string(1, order[i])) << i;
    EXPECT_EQ(pList->GetQualResult(0, 0), "  1 - " + CUtil::FormatLaps(30, false));
    EXPECT_EQ(pList->GetQualResult(3, 0), "  4 - " + CUtil::FormatLaps(9.75, false));

    f.Restart();
    EXPECT_EQ(CEntryList::GetInstance()->GetDriver(0), "D");
    EXPECT_EQ(CEntryList::GetInstance()->GetQualResult(0, 0), "  1 - " + CUtil::FormatLaps(30, false));
}

TEST(EntryList, LoadFromACheckpointCopyBecomesTheEntryList)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    pList->SetDriver(0, "Now");
    pList->SetDriver(1, "Later");
    const std::string strCopy = f.m_dir.File("EntryCopy.ini");
    WriteBytes(strCopy, EntryFileWith({"NoOfEntries=1", "Driver000=Then", "QualResult000=' 8'"}));
    // Load runs under the list's lock. It replaces the whole list with the copy's entries and
    // writes them to the entry file, which the restart confirms.
    pList->Lock();
    pList->Load(strCopy);
    pList->Unlock();
    EXPECT_EQ(pList->GetCount(), 1);
    EXPECT_EQ(pList->GetDriver(0), "Then");
    f.Restart();
    pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 1);
    EXPECT_EQ(pList->GetDriver(0), "Then");
    // The copy's quoted "' 8'" loses its quotes and keeps the blank.
    EXPECT_EQ(pList->GetQualResult(0, 0), " 8");
}

TEST(EntryList, RemoveAllAndRewriteInOneBatch)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    pList->SetDriver(0, "Old");
    pList->SetCarID(0, "7");
    pList->SetDriver(1, "Older");
    {
        CEntryList::CWriteBatch batch(*pList);
        // Inside the batch the list can shrink to nothing and grow again. The file written at the
        // batch's end holds only "New", so the old CarID000 does not come back.
        pList->RemoveAll();
        EXPECT_EQ(pList->GetCount(), 0);
        pList->SetDriver(0, "New");
    }
    f.Restart();
    pList = CEntryList::GetInstance();
    EXPECT_EQ(pList->GetCount(), 1);
    EXPECT_EQ(pList->GetDriver(0), "New");
    EXPECT_EQ(pList->GetCarID(0), "");
}

TEST(EntryListDeathTest, InvalidQualifyingStage)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    // Qualifying stages run from 0 to 3; stage 4 ends the process with exit code 8.
    EXPECT_EXIT(pList->SetQualResult(0, "1", 4), ::testing::ExitedWithCode(8), "");
}

TEST(EntryList, LockIsReentrantAndExcludesOtherThreads)
{
    CLaneFixture f;
    CEntryList* pList = CEntryList::GetInstance();
    pList->Lock();
    // The lock counts nested calls by its owner, so two Locks need two Unlocks before another
    // thread gets in.
    pList->Lock();  // the same thread again: no wait
    std::atomic<bool> bEntered{false};
    std::thread other([&] {
        pList->Lock();
        bEntered = true;
        pList->Unlock();
    });
    // The other thread must still be waiting after 100 ms while this thread holds the lock twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bEntered);
    pList->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bEntered);  // still held once
    pList->Unlock();
    other.join();
    EXPECT_TRUE(bEntered);
}

// An entry file that cannot be written: the user hears of it once, the list
// in memory keeps every change, and the file stays as it was.
TEST(EntryList, AWriteThatFailsIsToldOnceAndTheListKeepsItsChanges)
{
    CLaneFixture f;
    const std::string strOld = EntryFileWith({"NoOfEntries=2", "Driver000=Ann", "Driver001=Bob"});
    WriteBytes(f.EntryFile(), strOld);
    ::chmod(f.EntryFile().c_str(), 0444);
    CEntryList* pList = CEntryList::GetInstance();
    ASSERT_EQ(pList->GetCount(), 2);
    // Set still reports the change, because the list in memory took it.
    EXPECT_TRUE(pList->SetDriver(1, "Bea"));  // one write at once
    {
        CEntryList::CWriteBatch batch(*pList);  // many writes in one replace
        for (int i = 0; i < 8; ++i) {
            pList->SetHeatNumber(i, 1 + i / 4);
            pList->SetLaneNumber(i, 1 + i % 4);
        }
    }
    // A sort writes as well. Three failing writes (one set, one batch and this sort) still give
    // only one prompt.
    pList->SortByRaceResult();
    EXPECT_EQ(ReadBytes(f.EntryFile()), strOld);
    EXPECT_EQ(pList->GetCount(), 8);
    EXPECT_EQ(pList->GetDriver(0), "Ann");
    EXPECT_EQ(pList->GetDriver(1), "Bea");
    // Heat 1 + i / 4 gives 2 for i = 7, and lane 1 + i % 4 gives 3 for i = 6.
    EXPECT_EQ(pList->GetHeatNumber(7), 2);
    EXPECT_EQ(pList->GetLaneNumber(6), 3);
    const auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The prompt names the file and the system's error text, and it is non-modal.
    EXPECT_EQ(calls[0].strText, "Unable to save the file " + f.EntryFile() +
                                    ".\n\nPermission denied\n\nChanges are kept while Brexovant runs but are not "
                                    "saved to this file.");
    EXPECT_TRUE(calls[0].bNonModal);
}

}  // namespace EntryListTests
