// The program setup dialog's logic over a real settings file and the real
// lap-timer link: what OK stores and when it asks for a restart, the lap-timer
// search over scripted devices and a pseudo-terminal, the language taken from
// a dictionary file's folder, and the program finders and pickers.
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Timing/Digital.h"
#include "CoreCode/Timing/ScriptedTransport.h"
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"
#include "EngineTestBed.h"
#include "PtyDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace PgmSetupDlgLogicTests {

namespace {

// The controls as plain values; file dialogs answer from a script.
class CFakePgmSetupView : public IPgmSetupDlgView
{
public:
    void DataExchange(structPgmSetupData& data, bool bSave) override
    {
        if (bSave) data = controls;
        else controls = data;
    }
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetText(int nId, const std::string& strText) override { texts[nId] = strText; }
    void SetListItems(int nId, const std::vector<std::string>& arrItems) override { lists[nId] = arrItems; }
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override
    {
        asked.push_back({strKey, strTitle, strFilter});
        std::string s = chosen.empty() ? std::string() : chosen.front();
        if (!chosen.empty()) chosen.pop_front();
        return s;
    }
    void StartKeyCapture() override { bCapture = true; }
    void StopKeyCapture() override { bCapture = false; }
    void ScheduleCalibrationDone(int nMilliseconds) override { nScheduled = nMilliseconds; }
    void SetFocusTo(int nId) override { nFocus = nId; }

    structPgmSetupData controls;
    std::map<int, int> states;
    std::map<int, std::string> texts;
    std::map<int, std::vector<std::string>> lists;
    std::deque<std::string> chosen;
    std::vector<std::vector<std::string>> asked;
    bool bCapture = false;
    int nScheduled = -1;
    int nFocus = 0;
};

class CFinderLogic : public CPgmSetupDlgLogic
{
public:
    std::vector<std::string> opened;

protected:
    std::string FindProgram(int nProgram) override { return "/found/program" + std::to_string(nProgram); }
    void OpenInBrowser(const std::string& strPath) override { opened.push_back(strPath); }
};

const std::vector<std::string> kAllDecoders = {"Analog", "Analog Inverted", "SSD", "Carrera Digital", "MAG-Racing"};

class PgmSetupDlgLogic : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    std::string Ini() { return ReadBytes(g_pSettings->GetIniFile()); }

    // Devices by port: a port without one cannot be opened. Each try records
    // the port and what the settings file held for COM_A at that moment.
    void InstallDevices(std::map<std::string, std::string> bootByPort)
    {
        m_devices.emplace([this, bootByPort](const std::string& strPort) -> std::shared_ptr<CHardwareAccess> {
            if (strPort == CChronzet::SIMULATOR_PORT) return nullptr;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_tried.push_back(strPort);
                m_comAtTry.push_back(g_pSettings->COM_A.Get());
                m_fileHadPort.push_back(Ini().find("COM_A=" + strPort + "\r\n") != std::string::npos);
            }
            auto p = std::make_shared<CScriptedTransport>();
            auto it = bootByPort.find(strPort);
            if (it == bootByPort.end()) p->bFailOpen = true;
            else p->strBootReply = it->second;
            return p;
        });
    }

    // A test's devices and ports; they outlive the engine.
    std::optional<CScopedHook<CChronzetTransportFactoryHook>> m_devices;
    std::optional<CScopedHook<CChronzetPortListerHook>> m_portLister;
    CEngineTestBed m_bed{false};
    std::mutex m_lock;
    std::vector<std::string> m_tried, m_comAtTry;
    std::vector<bool> m_fileHadPort;
};

}  // namespace

