// The simulator editor's logic over a real settings file: field states by
// the replay check, numbers stored by their leading integer, the replay file
// dialog, and nothing written before the commit.
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SimEditDlgLogic.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace SimEditDlgLogicTests {

namespace {

// Tests CSimEditDlgLogic against a fake view. The view's controls struct plays the dialog's
// fields, DataExchange copies them to or from the logic, and control states and file-dialog
// requests are recorded. The fixture opens a settings store on a file and sets it as the global
// g_pSettings, which the logic reads and writes, then clears it in TearDown. The tests follow the
// dialog's order of calls: OnInitDialog fills the view, OnOk takes the values, and only
// CommitChange writes them to the settings and the file. They cover the stored values shown on
// open, the enable states by the replay tick, the number parsing on commit, the replay file dialog
// and the help page.
class CFakeSimEditView : public ISimEditDlgView
{
public:
    void DataExchange(structSimEditData& data, bool bSave) override
    {
        // With bSave the controls are copied into the logic's data, as when reading the dialog.
        // Otherwise the logic's data is shown in the controls.
        if (bSave) data = controls;
        else controls = data;
    }
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override
    {
        // The request is recorded and strChosen is returned. strChosen is empty unless a test sets
        // it, and the tests treat an empty return as a cancel.
        asked = {strKey, strTitle, strFilter};
        return strChosen;
    }

    structSimEditData controls;
    std::map<int, int> states;
    std::vector<std::string> asked;
    std::string strChosen;
};

class CHelpRecordingLogic : public CSimEditDlgLogic
{
public:
    std::vector<std::string> opened;

protected:
    // Help pages are collected here instead of being opened.
    void OpenInBrowser(const std::string& strPath) override { opened.push_back(strPath); }
};

class SimEditDlgLogic : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pStore = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        // The logic works through the global. TearDown clears it before m_pStore is destroyed.
        g_pSettings = m_pStore.get();
    }
    void TearDown() override { g_pSettings = nullptr; }
    // Reads the raw file, so a test can check exactly what was written and when.
    std::string Ini() { return ReadBytes(m_f.m_dir.File("Brexovant.ini")); }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pStore;
};

}  // namespace

TEST_F(SimEditDlgLogic, OpensWithTheStoredValuesAndTheFieldsOfTheReplayState)
{
    g_pSettings->MinTime.Set(3500);
    g_pSettings->ReplayFile.Set("/data/History/Race.txt");
    g_pSettings->RaceNoSelect.Set("7");
    CSimEditDlgLogic logic;
    CFakeSimEditView view;
    logic.OnInitDialog(view);
    // Only MinTime was set. The other four show the values read from a file without them: 1000,
    // 500, 100 and 20.
    EXPECT_EQ(view.controls.arrNumbers, (std::array<std::string, 5>{"3500", "1000", "500", "100", "20"}));
    EXPECT_EQ(view.controls.strReplayFile, "/data/History/Race.txt");
    EXPECT_EQ(view.controls.strRaceNo, "7");
    EXPECT_EQ(view.controls.bReplayActive, 0);
    // Replay off: the numbers are enabled, the replay fields disabled; a tick swaps them.
    for (int bReplay : {0, 1, 0}) {
        SCOPED_TRACE(bReplay);
        view.controls.bReplayActive = bReplay;
        logic.OnBnClickedCheckReplay(view);
        const int nReplay = bReplay ? CONTROL_ENABLED : CONTROL_DISABLED;
        const int nNumbers = bReplay ? CONTROL_DISABLED : CONTROL_ENABLED;
        for (int nId : {IDC_SIMEDIT_REPLAY_FILE, IDC_BUTTON_FILE_DLG, IDC_SIMEDIT_RACE_NO}) EXPECT_EQ(view.states[nId], nReplay);
        for (int nId : SIMEDIT_NUMBER_FIELDS) EXPECT_EQ(view.states[nId], nNumbers);
    }
}

