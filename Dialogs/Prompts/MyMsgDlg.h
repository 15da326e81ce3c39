// The program's own message window: a text of up to five lines and OK; a
// longer text (a long path wraps) makes the window taller, never cut. It
// never blocks: it stands at (625, 400) on the screen while the race goes on,
// and goes (deleting itself) when OK, Escape or its close box dismisses it.
// Its handle tells the caller, even after the window is gone, that it was
// dismissed.
#pragma once

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/TemplateDlg.h"

#include <memory>
#include <string>

class CMyMsgDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    // The window reports through the given handle (a fresh one when null);
    // with an owner it stays above the owner's window.
    explicit CMyMsgDlg(std::shared_ptr<CMessageWindow> pHandle = nullptr, QWidget* pOwner = nullptr);
    ~CMyMsgDlg() override;

    void SetText(const std::string& strText) { m_strText = strText; }
    // Creates and shows the window; returns at once.
    void Create();

    bool IsClosed() const { return m_bClosed; }
    const std::shared_ptr<CMessageWindow>& Handle() const { return m_pHandle; }

    void done(int nResult) override;

protected:
    bool OnInitDialog() override;

private:
    // Shows the text; the window grows taller when the text needs more room
    // than the template's (the top-left corner and the width stay).
    void ShowText(const std::string& strText);

    bool m_bClosed = false;
    std::string m_strText;
    std::shared_ptr<CMessageWindow> m_pHandle;
};
