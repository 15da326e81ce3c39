/*
 * Ties the US Nationals option window to CUSNationalsDlgLogic through m_view. The preset buttons,
 * a recalculation whenever a stage edit loses the focus, and the store on OK each call the logic.
 */
#include "Dialogs/Setup/RaceTypeUSNationalsDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QAbstractButton>
#include <QEvent>

#include <functional>

CRaceTypeUSNationalsDlg::CRaceTypeUSNationalsDlg(QWidget* pParent)
    : CTemplateDlg(CUSNationalsDlgLogic::Template(), pParent)
{
    auto connectClick = [this](int nId, std::function<void()> fn) {
        if (auto* pButton = Controls().ItemAs<QAbstractButton>(nId))
            connect(pButton, &QAbstractButton::clicked, this, std::move(fn));
    };
    // Each preset button passes its own id, so a single handler tells the lane counts apart.
    for (int nId : {IDC_USN_4LANE, IDC_USN_6LANE, IDC_USN_8LANE})
        connectClick(nId, [this, nId] { m_logic.OnPreset(m_view, nId); });
    connectClick(IDC_USN_HELP,
                 [] { CExternalProgram::GetInstance()->OpenInBrowser(CUSNationalsDlgLogic::HelpPage()); });
    // Only these five stage edits are watched; the dialog's filter sees their events before they
    // do.
    for (int nId : {IDC_USN_QTOSEMI, IDC_USN_HEATSTOSEMI, IDC_USN_HEATSTOBUMP, IDC_USN_BUMPTOSEMI, IDC_USN_SEMITOFINAL})
        if (QWidget* p = GetDlgItem(nId)) p->installEventFilter(this);
}

bool CRaceTypeUSNationalsDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog(m_view);
    return false;
}

bool CRaceTypeUSNationalsDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Not while the window goes (a closing window takes the focus too).
    if (pEvent->type() == QEvent::FocusOut && isVisible()) m_logic.CalculateSetup(m_view, false);
    // The event is never consumed, so the edit still receives its focus change after the
    // recalculation.
    return CTemplateDlg::eventFilter(pWatched, pEvent);
}

void CRaceTypeUSNationalsDlg::accept()
{
    // The logic reads the fields before the base closes the window.
    m_logic.OnOK(m_view);
    CTemplateDlg::accept();
}
