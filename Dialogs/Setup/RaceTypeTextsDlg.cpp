/*
 * Ties the two-text option window to CRaceTypeTextsDlgLogic, which supplies the control template,
 * the initial texts, tooltips, focus and help page, and reads the texts back through m_view on OK.
 */
#include "Dialogs/Setup/RaceTypeTextsDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QAbstractButton>

CRaceTypeTextsDlg::CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat eFormat, QWidget* pParent)
    : CTemplateDlg(CRaceTypeTextsDlgLogic(eFormat).Template(), pParent), m_logic(eFormat)
{
    if (auto* pHelp = Controls().ItemAs<QAbstractButton>(IDC_RTO_HELP))
        connect(pHelp, &QAbstractButton::clicked, this,
                [this] { CExternalProgram::GetInstance()->OpenInBrowser(m_logic.HelpPage()); });
}

bool CRaceTypeTextsDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog(m_view);
    for (const auto& [nId, strTip] : m_logic.Tooltips())
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(QString::fromStdString(strTip));
    // An id of 0 means no initial focus; the return value tells whether a control was given the
    // focus.
    if (const int nFocus = m_logic.InitialFocus()) {
        if (QWidget* p = GetDlgItem(nFocus)) p->setFocus();
        return true;
    }
    return false;
}

void CRaceTypeTextsDlg::accept()
{
    // The logic reads the edits before the base closes the window.
    m_logic.OnOK(m_view);
    CTemplateDlg::accept();
}
