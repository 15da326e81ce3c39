#include "Dialogs/RaceDay/ZoneCorrectionDlg.h"

#include "CoreCode/Foundation/TraceLog.h"
#include "Dialogs/Results/ScoreBoardDlg.h"

#include <QApplication>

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

// The main window's zone correction: the lanes the caller set, modal over
// the active window; the corrected distances go back on OK.
bool CQtMainDlgServices::RunZoneCorrectionDialog(CZoneCorrectionDlgLogic& logic)
{
    TRACE_ENTER();
    CZoneCorrectionDlg dlg(QApplication::activeWindow());
    dlg.Logic() = logic;
    if (dlg.DoModal() != IDOK) return false;
    logic = dlg.Logic();
    return true;
}
