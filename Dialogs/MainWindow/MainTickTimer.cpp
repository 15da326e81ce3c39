/*
 * Adapts a single-shot precise QTimer to the tick's handle-based SetTimer and KillTimer, so each
 * arming is identified by its own nonzero handle.
 */
#include "Dialogs/MainWindow/MainTickTimer.h"

CMainTickTimer::CMainTickTimer(QObject* pParent) : QObject(pParent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CMainTickTimer::OnTimeout);
}

unsigned CMainTickTimer::SetTimer(int nId, int nMilliseconds)
{
    if (++m_nNext == 0) m_nNext = 1;  // a handle is never 0
    m_nHandle = m_nNext;
    m_nId = nId;
    m_timer.start(nMilliseconds);
    return m_nHandle;
}

void CMainTickTimer::KillTimer(unsigned nHandle)
{
    // A handle from an earlier arming leaves the current one running.
    if (nHandle != m_nHandle) return;
    m_timer.stop();
    m_nHandle = 0;
}

void CMainTickTimer::OnTimeout()
{
    const unsigned nHandle = m_nHandle;
    if (nHandle && m_handler) m_handler(nHandle);
}
