// The link's chat window (template 162, "Chat"): a modeless child of the
// scoreboard over its Qt-free logic (CQtLinkWindowOpener in WEBConnectDlg.h
// opens it).
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Link/ChatDlgLogic.h"

#include <QPointer>

#include <vector>

class CScoreBoardDlg;

enum : int {
    IDD_CHAT_DLG = 162,
    IDC_CHAT_VIEW = 1400,
    IDC_CHAT_INPUT = 1401,
};

const std::vector<structControlDef>& ChatDlgControlTable();

class CChatDlg : public CResizableDlg
{
    Q_OBJECT
public:
    explicit CChatDlg(CScoreBoardDlg* pScoreBoard, QWidget* pParent = nullptr);
    ~CChatDlg() override;

    bool OnInitDialog() override;
    void RefreshChatText();
    void CalculateNumberOfChatLines();
    // Enter in the input line.
    void OnHotKey();
    CChatDlgLogic& Logic() { return m_logic; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void ShowChatText();

    QPointer<CScoreBoardDlg> m_pScoreBoard;
    CChatDlgLogic m_logic;
    bool m_bInitDone = false;
};
