/*
 * Fills the one-line prompt from the caller's title, question and default answer, puts the keys in
 * the answer field, and stores the typed answer only when OK accepts it.
 */
#include "Dialogs/Prompts/PromptDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

CPromptDlg::CPromptDlg(QWidget* pParent) : CTemplateDlg(PromptDlgTemplate(), pParent) {}

bool CPromptDlg::OnInitDialog()
{
    TRACE_ENTER();
    setWindowTitle(QString::fromStdString(m_strTitle));
    SetDlgItemText(IDC_PROMPT_TEXT, m_strPrompt);
    SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    SetButtonFace(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    SetDlgItemText(IDC_PROMPT_ANSWER, m_strAnswer);
    GetDlgItem(IDC_PROMPT_ANSWER)->setFocus();
    return true;
}

void CPromptDlg::accept()
{
    // Read before the base accept ends the dialog; after Cancel, m_strAnswer still holds the
    // caller's default.
    m_strAnswer = GetDlgItemText(IDC_PROMPT_ANSWER);
    CTemplateDlg::accept();
}
