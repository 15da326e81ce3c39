// The lap-correction dialog behind its window: per lane a field that adds a
// lap, one that subtracts a lap, one that clears the counter (after the main
// window asks) and a stop-and-go toggle with the lane's remaining penalty.
// It counts nothing itself: every action is one of the main window's lane
// commands, the same ones the hot keys give. While the dialog is active the
// hot keys are the main window's.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"

class CBrexovantDlgLogic;
class CMainDlgCommands;

enum : int {
    IDD_CORRECTION_DLG = 194,
    IDC_CORRECTION_PLUS1 = 1106,    // to 1113, lanes 1-8: add a lap
    IDC_CORRECTION_MINUS1 = 1114,   // to 1121: subtract a lap
    IDC_CORRECTION_RESET1 = 1122,   // to 1129: clear the counter
    IDC_CORRECTION_SNG1 = 1130,     // to 1137: stop-and-go
    IDC_CORRECTION_GROUP_ADD = 1348,
    IDC_CORRECTION_GROUP_SUBTRACT = 1349,
    IDC_CORRECTION_GROUP_CLEAR = 1350,
    IDC_CORRECTION_GROUP_SNG = 1351,
    IDC_CORRECTION_PICTURE_ADD = 1383,
    IDC_CORRECTION_PICTURE_SUBTRACT = 1384,
    IDC_CORRECTION_PICTURE_CLEAR = 1385,
    IDC_CORRECTION_PICTURE_SNG = 1386,
    IDC_CORRECTION_LEGEND = 1510,
    CORRECTION_LANES = 8,
};

// The statics of the lanes' remaining stop-and-go time.
inline constexpr int CORRECTION_SNG_TIME_IDS[CORRECTION_LANES] = {1504, 1505, 1506, 1507, 1508, 1509, 1512, 1513};

const structDlgTemplate& CorrectionDlgTemplate();

// Where the lap-correction dialog opens, so that the director sees what a
// click changes: its window rectangle (nWidth x nHeight with its frame) on the
// screen, over none of the lane rows in use (rcRows) where there is room
// below, beside or above them; else beside the lanes' counters (rcCounters:
// lane number, name, position, laps and total) over none of them; else where
// it covers the least of the counters and then of the rows. All rectangles in
// screen coordinates.
structRect CorrectionDlgPlacement(const structRect& rcScreen, const structRect& rcRows, const structRect& rcCounters,
                                  int nWidth, int nHeight);

class CCorrectionDlgLogic
{
public:
    CCorrectionDlgLogic(IDialogView& view, CBrexovantDlgLogic& main, CMainDlgCommands& commands);

    // Title, headings, the lanes in use with their colours and texts, the
    // stop-and-go controls as offered, the OK face.
    void InitDialog();
    // Stop-and-go is offered for the heat race and its variants, the simple
    // race and the high score, while the race is idle or running.
    bool IsStopAndGoOffered() const;

    void OnBnClickedButtonPlus(int nLane);
    void OnBnClickedButtonMinus(int nLane);
    // The main window asks before the counter is cleared.
    void OnBnClickedButtonReset(int nLane);
    // One penalty, then two, then none.
    void OnBnClickedButtonStopAndGo_n(int nLane);
    void ShowRemainingStopAndGoTime(int nLane);
    // A click on one of the 32 lane fields.
    void OnClicked(int nId);
    // The hot keys while the dialog is active and not minimised.
    void OnActivation(bool bActiveAndShown);

private:
    IDialogView& m_view;
    CBrexovantDlgLogic& m_main;
    CMainDlgCommands& m_commands;
};
