// The reset dialog behind its window: it asks how far a running race goes
// back (not at all, the last lane change, the heat's first stint, the start
// of the race, or a saved checkpoint) and only stores the choice; the main
// window's reset function carries it out. Escape and the close box leave the
// stored result at "do not reset".
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <functional>

enum : int {
    IDD_RESET_DLG = 232,
    IDC_RESET_NONE = 1106,
    IDC_RESET_ALL = 1107,
    IDC_RESET_HEAT = 1226,
    IDC_RESET_STINT = 1227,
    IDC_RESET_CHECKPOINT = 1228,
};

// The stored results (also the window's end values); 3 is not used.
enum : int {
    RESET_NONE = 0,
    RESET_ALL = 1,
    RESET_HEAT = 2,
    RESET_STINT = 4,
    RESET_CHECKPOINT = 5,
};

const structDlgTemplate& ResetDlgTemplate();

class CResetDlgLogic
{
public:
    // Texts, faces, and the heat and stint buttons disabled when not allowed.
    void InitDialog(IDialogView& view);
    // A button: true when the dialog ends (its end value is the stored
    // result). The checkpoint button asks the chooser first and ends only
    // when a checkpoint was chosen.
    bool OnButton(int nId);

    // Set by the caller from the race format before the dialog runs.
    bool m_bHeatResetAllowed = false;
    bool m_bStintResetAllowed = false;
    // The checkpoint chooser: true with the chosen slot, false when cancelled.
    std::function<bool(int& nSlot)> m_fnChooseCheckPoint;

    int GetResult() const { return m_nResult; }
    int GetChosenCheckPoint() const { return m_nChosenCheckPoint; }

private:
    int m_nChosenCheckPoint = 0;
    int m_nResult = RESET_NONE;
};
