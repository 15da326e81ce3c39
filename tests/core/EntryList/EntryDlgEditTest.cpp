// Editing the entry grid: the walk of popups down a column, the lane flags a
// Lane cell offers, the checks of OK, the buttons, the write-back into the
// entry list and the popup's own rules.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ComboMemory.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDialog.h"
#include "Dialogs/Logic/EntryList/EntryDialogFactory.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/EntryList/FieldEditDlgLogic.h"
#include "EntryDlgFakes.h"
#include "FormatFakes.h"
#include "MainTickFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EntryDlgEditTests {

namespace {
// Looks up dictionary entry n, so expected prompt boxes are compared with the dictionary's own
// text rather than with wording written into the test.
std::string Text(int n)
{
    return CDictionary::GetInstance()->Get(n);
}

// Answers each popup from a script (no answer: Cancel) and keeps what it was given.
class CScriptedFieldEdit : public IFieldEditPrompt
{
public:
    // Each call keeps a copy of the request before answering, so a test sees what every popup was
    // given, the cancelled one included; strText in that copy is still the cell's text before the
    // edit. An empty script and a nullopt entry both return false, which the grid takes as Cancel,
    // and leave request.strText as it came.
    bool EditField(structFieldEditRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty()) return false;
        const std::optional<std::string> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        request.strText = *answer;
        return true;
    }
    // Consumed from the front, one entry per popup; a nullopt cancels exactly that popup, and once
    // the deque runs out every further popup is cancelled too.
    std::deque<std::optional<std::string>> answers;
    std::vector<structFieldEditRequest> requests;
};

// Replaces FindHeatDistribution with a counter, so the distribution is never computed in these
// tests and each test can check exactly which actions ask for it.
class CCountingGrid : public CEntryDlgLogic
{
public:
    using CEntryDlgLogic::CEntryDlgLogic;
    void FindHeatDistribution() override { ++nDistributions; }
    int nDistributions = 0;
};

class CRecordingCommands : public IEntryDlgCommands
{
public:
    // Stands in for the main window's reset: besides counting, it puts Heat and Stint back to 1,
    // which ClearAndResetButtons relies on for the Go buttons and the "=1" heat label.
    void OnButtonResetAll() override
    {
        ++nResets;
        g_pSettings->Heat.Set(1);
        g_pSettings->Stint.Set(1);
    }
    int nResets = 0;
};

using CSurface = CRecordingEntrySurface;

class EntryDlgEditTest : public CFormatTest
{
protected:
    void TearDown() override
    {
        m_pDlg.reset();
        CFormatTest::TearDown();
    }
    // Drivers (name, heat, lane) as the entry list; the grid opened over them.
    CCountingGrid& Open(const std::vector<std::vector<std::string>>& rows, const structFormatTraits& traits = {})
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(static_cast<int>(rows.size()), true);
        // A row shorter than three strings leaves its heat or lane unset, so {"Ann"} is a driver
        // with neither.
        for (size_t i = 0; i < rows.size(); ++i) {
            const int n = static_cast<int>(i);
            pEntries->SetDriver(n, rows[i].at(0));
            if (rows[i].size() > 1) pEntries->SetHeat(n, rows[i][1]);
            if (rows[i].size() > 2) pEntries->SetLane(n, rows[i][2]);
        }
        UseFormat(*m_bed.m_pEngine, traits);
        // The old grid goes before m_list and m_surface are replaced, since it was built over
        // those two objects; both are then reset so no text or state from an earlier Open reaches
        // this one.
        m_pDlg.reset();
        m_list = CReportList();
        m_surface = CSurface();
        m_pDlg = std::make_unique<CCountingGrid>(m_list, m_surface);
        m_pDlg->Setup();
        m_pDlg->OnInitDialog();
        EXPECT_EQ(m_pDlg->nDistributions, 1);  // found as the dialog opens
        // Zeroed after the opening search, so each test counts only what its own actions cause;
        // this is why heat edits are later expected to leave it at 0.
        m_pDlg->nDistributions = 0;
        // Attached after initialisation, so the reset button in every test reaches m_commands and
        // its counter.
        m_pDlg->SetCommands(&m_commands);
        return *m_pDlg;
    }
    // OnNMClickList1, GetListText and SetItem take the physical column this returns, while
    // GetPreLoadData takes the logical column itself; mixing them reads the wrong cell.
    int Col(int nLogical) { return m_pDlg->GetColManager().GetPhysCol(nLogical, false); }
    // Texts of every prompt box shown since the prompt fake was last cleared, in the order they
    // appeared.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> v;
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) v.push_back(call.strText);
        return v;
    }

    CReportList m_list;
    CSurface m_surface;
    CRecordingCommands m_commands;
    std::unique_ptr<CCountingGrid> m_pDlg;
};
}  // namespace

