// The reset dialog's logic without its window: the choices it offers and
// the result each one stores.
#include "DialogViewFakes.h"
#include "Dialogs/Logic/RaceDay/ResetDlgLogic.h"
#include "RaceDay/RaceDayDlgLogicTest.h"

#include <gtest/gtest.h>

namespace ResetDlgLogicTests {

class ResetDlgLogic : public CRaceDayDlgLogicTest
{
};

TEST_F(ResetDlgLogic, ResetDialogButtonsAndResults)
{
    // Heat and stint not allowed: only do-not-reset, all and checkpoint enabled.
    for (bool bAllowed : {false, true}) {
        SCOPED_TRACE(bAllowed);
        CResetDlgLogic logic;
        logic.m_bHeatResetAllowed = logic.m_bStintResetAllowed = bAllowed;
        CRecordingDialogView view(ResetDlgTemplate().arrControls);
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

}  // namespace ResetDlgLogicTests