TEST_F(SimEditDlgLogic, CommitStoresLeadingIntegersAndTheReplayValues)
{
    CSimEditDlgLogic logic;
    CFakeSimEditView view;
    logic.OnInitDialog(view);
    // This row expects "abc" to give 0, "12ab" 12, " 250" 250, "-5" -5 and "" 0.
    view.controls.arrNumbers = {"abc", "12ab", " 250", "-5", ""};
    view.controls.bReplayActive = 1;
    view.controls.strReplayFile = "/data/History/Race 3.txt";
    // The race number is stored as text and kept as "3a", not parsed.
    view.controls.strRaceNo = "3a";
    const std::string strBefore = Ini();
    logic.OnOk(view);
    EXPECT_EQ(Ini(), strBefore);  // nothing before the commit
    // The commit appends a new [Simulation] section with all eight keys in the order checked
    // below.
    logic.CommitChange();
    EXPECT_EQ(g_pSettings->MinTime.Get(), 0);
    EXPECT_EQ(g_pSettings->DeltaTime.Get(), 12);
    EXPECT_EQ(g_pSettings->Roll.Get(), 250);
    EXPECT_EQ(g_pSettings->DriverSkew.Get(), -5);
    EXPECT_EQ(g_pSettings->LaneSkew.Get(), 0);
    EXPECT_TRUE(g_pSettings->ReplayActive.Get());
    EXPECT_EQ(g_pSettings->ReplayFile.Get(), "/data/History/Race 3.txt");
    EXPECT_EQ(g_pSettings->RaceNoSelect.Get(), "3a");
    EXPECT_EQ(Ini(), strBefore +
              "[Simulation]\r\nMinTime=0\r\nDeltaTime=12\r\nRoll=250\r\nDriverSkew=-5\r\nLaneSkew=0\r\n"
              "ReplayActive=1\r\nReplayFile=/data/History/Race 3.txt\r\nRaceNoSelect=3a\r\n");
}

TEST_F(SimEditDlgLogic, NumbersDisabledByReplayAreStillWritten)
{
    g_pSettings->ReplayActive.Set(true);
    g_pSettings->MinTime.Set(4200);
    CSimEditDlgLogic logic;
    CFakeSimEditView view;
    logic.OnInitDialog(view);
    EXPECT_EQ(view.states[IDC_SIMEDIT_MIN_TIME], CONTROL_DISABLED);
    g_pSettings->MinTime.Set(1);  // changed elsewhere meanwhile: the dialog's value wins
    logic.OnOk(view);
    logic.CommitChange();
    // LaneSkew was never edited and still gets written, with the value 20 that was shown on open.
    EXPECT_EQ(g_pSettings->MinTime.Get(), 4200);
    EXPECT_EQ(g_pSettings->LaneSkew.Get(), 20);
}

TEST_F(SimEditDlgLogic, FileDialogKeepsTypedTextAndACancelKeepsTheName)
{
    g_pSettings->ReplayFile.Set("/old/History.txt");
    CHelpRecordingLogic logic;
    CFakeSimEditView view;
    logic.OnInitDialog(view);
    view.controls.arrNumbers[0] = "3900";
    logic.OnBnClickedButtonFileDlg(view);  // cancelled
    EXPECT_EQ(view.asked, (std::vector<std::string>{"SimReplay", "Select the history file to display",
                                                    "Replay files|*.txt|All Files (*.*)|*.*||"}));
    EXPECT_EQ(view.controls.strReplayFile, "/old/History.txt");
    // The typed number survives the file dialog, cancelled or not, so opening it does not reload
    // the fields from the settings.
    EXPECT_EQ(view.controls.arrNumbers[0], "3900");
    view.strChosen = "/club/History/History2026.txt";
    logic.OnBnClickedButtonFileDlg(view);
    EXPECT_EQ(view.controls.strReplayFile, "/club/History/History2026.txt");
    EXPECT_EQ(view.controls.arrNumbers[0], "3900");
    // The chosen file's folder becomes the start folder for the next dialog under "SimReplay".
    EXPECT_EQ(FileDialogStartFolder("SimReplay"), "/club/History/");
    // A chosen file goes only into the controls, and the settings keep the old name until a
    // commit.
    EXPECT_EQ(g_pSettings->ReplayFile.Get(), "/old/History.txt");
    logic.OnHelp();
    EXPECT_EQ(logic.opened, (std::vector<std::string>{AppContext().GetProgramPath() +
                                                      "BrexovantHelp/BrexovantHelp_Simulation.htm"}));
}

}  // namespace SimEditDlgLogicTests
