// The race setup dialog's logic over a recording view and real settings
// files: the working copy and its forms, the opening steps, the handlers,
// the random lane draw, the announcement question, the remembered lists,
// the openers and the restart that ends the program with exit code 8.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/ProgramClose.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Platform/Files/IniFile.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace SetupDlgLogicTests {

namespace {

// The controls as plain values; lists hold their entries and the selection.
class CFakeSetupView : public ISetupDlgView
{
public:
    // nSelected stays -1 until a selection is made; GetItemText returns an empty string while it
    // is -1.
    struct structList
    {
        std::vector<std::pair<std::string, bool>> items;  // text, heading
        int nSelected = -1;
    };
    // Writes into the owning view's list and text for one control id. DeleteFirstItem on an empty
    // list does nothing.
    class CFill : public IComboFillTarget
    {
    public:
        CFill(CFakeSetupView& view, int nId) : m_view(view), m_nId(nId) {}
        void DeleteFirstItem() override
        {
            auto& items = m_view.lists[m_nId].items;
            if (!items.empty()) items.erase(items.begin());
        }
        void AddItem(const std::string& s) override { m_view.lists[m_nId].items.push_back({s, false}); }
        void SetText(const std::string& s) override { m_view.texts[m_nId] = s; }

    private:
        CFakeSetupView& m_view;
        int m_nId;
    };

    // Only the race-type and qualifying-mode boxes act as drop lists. Their text comes from the
    // selected entry, and SetItemText on them is ignored.
    static bool IsDropList(int nId)
    {
        return nId == IDC_RS_RACETYPE || nId == IDC_RS_QUALMODE;
    }
    // Only hidden, disabled and enabled are recorded; any other code leaves the previous state. A
    // control that was never set counts as both enabled and visible.
    void SetControlState(int nId, int nCode) override
    {
        if (nCode == CONTROL_HIDDEN || nCode == CONTROL_DISABLED || nCode == CONTROL_ENABLED) states[nId] = nCode;
    }
    bool IsControlEnabled(int nId) const override { return !states.count(nId) || states.at(nId) == CONTROL_ENABLED; }
    bool IsControlVisible(int nId) const override { return !states.count(nId) || states.at(nId) != CONTROL_HIDDEN; }
    void SetItemText(int nId, const std::string& s) override
    {
        if (!IsDropList(nId)) texts[nId] = s;
    }
    std::string GetItemText(int nId) const override
    {
        if (IsDropList(nId)) {
            auto it = lists.find(nId);
            if (it == lists.end() || it->second.nSelected < 0) return std::string();
            return it->second.items[static_cast<size_t>(it->second.nSelected)].first;
        }
        auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    bool IsChecked(int nId) const override { return checks.count(nId) && checks.at(nId); }
    void SetCheck(int nId, bool b) override { checks[nId] = b; }
    void ResetList(int nId) override { lists[nId] = structList(); }
    void AddListItem(int nId, const std::string& s, bool bHeading) override { lists[nId].items.push_back({s, bHeading}); }
    // Finds the first entry, headings included, whose text starts with s, ignoring case. An empty
    // s selects nothing and returns -1; a miss also leaves the list unselected.
    int SelectListString(int nId, const std::string& s) override
    {
        auto lower = [](std::string t) {
            for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return t;
        };
        structList& list = lists[nId];
        list.nSelected = -1;
        if (!s.empty())
            for (size_t i = 0; i < list.items.size() && list.nSelected < 0; ++i)
                if (lower(list.items[i].first).rfind(lower(s), 0) == 0) list.nSelected = static_cast<int>(i);
        return list.nSelected;
    }
    // Each id gets one CFill, made on first use and kept in fills, so the reference handed out
    // stays valid for later calls.
    IComboFillTarget& FillTarget(int nId) override
    {
        auto& p = fills[nId];
        if (!p) p = std::make_unique<CFill>(*this, nId);
        return *p;
    }
    // icons keeps each button's last icon; iconHistory keeps every icon set, in call order, for
    // the random-draw alternation check.
    void SetButtonIcon(int nId, int nIcon) override
    {
        icons[nId] = nIcon;
        iconHistory.push_back(nIcon);
    }
    void SetButtonFace(int nId, COLORREF clr) override { faces[nId] = clr; }
    void SetTooltip(int nId, const std::string& s) override { tips[nId] = s; }
    void SetFocusTo(int nId) override { nFocus = nId; }
    // Each started timer is recorded with its delay; KillTimer only counts calls.
    void StartTimer(int nTimerId, int nMs) override { timers.push_back({nTimerId, nMs}); }
    void KillTimer(int) override { ++nKills; }
    void LoadPlacement() override { ++nLoads; }
    void SavePlacement() override { ++nSaves; }
    void EndDialog(int n) override { nEnd = n; }

    // The user chooses the entry with exactly this text.
    void Choose(int nId, const std::string& s)
    {
        auto& items = lists[nId].items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].first == s) lists[nId].nSelected = static_cast<int>(i);
    }
    // The user checks one of the four duration radios.
    void CheckRadio(int nId)
    {
        for (int n : {IDC_RS_RADIO_TIME, IDC_RS_RADIO_LAPS_TOTAL, IDC_RS_RADIO_LAPS_FIRST, IDC_RS_RADIO_LAPS_ALL})
            checks[n] = n == nId;
    }

    // These maps are public so tests can play the user by writing them directly and read what the
    // logic set.
    std::map<int, int> states, icons;
    std::map<int, std::string> texts, tips;
    std::map<int, bool> checks;
    std::map<int, structList> lists;
    std::map<int, COLORREF> faces;
    std::map<int, std::unique_ptr<CFill>> fills;
    std::vector<int> iconHistory;
    std::vector<std::pair<int, int>> timers;
    int nKills = 0, nLoads = 0, nSaves = 0, nEnd = 0, nFocus = 0;
};

// The logic with the running program's answers set by the test.
class CTestSetupLogic : public CSetupDlgLogic
{
public:
    using CSetupDlgLogic::CSetupDlgLogic;
    // Tests set these answers before OnInitDialog, because the opening steps read them.
    bool bLapTimer = true, bPowerMask = false, bDebugLayout = false, bCurrentConfig = false, bLink = false;
    int nActiveLanes = 4;
    bool bRealExit = false;
    std::vector<int> exits;

protected:
    bool TimerSupportsLapRaces() override { return bLapTimer; }
    bool HasPowerMask() override { return bPowerMask; }
    bool IsDebugLayout() override { return bDebugLayout; }
    bool CurrentHasRaceConfigDialog() override { return bCurrentConfig; }
    int CountActiveLanes() override { return nActiveLanes; }
    bool IsLinkActive() override { return bLink; }
    // The fixed clock value is the seed the random-draw test expects.
    uint32_t GetTime() override { return 4711; }
    // The code is recorded after the base call, so when the base ends the process nothing is
    // recorded. Without bRealExit only the code is recorded.
    void EndProcessForRestart(int nCode) override
    {
        if (bRealExit) CSetupDlgLogic::EndProcessForRestart(nCode);
        exits.push_back(nCode);
    }
};

// US Nationals runs four rounds; Crash & Burn has its own options dialog.
class CRoundsFormat : public CRaceManagerBase
{
public:
    explicit CRoundsFormat(int nType) : m_nType(nType) {}
    // US Nationals reports four rounds and every other type one; the max-round test shows 4 only
    // for US Nationals.
    int GetNumberOfRounds() override { return m_nType == eRaceTypeUSNationals ? 4 : 1; }
    bool HasRaceConfigDialog() override { return m_nType == eRaceTypeCrashAndBurn; }
    // Writes "45" into the working values so the test can see that the values reached the format's
    // dialog and came back.
    void ShowRaceConfigDialog(CRaceSetupValues* p) override { p->strCrashAndBurnDuration = "45"; }

private:
    int m_nType;
};

// What the buttons to other parts did.
class CRecordingOpeners : public CNullRaceSetupOpeners
{
public:
    bool bTrackRestart = false, bWebOk = false, bAdvancedOk = false;
    std::function<void()> onTrackSetup;
    std::vector<std::string> log;
    bool RunTrackSetup(void*) override
    {
        log.push_back("track");
        if (onTrackSetup) onTrackSetup();
        return bTrackRestart;
    }
    bool RunProgramSetup(void*) override
    {
        log.push_back("program");
        return false;
    }
    bool RunWebPublish(void*) override
    {
        log.push_back("web");
        return bWebOk;
    }
    void PublishAfterWebSettings(const std::string& strFolder, const std::string& strFile) override
    {
        log.push_back("publish " + strFolder + " " + strFile);
    }
    // Writes ShowVelocity even when it reports no OK, so a test can see that the logic drops the
    // values after a cancel.
    bool RunAdvancedSetup(void*, CSetupDlgData& data) override
    {
        log.push_back("advanced");
        data.m_bShowVelocity = 1;
        return bAdvancedOk;
    }
    // Reports "no window" until CreatePhoneServerWindow has run once, and "raise" after that.
    bool RaisePhoneServerWindow() override
    {
        log.push_back(bPhoneOpen ? "raise" : "no window");
        return bPhoneOpen;
    }
    void CreatePhoneServerWindow() override
    {
        log.push_back("create");
        bPhoneOpen = true;
    }
    void OpenInBrowser(const std::string& s) override { log.push_back("browser " + s); }
    // Returns strChosenFile; when it is empty the logic treats the file dialog as cancelled.
    std::string ChooseSetupFile(void*, bool bSave) override
    {
        log.push_back(bSave ? "save file" : "load file");
        return strChosenFile;
    }
    bool bPhoneOpen = false;
    std::string strChosenFile;
};

