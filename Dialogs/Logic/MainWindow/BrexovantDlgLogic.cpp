// The main window's logic made and ended, the exit question, what follows
// the window's end, and the race commands the formats call on the window.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/HTTP.h"
#include "Transfer/KeptPages.h"

// ---------------------------------------------------------------- logic

CBrexovantDlgLogic::CBrexovantDlgLogic(IMainDlgSurface& surface, CEngine& engine, CMainDlgServices& services)
    : m_surface(surface), m_engine(engine), m_services(services)
{
}

CBrexovantDlgLogic::~CBrexovantDlgLogic()
{
    StopVersionCheck();
}

bool CBrexovantDlgLogic::ConfirmExit()
{
    TRACE_ENTER();
    return BxMessageBox(ExitQuestion(), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

std::string CBrexovantDlgLogic::ExitQuestion()
{
    // Pages the web server has not taken yet are named: they are kept on
    // disk and go out at the next start.
    std::string strQuestion = DictionaryText(69);
    CFTPProcessor* pQueue = CFTPProcessor::PeekInstance();
    const std::string strWaiting = CKeptPages::WaitingText(pQueue ? pQueue->WaitingCount() : 0);
    if (!strWaiting.empty()) strQuestion += "\n\n" + strWaiting;
    return strQuestion;
}

void CBrexovantDlgLogic::PostNcDestroy()
{
    TRACE_ENTER();
    if (g_pSettings->ReversedPowerRelay.Get()) m_services.PowerOn(0xFF, 1);
    else m_services.PowerOff(0xFF, 0);
    m_engine.Shutdown();
}

// ---------------------------------------------------------------- commands

void CBrexovantDlgLogic::OnButtonStop2(bool bShow)
{
    TRACE_ENTER();
    if (!m_services.PauseLanes()) return;
    SetControlState(IDC_PAUSE, CONTROL_ENABLED);
    SetControlState(IDC_START, CONTROL_ENABLED);
    if (bShow) {
        m_surface.SetTextColor(IDC_EVENT_TITLE, CLR_MAIN_RED_FLAG);
        m_surface.SetText(IDC_EVENT_TITLE, DictionaryText(36));
    } else {
        m_surface.SetTextColor(IDC_EVENT_TITLE, 0);
        m_surface.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    }
}

void CBrexovantDlgLogic::SetRaceLocked(bool bLocked)
{
    if (m_bRaceLocked == bLocked) return;
    m_bRaceLocked = bLocked;
    m_bHeatAndClassButtons = !bLocked;
    for (int nId : {IDC_ENTRY, IDC_RESULT}) SetControlState(nId, bLocked ? CONTROL_DISABLED : CONTROL_ENABLED);
}

void CBrexovantDlgLogic::GoStart()
{
    if (m_pTick) m_pTick->GoStart();
}
