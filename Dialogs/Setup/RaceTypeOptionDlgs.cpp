#include "Dialogs/Setup/RaceTypeOptionDlgs.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/TraceLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>

#include <functional>

namespace {
void ConnectClick(CTemplateDlg& dlg, int nId, QObject* pContext, std::function<void()> fn)
{
    if (auto* pButton = dlg.Controls().ItemAs<QAbstractButton>(nId))
        QObject::connect(pButton, &QAbstractButton::clicked, pContext, std::move(fn));
}

void OpenHelp(const std::string& strPath) { CExternalProgram::GetInstance()->OpenInBrowser(strPath); }

// Runs one of the two-text dialogs; the texts change only after OK.
template <class TDlg>
bool RunTextsDialog(std::string& strFirst, std::string& strSecond)
{
    TDlg dlg(QApplication::activeWindow());
    dlg.Logic().m_strFirst = strFirst;
    dlg.Logic().m_strSecond = strSecond;
    if (dlg.DoModal() != IDOK) return false;
    strFirst = dlg.Logic().m_strFirst;
    strSecond = dlg.Logic().m_strSecond;
    return true;
}
}  // namespace

CRaceTypeTextsDlg::CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat eFormat, QWidget* pParent)
    : CTemplateDlg(CRaceTypeTextsDlgLogic(eFormat).Template(), pParent), m_logic(eFormat)
{
    ConnectClick(*this, IDC_RTO_HELP, this, [this] { OpenHelp(m_logic.HelpPage()); });
}

bool CRaceTypeTextsDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog(m_view);
    for (const auto& [nId, strTip] : m_logic.Tooltips())
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(QString::fromStdString(strTip));
    if (const int nFocus = m_logic.InitialFocus()) {
        if (QWidget* p = GetDlgItem(nFocus)) p->setFocus();
        return true;
    }
    return false;
}

void CRaceTypeTextsDlg::accept()
{
    m_logic.OnOK(m_view);
    CTemplateDlg::accept();
}

CRaceTypeUSNationalsDlg::CRaceTypeUSNationalsDlg(QWidget* pParent)
    : CTemplateDlg(CUSNationalsDlgLogic::Template(), pParent)
{
    for (int nId : {IDC_USN_4LANE, IDC_USN_6LANE, IDC_USN_8LANE})
        ConnectClick(*this, nId, this, [this, nId] { m_logic.OnPreset(m_view, nId); });
    ConnectClick(*this, IDC_USN_HELP, this, [] { OpenHelp(CUSNationalsDlgLogic::HelpPage()); });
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
    return CTemplateDlg::eventFilter(pWatched, pEvent);
}

void CRaceTypeUSNationalsDlg::accept()
{
    m_logic.OnOK(m_view);
    CTemplateDlg::accept();
}

bool CQtRaceTypeOptionDialogs::ShowMoveUpDialog(std::string& strSeeding, std::string& strAdvancing)
{
    TRACE_ENTER();
    return RunTextsDialog<RaceTypeMoveUpDlg>(strSeeding, strAdvancing);
}

bool CQtRaceTypeOptionDialogs::ShowCrashAndBurnDialog(std::string& strCallsPerStint, std::string& strDuration)
{
    TRACE_ENTER();
    return RunTextsDialog<CRaceTypeCrashAndBurnDlg>(strCallsPerStint, strDuration);
}

bool CQtRaceTypeOptionDialogs::ShowUSNationalsDialog()
{
    TRACE_ENTER();
    CRaceTypeUSNationalsDlg dlg(QApplication::activeWindow());
    return dlg.DoModal() == IDOK;
}