class SetupDlgLogic : public testing::Test
{
protected:
    // Every settings file the fixture reads or writes lives in the fixture's temporary folder.
    std::string Ini() const { return m_f.m_dir.File("Brexovant.ini"); }
    // A live store over the settings file (written first when given).
    CProgramSettings& Live(const std::string& strIni = std::string())
    {
        // The file is written only when text is given. Calling Live again replaces the live store.
        if (!strIni.empty()) WriteBytes(Ini(), strIni);
        m_pLive = std::make_unique<CProgramSettings>(Ini());
        return *m_pLive;
    }
    // The dialog opened over the live store.
    CTestSetupLogic& Open(const std::string& strIni = std::string(), bool bRaceRunning = false)
    {
        // strIni is ignored once a live store exists, which is why loops reset m_pLive before
        // opening with new file text.
        if (!m_pLive) Live(strIni);
        m_pLogic = std::make_unique<CTestSetupLogic>(*m_pLive, &m_openers);
        m_pLogic->SetView(&m_view);
        // The race-running flag is set before OnInitDialog, because the opening steps read it.
        m_pLogic->m_bRaceRunning = bRaceRunning;
        return *m_pLogic;
    }
    CTestSetupLogic& OpenAndInit(const std::string& strIni = std::string())
    {
        Open(strIni).OnInitDialog();
        return *m_pLogic;
    }
    // The stored value as a fresh store over the file reads it.
    std::string Stored(const std::string& strKey)
    {
        CProgramSettings fresh(Ini());
        // The key must be one the store knows, because the result of FindItem is used without a
        // check.
        return fresh.FindItem(strKey)->GetProfileText(Ini());
    }
    void ChooseRaceType(int nType)
    {
        // Selects the entry by its exact text, then calls the handler the dialog would call on a
        // selection change.
        m_view.Choose(IDC_RS_RACETYPE, CUtil::RaceTypeToText(nType));
        m_pLogic->OnCbnSelchangeCombo_RaceType();
    }
    static std::string CDictionaryText(int n) { return CDictionary::GetInstance()->Get(n); }

    // Every race manager the factory makes during a test is a CRoundsFormat, unless a test
    // installs its own hook over this one.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int nType) { return new CRoundsFormat(nType); }};
    CFoundationFixture m_f;
    CScriptedRandomSource m_random;
    CScopedService<CRandomSourceSeam> m_randomSourceInstalled{&m_random};
    CFakeSetupView m_view;
    CRecordingOpeners m_openers;
    std::unique_ptr<CProgramSettings> m_pLive;
    // Declared last, so it is destroyed before the live store it refers to.
    std::unique_ptr<CTestSetupLogic> m_pLogic;
};

}  // namespace

// The 55 keys of the working copy.
static const char* const kWorkingKeys[55] = {
    "RaceType", "RaceClass", "ResultSet", "Event", "Round", "MaxRound", "Heat", "Stint", "StintTime",
    "Intermission", "WarmUpTime", "DriveHomeTime", "RaceDurationStyle", "HalfTrackUsed", "ChallengeMode",
    "DriveHome", "MinLapTime", "QualTime", "QualTime2", "QualTime3", "QualMax2", "QualMax3", "QualIntermission",
    "QualLane", "QualMode", "QualByeRoundPenalty", "QualStage", "AnnounceWinner", "AnnounceNames", "Prediction",
    "PredictionOnMain", "StintBeforeHeat", "ReverseTrackDirection", "ShowVelocity", "AutomaticTrackCall",
    "AnnounceRecords", "RecordsDuringPractise", "RecordsDuringQual", "10SecWarning", "10SecWarningIntermission",
    "Autoprint", "Autosave", "AutoPublish", "AutoPublishInRace", "AnnounceLapTimesDuringQualify", "StartSound",
    "JumpStartPenalty", "PlingStatus", "AnnounceLapTimesMask", "Scale", "RaceStartAnnouncement",
    "PromotingSeeding", "PromotingAdvancing", "CrashAndBurnNumbersPerStint", "CrashAndBurnDuration"};

// The source file moves every key away from its default. The live file holds only the lane count,
// so any leak into it shows.
TEST_F(SetupDlgLogic, WorkingCopyRoundTripsAllKeysThroughASettingsFile)
{
    // Every key away from its default, in the forms the store writes.
    const std::string strSource = m_f.m_dir.File("source.ini");
    WriteBytes(strSource,
               "[TrkSetup]\r\nNumberOfLanes=6\r\n[Options]\r\nRaceType=Heat race, move-up\r\nRaceClass=GT 1/32\r\n"
               "ResultSet=Club_2026\r\nEvent=Winter cup\r\nRound=3\r\nMaxRound=7\r\nHeat=12\r\nStint=5\r\n"
               "StintTime=4000\r\nIntermission=75\r\nWarmUpTime=3700\r\nDriveHomeTime=15\r\nRaceDurationStyle=0\r\n"
               "HalfTrackUsed=1\r\nChallengeMode=1\r\nDriveHome=0\r\nMinLapTime=2.250000\r\nQualTime=90\r\n"
               "QualTime2=120\r\nQualTime3=150\r\nQualMax2=10\r\nQualMax3=5\r\nQualIntermission=20\r\nQualLane=3\r\n"
               "QualMode=2\r\nQualByeRoundPenalty=45\r\nQualStage=2\r\nAnnounceWinner=1\r\nAnnounceNames=1\r\n"
               "Prediction=0\r\nPredictionOnMain=1\r\nStintBeforeHeat=1\r\nReverseTrackDirection=1\r\n"
               "ShowVelocity=1\r\nAutomaticTrackCall=0\r\nAnnounceRecords=0\r\nRecordsDuringPractise=1\r\n"
               "RecordsDuringQual=1\r\n10SecWarning=1\r\n10SecWarningIntermission=1\r\nAutoprint=1\r\n"
               "Autosave=1\r\nAutoPublish=1\r\nAutoPublishInRace=1\r\nAnnounceLapTimesDuringQualify=0\r\n"
               "StartSound=4\r\nJumpStartPenalty=9\r\nPlingStatus=2\r\nAnnounceLapTimesMask=165\r\nScale=1:24\r\n"
               "RaceStartAnnouncement=Sound/start.wav\r\nPromotingSeeding=3\r\nPromotingAdvancing=2\r\n"
               "CrashAndBurnNumbersPerStint=6\r\nCrashAndBurnDuration=40\r\n");
    CProgramSettings& live = Live("[TrkSetup]\r\nNumberOfLanes=6\r\n");
    CProgramSettings source(strSource);
    CTestSetupLogic& logic = Open();
    logic.PopulateDialogData(source);
    // A stint time of 4000 seconds is shown as 1:06:40 (3600 + 6×60 + 40), and 2.250000 as 2.25.
    EXPECT_EQ(logic.m_data.m_strStintTime, "1:06:40");
    EXPECT_EQ(logic.m_data.m_strMinLapTime, "2.25");
    EXPECT_EQ(logic.m_data.m_strQualLane, "3");
    EXPECT_EQ(logic.m_data.m_strQualStage, "Q2");
    // Through the controls and back, then into a store over another file.
    logic.UpdateData(false);
    logic.m_data = CSetupDlgData();
    logic.UpdateData(true);
    logic.PopulateDialogData(source);
    const std::string strTarget = m_f.m_dir.File("target.ini");
    CProgramSettings target(strTarget);
    // Writes the working copy into a third file; every key's text there must match the source
    // file.
    logic.PopulatePersisteDataFromDialogData(target);
    for (const char* pszKey : kWorkingKeys) {
        CPersistBase* pItem = source.FindItem(pszKey);
        ASSERT_NE(pItem, nullptr) << pszKey;
        EXPECT_EQ(pItem->GetProfileText(strTarget), pItem->GetProfileText(strSource)) << pszKey;
    }
    // The live store is not touched by either.
    EXPECT_EQ(live.RaceType.Get(), "Free practice");
}

TEST_F(SetupDlgLogic, ShownFormsOfTimesLanesAndTheQualifyingMaxima)
{
    // A stored -1 stands for twice the lanes (Q2) and the lanes (Q3).
    CTestSetupLogic& logic = OpenAndInit("[TrkSetup]\r\nNumberOfLanes=6\r\n[Options]\r\nQualMax2=-1\r\nQualMax3=-1\r\n"
                                         "QualLane=0\r\nRaceDurationStyle=2\r\nStintTime=125\r\nIntermission=59\r\n"
                                         "WarmUpTime=3600\r\n");
    // With 6 lanes, -1 shows as 12 for Q2 and 6 for Q3. QualLane 0 shows the "Any" entry.
    EXPECT_EQ(m_view.texts[IDC_RS_QUALMAX2], "12");
    EXPECT_EQ(m_view.texts[IDC_RS_QUALMAX3], "6");
    EXPECT_EQ(m_view.GetItemText(IDC_RS_QUALLANE), CDictionaryText(245));
    // A laps style shows the count, not a duration; its heading is 220.
    EXPECT_EQ(m_view.texts[IDC_RS_STINTTIME], "125");
    EXPECT_EQ(m_view.texts[IDC_RS_STINTTIME_LABEL], CDictionaryText(220));
    // An intermission of 59 shows as plain seconds, while a warm-up of 3600 shows as 1:00:00.
    EXPECT_EQ(m_view.texts[IDC_RS_INTERMISSION], "59");
    EXPECT_EQ(m_view.texts[IDC_RS_WARMUP], "1:00:00");
    // The lane list: "Any" then 1 to 6.
    ASSERT_EQ(m_view.lists[IDC_RS_QUALLANE].items.size(), 7u);
    EXPECT_EQ(m_view.lists[IDC_RS_QUALLANE].items[6].first, "6");
    // The saved -1 becomes the shown number on OK.
    logic.OnBnClickedOk();
    EXPECT_EQ(Stored("QualMax2"), "12");
}