// The walk below opens on row 1, the grid index of Bob, the second driver, and carries on down the
// Heat column until a popup is cancelled.
TEST_F(EntryDlgEditTest, EditWalksDownTheColumnUntilCancel)
{
    CCountingGrid& dlg = Open({{"Ann", "1"}, {"Bob", "1"}, {"Cid", "2"}});
    CScriptedFieldEdit edit;
    // Worked: "5" goes to row 1 and "6" to row 2, and the nullopt cancels the popup on row 3. That
    // cancelled row is the one returned.
    edit.answers = {"5", "6", std::nullopt};
    // Opened by typing "7" on the cell: the first popup starts with it, the
    // next ones with their cells; the walk reports the row it stopped at.
    EXPECT_EQ(dlg.OnNMClickList1(1, Col(eEntryHeat), edit, "7"), 3);
    ASSERT_EQ(edit.requests.size(), 3u);
    EXPECT_EQ(edit.requests[0].strTyped, "7");
    EXPECT_EQ(edit.requests[1].strTyped, "");
    EXPECT_EQ(edit.requests[0].strText, "1");
    // The row label is one-based, so row index 1 shows as "2:", and strDriver carries that row's
    // driver as context.
    EXPECT_EQ(edit.requests[0].strRowLabel, "2:");
    EXPECT_EQ(edit.requests[0].strDriver, "Bob");
    EXPECT_FALSE(edit.requests[0].bDropDown);
    // The cancelled popup still counts as a request. It sits on row 3, below the three entries,
    // and that row keeps its empty heat.
    EXPECT_EQ(edit.requests[2].nRow, 3);
    // An answer lands both in the pre-load data, read by logical column, and in the grid text,
    // read by physical column.
    EXPECT_EQ(dlg.GetPreLoadData(1, eEntryHeat), "5");
    EXPECT_EQ(dlg.GetListText(2, Col(eEntryHeat)), "6");
    EXPECT_EQ(dlg.GetPreLoadData(3, eEntryHeat), "");
    EXPECT_TRUE(dlg.IsListChanged());
    // Heat edits never ask for the distribution; only driver edits and a full clear do in these
    // tests.
    EXPECT_EQ(dlg.nDistributions, 0);

    // The Driver column: drop-down mode, no driver context, the heat
    // distribution found again after each name.
    edit = CScriptedFieldEdit();
    // Two names then an empty script: rows 0 and 1 take "Ann" and "Dee" and the popup on row 2 is
    // cancelled, hence three requests and two distribution searches.
    edit.answers = {"Ann", "Dee"};
    dlg.OnNMClickList1(0, Col(eEntryDriver), edit);
    ASSERT_EQ(edit.requests.size(), 3u);
    EXPECT_TRUE(edit.requests[0].bDropDown && edit.requests[0].bIsDriver && !edit.requests[0].bIsComment);
    EXPECT_EQ(edit.requests[0].strDriver, "");
    EXPECT_EQ(dlg.GetPreLoadData(1, eEntryDriver), "Dee");
    EXPECT_EQ(dlg.nDistributions, 2);
    // The Comment column: drop-down with the row's driver.
    edit = CScriptedFieldEdit();
    // With no answers the first popup is cancelled at once, yet its request already carries the
    // drop-down flag and the row's driver.
    dlg.OnNMClickList1(2, Col(eEntryComment), edit);
    ASSERT_EQ(edit.requests.size(), 1u);
    EXPECT_TRUE(edit.requests[0].bDropDown && edit.requests[0].bIsComment);
    EXPECT_EQ(edit.requests[0].strDriver, "Cid");

    // Lead laps: "," becomes "."; a lane without a number warns and is kept.
    edit = CScriptedFieldEdit();
    // One popup accepted, the next cancelled; the comma is turned into a point before the value is
    // stored.
    edit.answers = {"1,5"};
    dlg.OnNMClickList1(0, Col(eEntryOffsetLaps), edit);
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryOffsetLaps), "1.5");
    edit = CScriptedFieldEdit();
    // Rows 0, 1 and 2 take "Red", "" and "0" before the fourth popup is cancelled; the three
    // answers give two identical boxes, and rows 0 and 2 keep what was typed.
    edit.answers = {"Red", "", "0"};
    dlg.OnNMClickList1(0, Col(eEntryLane), edit);
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryLane), "Red");
    EXPECT_EQ(dlg.GetPreLoadData(2, eEntryLane), "0");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(471), Text(471)}));
}

