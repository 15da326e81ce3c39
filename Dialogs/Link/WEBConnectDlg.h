// The link's connection window (template 160, "WEB - Connection"): a
// modeless child of the scoreboard over its Qt-free logic.
// CQtLinkWindowOpener (QtLinkWindowOpener.h) is the scoreboard's opener of it
// and of the chat window and hands them the scoreboard tick.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Link/WEBConnectDlgLogic.h"
#include "Dialogs/Results/ScoreBoardDlg.h"

#include <memory>
#include <string>
#include <vector>

const std::vector<structControlDef>& WEBConnectDlgControlTable();

// The link windows' light-blue background (the window and its static texts).
void PaintLinkWindowBackground(QWidget* pDlg);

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