TEST_F(SetupDlgLogic, RaceTypeListHasHeadingsAndTheFormatsInOrder)
{
    for (bool bTimeSeller : {false, true}) {
        // The live store is dropped so Open writes the file again for this pass.
        m_pLive.reset();
        Open("[TrkSetup]\r\nIndividualPowerRelay=1\r\n[Options]\r\nRaceType=Heat race, best of rounds\r\n");
        m_pLogic->bPowerMask = bTimeSeller;
        m_pLogic->OnInitDialog();
        std::vector<std::string> expected;
        auto heading = [&](int n) { expected.push_back("#" + CDictionaryText(n)); };
        auto formats = [&](std::initializer_list<int> types) {
            for (int n : types) expected.push_back(CUtil::RaceTypeToText(n));
        };
        // The numbers are race-type numbers turned into names. Type 13 appears only when the power
        // mask is reported, and 14 comes after it either way.
        heading(732), formats({0, 1, 2, 3}), heading(733), formats({4, 15}), heading(734), formats({5, 6, 7, 8, 9, 16});
        heading(735), formats({10, 11, 12});
        if (bTimeSeller) formats({13});
        formats({14});
        std::vector<std::string> actual;
        for (const auto& [strText, bHeading] : m_view.lists[IDC_RS_RACETYPE].items)
            actual.push_back((bHeading ? "#" : "") + strText);
        EXPECT_EQ(actual, expected);
        // The select-string search finds the stored format, not the plain heat race before it.
        EXPECT_EQ(m_view.GetItemText(IDC_RS_RACETYPE), "Heat race, best of rounds");
    }
}

TEST_F(SetupDlgLogic, StyleThreeWithoutIndividualRelaysIsStoredAsTwoAtOnce)
{
    struct structCase
    {
        const char* pszRelay;
        bool bLapTimer;
        const char* pszStored;
        int nAllRadio;
    };
    // Style 3 survives only with individual relays and a lap timer. Otherwise it becomes 2, the
    // laps-all radio is disabled and the laps-first radio is checked.
    const structCase cases[] = {
        {"0", true, "2", CONTROL_DISABLED},
        {"1", false, "2", CONTROL_DISABLED},
        {"1", true, "3", -1},
    };
    for (const structCase& c : cases) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        Open(std::string("[TrkSetup]\r\nIndividualPowerRelay=") + c.pszRelay + "\r\n[Options]\r\nRaceDurationStyle=3\r\n");
        m_pLogic->bLapTimer = c.bLapTimer;
        m_pLogic->OnInitDialog();
        // Written at once, and Cancel does not undo it.
        m_pLogic->OnBnClickedCancel();
        EXPECT_EQ(m_view.nEnd, IDCANCEL);
        EXPECT_EQ(Stored("RaceDurationStyle"), c.pszStored);
        if (c.nAllRadio >= 0) {
            EXPECT_EQ(m_view.states[IDC_RS_RADIO_LAPS_ALL], c.nAllRadio);
            EXPECT_TRUE(m_view.checks[IDC_RS_RADIO_LAPS_FIRST]);
        } else {
            EXPECT_TRUE(m_view.checks[IDC_RS_RADIO_LAPS_ALL]);
        }
    }
}

TEST_F(SetupDlgLogic, HighScoreTurnsLapStylesOneAndTwoIntoThreeOrTime)
{
    struct structCase
    {
        int nRadio;
        bool bRelays;
        int nExpected;
    };
    // With relays, lap styles 1 and 2 become 3; without relays they become 0 (time). Time stays
    // time.
    const structCase cases[] = {
        {IDC_RS_RADIO_LAPS_TOTAL, true, 3},
        {IDC_RS_RADIO_LAPS_FIRST, true, 3},
        {IDC_RS_RADIO_LAPS_TOTAL, false, 0},
        {IDC_RS_RADIO_LAPS_FIRST, false, 0},
        {IDC_RS_RADIO_TIME, true, 0},
    };
    for (const structCase& c : cases) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        OpenAndInit(std::string("[TrkSetup]\r\nIndividualPowerRelay=") + (c.bRelays ? "1" : "0") + "\r\n");
        m_view.CheckRadio(c.nRadio);
        ChooseRaceType(eRaceTypeHighScoreList);
        EXPECT_TRUE(m_view.checks[c.nRadio == IDC_RS_RADIO_TIME || c.nExpected == 0 ? IDC_RS_RADIO_TIME
                                                                                      : IDC_RS_RADIO_LAPS_ALL]);
        EXPECT_EQ(m_pLogic->m_data.m_nRaceDurationStyle, c.nExpected);
        // The stint label is dictionary text 219 for a time style and 220 for a laps style.
        EXPECT_EQ(m_view.texts[IDC_RS_STINTTIME_LABEL], CDictionaryText(c.nExpected == 0 ? 219 : 220));
        EXPECT_EQ(m_view.states[IDC_RS_RADIO_LAPS_TOTAL], CONTROL_DISABLED);
        EXPECT_EQ(m_view.states[IDC_RS_RADIO_LAPS_FIRST], CONTROL_DISABLED);
        // Another format enables them again and keeps the style.
        ChooseRaceType(eRaceTypeHeatRace);
        EXPECT_EQ(m_pLogic->m_data.m_nRaceDurationStyle, c.nExpected);
        EXPECT_EQ(m_view.states[IDC_RS_RADIO_LAPS_TOTAL], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_RS_RADIO_LAPS_FIRST], CONTROL_ENABLED);
    }
}

TEST_F(SetupDlgLogic, QualifyingStagesShowOnlyForQ1Q2Q3)
{
    OpenAndInit();
    // The seven controls of the second and third qualifying stages are hidden for every other
    // format.
    const int q[] = {IDC_RS_Q2_LABEL, IDC_RS_Q3_LABEL, IDC_RS_MAXDRIVERS_LABEL, IDC_RS_QUALTIME2,
                     IDC_RS_QUALTIME3, IDC_RS_QUALMAX2, IDC_RS_QUALMAX3};
    for (int nId : q) EXPECT_EQ(m_view.states[nId], CONTROL_HIDDEN) << nId;
    ChooseRaceType(eRaceTypeQ1Q2Q3);
    for (int nId : q) EXPECT_EQ(m_view.states[nId], CONTROL_ENABLED) << nId;
    ChooseRaceType(eRaceTypeQualifying);
    for (int nId : q) EXPECT_EQ(m_view.states[nId], CONTROL_HIDDEN) << nId;
}

TEST_F(SetupDlgLogic, FormatChoiceReplacesAnEditedMaxRoundAndUSNationalsShowsFour)
{
    // The stored max round is 6; an edited 11 is dropped when another format is chosen.
    OpenAndInit("[Options]\r\nRaceType=Heat race\r\nMaxRound=6\r\n");
    m_view.texts[IDC_RS_MAXROUND] = "11";
    ChooseRaceType(eRaceTypeBestOfRounds);
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "6");
    // Config follows the chosen format.
    EXPECT_EQ(m_view.states[IDC_RS_CONFIG], CONTROL_HIDDEN);
    ChooseRaceType(eRaceTypeUSNationals);
    // US Nationals shows its four rounds from the format, while the live store keeps 6. Formats
    // that report one round, like best of rounds and Crash & Burn, show the stored 6 again.
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "4");
    EXPECT_EQ(m_pLive->MaxRound.Get(), 6);
    ChooseRaceType(eRaceTypeCrashAndBurn);
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "6");
    EXPECT_EQ(m_view.states[IDC_RS_CONFIG], CONTROL_ENABLED);
    // Config hands the working values to the format's dialog and takes them back.
    m_pLogic->OnBnClickedButton_RaceConfig();
    EXPECT_EQ(m_pLogic->m_data.m_strCrashAndBurnDuration, "45");
    // Browsing to US Nationals and cancelling leaves the stored max round.
    ChooseRaceType(eRaceTypeUSNationals);
    m_pLogic->OnBnClickedCancel();
    EXPECT_EQ(Stored("MaxRound"), "6");
}

// Another format starts at round 1, heat 1, stint 1; going back to the
// stored format shows where its race stands.
TEST_F(SetupDlgLogic, FormatChoiceStartsAnotherFormatAtItsBeginning)
{
    // Round 2, heat 3 and stint 4 belong to the stored heat race.
    OpenAndInit("[Options]\r\nRaceType=Heat race\r\nRound=2\r\nHeat=3\r\nStint=4\r\n");
    const auto Position = [this] {
        return m_view.texts[IDC_RS_ROUND] + "/" + m_view.texts[IDC_RS_HEAT] + "/" + m_view.texts[IDC_RS_STINT];
    };
    EXPECT_EQ(Position(), "2/3/4");
    ChooseRaceType(eRaceTypeBestOfRounds);
    EXPECT_EQ(Position(), "1/1/1");
    ChooseRaceType(eRaceTypeHeatRace);
    EXPECT_EQ(Position(), "2/3/4");
}

TEST_F(SetupDlgLogic, SpinControlsStepAndClamp)
{
    // MaxRound 2 is below the round of 15, so the round's limit is its own 16, not the max round.
    OpenAndInit("[Options]\r\nMaxRound=2\r\nRound=15\r\nHeat=256\r\nStint=1\r\nMinLapTime=59.95\r\n");
    // The round goes to 16 whatever the max round, and no further.
    m_pLogic->OnSpinRoundNumber(-1);
    EXPECT_EQ(m_view.texts[IDC_RS_ROUND], "16");
    m_pLogic->OnSpinRoundNumber(-1);
    EXPECT_EQ(m_view.texts[IDC_RS_ROUND], "16");
    // Two steps down from 2 stop at 1. The heat stays at its top of 256 and the stint at its
    // bottom of 1.
    m_pLogic->OnSpinMaxRound(1);
    m_pLogic->OnSpinMaxRound(1);
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "1");
    m_pLogic->OnSpinHeatNumber(-1);
    EXPECT_EQ(m_view.texts[IDC_RS_HEAT], "256");
    m_pLogic->OnSpinStintNumber(1);
    EXPECT_EQ(m_view.texts[IDC_RS_STINT], "1");
    // The min lap time steps by 0.1, clamps at 60 and 0 and shows two decimals.
    m_pLogic->OnSpinMinLapTime(-1);
    EXPECT_EQ(m_view.texts[IDC_RS_MINLAPTIME], "60.00");
    m_view.texts[IDC_RS_MINLAPTIME] = "0.25";
    m_pLogic->OnSpinMinLapTime(1);
    EXPECT_EQ(m_view.texts[IDC_RS_MINLAPTIME], "0.15");
    m_pLogic->OnSpinMinLapTime(1);
    m_pLogic->OnSpinMinLapTime(1);
    EXPECT_EQ(m_view.texts[IDC_RS_MINLAPTIME], "0.00");
    // An edited text that is no number starts from 0.
    m_view.texts[IDC_RS_HEAT] = "abc";
    m_pLogic->OnSpinHeatNumber(-1);
    EXPECT_EQ(m_view.texts[IDC_RS_HEAT], "1");
}

