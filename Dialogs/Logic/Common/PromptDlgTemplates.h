// The templates of the program's own small windows: the message window, the
// one-line prompt, the high-score name prompt and the error-report
// description, with their control ids, sizes (dialog units), button faces
// and the message window's screen position.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"  // IDOK and IDCANCEL: the ids of the OK and Cancel buttons
#include "Dialogs/Logic/Common/ControlTable.h"

#include <vector>

enum : int {
    // The message window (template 169).
    IDD_MYMSG_DLG = 169,
    IDC_MYMSG_TEXT = 1303,
    // The one-line prompt (template 158).
    IDD_PROMPT_DLG = 158,
    IDC_PROMPT_ANSWER = 1216,
    IDC_PROMPT_TEXT = 1217,
    // The high-score name prompt (template 251).
    IDD_HIGHSCORE_PROMPT_DLG = 251,
    IDC_HIGHSCORE_CONGRATULATIONS = 1498,
    IDC_HIGHSCORE_NAME = 1499,
    IDC_HIGHSCORE_ENTER_NAME = 1500,
    IDC_HIGHSCORE_LANE = 1501,
    // The error-report description (template 272).
    IDD_RTE_DLG = 272,
    IDC_RTE_DESCRIPTION = 1562,
    IDC_RTE_PROMPT = 1563,
};

// Dictionary texts of the windows.
enum : int {
    TXT_OK = 43,
    TXT_CANCEL = 12,
    TXT_HIGHSCORE_TITLE = 749,
    TXT_HIGHSCORE_CONGRATULATIONS = 750,
    TXT_HIGHSCORE_ENTER_NAME = 751,
};

// Where every message window stands on the screen (its size is kept).
enum : int { MYMSG_DLG_LEFT = 625, MYMSG_DLG_TOP = 400 };

// Faces: the message window's OK is the dialogs' pale green, the prompts'
// buttons the stronger green and red; the error-report window has the
// dialogs' own OK and Cancel faces.
constexpr COLORREF CLR_MYMSG_OK_FACE = CLR_OK_FACE;

struct structDlgTemplate
{
    int nWidth = 0;   // client area, dialog units
    int nHeight = 0;
    std::vector<structControlDef> arrControls;
};

const structDlgTemplate& MyMsgDlgTemplate();
const structDlgTemplate& PromptDlgTemplate();
const structDlgTemplate& HighScorePromptDlgTemplate();
const structDlgTemplate& RteDlgTemplate();

// The view command of the file-open dialog that shows its files as thumbnails.
enum : int { FILEDLG_VIEW_THUMBNAILS = 28717 };
