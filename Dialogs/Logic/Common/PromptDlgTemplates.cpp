/*
 * Builds each of the four small windows' templates once, as a function-local static on first call,
 * and hands out a reference to it, so all callers share one instance for the program's life. Each
 * control row gives id, kind, position and size in dialog units, then either a dictionary text
 * number with a null literal or 0 with a literal text, and style flags.
 */
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

namespace {
using K = EControlKind;
}  // namespace

const structDlgTemplate& MyMsgDlgTemplate()
{
    // The text has room for five lines of the width, with a line to spare
    // for one that wraps.
    static const structDlgTemplate s_template{
        260, 82,
        {
            {IDC_MYMSG_TEXT, K::Label, 10, 8, 240, 48, 0, "", BXS_MULTILINE},
            {IDOK, K::ColorButton, 105, 62, 50, 14, 0, "OK", BXS_DEFAULT},
        }};
    return s_template;
}

// The two buttons are each 50 units wide and centred as a pair: OK spans 52 to 102 and Cancel 118
// to 168, leaving 52 units on both sides of the 220-unit client area.
const structDlgTemplate& PromptDlgTemplate()
{
    static const structDlgTemplate s_template{
        220, 78,
        {
            {IDC_PROMPT_TEXT, K::Label, 10, 8, 200, 20, 0, "", BXS_MULTILINE},
            {IDC_PROMPT_ANSWER, K::Edit, 10, 32, 200, 13, 0, "", 0},
            {IDOK, K::ColorButton, 52, 56, 50, 14, TXT_OK, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 118, 56, 50, 14, TXT_CANCEL, nullptr, 0},
        }};
    return s_template;
}

// The single OK button is centred: 90 + 50 = 140, leaving 90 units on the right of the 230-unit
// width as on the left.
const structDlgTemplate& HighScorePromptDlgTemplate()
{
    static const structDlgTemplate s_template{
        230, 100,
        {
            {IDC_HIGHSCORE_CONGRATULATIONS, K::Label, 10, 8, 210, 10, TXT_HIGHSCORE_CONGRATULATIONS, nullptr,
             BXS_CENTER | BXS_BOLD},
            {IDC_HIGHSCORE_LANE, K::Label, 10, 22, 210, 10, 0, "Lane = 1 (Red)", BXS_CENTER},
            {IDC_HIGHSCORE_ENTER_NAME, K::Label, 10, 40, 210, 10, TXT_HIGHSCORE_ENTER_NAME, nullptr, 0},
            {IDC_HIGHSCORE_NAME, K::Edit, 10, 52, 210, 13, 0, "", 0},
            {IDOK, K::ColorButton, 90, 76, 50, 14, TXT_OK, nullptr, BXS_DEFAULT},
        }};
    return s_template;
}

// The buttons mirror the prompt's layout in a wider window: 82 to 132 and 148 to 198, so 280 - 198
// = 82 units on each side.
const structDlgTemplate& RteDlgTemplate()
{
    static const structDlgTemplate s_template{
        280, 150,
        {
            {IDC_RTE_PROMPT, K::Label, 10, 8, 260, 48, 0, "", BXS_MULTILINE},
            {IDC_RTE_DESCRIPTION, K::Edit, 10, 60, 260, 60, 0, "", BXS_MULTILINE},
            {IDOK, K::ColorButton, 82, 128, 50, 14, 0, "OK", BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 148, 128, 50, 14, 0, "Cancel", 0},
        }};
    return s_template;
}