TEST_F(SetupDlgLogic, RandomDrawRunsNineStepsAndEndsOnALaneOrAny)
{
    struct structCase
    {
        int nLanes;
        std::vector<int> draws;
        std::vector<std::string> steps;  // "A" for "Any"
    };
    // 4 lanes, traced: 3 and 4 are lanes; 5 to 9 are drawn again; 1 and 2 are lanes; 14 gives 4.
    // The last four steps, 3, 4, 1, 2, come out only if the scripted values start again from the
    // first once all ten are used.
    const structCase cases[] = {
        // With one lane every draw above 1 is drawn again (value % 10).
        {1, {7, 2, 1, 0, 5, 10, 11, 3, 30, 9, 12, 40, 1, 21, 8, 1}, {"1", "A", "A", "1", "A", "A", "1", "1", "1"}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 9, 10}, {"A", "A", "A", "A", "A", "A", "A", "A", "A"}},
        {4, {3, 4, 5, 6, 7, 8, 9, 1, 2, 14}, {"3", "4", "1", "2", "4", "3", "4", "1", "2"}},
    };
    for (const structCase& c : cases) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        OpenAndInit("[TrkSetup]\r\nNumberOfLanes=" + std::to_string(c.nLanes) + "\r\n");
        m_random.SetValues(c.draws);
        m_pLogic->OnBnClickedButtonrandomqual();
        // The timer runs its steps; other timers are ignored.
        m_pLogic->OnTimer(99);
        std::vector<std::string> seen;
        size_t nTimer = 0;
        // Each timer the logic starts is fired once. The draw ends when a step starts no new
        // timer, after nine steps with growing delays.
        while (nTimer < m_view.timers.size()) {
            EXPECT_EQ(m_view.timers[nTimer].first, RANDOM_QUAL_TIMER);
            ++nTimer;
            m_pLogic->OnTimer(RANDOM_QUAL_TIMER);
            seen.push_back(m_view.GetItemText(IDC_RS_QUALLANE));
        }
        std::vector<std::string> expected;
        for (const std::string& s : c.steps) expected.push_back(s == "A" ? CDictionaryText(245) : s);
        EXPECT_EQ(seen, expected);
        std::vector<int> delays;
        for (const auto& t : m_view.timers) delays.push_back(t.second);
        EXPECT_EQ(delays, (std::vector<int>{50, 75, 100, 125, 150, 175, 210, 250, 320}));
        // Seeded from the race clock on every step; the icons alternate.
        EXPECT_EQ(m_random.Seeds().back(), 4711u);
        // The last nine icons alternate and end on 183, the icon the draw starts from.
        std::vector<int> icons(m_view.iconHistory.end() - 9, m_view.iconHistory.end());
        EXPECT_EQ(icons, (std::vector<int>{183, 181, 183, 181, 183, 181, 183, 181, 183}));
    }
}

TEST_F(SetupDlgLogic, ClassChangeAsksOnceAboutASoundAnnouncementAndOkClearsIt)
{
    struct structCase
    {
        const char* pszAnnouncement;
        int nAnswer;
        int nQuestions;
        const char* pszAfter;
    };
    // Only an announcement of exactly "Sound/start.wav" brings the question. OK clears it, Cancel
    // keeps it, and a plain text or an empty value asks nothing.
    const structCase cases[] = {
        {"Welcome to the race", IDOK, 0, "Welcome to the race"},
        {"", IDOK, 0, ""},
        {"Sound/Start.WAV", IDOK, 0, "Sound/Start.WAV"},  // the test is case-sensitive
        {"Sound/start.wav", IDOK, 1, ""},
        {"Sound/start.wav", IDCANCEL, 1, "Sound/start.wav"},
    };
    for (const structCase& c : cases) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        m_f.m_prompt.Clear();
        OpenAndInit(std::string("[Options]\r\nRaceClass=GT\r\nRaceClass0=F1\r\nRaceStartAnnouncement=") +
                    c.pszAnnouncement + "\r\n");
        if (c.nQuestions) m_f.m_prompt.QueueAnswer(c.nAnswer);
        m_view.Choose(IDC_RS_RACECLASS, "F1");
        // The class box is editable, so both the chosen entry and the box text are set, as a real
        // selection would set them.
        m_view.texts[IDC_RS_RACECLASS] = "F1";
        m_pLogic->OnCbnSelchangeComboRaceclass();
        // Typing further asks no more in this run.
        m_view.texts[IDC_RS_RACECLASS] = "F1 Open";
        m_pLogic->OnCbnEditchangeComboRaceclass();
        EXPECT_EQ(m_f.m_prompt.Count(), static_cast<size_t>(c.nQuestions)) << c.pszAnnouncement;
        if (c.nQuestions) {
            EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, CDictionaryText(772));
            // The question offers OK and Cancel, checked through the button-type bits of the flags
            // only.
            EXPECT_EQ(m_f.m_prompt.Calls()[0].nFlags & MB_TYPEMASK, static_cast<unsigned>(MB_OKCANCEL));
        }
        EXPECT_EQ(m_pLogic->m_data.m_strRaceStartAnnouncement, c.pszAfter);
        // The class snapshot follows the latest typed text, "F1 Open", not the selected entry.
        EXPECT_EQ(m_pLogic->GetClassSnapshot(), "F1 Open");
    }
}

TEST_F(SetupDlgLogic, RememberedListsStoreAtOnce)
{
    OpenAndInit("[Options]\r\nRaceClass=GT\r\nRaceClass0=F1\r\n[Memory]\r\nResultSet0=Summer\r\n");
    // The class list starts with the one remembered entry, F1; the current class GT is not in it.
    EXPECT_EQ(m_view.lists[IDC_RS_RACECLASS].items.size(), 1u);
    m_view.texts[IDC_RS_RACECLASS] = "Open";
    // Plus stores at once and puts the new entry first, so F1 moves to slot 1.
    m_pLogic->OnBnClickedMemoryPlusRaceClass();
    EXPECT_EQ(Stored("RaceClass0"), "Open");
    EXPECT_EQ(Stored("RaceClass1"), "F1");
    m_view.texts[IDC_RS_RESULTSET] = "Winter";
    m_pLogic->OnBnClickedMemoryPlusResultSet();
    m_view.texts[IDC_RS_RESULTSET] = "Summer";
    // Minus removes Summer, Winter moves to slot 0 and slot 1 is left empty.
    m_pLogic->OnBnClickedMemoryMinusResultSet();
    EXPECT_EQ(Stored("ResultSet0"), "Winter");
    EXPECT_EQ(Stored("ResultSet1"), "");
    // The box is filled again from the list, its text kept.
    ASSERT_EQ(m_view.lists[IDC_RS_RESULTSET].items.size(), 1u);
    EXPECT_EQ(m_view.lists[IDC_RS_RESULTSET].items[0].first, "Winter");
    EXPECT_EQ(m_view.texts[IDC_RS_RESULTSET], "Summer");
    // Cancel keeps them; the race class itself is not written.
    m_pLogic->OnBnClickedCancel();
    // Cancel keeps the remembered lists already written, while the current class stays GT.
    EXPECT_EQ(Stored("RaceClass"), "GT");
}

TEST_F(SetupDlgLogic, OpeningStepsFollowTheProgramsState)
{
    struct structCase
    {
        bool bDebug, bCurrentConfig, bLink;
        int nActiveLanes;
    };
    for (const structCase& c : {structCase{false, false, false, 2}, structCase{true, true, true, 3}}) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        // QualMode 2 enables the bye penalty. ChallengeMode 1 enables drive home, and DriveHome 0
        // keeps its time disabled.
        Open("[Options]\r\nQualMode=2\r\nChallengeMode=1\r\nDriveHome=0\r\n");
        m_pLogic->bDebugLayout = c.bDebug;
        m_pLogic->bCurrentConfig = c.bCurrentConfig;
        m_pLogic->bLink = c.bLink;
        m_pLogic->nActiveLanes = c.nActiveLanes;
        m_pLogic->OnInitDialog();
        EXPECT_EQ(m_view.states[IDC_RS_FACTORY], c.bDebug ? CONTROL_ENABLED : CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_RS_CONFIG], c.bCurrentConfig ? CONTROL_ENABLED : CONTROL_HIDDEN);
        EXPECT_EQ(m_view.states[IDC_RS_REMOTESETUP], c.bLink ? CONTROL_ENABLED : CONTROL_DISABLED);
        // The half-track check may never be set, so an unset state counts as enabled. It is
        // disabled with two or fewer active lanes.
        EXPECT_EQ(m_view.states.count(IDC_RS_HALFTRACK) ? m_view.states[IDC_RS_HALFTRACK] : CONTROL_ENABLED,
                  c.nActiveLanes <= 2 ? CONTROL_DISABLED : CONTROL_ENABLED);
        // Bye penalty with the bye-round mode; drive home with challenge mode.
        EXPECT_EQ(m_view.states[IDC_RS_BYEPENALTY], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOME], CONTROL_ENABLED);
        EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOMETIME], CONTROL_DISABLED);
        EXPECT_EQ(m_view.faces[IDC_RS_OK], RGB(204, 255, 204));
        EXPECT_EQ(m_view.faces[IDC_RS_CANCEL], RGB(255, 204, 204));
        EXPECT_EQ(m_view.faces[IDC_RS_HELP], RGB(255, 255, 204));
        EXPECT_EQ(m_view.faces[IDC_RS_REMOTESETUP], RGB(204, 229, 255));
        EXPECT_EQ(m_view.icons[IDC_RS_RANDOM], ICON_RANDOM_A);
        EXPECT_EQ(m_view.tips[IDC_RS_QUALMAX3], CDictionaryText(783));
        // The window placement is loaded once per opening.
        EXPECT_EQ(m_view.nLoads, 1);
    }
    // The handlers follow the user.
    m_view.checks[IDC_RS_DRIVEHOME] = true;
    m_pLogic->OnBnClickedCheckDriveHome();
    EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOMETIME], CONTROL_ENABLED);
    m_view.checks[IDC_RS_CHALLENGE] = false;
    // Unchecking challenge mode disables drive home and its time, even though drive home is
    // checked.
    m_pLogic->OnBnClickedCheckChallengeMode();
    EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOME], CONTROL_DISABLED);
    EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOMETIME], CONTROL_DISABLED);
    m_view.Choose(IDC_RS_QUALMODE, CUtil::QualModeToText(1));
    m_pLogic->OnCbnSelchangeComboqualmode();
    EXPECT_EQ(m_view.states[IDC_RS_BYEPENALTY], CONTROL_DISABLED);
}

