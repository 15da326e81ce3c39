// The user-prompt service on Qt: boxes are shown on the GUI thread; a call
// from another thread is handed to the GUI thread and waits for the answer.
// The message window never waits: it is shown at once on the GUI thread, or
// queued there from another thread.
//
// A message that does not block, and the message window, stand over the
// program's main window (they are windows of the main window), so the main
// window never covers them; a message that comes before the main window
// shows waits for it.
#pragma once

#include "UserPrompt.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class CQtUserPrompt : public QObject, public IUserPrompt
{
    Q_OBJECT
public:
    explicit CQtUserPrompt(QObject* pParent = nullptr);
    int MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags) override;
    void NonModalMessage(const std::string& strText, const std::string& strCaption) override;
    void NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                    std::function<void()> onClosed) override;
    void FatalMessage(const std::string& strText) override;
    std::shared_ptr<CMessageWindow> ShowMessageWindow(const std::string& strText) override;
    std::optional<std::string> PromptText(const std::string& strTitle, const std::string& strPrompt,
                                          const std::string& strDefault) override;
    std::optional<std::string> PromptHighScoreName(const std::string& strLaneText,
                                                   const std::string& strName = std::string()) override;
    std::optional<std::string> PromptErrorDescription(const std::string& strPrompt = RTE_DLG_PROMPT) override;

    // The window that messages which do not block stand over (nullptr: none,
    // they stand alone). GUI thread.
    void SetMainWindow(QWidget* pWindow);

    // How long a fatal box from another thread waits for the GUI thread.
    int m_nFatalWaitMs = 5000;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Shows a box that does not block, over the main window when there is one.
    void ShowNonModalBox(QWidget* pBox);
    int ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags);
    // Runs a modal prompt on the GUI thread (waiting there from another thread).
    std::optional<std::string> OnGuiThreadWait(const std::function<std::optional<std::string>()>& fnPrompt);

    QPointer<QWidget> m_pMainWindow;
    // Boxes that came before the main window showed.
    std::vector<QPointer<QWidget>> m_arrWaiting;
};
