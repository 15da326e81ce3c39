// The logic of the zone-correction, reset and factory dialogs without their
// windows: the split of distances into laps and zones and its checks, the
// reset choices and their results, and the test bench's sequences against
// recording devices.
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Foundation/Dictionary.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/Foundation/UnitTest.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "DialogViewFakes.h"
#include "Dialogs/Logic/RaceDay/FactoryDlgLogic.h"
#include "Dialogs/Logic/RaceDay/ResetDlgLogic.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace ServiceDlgLogicTests {

namespace {
std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

class ServiceDlgLogic : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pStore = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        g_pSettings = m_pStore.get();
    }
    void TearDown() override { g_pSettings = nullptr; }
    std::vector<structPromptCall> Calls() { return m_f.m_prompt.Calls(); }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pStore;
};
}  // namespace

// ---- zone correction

TEST_F(ServiceDlgLogic, ZoneCorrectionSplitsTheDistance)
{
    struct Case { long nSections; const char* pszDistance; const char* pszLaps; const char* pszZones; };
    for (const Case& c : {Case{16, "12.05", "12", "5"}, Case{8, "12.5", "12", "5"}, Case{100, "12.99", "12", "99"},
                          Case{10, "7.9", "7", "9"}, Case{100, "0.00", "0", "0"}}) {
        SCOPED_TRACE(c.pszDistance);
        g_pSettings->TrackSections.Set(c.nSections);
        CZoneCorrectionDlgLogic logic;
        logic.SetLane(2, "Ann", c.pszDistance);
        CRecordingDialogView view;
        logic.InitDialog(view);
        EXPECT_EQ(view.GetText(ZONE_LAPS_IDS[2]), c.pszLaps);
        EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[2]), c.pszZones);
        EXPECT_EQ(view.GetText(ZONE_DRIVER_IDS[2]), "Ann");
        EXPECT_EQ(view.GetText(ZONE_DISTANCE_IDS[2]), c.pszDistance);
        EXPECT_EQ(view.GetText(ZONE_LABEL_IDS[2]), " 3:");
        EXPECT_EQ(view.backColours[ZONE_LABEL_IDS[2]], static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(2)));
        // The other lanes are hidden.
        for (int i : {0, 1, 3, 7})
            for (int nId : {ZONE_DRIVER_IDS[i], ZONE_LABEL_IDS[i], ZONE_DISTANCE_IDS[i], ZONE_LAPS_IDS[i],
                            ZONE_ZONES_IDS[i]})
                EXPECT_EQ(view.State(nId), CONTROL_HIDDEN) << i;
        EXPECT_EQ(view.State(ZONE_LAPS_IDS[2]), -1);
    }
    CZoneCorrectionDlgLogic logic;
    CRecordingDialogView view;
    logic.InitDialog(view);
    EXPECT_EQ(view.strTitle, "Zone correction");
    EXPECT_EQ(view.texts[IDC_ZONE_HEADING_LAPS], Txt(760));
    EXPECT_EQ(view.texts[IDC_ZONE_HEADING_ZONES], Txt(761));
    EXPECT_EQ(view.texts[IDC_ZONE_RESET], Txt(30));
    EXPECT_EQ(view.faces[IDOK], RGB(204, 255, 204));
    EXPECT_EQ(view.faces[IDCANCEL], RGB(255, 204, 204));
    EXPECT_EQ(view.faces[IDC_ZONE_RESET], RGB(255, 153, 153));
}

TEST_F(ServiceDlgLogic, ZoneCorrectionChecksTheZones)
{
    struct Case { long nSections; const char* pszLaps; const char* pszZones; bool bOk; const char* pszDistance; };
    const std::vector<Case> cases = {
        {100, "12", "100", false, "12.50"}, {100, "12", "-1", false, "12.50"}, {100, "12", "99", true, "12.99"},
        {100, "12", "", true, "12.00"},     {8, "12", "8", false, "12.50"},    {8, "12", "7", true, "12.7"},
        {16, "3", "15", true, "3.15"},      {16, "3", "16", false, "12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszZones) + " of " + std::to_string(c.nSections));
        m_f.m_prompt.Clear();
        g_pSettings->TrackSections.Set(c.nSections);
        CZoneCorrectionDlgLogic logic;
        logic.SetLane(2, "Ann", "12.50");
        CRecordingDialogView view;
        logic.InitDialog(view);
        view.texts[ZONE_LAPS_IDS[2]] = c.pszLaps;
        view.texts[ZONE_ZONES_IDS[2]] = c.pszZones;
        EXPECT_EQ(logic.OnOk(view), c.bOk);
        EXPECT_EQ(logic.GetDistance(2), c.pszDistance);
        if (c.bOk) {
            EXPECT_TRUE(Calls().empty());
        } else {
            ASSERT_EQ(Calls().size(), 1u);
            EXPECT_EQ(Calls()[0].strText, Txt(762) + "3 -> " + c.pszZones);
            EXPECT_EQ(Calls()[0].nFlags & 0xF, static_cast<unsigned>(MB_OK));
        }
    }
}

TEST_F(ServiceDlgLogic, ZoneCorrectionResetGivesWholeLaps)
{
    g_pSettings->TrackSections.Set(16);
    CZoneCorrectionDlgLogic logic;
    logic.SetLane(0, "Ann", "12.05");
    logic.SetLane(3, "Bob", "9.13");
    CRecordingDialogView view;
    logic.InitDialog(view);
    view.texts[ZONE_LAPS_IDS[3]] = "10";  // typed before Reset, kept
    logic.OnBnClickedButtonReset(view);
    EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[0]), "");
    EXPECT_EQ(view.GetText(ZONE_ZONES_IDS[3]), "");
    EXPECT_EQ(view.GetText(ZONE_LAPS_IDS[3]), "10");
    ASSERT_TRUE(logic.OnOk(view));
    EXPECT_EQ(logic.GetDistance(0), "12.00");
    EXPECT_EQ(logic.GetDistance(3), "10.00");
}