TEST_F(EntryDlgEditTest, EditStopsAfterTheLastRowAndOutsideTheRows)
{
    // An empty list still gives a grid of 350 rows, indexes 0 to 349, as the checks at the end
    // show.
    CCountingGrid& dlg = Open({});
    CScriptedFieldEdit edit;
    edit.answers = {"a", "b", "c"};
    // Worked: from row 348, "a" goes to row 348 and "b" to row 349. With no row 350 the walk ends
    // there and returns 349, so "c" is never asked for and nothing is cancelled.
    EXPECT_EQ(dlg.OnNMClickList1(348, Col(eEntryHeat), edit), 349);
    EXPECT_EQ(edit.requests.size(), 2u);
    EXPECT_EQ(dlg.GetPreLoadData(349, eEntryHeat), "b");
    // Rows 350 and -1 lie outside the rows, columns -1 and 40 outside the columns; each click
    // returns -1 without a popup, so the script's "x" stays unused.
    for (const auto& [nRow, nCol] : std::vector<std::pair<int, int>>{{350, 0}, {-1, 0}, {0, -1}, {0, 40}}) {
        CScriptedFieldEdit none;
        none.answers = {"x"};
        EXPECT_EQ(dlg.OnNMClickList1(nRow, nCol, none), -1) << nRow << "," << nCol;
        EXPECT_TRUE(none.requests.empty()) << nRow << "," << nCol;
    }
    // The only filled cell is row 349's heat and the last row reports 349; the clicks outside the
    // grid add nothing.
    EXPECT_EQ(dlg.GetLastRow(), 349);
    EXPECT_EQ(m_list.GetItemCount(), 350);
}

