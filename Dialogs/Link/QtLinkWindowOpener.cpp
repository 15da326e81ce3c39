/*
 * Opens the scoreboard's connection and chat windows as top-level windows that still have the
 * board as parent, and passes the board's refresh on to them. The QPointer members become null
 * once a window is destroyed, so a refresh needs both the board's open flag and a live pointer.
 */
#include "Dialogs/Link/QtLinkWindowOpener.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Link/ChatDlg.h"
#include "Dialogs/Link/WEBConnectDlg.h"
#include "Dialogs/Results/ScoreBoardDlg.h"

void CQtLinkWindowOpener::OpenConnectWindow(CScoreBoardDlg& board)
{
    TRACE_ENTER();
    // A second press replaces the held pointer, and only the newest window is refreshed
    // afterwards.
    m_pConnect = new CWEBConnectDlg(&board, nullptr, &board);
    m_pConnect->setWindowFlag(Qt::Window);
    m_pConnect->OnInitDialog();
    m_pConnect->show();
}

void CQtLinkWindowOpener::OpenChatWindow(CScoreBoardDlg& board)
{
    TRACE_ENTER();
    m_pChat = new CChatDlg(&board, &board);
    m_pChat->setWindowFlag(Qt::Window);
    m_pChat->OnInitDialog();
    m_pChat->show();
}

void CQtLinkWindowOpener::RefreshLinkWindows(CScoreBoardDlg& board)
{
    if (board.m_bConnectWindowOpen && m_pConnect) m_pConnect->UpdateLinkStatus();
    if (board.m_bChatWindowOpen && m_pChat) m_pChat->RefreshChatText();
}

CWEBConnectDlg* CQtLinkWindowOpener::ConnectWindow() const { return m_pConnect; }

CChatDlg* CQtLinkWindowOpener::ChatWindow() const { return m_pChat; }