TEST_F(PgmSetupDlgLogic, DefaultLayoutIsStoredAsItsListTextOnceAndThenNeedsNoRestart)
{
    EXPECT_EQ(g_pSettings->Layout.Get(), "2");
    {
        CPgmSetupDlgLogic logic;
        CFakePgmSetupView view;
        logic.OnInitDialog(view);
        EXPECT_EQ(view.lists[IDC_COMBO_LAYOUT], (std::vector<std::string>{"1 - Classic", "2 - Fill frame"}));
        EXPECT_EQ(view.controls.strLayout, "2 - Fill frame");
        EXPECT_EQ(view.texts[IDC_PGM_BASE_FOLDER], "Base Folder: " + g_pEngine->GetDataPath());
        EXPECT_EQ(view.texts[IDC_SPACEBAR_INFO], "");
        // No device: no decoder list, no four decimals.
        EXPECT_EQ(view.states[IDC_COMBO_DECODING], CONTROL_HIDDEN);
        EXPECT_EQ(view.states[IDC_PGM_DECODING_LABEL], CONTROL_HIDDEN);
        EXPECT_EQ(view.states[IDC_CHECK_4DECIMALS], CONTROL_HIDDEN);
        logic.OnOk(view);
        EXPECT_TRUE(logic.IsRestartNeeded());
    }
    EXPECT_EQ(g_pSettings->Layout.Get(), "2 - Fill frame");
    EXPECT_NE(Ini().find("Layout=2 - Fill frame\r\n"), std::string::npos);
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    logic.OnOk(view);
    EXPECT_FALSE(logic.IsRestartNeeded());
}

TEST_F(PgmSetupDlgLogic, RestartIsNeededForPortLanguageDecimalsDecoderAndLayoutOnly)
{
    struct structCase
    {
        const char* pszName;
        std::function<void(structPgmSetupData&)> fnChange;
        std::function<bool()> fnStored;
        bool bRestart;
    };
    const std::vector<structCase> cases = {
        {"port", [](auto& d) { d.strPort = "/dev/ttyACM3"; }, [] { return g_pSettings->COM_A.Get() == "/dev/ttyACM3"; }, true},
        {"language", [](auto& d) { d.strLanguage = "Deutsch"; }, [] { return g_pSettings->Language.Get() == "Deutsch"; }, true},
        {"decimals", [](auto& d) { d.bFourDecimals = 1; }, [] { return g_pSettings->ShowTimeWith4Decimals.Get(); }, true},
        {"decoder", [](auto& d) { d.strDecoding = "SSD"; }, [] { return g_pSettings->Decoding.Get() == "SSD"; }, true},
        {"layout", [](auto& d) { d.strLayout = "1 - Classic"; }, [] { return g_pSettings->Layout.Get() == "1 - Classic"; }, true},
        {"com lock", [](auto& d) { d.bComLock = 1; }, [] { return g_pSettings->ComLock.Get(); }, false},
        {"12 hour clock", [](auto& d) { d.b12HourClock = 1; }, [] { return g_pSettings->Key12HourClock.Get(); }, false},
        {"US measures", [](auto& d) { d.bUSMeasures = 1; }, [] { return g_pSettings->USMessures.Get(); }, false},
        {"text editor", [](auto& d) { d.arrPrograms[0] = "/usr/bin/vi"; }, [] { return g_pSettings->Notepad.Get() == "/usr/bin/vi"; }, false},
        {"video", [](auto& d) { d.arrPrograms[6] = "/usr/bin/mpv"; }, [] { return g_pSettings->Video.Get() == "/usr/bin/mpv"; }, false},
        {"nothing", [](auto&) {}, [] { return true; }, false},
    };
    // The stored layout already is the list's text.
    g_pSettings->Layout.Set("2 - Fill frame");
    const structPgmSetupData before = [] {
        CPgmSetupDlgLogic logic;
        logic.PopulateDialogData();
        return logic.Data();
    }();
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPgmSetupDlgLogic logic;
        CFakePgmSetupView view;
        logic.OnInitDialog(view);
        c.fnChange(view.controls);
        logic.OnOk(view);
        EXPECT_EQ(logic.IsRestartNeeded(), c.bRestart);
        EXPECT_TRUE(c.fnStored());
        // Back to the values before, for the next case.
        CPgmSetupDlgLogic undo;
        CFakePgmSetupView undoView;
        undo.OnInitDialog(undoView);
        undoView.controls = before;
        undoView.controls.strLayout = "2 - Fill frame";
        undo.OnOk(undoView);
    }
}

TEST(PgmSetupDlgRules, BootTextMatchesOnlyOnItsFirstEightCharacters)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},          {"Chronze", false},         {"chronzetII - 2.4", false}, {" Chronzet", false},
        {"Chronzet", true},   {"ChronzetII - 2.4", true}, {"Chronzet XYZ", true},
    };
    for (const auto& [strBoot, bMatch] : cases) EXPECT_EQ(CPgmSetupDlgLogic::BootTextMatches(strBoot), bMatch) << strBoot;
}