TEST_F(EntryDlgEditTest, LaneFlags)
{
    // Index k of the flags stands for lane k+1, so eight lanes give offered indexes 0 to 7 in most
    // cases below.
    g_pSettings->NumberOfLanes.Set(8);
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::string>> rows;  // driver, heat, lane
        int nRow;
        std::vector<int> offered, taken;  // indexes 0..15
        std::function<void()> settings;
    };
    auto Drivers = [](int n, const std::string& strHeat) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < n; ++i) rows.push_back({"D" + std::to_string(i), strHeat, ""});
        return rows;
    };
    // Sets the lane of the first rows only; lanes must not be longer than rows.
    auto WithLanes = [&](std::vector<std::vector<std::string>> rows, const std::vector<std::string>& lanes) {
        for (size_t i = 0; i < lanes.size(); ++i) rows[i][2] = lanes[i];
        return rows;
    };
    // Worked: rows 0 to 3 on lanes 1 to 4 mark indexes 0 to 3 taken for row 4, with "1 (Red)"
    // counting as lane 1. Moving rows 0 and 1 to heat 2 frees their lanes for row 4. A lane on row
    // 5 takes nothing from row 2 above it. Ten drivers in one heat offer 0 to 9, and lane "9"
    // takes index 8. LaneRotation[2] at 0 drops index 2.
    const std::vector<Case> cases = {
        {"lanes 1 to 4 above in the heat", WithLanes(Drivers(6, "1"), {"1 (Red)", "2", "3", "4"}), 4,
         {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3}, {}},
        {"another heat takes nothing", [&] {
             auto rows = WithLanes(Drivers(6, "1"), {"1", "2"});
             rows[0][1] = rows[1][1] = "2";
             return rows;
         }(), 4, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}},
        {"rows below take nothing", WithLanes(Drivers(6, "1"), {"", "", "", "", "", "1"}), 2,
         {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}},
        {"ten in the heat: places #1 and #2", WithLanes(Drivers(10, "1"), {"9"}), 5,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {8}, {}},
        {"lane 3 not in use", Drivers(3, "1"), 1, {0, 1, 3, 4, 5, 6, 7}, {},
         [] { g_pSettings->LaneRotation[2].Set(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting lives across the loop, so lane 3 is put back in use before each case;
        // otherwise a case's 0 would reach every case after it.
        g_pSettings->LaneRotation[2].Set(3);
        if (c.settings) c.settings();
        CCountingGrid& dlg = Open(c.rows);
        structFieldEditRequest request;
        // Fills arrOffered and arrTaken for the given row from the rows above it in the same heat,
        // as the cases show.
        dlg.GetLaneFlags(c.nRow, request);
        std::vector<int> offered, taken;
        // All sixteen flags are read, beyond the eight lanes, so a stray flag past the offered
        // ones shows up as a mismatch.
        for (int k = 0; k < 16; ++k) {
            if (request.arrOffered[k]) offered.push_back(k);
            if (request.arrTaken[k]) taken.push_back(k);
        }
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(taken, c.taken);
        // The popup of a Lane cell gets the same flags.
        CScriptedFieldEdit edit;
        // No answers are scripted, so the Lane popup is asked once and cancelled.
        dlg.OnNMClickList1(c.nRow, Col(eEntryLane), edit);
        ASSERT_EQ(edit.requests.size(), 1u);
        // Only arrOffered is compared with the popup's copy.
        EXPECT_TRUE(std::equal(std::begin(request.arrOffered), std::end(request.arrOffered),
                               std::begin(edit.requests[0].arrOffered)));
    }
}

TEST_F(EntryDlgEditTest, OkChecks)
{
    g_pSettings->NumberOfLanes.Set(8);
    struct Case
    {
        const char* name;
        std::string strMax;
        std::vector<std::string> lanes;  // lanes of the drivers Ann, Bob
        long nDurationStyle;
        std::string strBox;  // "" when OK passes
    };
    // Worked: maxima 0, 257, "8a" and empty are refused with box 175 while 256 passes. Lane 9 on
    // eight lanes passes with RaceDurationStyle 0 but gives box 525 with 1. Lane 0 and "Red" give
    // box 704. An empty lane passes.
    const std::vector<Case> cases = {
        {"all well", "8", {"1 (Red)", "2"}, 0, ""},
        {"max 0", "0", {"1", "2"}, 0, Text(175)},
        {"max 257", "257", {"1", "2"}, 0, Text(175)},
        {"max 8a", "8a", {"1", "2"}, 0, Text(175)},
        {"max empty", "", {"1", "2"}, 0, Text(175)},
        {"max 256", "256", {"1", "2"}, 0, ""},
        {"round robin lane 9", "8", {"9", "1"}, 0, ""},
        {"round robin when racing laps", "8", {"9", "1"}, 1, Text(525)},
        {"lane 0", "8", {"0", "1"}, 0, Text(704)},
        {"lane without a number", "8", {"Red", "1"}, 0, Text(704)},
        {"empty lane", "8", {"", "1"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSettings->RaceDurationStyle.Set(c.nDurationStyle);
        CCountingGrid& dlg = Open({{"Ann", "1", c.lanes[0]}, {"Bob", "1", c.lanes[1]}});
        // Written after Open so it replaces whatever the dialog put into the field on opening; OK
        // reads this text.
        m_surface.texts[IDC_ENT_MAX_DRIVERS] = c.strMax;
        m_bed.m_prompt.Clear();
        // OnOK returns true exactly when no box is expected.
        EXPECT_EQ(dlg.OnOK(), c.strBox.empty());
        EXPECT_EQ(Boxes(), c.strBox.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.strBox});
        // Only a refused maximum moves the focus, to the maximum field; other refusals leave
        // nFocus at 0.
        EXPECT_EQ(m_surface.nFocus, c.strBox == Text(175) ? IDC_ENT_MAX_DRIVERS : 0);
    }
    // A lane not in use in a row with a driver is refused.
    g_pSettings->RaceDurationStyle.Set(0);
    // LaneRotation[1] at 0 takes lane 2 out of use, and Ann sits in lane 2.
    g_pSettings->LaneRotation[1].Set(0);
    CCountingGrid& dlg = Open({{"Ann", "1", "2"}});
    m_surface.texts[IDC_ENT_MAX_DRIVERS] = "8";
    m_bed.m_prompt.Clear();
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(704)});
}

