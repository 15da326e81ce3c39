/*
 * Exercises the lap-record store against a real settings store in a temporary data folder. Each
 * test builds a CTrackRecord, calls Load, inserts or cancels places, and then reads the places
 * back three ways: from memory, from a second instance's Load, and from the raw INI keys. The
 * fixture's environment forwards decimals, sections and result factor to the settings store, while
 * the test sets the race type directly. A fixed calendar makes the stored dates predictable. Keys
 * are built from the race class, lane and place, so several tests change the class or race type
 * between loads to see which keys are read and written.
 */
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Foundation/UtilEnvironment.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace TrackRecordTests {

namespace {
// The race type the records see, set by the test; the settings' values as
// the settings store gives them.
class CTypeEnvironment : public CDefaultUtilEnvironment
{
public:
    // Only the race type is under test control; the other three read live settings, so setting
    // ShowTimeWith4Decimals in a test changes how times are formatted.
    bool ShowTimeWith4Decimals() override { return g_pSettings->UtilEnvironment().ShowTimeWith4Decimals(); }
    int TrackSections() override { return g_pSettings->UtilEnvironment().TrackSections(); }
    double ResultFactor() override { return g_pSettings->UtilEnvironment().ResultFactor(); }
    int CurrentRaceType() override { return nRaceType; }
    // 0 is the type every case resets to; the cases below show that 4 and 15 select the qualifying
    // keys and 5 does not.
    int nRaceType = 0;
};

// A temporary data folder with a settings store and the calendar fixed at
// 14 May 2026.
class TrackRecordFixture : public testing::Test, public CFoundationFixture
{
protected:
    TrackRecordFixture()
    {
        // The settings store is made in the constructor so g_pSettings exists before any test body
        // constructs a CTrackRecord.
        g_pSettings = new CProgramSettings(m_context.GetIniFileName());
    }
    ~TrackRecordFixture() override
    {
        // The singleton goes before the settings it reads, and the INI cache is dropped last so
        // the next test rereads files instead of seeing this test's cached contents.
        CTrackRecord::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    std::string File() const { return m_dir.File("BrexovantRecords.ini"); }
    std::string Key(const std::string& strKey) { return GetPrivateProfileString("Records", strKey, "<none>", File()); }
    // Lane's places as "time text|name|date" after a reload.
    std::vector<std::string> LanePlaces(CTrackRecord& r, int nLane)
    {
        std::vector<std::string> v;
        // Places 0..2 are the range InsertRecord accepts, so these three strings are a lane's
        // whole record.
        for (int p = 0; p < 3; ++p) v.push_back(r.GetTimeText(nLane, p) + "|" + r.GetName(nLane, p) + "|" + r.GetDate(nLane, p));
        return v;
    }
    // Every key line of the file.
    std::vector<std::string> KeyLines()
    {
        std::vector<std::string> v;
        // Key lines are those holding '='; the section header and blank lines are skipped.
        std::istringstream in(ReadBytes(File()));
        std::string s;
        while (std::getline(in, s))
            if (s.find('=') != std::string::npos) v.push_back(s);
        return v;
    }

    CTypeEnvironment m_environment;
    // Declared after m_environment, so it is destroyed first and the seam never points at a
    // destroyed environment.
    CScopedService<CUtilEnvironmentSeam> m_environmentInstalled{&m_environment};
    // Pins the clock, so each date InsertRecord stores is the D text used in the cases below.
    CFixedCalendar m_calendar{2026, 5, 14, 21};
};

using Places = std::vector<std::string>;

TEST_F(TrackRecordFixture, FreshFileGivesEmptyPlaces)
{
    CTrackRecord records;
    // Construction alone creates the file, and creates it empty.
    EXPECT_TRUE(std::filesystem::exists(File())) << "created empty";
    EXPECT_EQ(ReadBytes(File()), "");
    records.Load();
    for (int nLane = 0; nLane < 8; ++nLane)
        for (int p = 0; p < 3; ++p) {
            // 999 and "-----" are the empty-place time and name for every lane 0..7 and place
            // 0..2, with an empty date.
            EXPECT_EQ(records.GetTime(nLane, p), 999.0);
            EXPECT_EQ(records.GetTimeText(nLane, p), "999");
            EXPECT_EQ(records.GetName(nLane, p), "-----");
            EXPECT_EQ(records.GetDate(nLane, p), "");
        }
    // Out of range: nothing happens, nothing is written.
    records.InsertRecord(8, 0, 1.0, "x");
    // Lane 8, place 3 and lane -1 each lie one step past a bound; these calls and the CancelBest
    // on lane 8 are ignored, so the file stays empty.
    records.InsertRecord(0, 3, 1.0, "x");
    records.InsertRecord(-1, 0, 1.0, "x");
    records.CancelBest(8, true);
    EXPECT_EQ(ReadBytes(File()), "");
    // Reading an out-of-range lane returns the empty time 999.
    EXPECT_EQ(records.GetTime(8, 0), 999.0);
}

TEST_F(TrackRecordFixture, InsertCancelAndKeys)
{
    // The date text the fixed calendar gives, in the form stored under the _Date keys.
    const std::string D = "14/05/26";
    struct Case {
        const char* name;
        std::function<void(CTrackRecord&)> act;
        int nLane;
        Places expected;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    // Each case starts from a deleted file and reset settings (see the loop), acts, and then
    // checks the lane's three places in memory, after a reload into a fresh instance, and as raw
    // keys.
    const std::vector<Case> cases = {
        {"inserting at place 1 shifts places 1 and 2 down",
         [](CTrackRecord& r) {
             // Keys are one-based: lane index 1 is written as T2 and place index 0 as G1.
             r.InsertRecord(1, 0, 5.0, "C");
             r.InsertRecord(1, 0, 4.0, "B");
             r.InsertRecord(1, 0, 3.0, "A");
         },
         1, {"3.000|A|" + D, "4.000|B|" + D, "5.000|C|" + D},
         {{"GT_T2_G1_1Lap_Time", "3.000"}, {"GT_T2_G1_1Lap_Name", "A"}, {"GT_T2_G1_1Lap_Date", D},
          {"GT_T2_G3_1Lap_Name", "C"}}},
        {"inserting at place 3 replaces only place 3",
         [](CTrackRecord& r) {
             // The places now hold 3, 4 and 5; inserting 4.5 at place index 2 overwrites the 5
             // without shifting the others.
             for (double d : {5.0, 4.0, 3.0}) r.InsertRecord(1, 0, d, "x");
             r.InsertRecord(1, 2, 4.5, "D");
         },
         1, {"3.000|x|" + D, "4.000|x|" + D, "4.500|D|" + D}, {{"GT_T2_G3_1Lap_Time", "4.500"}}},
        {"cancelling lane 4's best promotes and writes 998",
         [](CTrackRecord& r) {
             // Names are the times' %g texts, so the expected names are "4" and "5".
             for (double d : {5.0, 4.0, 3.0}) r.InsertRecord(3, 0, d, CUtil::FormatC("%g", d));
             // With false only lane index 3 changes: its best is removed, places 2 and 3 move up,
             // and the freed last place gets time 998 with an empty name and date, unlike the 999
             // and "-----" of a place never filled.
             r.CancelBest(3, false);
         },
         3, {"4.000|4|" + D, "5.000|5|" + D, "998||"},
         {{"GT_T4_G3_1Lap_Time", "998"}, {"GT_T4_G3_1Lap_Name", ""}, {"GT_T4_G3_1Lap_Date", ""}}},
        {"three cancel-all passes empty every place",
         [](CTrackRecord& r) {
             // Each cancel-all pass removes one best from every lane, so three passes empty all
             // three places, which then read 999 with an empty name.
             for (int l = 0; l < 8; ++l)
                 for (double d : {5.0, 4.0, 3.0}) r.InsertRecord(l, 0, d, "x");
             for (int n = 0; n < 3; ++n)
                 for (int l = 0; l < 8; ++l) r.CancelBest(l, true);
         },
         7, {"999||", "999||", "999||"}, {{"GT_T8_G3_1Lap_Time", "999"}, {"GT_T1_G1_1Lap_Time", "999"}}},
        {"an empty class gives keys that begin with the underscore",
         [](CTrackRecord& r) {
             // An empty class leaves nothing before the first underscore, so the keys start "_T1".
             g_pSettings->RaceClass.Set("");
             r.InsertRecord(0, 0, 2.5, "E");
         },
         0, {"2.500|E|" + D, "999|-----|", "999|-----|"}, {{"_T1_G1_1Lap_Time", "2.500"}, {"_T1_G1_1Lap_Name", "E"}}},
        {"qualifying records have their own keys",
         [this](CTrackRecord& r) {
             g_pSettings->RecordsDuringQual.Set(true);
             m_environment.nRaceType = 4;
             r.InsertRecord(1, 0, 2.5, "Q");
         },
         1, {"2.500|Q|" + D, "999|-----|", "999|-----|"}, {{"GT_QUAL_T2_G11Lap_Name", "Q"}, {"GT_T2_G1_1Lap_Name", "<none>"}}},
        {"Q1-Q2-Q3 too", [this](CTrackRecord& r) {
             g_pSettings->RecordsDuringQual.Set(true);
             m_environment.nRaceType = 15;
             r.InsertRecord(0, 0, 2.5, "Q");
         },
         0, {"2.500|Q|" + D, "999|-----|", "999|-----|"}, {{"GT_QUAL_T1_G11Lap_Name", "Q"}}},
        {"other race types share the class records, setting or not", [this](CTrackRecord& r) {
             g_pSettings->RecordsDuringQual.Set(true);
             // Type 5 writes the class keys even with the qualifying setting on.
             m_environment.nRaceType = 5;
             r.InsertRecord(0, 0, 2.5, "H");
         },
         0, {"2.500|H|" + D, "999|-----|", "999|-----|"}, {{"GT_T1_G1_1Lap_Name", "H"}}},
        {"four decimals when times are shown so", [](CTrackRecord& r) {
             // 2.12345 rounds to 2.1235 with four decimals, both in the text and in the stored
             // key.
             g_pSettings->ShowTimeWith4Decimals.Set(true);
             r.InsertRecord(0, 0, 2.12345, "F");
         },
         0, {"2.1235|F|" + D, "999|-----|", "999|-----|"}, {{"GT_T1_G1_1Lap_Time", "2.1235"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and the INI cache are cleared so no case sees the records of the one before.
        std::filesystem::remove(File());
        IniForgetCache();
        g_pSettings->RaceClass.Set("GT");
        g_pSettings->RecordsDuringQual.Set(false);
        g_pSettings->ShowTimeWith4Decimals.Set(false);
        m_environment.nRaceType = 0;
        CTrackRecord records;
        records.Load();
        c.act(records);
        EXPECT_EQ(LanePlaces(records, c.nLane), c.expected) << "in memory";
        // A second instance knows only what reached the file, so matching both lists shows each
        // change was written at once.
        CTrackRecord reread;
        reread.Load();
        EXPECT_EQ(LanePlaces(reread, c.nLane), c.expected) << "from the file";
        for (const auto& [key, value] : c.keys) EXPECT_EQ(Key(key), value) << key;
    }
}

TEST_F(TrackRecordFixture, TimesReadBackAndSlowRecordsCanBeBeaten)
{
    g_pSettings->RaceClass.Set("GT");
    CTrackRecord records;
    records.Load();
    records.InsertRecord(0, 0, 4.1234567, "A");
    EXPECT_EQ(records.GetTime(0, 0), 4.1234567) << "full precision until the next load";
    // After the reload the time equals 4.123 as a float widened to double: the key holds three
    // decimals and is read at float precision.
    records.Load();
    EXPECT_EQ(records.GetTime(0, 0), static_cast<double>(4.123f));

    // A record above 99 s is stored in full and can be beaten.
    records.InsertRecord(1, 0, 120.5, "Slow");
    // Times above 99 are written in full, here 120.500.
    EXPECT_EQ(Key("GT_T2_G1_1Lap_Time"), "120.500");
    records.Load();
    EXPECT_EQ(records.GetTime(1, 0), 120.5);
    // 118 stays below the reloaded record even after 0.00005 is taken off it, so a faster time
    // beats it.
    EXPECT_LT(118.0, records.GetTime(1, 0) - 0.00005);

    // Stored texts that read as no time hold no record.
    WritePrivateProfileString("Records", "GT_T3_G1_1Lap_Time", "---", File());
    // "---", an empty text and a negative text each load as 999 for lane index 2's places.
    WritePrivateProfileString("Records", "GT_T3_G2_1Lap_Time", "", File());
    WritePrivateProfileString("Records", "GT_T3_G3_1Lap_Time", "-5", File());
    records.Load();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(records.GetTime(2, p), 999.0) << p;
}

TEST_F(TrackRecordFixture, LanesAboveTheTrackKeepWhatTheyHeld)
{
    g_pSettings->RaceClass.Set("GT");
    CTrackRecord records;
    records.Load();
    records.InsertRecord(5, 0, 3.0, "Six");
    // Narrowing to 4 lanes before the Load means lanes 4..7 are not read, so lane index 5 keeps
    // the GT name in memory, while lane index 3 is read from the Other class, where it is empty.
    g_pSettings->NumberOfLanes.Set(4);
    g_pSettings->RaceClass.Set("Other");
    records.Load();
    EXPECT_EQ(records.GetName(5, 0), "Six") << "lane 6 is not read on a 4-lane track";
    EXPECT_EQ(records.GetName(3, 0), "-----") << "lane 4 is read for the other class";
}

TEST_F(TrackRecordFixture, ClassTextsCannotBreakTheFile)
{
    CTrackRecord records;
    // A class with a line break and '=' adds no key of its own.
    g_pSettings->RaceClass.Set("GT\r\nX=1");
    // The class's CR, LF and '=' each become a space in the key, so every key line starts with "GT
    // X 1_T1_G" and the class still reloads its record.
    records.Load();
    records.InsertRecord(0, 0, 3.0, "Broken");
    for (const std::string& s : KeyLines()) EXPECT_EQ(s.rfind("GT  X 1_T1_G", 0), 0u) << s;
    records.Load();
    EXPECT_EQ(records.GetName(0, 0), "Broken");

    // A class that looks like a section hides nobody's records.
    g_pSettings->RaceClass.Set("[GT]");
    records.Load();
    // A class starting with '[' and one starting with ';' are each written next to an ordinary
    // class.
    records.InsertRecord(0, 0, 2.0, "Bracket");
    g_pSettings->RaceClass.Set("Other");
    records.Load();
    records.InsertRecord(0, 0, 2.5, "Other");
    g_pSettings->RaceClass.Set(";GT");
    records.Load();
    records.InsertRecord(0, 0, 2.75, "Semi");
    // The cache is dropped so the loop below reads what is actually in the file.
    IniForgetCache();
    for (const auto& [strClass, strName] : std::vector<std::pair<std::string, std::string>>{
             {"Other", "Other"}, {"[GT]", "Bracket"}, {";GT", "Semi"}, {"GT\r\nX=1", "Broken"}}) {
        g_pSettings->RaceClass.Set(strClass);
        CTrackRecord reread;
        reread.Load();
        EXPECT_EQ(reread.GetName(0, 0), strName) << strClass;
    }
}

TEST_F(TrackRecordFixture, AClassStartingWithSeveralMarksKeepsItsRecords)
{
    // Found by the fuzzer: only the first of the marks was made harmless, so
    // the key began with the next one and read as a comment or a section.
    for (const char* pszClass : {"[;x", "[[GT", " ;[GT", "[ ;Open"}) {
        SCOPED_TRACE(pszClass);
        g_pSettings->RaceClass.Set(pszClass);
        CTrackRecord records;
        records.Load();
        records.InsertRecord(1, 1, 4.25, "Marked");
        IniForgetCache();
        CTrackRecord reread;
        reread.Load();
        EXPECT_EQ(reread.GetName(1, 1), "Marked");
        EXPECT_EQ(reread.GetTimeText(1, 1), "4.250");
    }
}

TEST_F(TrackRecordFixture, InstalledBehindTheSeamsAndTheMainWindow)
{
    g_pSettings->RaceClass.Set("GT");
    // GetInstance creates the singleton, and the seam then returns it, so the dialog services read
    // the same store.
    CTrackRecord* pRecords = CTrackRecord::GetInstance();
    EXPECT_EQ(&TrackRecordStore(), pRecords);
    pRecords->Load();
    CMainDlgServices services;
    // An empty date is how the services report that lane 0 has no record.
    EXPECT_EQ(services.GetFirstTrackRecord(0).strDate, "") << "no record";
    pRecords->InsertRecord(0, 0, 2.5, "Anna");
    const structMainTrackRecord rec = services.GetFirstTrackRecord(0);
    EXPECT_EQ(rec.strDate, "14/05/26");
    EXPECT_EQ(rec.strTimeText, "2.500");
    EXPECT_EQ(rec.strName, "Anna");
    EXPECT_EQ(rec.dTime, 2.5);
    CTrackRecord::DestroyInstance();
    // After DestroyInstance the seam falls back to a store that answers 999.
    EXPECT_EQ(TrackRecordStore().GetTime(0, 0), 999.0) << "the null store again";
}
}  // namespace

}  // namespace TrackRecordTests