// ---- reset dialog

TEST_F(ServiceDlgLogic, ResetDialogButtonsAndResults)
{
    // Heat and stint not allowed: only do-not-reset, all and checkpoint enabled.
    for (bool bAllowed : {false, true}) {
        SCOPED_TRACE(bAllowed);
        CResetDlgLogic logic;
        logic.m_bHeatResetAllowed = logic.m_bStintResetAllowed = bAllowed;
        CRecordingDialogView view;
        logic.InitDialog(view);
        EXPECT_EQ(view.State(IDC_RESET_HEAT), bAllowed ? -1 : CONTROL_DISABLED);
        EXPECT_EQ(view.State(IDC_RESET_STINT), bAllowed ? -1 : CONTROL_DISABLED);
        for (int nId : {IDC_RESET_NONE, IDC_RESET_ALL, IDC_RESET_CHECKPOINT}) EXPECT_EQ(view.State(nId), -1);
        EXPECT_EQ(view.texts[IDC_RESET_NONE], Txt(707));
        EXPECT_EQ(view.texts[IDC_RESET_CHECKPOINT], Txt(773));
        EXPECT_EQ(view.texts[IDC_RESET_STINT], Txt(708));
        EXPECT_EQ(view.texts[IDC_RESET_HEAT], Txt(709));
        EXPECT_EQ(view.texts[IDC_RESET_ALL], Txt(710));
        EXPECT_EQ(view.faces[IDC_RESET_STINT], RGB(102, 255, 102));
        EXPECT_EQ(view.faces[IDC_RESET_CHECKPOINT], RGB(255, 255, 40));
    }
    struct Case { int nId, nResult; };
    for (const Case& c : {Case{IDC_RESET_NONE, 0}, Case{IDC_RESET_ALL, 1}, Case{IDC_RESET_HEAT, 2},
                          Case{IDC_RESET_STINT, 4}, Case{IDC_RESET_CHECKPOINT, 5}}) {
        SCOPED_TRACE(c.nId);
        CResetDlgLogic logic;
        logic.m_bHeatResetAllowed = logic.m_bStintResetAllowed = true;
        logic.m_fnChooseCheckPoint = [](int& nSlot) { nSlot = 7; return true; };
        EXPECT_TRUE(logic.OnButton(c.nId));
        EXPECT_EQ(logic.GetResult(), c.nResult);
        EXPECT_EQ(logic.GetChosenCheckPoint(), c.nId == IDC_RESET_CHECKPOINT ? 7 : 0);
    }
    // A cancelled chooser keeps the dialog open with no choice made; a
    // button not allowed does nothing.
    CResetDlgLogic logic;
    int nAsked = 0;
    logic.m_fnChooseCheckPoint = [&nAsked](int& nSlot) { ++nAsked; nSlot = 3; return false; };
    EXPECT_FALSE(logic.OnButton(IDC_RESET_CHECKPOINT));
    EXPECT_EQ(nAsked, 1);
    EXPECT_FALSE(logic.OnButton(IDC_RESET_HEAT));
    EXPECT_FALSE(logic.OnButton(IDC_RESET_STINT));
    EXPECT_EQ(logic.GetResult(), 0);
    EXPECT_EQ(logic.GetChosenCheckPoint(), 0);
}

// ---- factory dialog

