#include "Dialogs/MainWindow/QtMainDlgServices.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "Dialogs/RaceDay/CheckPointDlg.h"
#include "Dialogs/RaceDay/ResetDlg.h"
#include "Dialogs/RaceDay/TimeSellerDlg.h"
#include "Dialogs/RaceDay/TrackTestDlg.h"
#include "Dialogs/RaceDay/ZoneCorrectionDlg.h"

#include <QApplication>

CQtMainDlgServices::~CQtMainDlgServices() { CloseScoreBoard(); }

void CQtMainDlgServices::CreateScoreBoard()
{
    TRACE_ENTER();
    CMainDlgServices::CreateScoreBoard();
    CScoreBoardDlgLogic* pLogic = GetScoreBoard();
    if (!pLogic || m_pDlg) return;
    m_pDlg = std::make_unique<CScoreBoardDlg>(*pLogic, m_pOpener);
    m_pDlg->BuildInitialScoreBoard();
    m_pDlg->OnInitDialog();
    m_pDlg->UpdateAllScoreBoardHeadings();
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

bool CQtMainDlgServices::RunCheckPointDialog(int& nSlot)
{
    TRACE_ENTER();
    CCheckPointDlg chooser(QApplication::activeWindow());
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
