#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

namespace {
using K = EControlKind;

structControlDef PromptRow(int nId, K eKind, int x, int y, int cx, int cy, int nTextId, const char* pszText, unsigned nStyle)
{
    return {nId, eKind, x, y, cx, cy, nTextId, pszText, nStyle, NOANCHOR, NOANCHOR};
}
}  // namespace

const structDlgTemplate& MyMsgDlgTemplate()
{
    // The text has room for five lines of the width, with a line to spare
    // for one that wraps.
    static const structDlgTemplate s_template{
        260, 82,
        {
            PromptRow(IDC_MYMSG_TEXT, K::Label, 10, 8, 240, 48, 0, "", BXS_MULTILINE),
            PromptRow(IDOK, K::ColorButton, 105, 62, 50, 14, 0, "OK", BXS_DEFAULT),
        }};
    return s_template;
}

const structDlgTemplate& PromptDlgTemplate()
{
    static const structDlgTemplate s_template{
        220, 78,
        {
            PromptRow(IDC_PROMPT_TEXT, K::Label, 10, 8, 200, 20, 0, "", BXS_MULTILINE),
            PromptRow(IDC_PROMPT_ANSWER, K::Edit, 10, 32, 200, 13, 0, "", 0),
            PromptRow(IDOK, K::ColorButton, 52, 56, 50, 14, TXT_OK, nullptr, BXS_DEFAULT),
            PromptRow(IDCANCEL, K::ColorButton, 118, 56, 50, 14, TXT_CANCEL, nullptr, 0),
        }};
    return s_template;
}

const structDlgTemplate& HighScorePromptDlgTemplate()
{
    static const structDlgTemplate s_template{
        230, 100,
        {
            PromptRow(IDC_HIGHSCORE_CONGRATULATIONS, K::Label, 10, 8, 210, 10, TXT_HIGHSCORE_CONGRATULATIONS, nullptr,
                BXS_CENTER | BXS_BOLD),
            PromptRow(IDC_HIGHSCORE_LANE, K::Label, 10, 22, 210, 10, 0, "Lane = 1 (Red)", BXS_CENTER),
            PromptRow(IDC_HIGHSCORE_ENTER_NAME, K::Label, 10, 40, 210, 10, TXT_HIGHSCORE_ENTER_NAME, nullptr, 0),
            PromptRow(IDC_HIGHSCORE_NAME, K::Edit, 10, 52, 210, 13, 0, "", 0),
            PromptRow(IDOK, K::ColorButton, 90, 76, 50, 14, TXT_OK, nullptr, BXS_DEFAULT),
        }};
    return s_template;
}

const structDlgTemplate& RteDlgTemplate()
{
    static const structDlgTemplate s_template{
        280, 150,
        {
            PromptRow(IDC_RTE_PROMPT, K::Label, 10, 8, 260, 48, 0, "", BXS_MULTILINE),
            PromptRow(IDC_RTE_DESCRIPTION, K::Edit, 10, 60, 260, 60, 0, "", BXS_MULTILINE),
            PromptRow(IDOK, K::ColorButton, 82, 128, 50, 14, 0, "OK", BXS_DEFAULT),
            PromptRow(IDCANCEL, K::ColorButton, 148, 128, 50, 14, 0, "Cancel", 0),
        }};
    return s_template;
}