namespace {
// The relays' device: the mask and every command in order.
class CLoggingRelayDevice : public IPowerRelayDevice
{
public:
    bool HasPowerMask() override { return true; }
    void SetMask(unsigned char nMask) override { Log(CUtil::FormatC("M%02X", nMask)); }
    void SendPowerOn() override { Log("N"); }
    void SendPowerOff() override { Log("F"); }
    double WaitPowerAck(bool& bMissing) override
    {
        bMissing = false;
        return 1.0;
    }
    std::string Commands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_str;
    }

private:
    void Log(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_str += (m_str.empty() ? "" : " ") + s;
    }
    std::mutex m_lock;
    std::string m_str;
};

// The test bench with its waits, the announcer's idle wait and the voice recorded.
class CRecordingFactoryLogic : public CFactoryDlgLogic, public IAnnouncerQueue
{
public:
    using CFactoryDlgLogic::CFactoryDlgLogic;
    void Add(const std::string& s) override { log.push_back("Add(" + s + ") " + m_view.GetText(IDC_FACTORY_STATUS)); }
    void AddSpeech(const std::string& s) override { log.push_back("Speech(" + s + ")"); }
    std::vector<std::string> log;

protected:
    void EnsureTimingLink() override { log.push_back("Link"); }
    void Wait(int n) override { log.push_back("Wait(" + std::to_string(n) + ")"); }
    void WaitAnnouncerIdle() override { log.push_back("Idle"); }
    void Speak(const std::string& s) override { log.push_back("Speak(" + s + ")"); }
};
}  // namespace

TEST_F(ServiceDlgLogic, FactoryRelayTestPowersEachLaneInTurn)
{
    g_pSettings->IndividualPowerRelay.Set(true);
    CLoggingRelayDevice device;
    CPowerRelay::DestroyInstance();
    CPowerRelay::SetDevice(&device);
    CRecordingDialogView view;
    CRecordingFactoryLogic logic(view);
    logic.OnBnClickedButtonRelayTest();
    std::string strExpected = "MFF F";
    for (int i = 0; i < 8; ++i) strExpected += CUtil::FormatC(" M%02X N F", 1 << i);
    EXPECT_EQ(device.Commands(), strExpected);
    // The link first, then 500 ms after each switch.
    ASSERT_EQ(logic.log.size(), 17u);
    EXPECT_EQ(logic.log[0], "Link");
    for (size_t i = 1; i < logic.log.size(); ++i) EXPECT_EQ(logic.log[i], "Wait(500)");
    // All lanes off at the end, the stored state kept.
    EXPECT_EQ(CPowerRelay::GetInstance()->GetPoweredLanes(), 0);
    EXPECT_EQ(CPowerRelay::GetInstance()->GetState(), ePowerOff);
    CPowerRelay::DestroyInstance();
    CPowerRelay::SetDevice(nullptr);
}

TEST_F(ServiceDlgLogic, FactorySoundVoiceAndUnitTests)
{
    g_pSettings->Language.Set("Deutsch");
    CRecordingDialogView view;
    CRecordingFactoryLogic logic(view);
    logic.InitDialog();
    EXPECT_EQ(view.GetText(IDC_FACTORY_LANGUAGE), "Deutsch");
    CScopedService<CAnnouncerQueueSeam> announcerQueueInstalled(&logic);

    // Each file shown, 100 ms, queued, played to its end, 400 ms.
    logic.OnBnClickedButtonSounds();
    const std::vector<std::string>& files = CFactoryDlgLogic::SoundFiles();
    ASSERT_EQ(files.size(), 82u);
    EXPECT_EQ(files.front(), "Point.wav");
    EXPECT_EQ(files[22], "Winner.wav");
    EXPECT_EQ(files[68], "InvalidTime.wav");
    EXPECT_EQ(files.back(), "..\\Common\\StartBeepGo.wav");
    ASSERT_EQ(logic.log.size(), 4 * files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(logic.log[4 * i], "Wait(100)");
        EXPECT_EQ(logic.log[4 * i + 1], "Add(" + files[i] + ") " + files[i]);
        EXPECT_EQ(logic.log[4 * i + 2], "Idle");
        EXPECT_EQ(logic.log[4 * i + 3], "Wait(400)");
    }
    EXPECT_EQ(view.GetText(IDC_FACTORY_STATUS), "...");

    // The voice speaks first, then the three numbers are queued.
    logic.log.clear();
    view.texts[IDC_FACTORY_STATUS].clear();
    logic.OnBnClickedButtonvoice();
    EXPECT_EQ(logic.log, (std::vector<std::string>{"Speak(1 2 3 this is a test)", "Add(one.wav) ", "Add(two.wav) ",
                                                   "Add(three.wav) "}));

    logic.OnBnClickedButtonUnitTest();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].strText, "Result of Unit test: " + CUnitTest().Run());
    EXPECT_EQ(Calls()[0].strText.rfind("Result of Unit test: Test OK\n", 0), 0u);
}

}  // namespace ServiceDlgLogicTests
