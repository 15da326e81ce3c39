/*
 * Tests the store that holds the program's whole table of settings items, each bound to one key of
 * one section of a single INI file. Building the store reads every item at once, and some defaults
 * are computed from the lane count. Race-setup files are saved and loaded through the store, and
 * PushRaceStateToEngine hands the round, heat, stint and race type to whatever receiver the seam
 * holds. Two helpers turn any item into its stored text and list a section's keys, so file
 * contents can be compared with the table. Further cases cover clamping, stray carriage returns,
 * and unreadable, unwritable or junk files.
 */
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Settings/RaceStateReceiver.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace ProgramSettingsTests {

namespace {
// The value of any item in its stored text form (passwords in clear).
std::string ValueText(CPersistBase* p)
{
    char buf[512];
    switch (p->GetType()) {
    // Longs and doubles use the printf forms the items store, so the text can be compared with
    // GetDefaultText.
    case CPersistBase::eLong: std::snprintf(buf, sizeof buf, "%d", static_cast<CPersistLong*>(p)->Get()); return buf;
    case CPersistBase::eDouble: std::snprintf(buf, sizeof buf, "%f", static_cast<CPersistDouble*>(p)->Get()); return buf;
    case CPersistBase::eBool: return static_cast<CPersistBool*>(p)->Get() ? "1" : "0";
    case CPersistBase::eCString: return static_cast<CPersistCString*>(p)->Get();
    case CPersistBase::eFilename: return static_cast<CPersistFilename*>(p)->Get();
    // A password is returned scrambled, which is the form GetDefaultText gives for it.
    case CPersistBase::ePassword: return CUtil::ScramblePassword(static_cast<CPersistPassword*>(p)->Get());
    }
    // Reached only for a type code outside the six cases.
    return "?";
}

// The keys of one section of an INI text, in file order.
std::vector<std::string> KeysOf(const std::string& strText, const std::string& strSection,
                                std::vector<std::string>* pSections = nullptr)
{
    // Splits the text at CRLF pairs. A last line without one runs to the end, and nPos then passes
    // the end, which stops the loop.
    std::vector<std::string> keys;
    std::string strCurrent;
    size_t nPos = 0;
    while (nPos < strText.size()) {
        size_t nEnd = strText.find("\r\n", nPos);
        if (nEnd == std::string::npos) nEnd = strText.size();
        const std::string line = strText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 2;
        if (!line.empty() && line[0] == '[') {
            // A header drops its first and last characters, so [Options] gives Options; every
            // header goes to pSections in file order, repeats included.
            strCurrent = line.substr(1, line.size() - 2);
            if (pSections) pSections->push_back(strCurrent);
        } else if (strCurrent == strSection && line.find('=') != std::string::npos) {
            // Only lines of the wanted section that hold an '=' count, and the key is the text
            // before the first '='.
            keys.push_back(line.substr(0, line.find('=')));
        }
    }
    return keys;
}

// The 61 keys SaveRaceSetup writes, in the order it writes them.
const std::vector<std::string> kRaceSetupKeys = {
    "RaceType", "RaceClass", "ResultSet", "Event", "MaxRound", "Round", "Heat", "Stint", "StintTime",
    "Intermission", "WarmUpTime", "DriveHomeTime", "RaceDurationStyle", "HalfTrackUsed", "ChallengeMode",
    "DriveHome", "QualTime", "QualTime2", "QualTime3", "QualMax2", "QualMax3", "QualStage", "QualIntermission",
    "QualMode", "QualLane", "QualByeRoundPenalty", "MinLapTime", "AnnounceWinner", "AnnounceNames", "Prediction",
    "PredictionOnMain", "AutoPublish", "AutoPublishInRace", "StintBeforeHeat", "ReverseTrackDirection",
    "StartSound", "JumpStartPenalty", "AutomaticTrackCall", "AnnounceRecords", "RecordsDuringPractise",
    "RecordsDuringQual", "10SecWarning", "10SecWarningIntermission", "Autoprint", "Autosave", "ShowVelocity",
    "Scale", "RaceStartAnnouncement", "PlingStatus", "AnnounceLapTimesDuringQualify", "AnnounceLapTimesMask",
    "PromotingSeeding", "PromotingAdvancing", "CrashAndBurnNumbersPerStint", "CrashAndBurnDuration",
    "USNationals_Stage", "USNationals_QToSemi", "USNationals_HeatsToSemi", "USNationals_HeatsToBunpHeat",
    "USNationals_BumpHeatToSemi", "USNationals_SemiToFinal"};

struct ProgramSettingsTest : ::testing::Test
{
    ProgramSettingsTest() { IniForgetCache(); }
    ~ProgramSettingsTest() override { IniForgetCache(); }
    CFoundationFixture f;
    // The store in each test is built over the fixture context's settings file.
    std::string ini = f.m_context.GetIniFileName();
};

// Records each call from the store as text, so both the values and their order can be checked.
struct RecordingReceiver : IRaceStateReceiver
{
    std::vector<std::string> calls;
    void SetRound(int n) override { calls.push_back("Round " + std::to_string(n)); }
    void SetHeat(int n) override { calls.push_back("Heat " + std::to_string(n)); }
    void SetStint(int n) override { calls.push_back("Stint " + std::to_string(n)); }
    void SetRaceTypeByName(const std::string& s) override { calls.push_back("RaceType " + s); }
};
}  // namespace

TEST_F(ProgramSettingsTest, ItemsFollowTheTable)
{
    CProgramSettings store(ini);
    ASSERT_GT(store.GetItemCount(), 0);
    std::set<std::string> keys;
    std::set<int> types;
    const std::set<std::string> sections = {"PgmSetup", "ScoreBoard", "TrkSetup", "Options", "Programs",
                                            "Simulation", "Memory"};
    // Walks every item by index. Each key must be unique ignoring case, lie in one of the seven
    // known sections, be bound to the store's file, and be found by FindItem under its own key.
    for (int n = 0; n < store.GetItemCount(); ++n) {
        CPersistBase* p = store.GetItem(n);
        SCOPED_TRACE(p->GetKey());
        std::string lower = p->GetKey();
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Keys are compared in lower case because FindItem ignores case, as the lookup of
        // numberoflanes below shows.
        EXPECT_TRUE(keys.insert(lower).second) << "key not unique";
        EXPECT_TRUE(sections.count(p->GetSection()));
        EXPECT_EQ(p->GetFile(), ini);
        EXPECT_EQ(store.FindItem(p->GetKey()), p);
        types.insert(p->GetType());
    }
    // All six item kinds appear in the table.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(store.FindItem("numberoflanes"), &store.NumberOfLanes);
    EXPECT_EQ(store.FindItem("NoSuchKey"), nullptr);

    // Families: numbered keys, indexed from 0.
    EXPECT_EQ(store.LaneRotation.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(store.LaneRotation[i].GetKey(), "LaneRotation" + std::to_string(i + 1));
        // LaneRotation1 defaults to 2, on through LaneRotation7 at 8, and LaneRotation8 wraps to
        // 1.
        EXPECT_EQ(store.LaneRotation[i].Get(), i == 7 ? 1 : i + 2);
    }
    // LaneRotation keys are numbered from 1, while RaceClass and ColCharWidth keys match their
    // index from 0.
    EXPECT_EQ(store.RaceClassList.GetCount(), 45);
    EXPECT_EQ(store.RaceClassList[0].GetKey(), "RaceClass0");
    EXPECT_EQ(store.RaceClassList[44].GetKey(), "RaceClass44");
    EXPECT_EQ(store.ColCharWidth[14].GetKey(), "ColCharWidth14");
    // A C++ identifier cannot begin with a digit, so the member for key 10SecWarning is named
    // Key10SecWarning.
    EXPECT_EQ(store.Key10SecWarning.GetKey(), "10SecWarning");
}

TEST_F(ProgramSettingsTest, FreshFileGivesTheDefaults)
{
    CProgramSettings store(ini);
    for (int n = 0; n < store.GetItemCount(); ++n) {
        CPersistBase* p = store.GetItem(n);
        SCOPED_TRACE(p->GetKey());
        if (p->GetType() == CPersistBase::eDouble) {
            // Doubles are compared as numbers, with the default text converted by
            // ConvertCsTimeToNumber, rather than as text.
            EXPECT_DOUBLE_EQ(static_cast<CPersistDouble*>(p)->Get(), ConvertCsTimeToNumber(p->GetDefaultText()));
        } else {
            // Every other item's value, in stored form, equals its default text.
            EXPECT_EQ(ValueText(p), p->GetDefaultText());
        }
    }
    EXPECT_EQ(store.RaceType.Get(), "Free practice");
    EXPECT_EQ(store.LastTypeOfRace.Get(), "Heat race");
    EXPECT_EQ(store.QualMax2.Get(), -1);
    EXPECT_EQ(store.USNationals_SemiToFinal.Get(), -1);
    EXPECT_EQ(store.LiveStreamEmbedCode.Get(), "[Insert your Live Stream EMBED code here]");
    EXPECT_EQ(store.FTPPassword.Get(), "");
    // Building the store wrote only the filename item's value, into a file for the owner only.
    EXPECT_EQ(ReadBytes(ini), "[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n");
    struct stat st;
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ProgramSettingsTest, DefaultsComputedFromTheLaneCount)
{
    // MaxDriversPerHeat defaults to the lane count, PromotingSeeding to half the lanes rounded
    // down, and PromotingAdvancing to the lanes minus that half; 7 lanes give 3 and 4.
    struct Case { const char* file; int lanes, maxDrivers, seeding, advancing; };
    const std::vector<Case> cases = {
        {"", 8, 8, 4, 4},
        {"[TrkSetup]\r\nNumberOfLanes=5\r\n", 5, 5, 2, 3},
        {"[TrkSetup]\r\nNumberOfLanes=6\r\n", 6, 6, 3, 3},
        {"[TrkSetup]\r\nNumberOfLanes=7\r\n", 7, 7, 3, 4},
        {"[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nPromotingSeeding=1\r\n", 4, 4, 1, 2},
    };
    // With 4 lanes and PromotingSeeding=1 in the file, advancing is still 4 - 4/2 = 2: it follows
    // the lane count, not the stored seeding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The empty text gives the 8-lane defaults.
        WriteBytes(ini, c.file);
        CProgramSettings store(ini);
        EXPECT_EQ(store.NumberOfLanes.Get(), c.lanes);
        EXPECT_EQ(store.MaxDriversPerHeat.Get(), c.maxDrivers);
        EXPECT_EQ(store.PromotingSeeding.Get(), c.seeding);
        EXPECT_EQ(store.PromotingAdvancing.Get(), c.advancing);
    }
}

