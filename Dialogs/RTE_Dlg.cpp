/*
 * Asks for a problem description: the prompt is filled in as the dialog opens and the typed text
 * is copied out on OK.
 */
#include "RTE_Dlg.h"

#include "TraceLog.h"

CRTE_Dlg::CRTE_Dlg(QWidget* pParent) : CTemplateDlg(RteDlgTemplate(), pParent)
{
    setWindowTitle(QString::fromUtf8(RTE_DLG_CAPTION));
    SetButtonFace(IDOK, CLR_OK_FACE);
    SetButtonFace(IDCANCEL, CLR_CANCEL_FACE);
}

bool CRTE_Dlg::OnInitDialog()
{
    TRACE_ENTER();
    // The prompt only: the description field starts empty.
    SetDlgItemText(IDC_RTE_PROMPT, m_strPrompt);
    return false;
}

void CRTE_Dlg::accept()
{
    // Read before the base accept closes the dialog, so m_strDescription is set when DoModal
    // returns IDOK.
    m_strDescription = GetDlgItemText(IDC_RTE_DESCRIPTION);
    CTemplateDlg::accept();
}