TEST_F(EntryDlgEditTest, HeatRaceWithoutHeatsAsksFirst)
{
    // Cancel first, then OK: OnOK succeeds only when the question is answered with IDOK, and Ann
    // is given no heat in either run.
    for (int nAnswer : {IDCANCEL, IDOK}) {
        CCountingGrid& dlg = Open({{"Ann"}}, {1, 1, false, false, true});
        m_surface.texts[IDC_ENT_MAX_DRIVERS] = "8";
        m_bed.m_prompt.Clear();
        m_bed.m_prompt.QueueAnswer(nAnswer);
        EXPECT_EQ(dlg.OnOK(), nAnswer == IDOK);
        const auto calls = m_bed.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].strText, Text(176));
        // The question offers OK and Cancel, with Cancel as the default button.
        EXPECT_EQ(calls[0].nFlags, static_cast<unsigned>(MB_OKCANCEL | MB_DEFBUTTON2));
    }
    // With a heat the question is not asked; comments in use are noted.
    CCountingGrid& dlg = Open({{"Ann", "1"}}, {1, 1, false, false, true});
    m_surface.texts[IDC_ENT_MAX_DRIVERS] = "8";
    dlg.SetItem(0, Col(eEntryComment), "fast");
    m_bed.m_prompt.Clear();
    EXPECT_TRUE(dlg.OnOK());
    EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
    // OK with this comment in the grid sets CommentsInUse.
    EXPECT_TRUE(g_pSettings->CommentsInUse.Get());
}

TEST_F(EntryDlgEditTest, ClearAndResetButtons)
{
    // Both rows are in heat 2 and Ann has a comment. Clearing all but the name keeps driver and
    // comment, empties heat and lane, and searches no distribution.
    CCountingGrid& dlg = Open({{"Ann", "2", "1"}, {"Bob", "2", "2"}});
    dlg.SetItem(0, Col(eEntryComment), "fast");
    dlg.OnBnClickedClearAllButName();
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryDriver), "Ann");
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryComment), "fast");
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryHeat), "");
    EXPECT_EQ(dlg.GetListText(1, Col(eEntryLane)), "");
    EXPECT_EQ(dlg.nDistributions, 0);
    // Clear all also empties driver and comment, searches the distribution once and marks the list
    // changed.
    dlg.OnBnClickedClearall();
    EXPECT_EQ(dlg.GetPreLoadData(0, eEntryDriver), "");
    EXPECT_EQ(dlg.GetListText(0, Col(eEntryComment)), "");
    EXPECT_EQ(dlg.nDistributions, 1);
    EXPECT_TRUE(dlg.IsListChanged());

    // Reset: the main window's reset, then the Go buttons by Heat and Stint.
    g_pSettings->Heat.Set(3);
    g_pSettings->Round.Set(2);
    // Heat 3 and Round 2 before opening leave Go qualify disabled; the recorded reset sets Heat
    // and Stint to 1, after which both Go buttons are enabled and the heat label holds "=1".
    Open({{"Ann"}});
    EXPECT_EQ(m_surface.states[IDC_ENT_GOQUAL], CONTROL_DISABLED);
    m_pDlg->OnBnClickedReset();
    EXPECT_EQ(m_commands.nResets, 1);
    EXPECT_EQ(m_surface.states[IDC_ENT_GOQUAL], CONTROL_ENABLED);
    EXPECT_EQ(m_surface.states[IDC_ENT_GORACE], CONTROL_ENABLED);
    EXPECT_NE(m_surface.texts[IDC_ENT_HEAT_LABEL].find("=1"), std::string::npos);
}