TEST_F(SetupDlgLogic, RestrictedModeIsOneTableOfControlStates)
{
    // A running race opens the dialog in restricted mode, and every control listed in the table
    // must be in its listed state.
    Open(std::string(), true).OnInitDialog();
    for (const auto& [nId, nCode] : SetupDlgRestrictedStates()) EXPECT_EQ(m_view.states[nId], nCode) << nId;
    // Drive home's time stays editable without challenge mode; Save yes, Load no.
    EXPECT_EQ(m_view.states[IDC_RS_DRIVEHOMETIME], CONTROL_ENABLED);
    EXPECT_EQ(m_view.states[IDC_RS_SAVE], CONTROL_ENABLED);
    EXPECT_EQ(m_view.states[IDC_RS_LOAD], CONTROL_DISABLED);
}

TEST_F(SetupDlgLogic, ButtonsReachTheirOpeners)
{
    // FTPHomePath supplies the folder that the republish after web setup uses.
    OpenAndInit("[ScoreBoard]\r\nFTPHomePath=club/\r\n");
    // The phone-server window is made once; a later press only raises it.
    m_pLogic->OnBnClickedPersonalCommunicationServer();
    m_pLogic->OnBnClickedPersonalCommunicationServer();
    // Web publishing republishes the live page after OK only.
    m_pLogic->OnBnClickedWebsetup();
    m_openers.bWebOk = true;
    m_pLogic->OnBnClickedWebsetup();
    // The advanced dialog's values count after OK only.
    m_pLogic->OnBnClickedAdvanced();
    // The advanced opener wrote ShowVelocity 1 but returned no OK, so the working copy keeps 0.
    EXPECT_EQ(m_pLogic->m_data.m_bShowVelocity, 0);
    m_openers.bAdvancedOk = true;
    m_pLogic->OnBnClickedAdvanced();
    EXPECT_EQ(m_pLogic->m_data.m_bShowVelocity, 1);
    EXPECT_EQ(m_openers.log, (std::vector<std::string>{"no window", "create", "raise", "web", "web",
                                                       "publish club/ ZeruRudado.htm", "advanced", "advanced"}));
    // Track and program setup without a restart leave the program running.
    m_pLogic->OnTrackSetup();
    m_pLogic->OnProgramSetup();
    EXPECT_TRUE(m_pLogic->exits.empty());
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
    // A restart: message 199 with OK only, then exit code 8.
    m_openers.bTrackRestart = true;
    m_pLogic->OnTrackSetup();
    EXPECT_EQ(m_pLogic->exits, (std::vector<int>{8}));
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, CDictionaryText(199));
    EXPECT_EQ(m_f.m_prompt.Calls()[0].nFlags & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
}

TEST_F(SetupDlgLogic, ErrorReportIsWrittenOnOkOnly)
{
    OpenAndInit();
    // A nullopt answer stands for a cancelled text prompt and writes no report; the second call
    // writes one file that holds the typed text.
    m_f.m_prompt.QueueText(std::nullopt);
    m_pLogic->OnBnClickedGenerateErrorReport();
    m_f.m_prompt.QueueText("The clock stopped");
    m_pLogic->OnBnClickedGenerateErrorReport();
    int nReports = 0;
    std::string strReport;
    // Counts the files in the data folder whose names start with ErrorReport_ and keeps the
    // content of the last one.
    for (const auto& entry : std::filesystem::directory_iterator(m_f.m_dir.Path()))
        if (entry.path().filename().string().rfind("ErrorReport_", 0) == 0) {
            ++nReports;
            strReport = ReadBytes(entry.path().string());
        }
    EXPECT_EQ(nReports, 1);
    EXPECT_NE(strReport.find("The clock stopped"), std::string::npos);
}

TEST_F(SetupDlgLogic, OkWritesTheWorkingCopyAndCancelDropsIt)
{
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    m_view.texts[IDC_RS_EVENT] = "Autumn";
    // Cancel writes nothing and saves no window placement.
    m_pLogic->OnBnClickedCancel();
    EXPECT_EQ(Stored("Event"), "Spring");
    EXPECT_EQ(m_view.nSaves, 0);
    m_view = CFakeSetupView();
    // The live store from the first opening is reused, so the file still holds Spring.
    OpenAndInit();
    m_view.texts[IDC_RS_EVENT] = "Autumn";
    ChooseRaceType(eRaceTypeHeatRace);
    // OK saves the placement once and writes the typed event and the chosen race type.
    m_pLogic->OnBnClickedOk();
    EXPECT_EQ(m_view.nEnd, IDOK);
    EXPECT_EQ(m_view.nSaves, 1);
    EXPECT_EQ(Stored("Event"), "Autumn");
    EXPECT_EQ(Stored("RaceType"), "Heat race");
}

// A child process that confirms a track setup needing a restart ends with
// exit code 8, and the track values it stored are in the settings file.
TEST_F(SetupDlgLogic, RestartAfterTrackSetupEndsTheProgramWithExitCode8)
{
    // The child shares this test's data folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // In the fast style the child runs in a fork of this process and writes the same settings file
    // the parent reads afterwards.
    OpenAndInit("[TrkSetup]\r\nNumberOfLanes=8\r\n");
    m_openers.bTrackRestart = true;
    // The track opener changes the live lane count, as a real track setup would, before the
    // restart is reported.
    m_openers.onTrackSetup = [this] { m_pLive->NumberOfLanes.Set(4); };
    m_pLogic->bRealExit = true;
    EXPECT_EXIT(m_pLogic->OnTrackSetup(), testing::ExitedWithCode(RESTART_EXIT_CODE), "");
    CProgramSettings after(Ini());
    EXPECT_EQ(after.NumberOfLanes.Get(), 4);
}

// In the program the restart goes through the program's close (the windows
// closed, the usual shut-down, then exit code 8): the close's Cancel of this
// dialog ends it without a word, and OK does the same.
TEST_F(SetupDlgLogic, RestartGoesThroughTheProgramsClose)
{
    // Records the code instead of closing, so the dialog stays usable after the restart is
    // started.
    struct CRecordingClose : IProgramClose
    {
        void CloseProgram(int nCode) override { codes.push_back(nCode); }
        std::vector<int> codes;
    };
    for (const bool bOk : {false, true}) {
        SCOPED_TRACE(bOk ? "then OK" : "then Cancel");
        m_pLogic.reset();
        m_pLive.reset();
        m_view = CFakeSetupView();
        m_f.m_prompt.Clear();
        OpenAndInit("[TrkSetup]\r\nNumberOfLanes=8\r\n");
        CRecordingClose close;
        CScopedService<CProgramCloseSeam> closeInstalled(&close);
        m_openers.bTrackRestart = true;
        m_openers.onTrackSetup = [this] { m_pLive->NumberOfLanes.Set(4); };
        m_pLogic->bRealExit = true;
        // The close gets exit code 8 while the dialog has not ended (nEnd 0).
        m_pLogic->OnTrackSetup();
        EXPECT_EQ(close.codes, (std::vector<int>{RESTART_EXIT_CODE}));
        EXPECT_EQ(m_view.nEnd, 0);
        if (bOk) m_pLogic->OnBnClickedOk();
        else m_pLogic->OnBnClickedCancel();
        // Either button then ends the dialog as Cancel and does not close the program a second
        // time.
        EXPECT_EQ(m_view.nEnd, IDCANCEL);
        EXPECT_EQ(close.codes, (std::vector<int>{RESTART_EXIT_CODE}));
        ASSERT_EQ(m_f.m_prompt.Count(), 1u);
        EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, CDictionaryText(199));
        EXPECT_EQ(CProgramSettings(Ini()).NumberOfLanes.Get(), 4);
    }
}

