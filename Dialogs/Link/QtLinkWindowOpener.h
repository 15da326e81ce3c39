// The live scoreboard's opener of the link windows (ScoreBoardWindowOpener.h):
// one connection window (WEBConnectDlg.h), a further chat window (ChatDlg.h)
// at every press (only the newest is refreshed), both modeless children of
// the board that the scoreboard tick refreshes.
#pragma once

#include "Dialogs/Results/ScoreBoardWindowOpener.h"

#include <QPointer>

class CChatDlg;
class CWEBConnectDlg;

class CQtLinkWindowOpener : public IScoreBoardWindowOpener
{
public:
    void OpenConnectWindow(CScoreBoardDlg& board) override;
    void OpenChatWindow(CScoreBoardDlg& board) override;
    void RefreshLinkWindows(CScoreBoardDlg& board) override;

    CWEBConnectDlg* ConnectWindow() const;
    CChatDlg* ChatWindow() const;

private:
    QPointer<CWEBConnectDlg> m_pConnect;
    QPointer<CChatDlg> m_pChat;
};