TEST_F(EntryDlgEditTest, GoQualifyAndGoHeatRace)
{
    Open({{"Ann", "1"}});
    ResetFormat();
    m_surface.texts[IDC_ENT_MAX_DRIVERS] = "8";
    g_pSettings->RaceDurationStyle.Set(0);
    // Go qualify passes OK here, switches to qualifying, sets the watch to remaining time and
    // marks the race type changed.
    EXPECT_TRUE(m_pDlg->OnBnClickedGoqual());
    EXPECT_EQ(m_bed.m_pEngine->GetRaceType(), eRaceTypeQualifying);
    EXPECT_EQ(CWatch::GetInstance()->GetDisplayMode(), CWatch::eDisplayRemaining);
    EXPECT_TRUE(m_pDlg->IsRaceTypeChanged());

    g_pSettings->RaceDurationStyle.Set(2);
    m_surface.texts[IDC_ENT_MAX_DRIVERS] = "0";  // OK refuses: the switch stays
    // The switch to the heat race and to elapsed time has already happened when OK refuses the
    // "0", so both stay though the call returns false.
    EXPECT_FALSE(m_pDlg->OnBnClickedGoRace());
    EXPECT_EQ(m_bed.m_pEngine->GetRaceType(), eRaceTypeHeatRace);
    EXPECT_EQ(CWatch::GetInstance()->GetDisplayMode(), CWatch::eDisplayElapsed);
}

namespace {
// The entry dialog without a window: DoModal runs the test's script.
class CScriptedEntryDialog : public IEntryDialog
{
public:
    // m_list and m_surface are declared before m_logic, so they exist when m_logic is built over
    // them; reordering the members would hand it objects not yet constructed.
    CScriptedEntryDialog(std::function<int(CEntryDlgLogic&)> fnRun) : m_logic(m_list, m_surface), m_fnRun(fnRun) {}
    CEntryDlgLogic& Logic() override { return m_logic; }
    // Initialises the logic as a shown dialog would, then lets the script act and returns its
    // value as the dialog's result.
    int DoModal() override
    {
        m_logic.OnInitDialog();
        return m_fnRun(m_logic);
    }
    CReportList m_list;
    CSurface m_surface;
    CEntryDlgLogic m_logic;
    std::function<int(CEntryDlgLogic&)> m_fnRun;
};

class CScriptedFactory : public IEntryDialogFactory
{
public:
    // Commands are attached before the dialog is handed back, so a reset pressed inside the script
    // reaches the test's m_commands.
    std::unique_ptr<IEntryDialog> CreateEntryDialog(IEntryDlgCommands& commands) override
    {
        auto pDlg = std::make_unique<CScriptedEntryDialog>(fnRun);
        pDlg->Logic().SetCommands(&commands);
        return pDlg;
    }
    std::function<int(CEntryDlgLogic&)> fnRun;
};

class CCompleteSetupView : public CFakeTickView
{
public:
    // Records each call's two flags in order, so a test sees whether and how the setup was
    // completed.
    void CompleteSetup(bool bResetAll, bool bClearStint) override { calls.emplace_back(bResetAll, bClearStint); }
    std::vector<std::pair<bool, bool>> calls;
};
}  // namespace

