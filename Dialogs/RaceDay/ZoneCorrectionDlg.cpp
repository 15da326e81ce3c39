/*
 * Hosts CZoneCorrectionDlgLogic in a template dialog and hands it a view over this dialog's
 * controls. The logic fills the controls at init and empties the zones on Reset. On OK the logic
 * decides whether the dialog may close.
 */
#include "Dialogs/RaceDay/ZoneCorrectionDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QAbstractButton>

CZoneCorrectionDlg::CZoneCorrectionDlg(QWidget* pParent) : CTemplateDlg(ZoneCorrectionDlgTemplate(), pParent)
{
    setWindowTitle(QString::fromUtf8(ZONE_CORRECTION_DLG_CAPTION));
    if (auto* pReset = Controls().ItemAs<QAbstractButton>(IDC_ZONE_RESET))
        connect(pReset, &QAbstractButton::clicked, this, [this] { m_logic.OnBnClickedButtonReset(m_view); });
}

bool CZoneCorrectionDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog(m_view);
    return false;
}

void CZoneCorrectionDlg::accept()
{
    // A zone outside the track keeps the dialog open.
    if (m_logic.OnOk(m_view)) CTemplateDlg::accept();
}
