#include "Dialogs/MainWindow/QtMainDlgServices.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/FirstEventWatch.h"
#include "Dialogs/Prompts/WindowStacking.h"
#include "Dialogs/RaceDay/CheckPointDlg.h"
#include "Dialogs/RaceDay/ResetDlg.h"
#include "Dialogs/RaceDay/TimeSellerDlg.h"
#include "Dialogs/RaceDay/TrackTestDlg.h"
#include "Dialogs/RaceDay/ZoneCorrectionDlg.h"

#include <QApplication>
#include <QWindow>

#include <memory>

CQtMainDlgServices::~CQtMainDlgServices() { CloseScoreBoard(); }

void CQtMainDlgServices::CreateScoreBoard()
{
    TRACE_ENTER();
    CMainDlgServices::CreateScoreBoard();
    CScoreBoardDlgLogic* pLogic = GetScoreBoard();
    if (!pLogic || m_pDlg) return;
    m_pDlg = std::make_unique<CScoreBoardDlg>(*pLogic, m_pOpener);
    // Shown by its placement, it stands beside the main window without
    // taking the keys from it: the director's Return stays the main window's.
    m_pDlg->setAttribute(Qt::WA_ShowWithoutActivating);
    // The scoreboard is the main window's own window: in front of it, from
    // the start on. Not its child: this object ends the scoreboard.
    if (m_pOwner) {
        m_pOwner->winId();
        m_pDlg->winId();
        if (QWindow* pWindow = m_pDlg->windowHandle()) pWindow->setTransientParent(m_pOwner->windowHandle());
        WatchOwnerShown();
    }
    m_pDlg->BuildInitialScoreBoard();
    m_pDlg->OnInitDialog();
    m_pDlg->UpdateAllScoreBoardHeadings();
}

void CQtMainDlgServices::WatchOwnerShown()
{
    // The window manager reads whose window the scoreboard is when it maps
    // it; at the start the main window is not on the screen yet then. Once it
    // is, a scoreboard shown by its placement is mapped again, so that the
    // window manager keeps it in front of the main window. A box told during
    // the start stands there already: it comes back in front of the
    // scoreboard, where the director looks.
    new CFirstEventWatch(m_pOwner, QEvent::Paint, [this] {
        if (!m_pDlg || !m_pDlg->isVisible() || m_pDlg->isMinimized()) return;
        const QRect rc = m_pDlg->geometry();
        m_pDlg->hide();
        m_pDlg->setGeometry(rc);
        m_pDlg->show();
        RaiseStandingBoxes();
    });
}

void CQtMainDlgServices::CloseScoreBoard()
{
    TRACE_ENTER();
    if (m_pDlg) {
        m_pDlg->OnCancel_2();
        m_pDlg.reset();
    }
    CMainDlgServices::CloseScoreBoard();
}

int CQtMainDlgServices::RunResetDialog(int nChoices, int& nSlot)
{
    TRACE_ENTER();
    CResetDlg dlg(QApplication::activeWindow());
    dlg.Logic().m_bHeatResetAllowed = (nChoices & 2) != 0;
    dlg.Logic().m_bStintResetAllowed = (nChoices & 4) != 0;
    const int nResult = dlg.RunModal();
    nSlot = dlg.GetChosenCheckPoint();
    return nResult;
}

bool CQtMainDlgServices::RunCheckPointDialog(int nToldSlot, int& nSlot)
{
    TRACE_ENTER();
    auto pLogic = std::make_unique<CCheckPointDlgLogic>();
    pLogic->SetToldSlot(nToldSlot);
    CCheckPointDlg chooser(QApplication::activeWindow(), std::move(pLogic));
    if (chooser.DoModal() != IDOK) return false;
    nSlot = chooser.GetSelectedSlot();
    return true;
}

// The main window's Start in the time seller: the sale, modal over the
// active window.
void CQtMainDlgServices::RunTimeSellerDialog()
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CTimeSellerDlg dlg(*g_pEngine, QApplication::activeWindow());
    dlg.DoModal();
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

// The main window's track test with lane-by-lane relays, modal over the
// active window; the minimum lap time text goes back on OK.
bool CQtMainDlgServices::RunTrackTestDialog(std::string& strMinLapTime)
{
    TRACE_ENTER();
    if (!g_pEngine) return false;
    CTrackTestDlg dlg(*g_pEngine, QApplication::activeWindow());
    dlg.Logic().m_strMinLapTime = strMinLapTime;
    if (dlg.DoModal() != IDOK) return false;
    strMinLapTime = dlg.Logic().m_strMinLapTime;
    return true;
}