// Race type, event and intermission typed, then a track setup that needs a
// restart: what the race setup holds is committed as OK would commit it, and
// the program closes. Changes a check refuses keep the dialog open with the
// restart due: OK after the correction keeps them, Cancel leaves them; the
// program closes after either.
TEST_F(SetupDlgLogic, RestartForTheTrackSetupKeepsWhatTheRaceSetupHolds)
{
    struct structCase
    {
        const char* pszName;
        const char* pszHeat;      // typed into the heat field
        const char* pszFinally;   // after the refusal: "ok" (heat corrected) or "cancel"
        bool bRaceInProgress;
        bool bKept;
    };
    // A heat of "0" is refused. With a race in progress the reset question is answered OK, and
    // RaceInProgress is stored as 0 afterwards.
    const structCase cases[] = {
        {"valid changes are committed at once", "2", "", false, true},
        {"a refused heat, corrected, then OK", "0", "ok", false, true},
        {"a refused heat, then Cancel", "0", "cancel", false, false},
        {"a race in progress: the reset is confirmed and the race not offered back", "2", "", true, true},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pLogic.reset();
        m_pLive.reset();
        m_view = CFakeSetupView();
        m_f.m_prompt.Clear();
        OpenAndInit(std::string(c.bRaceInProgress ? "[PgmSetup]\r\nRaceInProgress=1\r\n" : "") +
                    "[Options]\r\nRaceType=Free practice\r\nEvent=Spring\r\nIntermission=60\r\nHeat=1\r\n");
        ChooseRaceType(eRaceTypeHeatRace);
        m_view.texts[IDC_RS_EVENT] = "Club night";
        // "2:00" is stored as 120 seconds when the race setup is kept.
        m_view.texts[IDC_RS_INTERMISSION] = "2:00";
        m_view.texts[IDC_RS_HEAT] = c.pszHeat;
        m_openers.bTrackRestart = true;
        if (c.bRaceInProgress) m_f.m_prompt.QueueAnswer(IDOK);  // the reset question (711)
        m_pLogic->OnTrackSetup();
        if (std::string(c.pszFinally).empty()) {
            EXPECT_FALSE(m_pLogic->exits.empty());
        } else {
            // Refused: told, still open, nothing closed yet.
            EXPECT_TRUE(m_pLogic->exits.empty());
            // The refusal leaves the restart pending and focuses the heat field. The event is not
            // yet written.
            EXPECT_TRUE(m_pLogic->IsRestartPending());
            EXPECT_EQ(m_view.nFocus, IDC_RS_HEAT);
            ASSERT_GE(m_f.m_prompt.Count(), 2u);
            EXPECT_EQ(m_f.m_prompt.Calls().back().strText, RACE_SETUP_KEPT_BEFORE_RESTART);
            EXPECT_EQ(Stored("Event"), "Spring");
            if (std::string(c.pszFinally) == "ok") {
                m_view.texts[IDC_RS_HEAT] = "3";
                m_pLogic->OnBnClickedOk();
            } else {
                m_pLogic->OnBnClickedCancel();
            }
        }
        EXPECT_EQ(m_pLogic->exits, (std::vector<int>{RESTART_EXIT_CODE}));
        EXPECT_EQ(m_f.m_prompt.Calls().back().strText, CDictionaryText(199));
        // In every case the restart closes the program (exit code 8, message 199), and the dialog
        // is never ended through EndDialog.
        EXPECT_EQ(m_view.nEnd, 0);  // closed by the restart, not ended as a dialog
        EXPECT_EQ(Stored("RaceType"), c.bKept ? "Heat race" : "Free practice");
        EXPECT_EQ(Stored("Event"), c.bKept ? "Club night" : "Spring");
        EXPECT_EQ(Stored("Intermission"), c.bKept ? "120" : "60");
        if (c.bRaceInProgress) {
            EXPECT_EQ(Stored("RaceInProgress"), "0");
        }
    }
}

TEST_F(SetupDlgLogic, DuringARaceAnEventChangeAsksBeforeTheResetAndAClassChangeDoesNot)
{
    OpenAndInit("[PgmSetup]\r\nRaceInProgress=1\r\n[Options]\r\nRaceType=Heat race\r\nEvent=Spring\r\nRaceClass=GT\r\n");
    m_view.texts[IDC_RS_EVENT] = "Autumn";
    // The reset question (711) offers OK and Cancel with Cancel as the default. Cancel keeps the
    // dialog open, writes nothing and leaves the impact at 0.
    m_f.m_prompt.QueueAnswer(IDCANCEL);
    m_pLogic->OnBnClickedOk();
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, CDictionaryText(711));
    EXPECT_EQ(m_f.m_prompt.Calls()[0].nFlags, static_cast<unsigned>(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(m_view.nEnd, 0);
    EXPECT_EQ(m_pLogic->m_nChangeImpact, 0);
    EXPECT_EQ(Stored("Event"), "Spring");
    // Only the class: no question, impact 2.
    m_f.m_prompt.Clear();
    // The event is set back to Spring, so only the class differs; the class alone needs no reset
    // question and gives impact 2.
    m_view.texts[IDC_RS_EVENT] = "Spring";
    m_view.texts[IDC_RS_RACECLASS] = "F1";
    m_pLogic->OnBnClickedOk();
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
    EXPECT_EQ(m_view.nEnd, IDOK);
    EXPECT_EQ(m_pLogic->m_nChangeImpact, 2);
    EXPECT_EQ(Stored("RaceClass"), "F1");
}

TEST_F(SetupDlgLogic, AFailedFieldShowsItsMessageFocusesTheFieldAndShowsTheRewrittenTexts)
{
    OpenAndInit("[Options]\r\nRaceType=Heat race\r\n");
    // 17 is above the round limit of 16 that the message names. The field is rewritten to 1 and
    // focused, and nothing is saved.
    m_view.texts[IDC_RS_MAXROUND] = "17";
    m_pLogic->OnBnClickedOk();
    EXPECT_EQ(m_view.nEnd, 0);
    EXPECT_EQ(m_view.nFocus, IDC_RS_MAXROUND);
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "1");
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, CDictionaryText(330) + " 16.");
    EXPECT_EQ(Stored("MaxRound"), "1");
    EXPECT_EQ(m_view.nSaves, 0);
}

// The real heat race checks the working copy on a temporary manager: all its
// unusual options in one question; a received setup is spared the checks
// meant for a local operator (the low intermission).
TEST_F(SetupDlgLogic, HeatRaceListsItsUnusualOptionsInOneQuestion)
{
    // The program's real formats replace the CRoundsFormat hook for this test, so the real heat
    // race runs its checks.
    CScopedHook<CRaceFormatFactoryHook> programFormats(ProgramRaceFormats());
    const char* const pszIni = "[TrkSetup]\r\nNumberOfLanes=4\r\nLaneRotation3=0\r\n"
                               "[Options]\r\nRaceType=Free practice\r\nEvent=Spring\r\n";
    CProgramSettings* const pGlobal = g_pSettings;
    // The real manager reads g_pSettings, so it is pointed at this test's live store and restored
    // at the end.
    g_pSettings = &Live(pszIni);
    // Dictionary texts 498, 500 and 503 form the question; 499 is appended after them.
    const std::string strQuestion = CDictionaryText(498) + CDictionaryText(500) + CDictionaryText(503);
    {
        SCOPED_TRACE("local OK");
        OpenAndInit();
        ChooseRaceType(eRaceTypeHeatRace);
        m_view.checks[IDC_RS_CHALLENGE] = true;
        m_view.texts[IDC_RS_INTERMISSION] = "30";
        m_view.texts[IDC_RS_STINTTIME] = "2:00";
        m_view.texts[IDC_RS_EVENT] = "Autumn";
        // Cancel on the question keeps the dialog open and writes nothing. A second OK answered
        // with OK writes everything.
        m_f.m_prompt.QueueAnswer(IDCANCEL);
        m_pLogic->OnBnClickedOk();
        ASSERT_EQ(m_f.m_prompt.Count(), 1u);
        EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, strQuestion + CDictionaryText(499));
        EXPECT_EQ(m_f.m_prompt.Calls()[0].nFlags, static_cast<unsigned>(MB_OKCANCEL | MB_DEFBUTTON2));
        // Cancel: the dialog stays open and nothing is written.
        EXPECT_EQ(m_view.nEnd, 0);
        EXPECT_EQ(Stored("RaceType"), "Free practice");
        EXPECT_EQ(Stored("Event"), "Spring");
        m_f.m_prompt.Clear();
        m_f.m_prompt.QueueAnswer(IDOK);
        m_pLogic->OnBnClickedOk();
        EXPECT_EQ(m_f.m_prompt.Count(), 1u);
        EXPECT_EQ(m_view.nEnd, IDOK);
        EXPECT_EQ(Stored("RaceType"), "Heat race");
        EXPECT_EQ(Stored("ChallengeMode"), "1");
    }
    {
        SCOPED_TRACE("received");
        m_pLive.reset();
        m_view = CFakeSetupView();
        m_f.m_prompt.Clear();
        g_pSettings = &Live(pszIni);
        CTestSetupLogic& logic = Open();
        // The received text is applied during OnInitDialog. The same question comes up, and Cancel
        // leaves the received values in the controls while the file keeps Spring.
        logic.m_bRemoteSetup = true;
        logic.m_strRemoteSetupText = "[Options]\r\nRaceType=Heat race\r\nEvent=Remote cup\r\nChallengeMode=1\r\n"
                                     "Intermission=10\r\nStintTime=120\r\n";
        m_f.m_prompt.QueueAnswer(IDCANCEL);
        logic.OnInitDialog();
        // The question on the receiving copy, without the low-intermission line;
        // Cancel leaves the dialog open with the received values.
        ASSERT_EQ(m_f.m_prompt.Count(), 1u);
        EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, strQuestion + CDictionaryText(499));
        EXPECT_EQ(m_view.nEnd, 0);
        EXPECT_EQ(m_view.texts[IDC_RS_EVENT], "Remote cup");
        EXPECT_EQ(m_view.texts[IDC_RS_INTERMISSION], "10");
        EXPECT_EQ(Stored("Event"), "Spring");
        // The work file used for the received setup is removed even when the question is
        // cancelled.
        EXPECT_FALSE(std::filesystem::exists(m_f.m_dir.File("_TempRaceSetup.ini")));
    }
    // The logic is dropped before g_pSettings points back at the earlier store.
    m_pLogic.reset();
    g_pSettings = pGlobal;
}

