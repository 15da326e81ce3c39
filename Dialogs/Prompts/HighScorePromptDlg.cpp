/*
 * Fills the high-score prompt with its title, the lane text and the name already in m_strName,
 * then focuses the name field; OK reads the typed name back into m_strName.
 */
#include "Dialogs/Prompts/HighScorePromptDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"

CHighScorePromptDlg::CHighScorePromptDlg(QWidget* pParent) : CTemplateDlg(HighScorePromptDlgTemplate(), pParent) {}

bool CHighScorePromptDlg::OnInitDialog()
{
    TRACE_ENTER();
    setWindowTitle(QString::fromStdString(AppContext().GetText(TXT_HIGHSCORE_TITLE)));
    SetDlgItemText(IDC_HIGHSCORE_LANE, m_strLaneText);
    SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    SetDlgItemText(IDC_HIGHSCORE_NAME, m_strName);
    GetDlgItem(IDC_HIGHSCORE_NAME)->setFocus();
    return true;
}

void CHighScorePromptDlg::accept()
{
    // Read before the base accept ends the dialog, so the caller finds the typed name once OK
    // returns.
    m_strName = GetDlgItemText(IDC_HIGHSCORE_NAME);
    CTemplateDlg::accept();
}
