// The link's connection window (template 160, "WEB - Connection") and the
// chat window (template 162, "Chat"): modeless children of the scoreboard,
// each over its Qt-free logic. CQtLinkWindowOpener is the scoreboard's
// opener of both and hands them the scoreboard tick.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Link/ChatDlgLogic.h"
#include "Dialogs/Logic/Link/WEBConnectDlgLogic.h"
#include "Dialogs/Results/ScoreBoardDlg.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

enum : int {
    IDD_CHAT_DLG = 162,
    IDC_CHAT_VIEW = 1400,
    IDC_CHAT_INPUT = 1401,
};

const std::vector<structControlDef>& WEBConnectDlgControlTable();
const std::vector<structControlDef>& ChatDlgControlTable();

class CWEBConnectDlg : public CResizableDlg, private IWEBConnectDlgView
{
    Q_OBJECT
public:
    // Null link: the link of the process. The window deletes itself when it closes.
    explicit CWEBConnectDlg(CScoreBoardDlg* pScoreBoard, IWEBConnectLink* pLink = nullptr, QWidget* pParent = nullptr);
    ~CWEBConnectDlg() override;

    bool OnInitDialog() override;
    void UpdateLinkStatus() { m_logic.UpdateLinkStatus(); }
    CWEBConnectDlgLogic& Logic() { return m_logic; }
    void CalculateNumberOfLogLines();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    // The log view's own size changes (its first layout comes only as the
    // window shows): the lines that fit are counted again.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // IWEBConnectDlgView
    void UpdateData(bool bSave) override;
    void SetControlState(int nId, int nCode) override;
    void SetCaption(int nId, const std::string& strText) override;
    void ShowMessage(const std::string& strText) override;
    void SetFocusTo(int nId) override;
    void EnableWindow(bool bEnable) override;
    void SetConnectingNotice(const std::string& strText) override;
    void ScrollLogToEnd() override;
    void OpenInBrowser(const std::string& strPath) override;

    QPointer<CScoreBoardDlg> m_pScoreBoard;
    CWEBConnectDlgLogic m_logic;
    bool m_bInitDone = false;
};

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

// The scoreboard's opener of the link windows: one connection window, a
// further chat window at every press (only the newest is refreshed).
class CQtLinkWindowOpener : public IScoreBoardWindowOpener
{
public:
    void OpenConnectWindow(CScoreBoardDlg& board) override;
    void OpenChatWindow(CScoreBoardDlg& board) override;
    void RefreshLinkWindows(CScoreBoardDlg& board) override;

    CWEBConnectDlg* ConnectWindow() const { return m_pConnect; }
    CChatDlg* ChatWindow() const { return m_pChat; }

private:
    QPointer<CWEBConnectDlg> m_pConnect;
    QPointer<CChatDlg> m_pChat;
};