TEST_F(ProgramSettingsTest, SaveRaceSetupWritesTheRaceOptionsOnly)
{
    CProgramSettings store(ini);
    EXPECT_TRUE(store.RaceType.Set("Heat race"));
    EXPECT_TRUE(store.MinLapTime.Set(2.25));
    EXPECT_TRUE(store.Key10SecWarning.Set(true));
    EXPECT_TRUE(store.MaxDriversPerHeat.Set(3));
    EXPECT_TRUE(store.RaceClassList[0].Set("GT"));
    EXPECT_TRUE(store.BlindTime.Set(0.75));
    const std::string before = ReadBytes(ini);

    const std::string setup = f.m_dir.File("Club.ini");
    // SaveRaceSetup writes only into the setup file; FlushFile writes out anything still held for
    // that file before its bytes are read.
    store.SaveRaceSetup(setup);
    store.FlushFile(setup);
    const std::string text = ReadBytes(setup);
    std::vector<std::string> fileSections;
    // The file holds a single [Options] section with exactly the 61 race keys, in table order.
    EXPECT_EQ(KeysOf(text, "Options", &fileSections), kRaceSetupKeys);
    EXPECT_EQ(kRaceSetupKeys.size(), 61u);
    EXPECT_EQ(fileSections, std::vector<std::string>{"Options"});
    // None of these keys is written, MaxDriversPerHeat and BlindTime among them, though both were
    // set.
    for (const char* excluded : {"MaxDriversPerHeat", "LastTypeOfRace", "CommentsInUse", "BlindTime", "RaceClass0",
                                 "RaceClass44"})
        EXPECT_EQ(text.find(std::string("\r\n") + excluded + "="), std::string::npos) << excluded;
    // The section starts with RaceType, then the empty RaceClass and ResultSet.
    EXPECT_EQ(text.find("[Options]\r\nRaceType=Heat race\r\nRaceClass=\r\nResultSet=\r\n"), 0u);
    EXPECT_NE(text.find("\r\nMinLapTime=2.250000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n10SecWarning=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nScale=1:1\r\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(ini), before);  // the store's own file is untouched

    // A race-setup file keeps its own layout and other keys when written again.
    WriteBytes(setup, "; my setup\r\n[Options]\r\nHeat=9\r\nMine=1\r\n");
    // Saving over an existing file updates Heat in place, keeps the comment line and the foreign
    // key Mine, and appends the remaining race keys after them.
    store.SaveRaceSetup(setup);
    const std::string again = ReadBytes(setup);
    EXPECT_EQ(again.find("; my setup\r\n[Options]\r\nHeat=1\r\nMine=1\r\nRaceType=Heat race\r\n"), 0u);
    // The 61 race keys plus Mine.
    EXPECT_EQ(KeysOf(again, "Options").size(), 62u);
}

TEST_F(ProgramSettingsTest, LoadRaceSetupResetsWhatTheFileLacks)
{
    // Six lanes, so the computed defaults checked below are 6, 3 and 3.
    WriteBytes(ini, "[TrkSetup]\r\nNumberOfLanes=6\r\n");
    CProgramSettings store(ini);
    EXPECT_TRUE(store.Heat.Set(4));
    EXPECT_TRUE(store.Event.Set("Finals"));
    EXPECT_TRUE(store.MinLapTime.Set(3.0));
    EXPECT_TRUE(store.Key10SecWarning.Set(true));
    EXPECT_TRUE(store.MaxDriversPerHeat.Set(2));
    EXPECT_TRUE(store.PromotingSeeding.Set(1));
    EXPECT_TRUE(store.CommentsInUse.Set(true));
    const std::string before = ReadBytes(ini);

    const std::string setup = f.m_dir.File("Only.ini");
    WriteBytes(setup, "[Options]\r\nRaceType=Team race\r\n");
    // The file names only RaceType, so every other race option is reset to its default in memory.
    store.LoadRaceSetup(setup);
    EXPECT_EQ(store.RaceType.Get(), "Team race");
    std::vector<CPersistBase*> items = store.GetRaceSetupItems();
    // MaxDriversPerHeat is neither among the race-setup items nor saved with them, yet
    // LoadRaceSetup resets it too: 61 + 1 = 62.
    items.push_back(&store.MaxDriversPerHeat);
    EXPECT_EQ(items.size(), 62u);
    for (CPersistBase* p : items) {
        if (p == &store.RaceType) continue;
        SCOPED_TRACE(p->GetKey());
        EXPECT_EQ(ValueText(p), p->GetDefaultText());
    }
    // Computed defaults as when the store was built (6 lanes).
    EXPECT_EQ(store.MaxDriversPerHeat.Get(), 6);
    EXPECT_EQ(store.PromotingSeeding.Get(), 3);
    EXPECT_EQ(store.PromotingAdvancing.Get(), 3);
    EXPECT_TRUE(store.CommentsInUse.Get());  // not a race option
    EXPECT_EQ(ReadBytes(ini), before);       // only memory changed

    // A saved setup loads back to the same values.
    EXPECT_TRUE(store.Round.Set(2));
    EXPECT_TRUE(store.QualTime.Set(90));
    // A saved setup, loaded again, restores Round and QualTime over the values set in between.
    store.SaveRaceSetup(setup);
    EXPECT_TRUE(store.Round.Set(1));
    EXPECT_TRUE(store.QualTime.Set(60));
    store.LoadRaceSetup(setup);
    EXPECT_EQ(store.Round.Get(), 2);
    EXPECT_EQ(store.QualTime.Get(), 90);
}

TEST_F(ProgramSettingsTest, TemporaryStoreOverARaceSetupFile)
{
    WriteBytes(ini, "[TrkSetup]\r\nNumberOfLanes=5\r\n");
    const std::string setup = f.m_dir.File("Setup.ini");
    WriteBytes(setup, "[Options]\r\nRaceType=Heat race\r\n");
    {
        // A store built over a setup file reads every item from that file, so the main file's 5
        // lanes go unseen and the 8-lane defaults apply.
        CProgramSettings temp(setup);
        EXPECT_EQ(temp.RaceType.Get(), "Heat race");
        EXPECT_EQ(temp.NumberOfLanes.Get(), 8);
        EXPECT_EQ(temp.MaxDriversPerHeat.Get(), 8);
        EXPECT_EQ(temp.PromotingSeeding.Get(), 4);
        EXPECT_EQ(temp.PromotingAdvancing.Get(), 4);
    }
    // Only the filename item wrote, appending its own section after [Options].
    EXPECT_EQ(ReadBytes(setup), "[Options]\r\nRaceType=Heat race\r\n[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n");
    struct stat st;
    ASSERT_EQ(::stat(setup.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 077, 0u);  // no secret: its mode is left alone

    // A file naming another page keeps it.
    WriteBytes(setup, "[ScoreBoard]\r\nFTPAutoFilename=live.htm\r\n");
    CProgramSettings temp(setup);
    // The filename item writes back the value it read, so the bytes stay as they were.
    EXPECT_EQ(temp.FTPAutoFilename.Get(), "live.htm");
    EXPECT_EQ(ReadBytes(setup), "[ScoreBoard]\r\nFTPAutoFilename=live.htm\r\n");
}

TEST_F(ProgramSettingsTest, DeletingTheStoreWritesNothing)
{
    auto store = std::make_unique<CProgramSettings>(ini);
    EXPECT_TRUE(store->Event.Set("Club night"));
    EXPECT_TRUE(store->FTPPassword.Set("pw"));
    const std::string last = ReadBytes(ini);
    struct stat a, b;
    ASSERT_EQ(::stat(ini.c_str(), &a), 0);
    // Destroying the store neither rewrites nor replaces the file: the bytes and the inode stay
    // the same.
    store.reset();
    EXPECT_EQ(ReadBytes(ini), last);
    ASSERT_EQ(::stat(ini.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(last.find("pw"), std::string::npos);  // stored scrambled
    // A new store unscrambles the password and reads the event from the last Set.
    CProgramSettings again(ini);
    EXPECT_EQ(again.FTPPassword.Get(), "pw");
    EXPECT_EQ(again.Event.Get(), "Club night");
}

TEST_F(ProgramSettingsTest, FlushWritesAPendingBatch)
{
    CProgramSettings store(ini);
    // While the batch lives, Set does not reach the file; Flush writes the held change.
    CIniBatch batch(ini);
    EXPECT_TRUE(store.Event.Set("Batched"));
    EXPECT_EQ(ReadBytes(ini).find("Batched"), std::string::npos);
    store.Flush();
    EXPECT_NE(ReadBytes(ini).find("Event=Batched\r\n"), std::string::npos);
}

TEST_F(ProgramSettingsTest, PushRaceStateToEngine)
{
    WriteBytes(ini, "[Options]\r\nRound=2\r\nHeat=3\r\nStint=4\r\nRaceType=Heat race\r\n");
    CProgramSettings store(ini);
    RecordingReceiver engine;
    store.PushRaceStateToEngine();  // nobody registered: nothing happens
    CScopedService<CRaceStateReceiverSeam> raceStateReceiverInstalled(&engine);
    store.PushRaceStateToEngine();
    // The receiver gets the round, heat and stint, then the race type by name, in that order.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Round 2", "Heat 3", "Stint 4", "RaceType Heat race"}));
}

TEST_F(ProgramSettingsTest, DurationStyleFromAFileStaysInsideItsRange)
{
    struct Case { const char* text; int style; };
    // RaceDurationStyle keeps 0 to 3; anything outside that range, such as 4, -1 or 99999, becomes
    // 0.
    const std::vector<Case> cases = {{"0", 0}, {"3", 3}, {"2", 2}, {"4", 0}, {"-1", 0}, {"99999", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cache is dropped each round so the store reads this round's file text.
        IniForgetCache();
        WriteBytes(ini, std::string("[Options]\r\nRaceDurationStyle=") + c.text + "\r\n");
        CProgramSettings store(ini);
        EXPECT_EQ(store.RaceDurationStyle.Get(), c.style);
        // A race-setup file is read the same way.
        const std::string setup = f.m_dir.File("Setup.ini");
        WriteBytes(setup, std::string("[Options]\r\nRaceDurationStyle=") + c.text + "\r\n");
        // The style is set to 1 first, a value no case expects, so the check only passes if the
        // load really changes it.
        store.RaceDurationStyle.Set(1);
        store.LoadRaceSetup(setup);
        EXPECT_EQ(store.RaceDurationStyle.Get(), c.style);
        // The file keeps what it holds.
        EXPECT_NE(ReadBytes(ini).find(std::string("RaceDurationStyle=")), std::string::npos);
    }
}

TEST_F(ProgramSettingsTest, CarriageReturnsDoNotReachTheValues)
{
    // The lines end in CR CR LF, and no value may keep the extra CR.
    WriteBytes(ini, "[PgmSetup]\r\r\nCOM_A=/dev/ttyUSB0\r\r\n[TrkSetup]\r\r\nRacewayName=Club\r\r\nNumberOfLanes=4\r\r\n");
    CProgramSettings store(ini);
    EXPECT_EQ(store.COM_A.Get(), "/dev/ttyUSB0");
    EXPECT_EQ(store.RacewayName.Get(), "Club");
    EXPECT_EQ(store.NumberOfLanes.Get(), 4);
}

TEST_F(ProgramSettingsTest, AFileThatCannotBeWrittenIsToldOnce)
{
    // A folder where the settings file should be: it cannot be read either.
    struct Case { const char* what; std::string reason; };
    const std::string folder = f.m_dir.File("Folder.ini");
    std::filesystem::create_directory(folder);
    const std::string readOnly = f.m_dir.File("ReadOnly.ini");
    WriteBytes(readOnly, "[TrkSetup]\r\nRacewayName=Club\r\n[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n");
    ::chmod(readOnly.c_str(), 0444);
    // The folder fails on reading and the read-only file on saving. Each gives exactly one prompt,
    // though Set, SaveRaceSetup and Flush all try to write.
    for (const std::string& path : {folder, readOnly}) {
        SCOPED_TRACE(path);
        f.m_prompt.Clear();
        // A folder has no bytes to compare.
        const std::string before = std::filesystem::is_directory(path) ? std::string() : ReadBytes(path);
        CProgramSettings store(path);
        store.RacewayName.Set("Other");
        store.NumberOfLanes.Set(3);
        store.SaveRaceSetup(path);
        store.Flush();
        const auto calls = f.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].strText.find(" the file " + path + ".\n\n"), std::string::npos);
        if (path == folder) {
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            EXPECT_NE(calls[0].strText.find("Unable to read the file"), std::string::npos);
            EXPECT_NE(calls[0].strText.find("Is a directory"), std::string::npos);
        } else {
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_NE(calls[0].strText.find("Unable to save the file"), std::string::npos);
            EXPECT_NE(calls[0].strText.find("Permission denied"), std::string::npos);
            // The value set stays in memory.
            EXPECT_EQ(store.RacewayName.Get(), "Other");
        }
    }
}

TEST_F(ProgramSettingsTest, AsAnotherUserAnUnreadableFileStaysByteForByte)
{
    // The data folder is the user's, the settings file another user's with
    // mode 0600 (what one start under sudo leaves).
    const std::string own = f.m_dir.File("own/");
    std::filesystem::create_directory(own);
    ::chmod(f.m_dir.Path().c_str(), 0755);
    // own/ goes to the other user, and the parent gets mode 0755 so that user can reach it.
    GiveToOtherUser(own);
    const std::string path = own + "Brexovant.ini";
    std::string bytes = "[PgmSetup]\r\nCOM_A=/dev/ttyUSB0\r\n[TrkSetup]\r\nNumberOfLanes=4\r\n";
    // Twenty keys the table does not know, which must survive byte for byte.
    for (int i = 0; i < 20; ++i) bytes += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    WriteBytes(path, bytes);
    ::chmod(path.c_str(), 0600);
    // A read-only data folder with the user's own readable file in it.
    const std::string locked = f.m_dir.File("locked/");
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0755);
    const std::string lockedIni = locked + "Brexovant.ini";
    const std::string lockedBytes = "[TrkSetup]\r\nNumberOfLanes=4\r\n[ScoreBoard]\r\nFTPAutoFilename=ZeruRudado.htm\r\n";
    WriteBytes(lockedIni, lockedBytes);
    // The file goes to the other user, but its folder, mode 0755, stays ours.
    GiveToOtherUser(lockedIni);
    f.m_prompt.Clear();
    // RunAsOtherUser runs the block as the other user and returns no result when there is no such
    // user, in which case the test is skipped.
    const auto result = RunAsOtherUser([&] {
        IniForgetCache();
        std::string s;
        for (const std::string& file : {path, lockedIni}) {
            f.m_prompt.Clear();
            CProgramSettings store(file);
            s += "lanes " + std::to_string(store.NumberOfLanes.Get());
            store.RacewayName.Set("Other");
            store.NumberOfLanes.Set(6);
            store.Flush();
            for (const structPromptCall& call : f.m_prompt.Calls()) s += "|" + call.strText;
            s += "\n";
        }
        return s;
    });
    if (!result) GTEST_SKIP() << kNoOtherUser;
    // The unreadable file gives the 8-lane defaults and only a read prompt. The locked one reads 4
    // lanes and gives only a save prompt.
    EXPECT_EQ(*result, "lanes 8|Unable to read the file " + path +
                           ".\n\nPermission denied\n\nBrexovant keeps running with what it could read and leaves "
                           "this file unchanged.\n"
                           "lanes 4|Unable to save the file " + lockedIni +
                           ".\n\nPermission denied\n\nChanges are kept while Brexovant runs but are not saved to this "
                           "file.\n");
    // Neither file has changed.
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(ReadBytes(lockedIni), lockedBytes);
}

// A settings file of junk is kept as Brexovant.ini.bad before the store's
// first write replaces it, and the user is told once.
TEST_F(ProgramSettingsTest, AJunkFileIsKeptAsBadAndToldOnce)
{
    std::string junk;
    // 167 is odd, so the first 256 values of i*167+13 take every byte value once: the 600 bytes
    // include NUL and every non-text byte.
    for (int i = 0; i < 600; ++i) junk += static_cast<char>((i * 167 + 13) % 256);
    WriteBytes(ini, junk);
    {
        CProgramSettings store(ini);  // the filename items write back what they read
        store.RacewayName.Set("Club");
        EXPECT_EQ(store.NumberOfLanes.Get(), 8);
    }
    // The junk is kept whole in the .bad file, and the rewritten file holds no NUL byte.
    EXPECT_EQ(ReadBytes(ini + ".bad"), junk);
    EXPECT_EQ(ReadBytes(ini).find('\0'), std::string::npos);
    IniForgetCache();
    // With the cache dropped, the rewritten file reads back the value set.
    EXPECT_EQ(GetPrivateProfileString("TrkSetup", "RacewayName", "", ini), "Club");
    const auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "The file " + ini +
                                    " could not be read: it holds bytes that are no text, or no line Brexovant "
                                    "understands.\n\nIt is kept as " + ini +
                                    ".bad, and Brexovant writes the file anew.");
    // The next start finds a settings file: nothing more is kept or told.
    f.m_prompt.Clear();
    // The second start reads a good file: no prompt, and .bad is left as it was.
    CProgramSettings again(ini);
    EXPECT_EQ(again.RacewayName.Get(), "Club");
    EXPECT_EQ(ReadBytes(ini + ".bad"), junk);
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

}  // namespace ProgramSettingsTests