TEST(PgmSetupDlgRules, LanguageIsTheNameOfTheFolderThatHoldsTheFile)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/brexovant/Language/Deutsch/Dictionary.txt", "Deutsch"},
        {"/home/club/Language/Nederlands/any name.txt", "Nederlands"},
        {"/Dictionary.txt", ""},  // a file directly in the root: no name, and nothing checks it
        {"Dictionary.txt", ""},
        {"/Deutsch/Dictionary.txt", "Deutsch"},
    };
    for (const auto& [strPath, strLanguage] : cases) EXPECT_EQ(CPgmSetupDlgLogic::LanguageFromPath(strPath), strLanguage) << strPath;
}

TEST(PgmSetupDlgRules, LayoutEntryFollowsTheFirstCharacterElseThePrefix)
{
    const std::vector<std::string> english = {"1 - Classic", "2 - Fill frame"};
    const std::vector<std::string> other = {"Klassisch", "Gefuellt"};
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("1", english), 0);
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("2", english), 1);
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("2 - Fill frame", english), 1);
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("3", english), -1);
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("1 - Classic", other), 0);  // the digit chooses, whatever the texts
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("Gef", other), 1);
    EXPECT_EQ(CPgmSetupDlgLogic::LayoutIndex("Fill", english), -1);
}

TEST_F(PgmSetupDlgLogic, LanguageComesFromTheChosenFileAndCancelKeepsIt)
{
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    const std::string strBefore = view.controls.strLanguage;
    view.controls.arrPrograms[2] = "typed browser";
    logic.OnBnClickedButtonChangeLanguage(view);  // cancelled
    EXPECT_EQ(view.controls.strLanguage, strBefore);
    ASSERT_EQ(view.asked.size(), 1u);
    EXPECT_EQ(view.asked[0], (std::vector<std::string>{"Language", "Language selection", "All Files (*.txt)|*.txt||"}));
    view.chosen.push_back("/usr/share/brexovant/Language/Deutsch/Dictionary.txt");
    logic.OnBnClickedButtonChangeLanguage(view);
    EXPECT_EQ(view.controls.strLanguage, "Deutsch");
    EXPECT_EQ(view.controls.arrPrograms[2], "typed browser");
    EXPECT_EQ(g_pSettings->Language.Get(), strBefore);  // stored on OK only
    logic.OnOk(view);
    EXPECT_EQ(g_pSettings->Language.Get(), "Deutsch");
    EXPECT_TRUE(logic.IsRestartNeeded());
}

TEST_F(PgmSetupDlgLogic, ProgramSearchAndPickFillOnlyTheirOwnField)
{
    g_pSettings->Layout.Set("2 - Fill frame");
    CFinderLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    view.controls.arrPrograms[0] = "typed editor";
    logic.OnBnClickedButtonSearchProgram(view, 3);
    EXPECT_EQ(view.controls.arrPrograms[3], "/found/program3");
    EXPECT_EQ(view.controls.arrPrograms[0], "typed editor");
    // "...": cancelled keeps the path, chosen takes it and remembers its folder.
    const std::string strVideo = view.controls.arrPrograms[6];
    logic.OnBnClickedButtonPickProgram(view, 6);
    EXPECT_EQ(view.controls.arrPrograms[6], strVideo);
    view.chosen.push_back("/opt/players/bin/mpv");
    logic.OnBnClickedButtonPickProgram(view, 6);
    EXPECT_EQ(view.controls.arrPrograms[6], "/opt/players/bin/mpv");
    ASSERT_EQ(view.asked.size(), 2u);
    EXPECT_EQ(view.asked[1], (std::vector<std::string>{"ProgramSelection", "Select Video program", "Program|*|All Files (*.*)|*.*||"}));
    EXPECT_EQ(FileDialogStartFolder("ProgramSelection"), "/opt/players/bin/");
    logic.OnHelp();
    EXPECT_EQ(logic.opened, (std::vector<std::string>{AppContext().GetProgramPath() +
                                                      "BrexovantHelp/BrexovantHelp_ProgramSetup.htm"}));
    logic.OnOk(view);
    EXPECT_EQ(g_pSettings->Video.Get(), "/opt/players/bin/mpv");
    EXPECT_EQ(g_pSettings->HTMLEditor.Get(), "/found/program3");
    EXPECT_EQ(g_pSettings->Notepad.Get(), "typed editor");
    EXPECT_FALSE(logic.IsRestartNeeded());
}