// Loading a file runs the race type handler for the loaded format on a
// temporary manager, which exists only for that handler (queued practice
// starts the QR scanner when such a manager is made).
TEST_F(SetupDlgLogic, LoadingAFileMakesAndDropsOneManagerOfTheLoadedFormat)
{
    // Static, so the local class can log without a capture from the factory lambda.
    static std::vector<std::string> s_log;
    class CCountedFormat : public CRaceManagerBase
    {
    public:
        explicit CCountedFormat(int nType) : m_nType(nType) { s_log.push_back("make " + std::to_string(nType)); }
        ~CCountedFormat() override { s_log.push_back("drop " + std::to_string(m_nType)); }

    private:
        int m_nType;
    };
    CScopedHook<CRaceFormatFactoryHook> countedFormats([](int nType) { return new CCountedFormat(nType); });
    OpenAndInit("[Options]\r\nRaceType=Free practice\r\n");
    const std::string strFile = m_f.m_dir.File("queue");
    WriteBytes(strFile, "[Options]\r\nRaceType=Queued practice\r\n");
    // Cleared after the opening, so only the managers made by the load are counted.
    s_log.clear();
    ASSERT_TRUE(m_pLogic->LoadRaceSetup(strFile));
    // 2 is the queued-practice type, the one the file loads. Exactly one manager of it is made and
    // dropped.
    EXPECT_EQ(s_log, (std::vector<std::string>{"make 2", "drop 2"}));
    EXPECT_EQ(m_pLogic->m_data.RaceTypeNumber(), eRaceTypeQueuedPractice);
}

// ---- race-setup files and the remote setup

TEST_F(SetupDlgLogic, SaveThenLoadRestoresTheWorkingCopyAndLeavesTheLiveSettings)
{
    OpenAndInit("[TrkSetup]\r\nNumberOfLanes=6\r\n[Options]\r\nRaceType=Heat race\r\nMaxRound=5\r\n"
                "USNationals_Stage=3\r\nUSNationals_SemiToFinal=2\r\n");
    // A working copy away from the stored values, typed into the controls.
    m_view.texts[IDC_RS_MAXROUND] = "9";
    m_view.texts[IDC_RS_EVENT] = "Club night";
    m_view.texts[IDC_RS_STINTTIME] = "4:30";
    m_view.texts[IDC_RS_QUALLANE] = "2";
    m_view.CheckRadio(IDC_RS_RADIO_LAPS_FIRST);
    m_pLogic->UpdateData(true);
    m_pLogic->m_data.m_strRaceStartAnnouncement = "/home/club/Sound/go.wav";
    m_pLogic->m_data.m_nAnnounceLapTimesMask = 129;
    const CSetupDlgData saved = m_pLogic->m_data;
    const std::string strFile = m_f.m_dir.File("Setups/Club night");  // no extension
    std::filesystem::create_directories(m_f.m_dir.File("Setups"));
    m_pLogic->SaveRaceSetup(strFile);
    // Saving leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(m_f.m_dir.File("SaveTemp.ini")));
    ASSERT_TRUE(std::filesystem::exists(strFile));
    // The six US-Nationals keys carry their defaults whatever is stored live.
    const std::string strBytes = ReadBytes(strFile);
    // The six keys are written as -1 even though the live file holds stage 3 and SemiToFinal 2.
    for (const char* pszKey : {"USNationals_Stage=-1", "USNationals_QToSemi=-1", "USNationals_HeatsToSemi=-1",
                               "USNationals_HeatsToBunpHeat=-1", "USNationals_BumpHeatToSemi=-1",
                               "USNationals_SemiToFinal=-1"})
        EXPECT_NE(strBytes.find(pszKey), std::string::npos) << pszKey;
    // Another working copy, then the file again: every value comes back.
    m_pLogic->PopulateDialogData(*m_pLive);
    EXPECT_NE(m_pLogic->m_data.m_strEvent, "Club night");
    ASSERT_TRUE(m_pLogic->LoadRaceSetup(strFile));
    const CSetupDlgData& loaded = m_pLogic->m_data;
    EXPECT_EQ(loaded.m_strMaxRound, "9");
    EXPECT_EQ(m_view.texts[IDC_RS_MAXROUND], "9");
    EXPECT_EQ(loaded.m_strEvent, "Club night");
    EXPECT_EQ(loaded.m_strStintTime, "270");  // a laps style shows the count
    EXPECT_EQ(loaded.m_nRaceDurationStyle, 2);
    EXPECT_EQ(loaded.m_strRaceStartAnnouncement, "/home/club/Sound/go.wav");
    CSetupDlgData expected = saved;
    expected.m_strStintTime = "270";
    for (auto pMember : {&CSetupDlgData::m_strRaceType, &CSetupDlgData::m_strRaceClass, &CSetupDlgData::m_strRound,
                         &CSetupDlgData::m_strHeat, &CSetupDlgData::m_strIntermission, &CSetupDlgData::m_strMinLapTime,
                         &CSetupDlgData::m_strQualLane, &CSetupDlgData::m_strQualMode, &CSetupDlgData::m_strQualMax2,
                         &CSetupDlgData::m_strScale, &CSetupDlgData::m_strCrashAndBurnDuration})
        EXPECT_EQ(loaded.*pMember, expected.*pMember);
    EXPECT_EQ(loaded.m_nAnnounceLapTimesMask, 129);
    // Nothing reached the live settings.
    EXPECT_EQ(Stored("Event"), "");
    EXPECT_EQ(Stored("MaxRound"), "5");
    EXPECT_EQ(Stored("USNationals_Stage"), "3");
}

TEST_F(SetupDlgLogic, AFileWithAValueOutOfRangeLoadsNothing)
{
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    // Each line sets one value outside its range. The load then fails, the key is reported and the
    // working copy keeps Spring.
    for (const char* pszLine : {"RaceDurationStyle=7", "QualStage=9", "QualMode=5", "StartSound=-1", "PlingStatus=3",
                                "AnnounceLapTimesMask=256"}) {
        const std::string strFile = m_f.m_dir.File("bad.ini");
        WriteBytes(strFile, std::string("[Options]\r\nEvent=Autumn\r\n") + pszLine + "\r\n");
        m_f.m_prompt.Clear();
        std::string strKey;
        EXPECT_FALSE(m_pLogic->LoadRaceSetup(strFile, &strKey)) << pszLine;
        EXPECT_EQ(std::string(pszLine).substr(0, strKey.size()), strKey);
        EXPECT_EQ(m_pLogic->m_data.m_strEvent, "Spring") << pszLine;
    }
}

TEST_F(SetupDlgLogic, TimesAndNumbersBeyondTheirRangeAreSavedAtTheLimit)
{
    // Found by the fuzzer: the largest stint time a file holds shows as
    // 596523:14:07, which reads back beyond the largest number of seconds;
    // a number typed beyond the range was saved as another number.
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    const std::string strFile = m_f.m_dir.File("big.ini");
    WriteBytes(strFile, "[Options]\r\nStintTime=9999999999\r\nIntermission=9999999999\r\nQualTime=9999999999\r\n");
    ASSERT_TRUE(m_pLogic->LoadRaceSetup(strFile));
    m_view.texts[IDC_RS_ROUND] = "99999999999";
    m_view.texts[IDC_RS_HEAT] = "-99999999999";
    const std::string strSaved = m_f.m_dir.File("saved.ini");
    m_pLogic->SaveRaceSetup(strSaved);
    // Values beyond the 32-bit range are saved at its limits, 2147483647 and -2147483648.
    for (const auto& [pszKey, pszValue] : {std::pair{"StintTime", "2147483647"}, std::pair{"Intermission", "2147483647"},
                                           std::pair{"QualTime", "2147483647"}, std::pair{"Round", "2147483647"},
                                           std::pair{"Heat", "-2147483648"}})
        EXPECT_EQ(GetPrivateProfileString("Options", pszKey, "", strSaved), pszValue) << pszKey;
}

// Loading a setup file reads it and never writes to it: a factory setup keeps
// its bytes, a read-only one loads without a word, and a file of junk loads
// nothing and says so.
TEST_F(SetupDlgLogic, LoadingAFileNeverWritesToIt)
{
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool bLoads;
    };
    std::string junk;
    // 300 bytes from a fixed formula, so the same junk is written on every run.
    for (int i = 0; i < 300; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
    const std::vector<Case> cases = {
        {"a factory setup", ReadBytes(SourceDir() + "/Resources/Setups/Factory setups/Club race"), 0644, true},
        {"a read-only setup", "[Options]\r\nEvent=Autumn\r\nRaceType=Heat race\r\n", 0444, true},
        {"junk", junk, 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string strFile = m_f.m_dir.File("setup.ini");
        // Removed first because the previous case may leave a read-only file that could not be
        // overwritten.
        std::filesystem::remove(strFile);
        WriteBytes(strFile, c.bytes);
        ::chmod(strFile.c_str(), c.mode);
        m_pLogic->m_data.m_strEvent = "Before";
        m_f.m_prompt.Clear();
        // The key starts as "x" to show that every load clears it, whether the load succeeds or
        // fails.
        std::string strKey = "x";
        EXPECT_EQ(m_pLogic->LoadRaceSetup(strFile, &strKey), c.bLoads);
        // The bytes are compared after the load, and no ".bad" copy appears next to the file.
        EXPECT_EQ(ReadBytes(strFile), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(strFile + ".bad"));
        EXPECT_EQ(m_f.m_prompt.Count(), 0u);
        EXPECT_TRUE(strKey.empty());
        if (!c.bLoads) {
            EXPECT_EQ(m_pLogic->m_data.m_strEvent, "Before");
        }
    }
    EXPECT_EQ(m_pLogic->m_data.m_strEvent, "Before");
    // The button says why nothing was loaded.
    m_openers.strChosenFile = m_f.m_dir.File("setup.ini");
    m_f.m_prompt.Clear();
    // The button, unlike LoadRaceSetup called directly, tells the user why the junk file loaded
    // nothing.
    m_pLogic->OnBnClickedLoad();
    m_openers.strChosenFile.clear();
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, std::string(NOT_A_RACE_SETUP) + "\n" + m_f.m_dir.File("setup.ini"));
    EXPECT_EQ(ReadBytes(m_f.m_dir.File("setup.ini")), junk);
}