TEST_F(EntryDlgEditTest, WriteBackAfterOkOnly)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->RemoveAll();
    // One entry, "Old", that Cancel must leave as it is.
    pEntries->SetCount(1, true);
    pEntries->SetDriver(0, "Old");
    UseFormat(*m_bed.m_pEngine, {2, 1});
    g_pSettings->MaxDriversPerHeat.Set(4);
    g_pSettings->QualMode.Set(2);  // bye times are kept
    CScriptedFactory factory;
    CCompleteSetupView view;
    bool bOpenInside = false;

    // Cancel: the entry list and the maximum stay; the reset pressed meanwhile stays done.
    factory.fnRun = [&](CEntryDlgLogic& dlg) {
        // True only if the engine's flag is 1 while the dialog runs; after the call it must be
        // back at 0.
        bOpenInside = m_bed.m_pEngine->bEntryDialogOpen == 1;
        // An edit inside the dialog that Cancel must discard.
        dlg.SetItem(3, 0, "New");
        // The reset acts at once through the commands, so it counts even though the dialog is then
        // cancelled.
        dlg.OnBnClickedReset();
        return IDCANCEL;
    };
    EXPECT_EQ(EntrylistActualWork(*m_bed.m_pEngine, view, factory, m_commands, false, ""), IDCANCEL);
    EXPECT_TRUE(bOpenInside);
    EXPECT_EQ(m_bed.m_pEngine->bEntryDialogOpen, 0);
    EXPECT_EQ(m_commands.nResets, 1);
    EXPECT_EQ(pEntries->GetCount(), 1);
    EXPECT_EQ(pEntries->GetDriver(0), "Old");
    EXPECT_EQ(g_pSettings->MaxDriversPerHeat.Get(), 4);
    EXPECT_TRUE(view.calls.empty());

    // OK: rows 0, 5 and 7 become entries 0, 1 and 2.
    factory.fnRun = [&](CEntryDlgLogic& dlg) {
        auto Col = [&](int n) { return dlg.GetColManager().GetPhysCol(n, false); };
        const std::pair<int, std::string> rows[] = {{0, "Ann"}, {5, "Bob"}, {7, "Cid"}};
        dlg.SetItem(0, Col(eEntryDriver), "");
        for (const auto& [nRow, strName] : rows) {
            dlg.SetItem(nRow, Col(eEntryDriver), strName);
            // Each row's heat is its own index, so the written heats show which grid row each
            // entry came from.
            dlg.SetItem(nRow, Col(eEntryHeat), std::to_string(nRow));
            // The column after eEntryRaceResult is read back below as race result 2.
            dlg.SetItem(nRow, Col(eEntryRaceResult + 1), strName + "2");
            dlg.SetItem(nRow, Col(eEntryQualByeTime), "1:00");
        }
        // Row 6 has a heat but no driver, so it is dropped: only rows with a driver become
        // entries, in grid order, with the gaps closed.
        dlg.SetItem(6, Col(eEntryHeat), "no driver");
        // UpdateData(false) runs first, so the "0" typed afterwards is what UpdateData(true) reads
        // back.
        dlg.UpdateData(false);
        static_cast<CSurface&>(dlg.Surface()).texts[IDC_ENT_MAX_DRIVERS] = "0";
        dlg.UpdateData(true);
        return IDOK;
    };
    // OK writes the grid back, raises the typed 0 to a maximum of 1 and completes the setup once
    // with false and true.
    EXPECT_EQ(EntrylistActualWork(*m_bed.m_pEngine, view, factory, m_commands, false, ""), IDOK);
    EXPECT_EQ(m_bed.m_pEngine->bEntryDialogOpen, 0);
    ASSERT_EQ(pEntries->GetCount(), 3);
    const char* const names[] = {"Ann", "Bob", "Cid"};
    const char* const heats[] = {"0", "5", "7"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pEntries->GetDriver(k), names[k]);
        EXPECT_EQ(pEntries->GetHeat(k), heats[k]);
        EXPECT_EQ(pEntries->GetRaceResult(k, 2), std::string(names[k]) + "2");
        EXPECT_EQ(pEntries->GetQualByeTime(k), "1:00");
    }
    EXPECT_EQ(g_pSettings->MaxDriversPerHeat.Get(), 1);  // at least 1
    // The race type is not free practice: the setup is completed.
    EXPECT_EQ(view.calls, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

// The popup's rules over the column kinds.
TEST_F(EntryDlgEditTest, FieldEditPopupRules)
{
    g_pSettings->NumberOfLanes.Set(8);
    structFieldEditRequest lane;
    // Ten places offered on an eight-lane track, with indexes 1 and 8 taken.
    for (int k = 0; k < 10; ++k) lane.arrOffered[k] = true;
    lane.arrTaken[1] = lane.arrTaken[8] = true;
    CFieldEditDlgLogic laneLogic(lane);
    EXPECT_FALSE(laneLogic.IsDropDown());
    EXPECT_FALSE(laneLogic.IsHelpShown());
    // A free lane button shows its number padded with spaces on the lane's colour.
    const structLaneButton free1 = laneLogic.LaneButton(0);
    EXPECT_TRUE(free1.bShown);
    EXPECT_EQ(free1.strText, " 1 ");
    EXPECT_EQ(free1.clrFace, static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(0)));
    EXPECT_EQ(laneLogic.LaneButton(1).strText, "");  // taken: blank, still shown
    EXPECT_TRUE(laneLogic.LaneButton(1).bShown);
    EXPECT_EQ(laneLogic.LaneButton(8).strText, "");
    // Index 9, the second place past the eight lanes, reads "#2" on a grey face; index 8, the
    // first, is taken and so blank.
    EXPECT_EQ(laneLogic.LaneButton(9).strText, "#2");
    EXPECT_EQ(laneLogic.LaneButton(9).clrFace, RGB(200, 200, 200));
    // Index 10 is not offered and so not shown.
    EXPECT_FALSE(laneLogic.LaneButton(10).bShown);
    EXPECT_TRUE(laneLogic.IsSitoutShown());
    // The logic reads the request it was built over, so index 9 marked taken afterwards changes
    // the answer at once.
    lane.arrTaken[9] = true;
    EXPECT_FALSE(laneLogic.IsSitoutShown());
    // What the buttons store: the lane with its colour, a place after the lanes.
    EXPECT_EQ(CFieldEditDlgLogic::LaneButtonText(1), "2 (White)");
    EXPECT_EQ(CFieldEditDlgLogic::LaneButtonText(8), "9");
    EXPECT_EQ(CFieldEditDlgLogic::LaneButtonText(9), "10");

    structFieldEditRequest driver;
    driver.bDropDown = driver.bIsDriver = true;
    CFieldEditDlgLogic driverLogic(driver);
    EXPECT_TRUE(driverLogic.IsDropDown());
    EXPECT_TRUE(driverLogic.IsHelpShown());
    EXPECT_FALSE(driverLogic.IsSitoutShown());
    // A driver popup shows none of the sixteen lane buttons.
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(driverLogic.LaneButton(k).bShown);
    // M+ on a remembered name moves it to the top.
    CComboMemory memory;
    // The second "Ann" leaves one copy, at the top, so three adds fill two slots and the third
    // stays empty.
    memory.Add("Ann", driverLogic.MemoryList());
    memory.Add("Bob", driverLogic.MemoryList());
    memory.Add("Ann", driverLogic.MemoryList());
    EXPECT_EQ(g_pSettings->DriverName[0].Get(), "Ann");
    EXPECT_EQ(g_pSettings->DriverName[1].Get(), "Bob");
    EXPECT_EQ(g_pSettings->DriverName[2].Get(), "");
    structFieldEditRequest comment;
    comment.bDropDown = comment.bIsComment = true;
    CFieldEditDlgLogic commentLogic(comment);
    // A comment popup's memory is the DriverComment settings, not the driver names.
    memory.Add("fast", commentLogic.MemoryList());
    EXPECT_EQ(g_pSettings->DriverComment[0].Get(), "fast");
    EXPECT_FALSE(commentLogic.IsHelpShown());
}

}  // namespace EntryDlgEditTests
