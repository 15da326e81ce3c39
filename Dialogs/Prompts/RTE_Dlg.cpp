#include "Dialogs/Prompts/RTE_Dlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QLabel>
#include <QPlainTextEdit>

CRTE_Dlg::CRTE_Dlg(QWidget* pParent) : CTemplateDlg(RteDlgTemplate(), pParent)
{
    setWindowTitle(QString::fromUtf8(RTE_DLG_CAPTION));
    SetButtonFace(IDOK, CLR_OK_FACE);
    SetButtonFace(IDCANCEL, CLR_CANCEL_FACE);
    // The report's name can be copied from the prompt.
    if (auto* pPrompt = Controls().ItemAs<QLabel>(IDC_RTE_PROMPT))
        pPrompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Enter starts a new line of the description; Tab goes on to OK.
    if (auto* pEdit = Controls().ItemAs<QPlainTextEdit>(IDC_RTE_DESCRIPTION)) pEdit->setTabChangesFocus(true);
}

bool CRTE_Dlg::OnInitDialog()
{
    TRACE_ENTER();
    // The prompt only: the description field starts empty.
    SetDlgItemText(IDC_RTE_PROMPT, m_strPrompt);
    GetDlgItem(IDC_RTE_DESCRIPTION)->setFocus();
    return true;
}

void CRTE_Dlg::accept()
{
    m_strDescription = GetDlgItemText(IDC_RTE_DESCRIPTION);
    CTemplateDlg::accept();
}