TEST_F(SetupDlgLogic, RemoteSetupPostsTheSavedFileText)
{
    OpenAndInit("[Options]\r\nRaceType=Heat race\r\nEvent=Cup\r\n");
    m_view.texts[IDC_RS_HEAT] = "4";
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    while (std::uint8_t* p = pOutbox->PopMessage()) pOutbox->FreeMessage(p);
    m_pLogic->OnBnClickedRemoteSetup();
    // Saves the same working copy to a file so the posted text can be compared byte for byte.
    m_pLogic->SaveRaceSetup(m_f.m_dir.File("same.ini"));
    std::uint32_t nLength = 0;
    std::uint8_t* p = pOutbox->PopMessage(&nLength);
    ASSERT_NE(p, nullptr);
    structRemoteCommand command;
    EXPECT_TRUE(DecodeRemoteCommand(p, nLength, command));
    pOutbox->FreeMessage(p);
    EXPECT_EQ(command.nSubCommand, eREMOTE_COMMAND_RACE_SETUP_DATA);
    EXPECT_EQ(command.strText, ReadBytes(m_f.m_dir.File("same.ini")));
    EXPECT_NE(command.strText.find("Heat=4"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_f.m_dir.File("_TempRaceSetup2.ini")));
    // The local settings stay as they were.
    EXPECT_EQ(Stored("Heat"), "1");
    // Ends the outbox instance that GetInstance made.
    CLinkOutbox::DestroyInstance();
}

TEST_F(SetupDlgLogic, ReceivedSetupIsLoadedAndConfirmedAtOnce)
{
    struct structCase
    {
        const char* pszAnnouncement;
        std::string strStored;
    };
    const std::string strSound = m_f.m_dir.Path() + "Sound/start.wav";
    // Paths from another machine, a drive path or one climbing with "..", become the data folder's
    // Sound/start.wav. Plain text is kept.
    const structCase cases[] = {
        {"C:\\Sounds\\start.wav", strSound},
        {"../../x/start.wav", strSound},
        {"Go go go", "Go go go"},
    };
    for (const structCase& c : cases) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        CTestSetupLogic& logic = Open("[Options]\r\nRaceType=Free practice\r\n");
        logic.m_bRemoteSetup = true;
        logic.m_strRemoteSetupText = std::string("[Options]\r\nRaceType=Heat race\r\nEvent=Remote cup\r\nHeat=3\r\n") +
                                     "RaceStartAnnouncement=" + c.pszAnnouncement + "\r\n";
        logic.OnInitDialog();
        // A received setup needs no OK from the user: the dialog ends as OK with change impact 1
        // and the values written.
        EXPECT_EQ(m_view.nEnd, IDOK);
        EXPECT_EQ(logic.m_nChangeImpact, 1);
        EXPECT_EQ(Stored("RaceType"), "Heat race");
        EXPECT_EQ(Stored("Heat"), "3");
        EXPECT_EQ(Stored("RaceStartAnnouncement"), c.strStored);
        EXPECT_FALSE(std::filesystem::exists(m_f.m_dir.File("_TempRaceSetup.ini")));
    }
}

TEST_F(SetupDlgLogic, ReceivedSetupWithAValueOutOfRangeIsNotApplied)
{
    for (const char* pszLine : {"RaceDurationStyle=7", "QualStage=9"}) {
        m_pLive.reset();
        m_view = CFakeSetupView();
        m_f.m_prompt.Clear();
        CTestSetupLogic& logic = Open("[Options]\r\nEvent=Spring\r\n");
        logic.m_bRemoteSetup = true;
        logic.m_strRemoteSetupText = std::string("[Options]\r\nEvent=Autumn\r\n") + pszLine + "\r\n";
        logic.OnInitDialog();
        // The dialog ends as Cancel after one non-modal message whose text names the key.
        EXPECT_EQ(m_view.nEnd, IDCANCEL);
        ASSERT_EQ(m_f.m_prompt.Count(), 1u);
        EXPECT_TRUE(m_f.m_prompt.Calls()[0].bNonModal);
        const std::string strKey = std::string(pszLine).substr(0, std::string(pszLine).find('='));
        EXPECT_NE(m_f.m_prompt.Calls()[0].strText.find(strKey), std::string::npos);
        EXPECT_EQ(Stored("Event"), "Spring");
        EXPECT_FALSE(std::filesystem::exists(m_f.m_dir.File("_TempRaceSetup.ini")));
    }
}

TEST_F(SetupDlgLogic, ReceivedSetupThatCannotBeWrittenIsNotConfirmed)
{
    // The work file's place is taken by a folder.
    std::filesystem::create_directories(m_f.m_dir.File("_TempRaceSetup.ini/x"));
    CTestSetupLogic& logic = Open("[Options]\r\nEvent=Spring\r\n");
    logic.m_bRemoteSetup = true;
    logic.m_strRemoteSetupText = "[Options]\r\nEvent=Autumn\r\n";
    logic.OnInitDialog();
    EXPECT_EQ(m_view.nEnd, IDCANCEL);
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_TRUE(m_f.m_prompt.Calls()[0].bNonModal);
    EXPECT_NE(m_f.m_prompt.Calls()[0].strText.find(m_f.m_dir.File("_TempRaceSetup.ini")), std::string::npos);
    EXPECT_EQ(Stored("Event"), "Spring");
}

TEST_F(SetupDlgLogic, SaveAndLoadButtonsUseTheChosenFileAndNameABadKey)
{
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    // Cancel in the file dialog does nothing.
    m_pLogic->OnBnClickedSave();
    m_pLogic->OnBnClickedLoad();
    EXPECT_EQ(m_f.m_prompt.Count(), 0u);
    std::filesystem::create_directories(m_f.m_dir.File("Setups/Mine"));
    m_openers.strChosenFile = m_f.m_dir.File("Setups/Mine/cup");
    m_view.texts[IDC_RS_EVENT] = "Cup";
    m_pLogic->OnBnClickedSave();
    EXPECT_TRUE(std::filesystem::exists(m_openers.strChosenFile));
    // The folder is remembered for the next file dialog.
    EXPECT_NE(ReadBytes(Ini()).find("Setups/Mine"), std::string::npos);
    // A file with a value out of range: the message names the key and the file.
    WriteBytes(m_openers.strChosenFile, "[Options]\r\nEvent=Bad\r\nPlingStatus=9\r\n");
    m_pLogic->OnBnClickedLoad();
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_NE(m_f.m_prompt.Calls()[0].strText.find("PlingStatus"), std::string::npos);
    EXPECT_NE(m_f.m_prompt.Calls()[0].strText.find(m_openers.strChosenFile), std::string::npos);
    // The failed load keeps Cup, the event typed before the save.
    EXPECT_EQ(m_pLogic->m_data.m_strEvent, "Cup");
    EXPECT_EQ(m_openers.log, (std::vector<std::string>{"save file", "load file", "save file", "load file"}));
}

TEST_F(SetupDlgLogic, RemoteSetupTooLargeForOneMessageIsToldNotDropped)
{
    OpenAndInit();
    // 70000 characters are too many for one link message; nothing is posted and the user is told.
    m_view.texts[IDC_RS_EVENT] = std::string(70000, 'x');
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    while (std::uint8_t* p = pOutbox->PopMessage()) pOutbox->FreeMessage(p);
    m_pLogic->OnBnClickedRemoteSetup();
    EXPECT_TRUE(pOutbox->IsEmpty());
    ASSERT_EQ(m_f.m_prompt.Count(), 1u);
    EXPECT_EQ(m_f.m_prompt.Calls()[0].strText, REMOTE_SETUP_TOO_LARGE);
    CLinkOutbox::DestroyInstance();
}

// A setup file that is there but cannot be read (a folder, a FIFO, a file
// this user may not read) gives no values: nothing is loaded, its defaults
// are never taken for it, and the Load button says why.
TEST_F(SetupDlgLogic, ASetupFileThatCannotBeReadLoadsNothingAndSaysWhy)
{
    OpenAndInit("[Options]\r\nEvent=Spring\r\n");
    const std::string strFile = m_f.m_dir.File("setup.ini");
    const struct
    {
        const char* pszCase;
        std::function<void()> fnMake;
        const char* pszReason;
        bool bOtherUser;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(strFile); }, "Is a directory", false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(strFile.c_str(), 0644), 0); },
         "it is no plain file (a FIFO, a device or a socket)", false},
        {"no permission",
         [&] {
             WriteBytes(strFile, "[Options]\r\nEvent=Theirs\r\nRaceType=Heat race\r\n");
             ::chmod(strFile.c_str(), 0600);
             ::chmod(m_f.m_dir.Path().c_str(), 0755);
         },
         "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        std::filesystem::remove_all(strFile);
        // Forgets any cached file reads, so each case reads the file as it is made now.
        IniForgetCache();
        ASSERT_NO_FATAL_FAILURE(c.fnMake());
        const auto Load = [&] {
            m_pLogic->m_data.m_strEvent = "Before";
            m_f.m_prompt.Clear();
            // Starts as "x" so the expected empty key shows that the failed load cleared it.
            std::string strKey = "x";
            const bool bLoaded = m_pLogic->LoadRaceSetup(strFile, &strKey);
            m_openers.strChosenFile = strFile;
            m_pLogic->OnBnClickedLoad();
            m_openers.strChosenFile.clear();
            // Collects the load result, key and event, then only the modal messages, which come
            // from the button.
            std::string s =
                std::string(bLoaded ? "loaded" : "not loaded") + "|" + strKey + "|" + m_pLogic->m_data.m_strEvent + "|";
            for (const structPromptCall& call : m_f.m_prompt.Calls())
                if (!call.bNonModal) s += call.strText + "\n";
            return s;
        };
        std::string strSeen;
        if (c.bOtherUser) {
            const std::optional<std::string> seen = RunAsOtherUser(Load);
            // Without another user to run as, the permission case is skipped.
            if (!seen) continue;  // no other user to play
            strSeen = *seen;
        } else {
            strSeen = Load();
        }
        EXPECT_EQ(strSeen, "not loaded||Before|The file could not be read: " + std::string(c.pszReason) +
                               ". Nothing was loaded.\n" + strFile + "\n");
    }
    std::filesystem::remove_all(strFile);
}

}  // namespace SetupDlgLogicTests