TEST_F(PgmSetupDlgLogic, SearchStoresEachPortAsItTriesItAndKeepsTheFirstLapTimer)
{
    m_portLister.emplace([] {
        return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyACM1"};
    });
    // USB0 cannot be opened, USB1 is some other device, ACM0 and ACM1 are lap timers.
    InstallDevices({{"/dev/ttyUSB1", "> LapCounter 1.0\n"},
                    {"/dev/ttyACM0", "> ChronzetII - 4.1\n"},
                    {"/dev/ttyACM1", "> ChronzetII - 2.4\n"}});
    g_pSettings->COM_A.Set("/dev/ttyS3");
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    const std::string strOpening = view.controls.strPort;
    view.controls.arrPrograms[1] = "typed spreadsheet";
    logic.OnBnClickedButtonSearchHW(view);

    EXPECT_EQ(m_tried, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"}));
    EXPECT_EQ(m_comAtTry, m_tried);
    EXPECT_EQ(m_fileHadPort, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(g_pSettings->COM_A.Get(), "/dev/ttyACM0");
    EXPECT_EQ(view.controls.strPort, "/dev/ttyACM0");
    EXPECT_TRUE(CPgmSetupDlgLogic::BootTextMatches(view.controls.strBootText));
    EXPECT_EQ(view.controls.strBootText, CChronzet::GetInstance()->GetBootText());
    EXPECT_TRUE(CChronzet::GetInstance()->IsReading());
    // A 4.x timer decodes every mode.
    EXPECT_EQ(view.lists[IDC_COMBO_DECODING], kAllDecoders);
    EXPECT_EQ(view.states[IDC_COMBO_DECODING], CONTROL_ENABLED);
    EXPECT_EQ(view.states[IDC_PGM_DECODING_LABEL], CONTROL_ENABLED);
    EXPECT_EQ(view.controls.arrPrograms[1], "typed spreadsheet");
    // The port differs from the one shown at opening: OK asks for a restart.
    EXPECT_EQ(logic.PortAtOpening(), strOpening);
    logic.OnOk(view);
    EXPECT_TRUE(logic.IsRestartNeeded());
    // Opened again over the 4.x timer: decoder list and four decimals offered.
    CPgmSetupDlgLogic again;
    CFakePgmSetupView againView;
    again.OnInitDialog(againView);
    EXPECT_EQ(againView.lists[IDC_COMBO_DECODING], kAllDecoders);
    EXPECT_EQ(againView.states[IDC_COMBO_DECODING], CONTROL_ENABLED);
    EXPECT_EQ(againView.states[IDC_CHECK_4DECIMALS], CONTROL_ENABLED);
    EXPECT_EQ(againView.controls.strBootText, view.controls.strBootText);
    EXPECT_EQ(again.PortAtOpening(), "/dev/ttyACM0");
}

// The port list offers the serial ports present and the simulator.
TEST_F(PgmSetupDlgLogic, OpeningOffersThePortsPresent)
{
    m_portLister.emplace([] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM1"}; });
    g_pSettings->COM_A.Set("COM2");
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    EXPECT_EQ(view.lists[IDC_COMBO_PORT], (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM1", "(None)"}));
    EXPECT_EQ(view.controls.strPort, "COM2");  // the setting, whether listed or not
}

// A search that finds no lap timer says so, names the ports it tried, and
// leaves the setting and the link as they were: on the port of the setting,
// or on the simulator when that cannot be opened, as at start-up.
TEST_F(PgmSetupDlgLogic, SearchWithoutALapTimerKeepsTheSettingAndSaysSo)
{
    struct Case {
        const char* pszSetting;
        int nSimulation;  // where the link is afterwards
    };
    for (const Case& c : {Case{"COM4", 1}, Case{"(None)", 1}, Case{"/dev/ttyACM3", 0}}) {
        SCOPED_TRACE(c.pszSetting);
        m_portLister.emplace([] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"}; });
        // ACM3 holds a lap timer the search does not come to.
        InstallDevices({{"/dev/ttyUSB1", "> LapCounter 1.0\n"}, {"/dev/ttyACM3", "> ChronzetII - 2.4\n"}});
        g_pSettings->COM_A.Set(c.pszSetting);
        m_tried.clear();
        m_bed.m_prompt.Clear();
        CPgmSetupDlgLogic logic;
        CFakePgmSetupView view;
        logic.OnInitDialog(view);
        view.controls.strPort = "typed";
        logic.OnBnClickedButtonSearchHW(view);
        EXPECT_EQ(std::vector<std::string>(m_tried.begin(), m_tried.begin() + 2),
                  (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
        EXPECT_EQ(g_pSettings->COM_A.Get(), c.pszSetting);
        EXPECT_NE(Ini().find(std::string("COM_A=") + c.pszSetting + "\r\n"), std::string::npos);
        EXPECT_EQ(view.controls.strPort, "typed");
        EXPECT_EQ(g_pEngine->bSimulation, c.nSimulation);
        EXPECT_TRUE(CChronzet::GetInstance()->IsReading());
        EXPECT_EQ(view.controls.strBootText, CChronzet::GetInstance()->GetBootText());
        const auto calls = m_bed.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        // USB1 opens and answers as another device; USB0 is a fake that gives no reason.
        EXPECT_EQ(calls[0].strText,
                  "- No Chronzet found -\n/dev/ttyUSB0\n/dev/ttyUSB1\n\n/dev/ttyUSB1: opened, but no Chronzet answered.");
        EXPECT_FALSE(calls[0].bNonModal);
        CChronzet::GetInstance()->Close();
    }
}

TEST_F(PgmSetupDlgLogic, SearchFindsALapTimerOnAPseudoTerminal)
{
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    device.StartAnswering("> ChronzetII - 2.3\n");
    // A pseudo-terminal is none of the serial ports the search lists itself.
    const std::string strPort = device.SlavePath();
    m_portLister.emplace([strPort] { return std::vector<std::string>{strPort}; });
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    logic.OnBnClickedButtonSearchHW(view);
    EXPECT_EQ(g_pSettings->COM_A.Get(), strPort);
    EXPECT_EQ(view.controls.strPort, strPort);
    EXPECT_EQ(view.controls.strBootText.rfind("ChronzetII - 2.3", 0), 0u) << view.controls.strBootText;
    EXPECT_EQ(g_pEngine->bSimulation, 0);
    // A 2.x timer has no decoder modes.
    EXPECT_TRUE(view.lists[IDC_COMBO_DECODING].empty());
    EXPECT_EQ(view.states[IDC_COMBO_DECODING], CONTROL_HIDDEN);
    CChronzet::GetInstance()->Close();
}

// A search whose ports will not open says why, in the box and on standard
// error, as the start-up question does: a missing port names the ports that
// are there.
TEST_F(PgmSetupDlgLogic, SearchSaysWhyThePortsWouldNotOpen)
{
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    const std::string strMissing = "/dev/brexovant-no-such-port";
    const std::string strPresent = device.SlavePath();
    // The lister stands for the machine's ports, so it names the missing one too.
    m_portLister.emplace([strMissing, strPresent] { return std::vector<std::string>{strMissing, strPresent}; });
    g_pSettings->COM_A.Set("(None)");
    m_bed.m_prompt.Clear();
    CPgmSetupDlgLogic logic;
    CFakePgmSetupView view;
    logic.OnInitDialog(view);
    testing::internal::CaptureStderr();
    logic.OnBnClickedButtonSearchHW(view);
    const std::string strErr = testing::internal::GetCapturedStderr();
    const auto calls = m_bed.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "- No Chronzet found -\n" + strMissing + "\n" + strPresent + "\n\n" + strMissing +
                                    ": no such port.\n" + strPresent + ": opened, but no Chronzet answered.\n" +
                                    "Serial ports present: " + strMissing + ", " + strPresent + ".");
    // The same reasons on standard error, one line a port with its mend.
    std::string strLapTimerLines;
    std::istringstream lines(strErr);
    for (std::string strLine; std::getline(lines, strLine);)
        if (strLine.find("Lap timer: ") != std::string::npos) strLapTimerLines += strLine + "\n";
    EXPECT_EQ(strLapTimerLines, "Brexovant: Lap timer: " + strMissing + ": no such port. Serial ports present: " +
                                    strMissing + ", " + strPresent + ".\nBrexovant: Lap timer: " + strPresent +
                                    ": opened, but no Chronzet answered.\n");
    EXPECT_EQ(g_pSettings->COM_A.Get(), "(None)");
    CChronzet::GetInstance()->Close();
}

}  // namespace PgmSetupDlgLogicTests
