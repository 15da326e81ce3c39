// The user-prompt service on Qt: boxes are shown on the GUI thread; a call
// from another thread is handed to the GUI thread and waits for the answer.
// The message window never waits: it is shown at once on the GUI thread, or
// queued there from another thread. Boxes that do not wait and message
// windows belong to the owner window (the main window) once there is one, so
// the window manager keeps them above it; those shown before the owner was
// set are handed to it then. While a box that waits stands, those that do not
// wait stand over it and still take keys and clicks, save the fatal-error
// box: nothing stands over that one.
#pragma once

#include "CoreCode/Foundation/Reports/UserPrompt.h"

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

    // How long a fatal box from another thread waits for the GUI thread.
    int m_nFatalWaitMs = 5000;

    // The window the boxes that do not wait and the message windows stand
    // over (GUI thread). Those shown before it first became active are
    // handed to it then.
    void SetOwnerWindow(QWidget* pOwner);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // The owner once it stands (has been active), else none.
    QWidget* Owner() const { return m_bOwnerStands ? m_pOwner.data() : nullptr; }
    // Remembers a window shown without an owner (GUI thread).
    QWidget* OwnerFor(QWidget* pWindow);
    void HandToOwner();

    QPointer<QWidget> m_pOwner;
    bool m_bOwnerStands = false;
    std::vector<QPointer<QWidget>> m_unowned;
    // The boxes that do not wait and the message windows shown (GUI thread):
    // while a box that waits stands, those standing stay over it and usable.
    std::vector<QPointer<QWidget>> m_nonBlocking;
    // bFatal: the fatal-error box, which stands above every other window of
    // the program (a box that does not wait, shown before or after it, stays
    // behind it and leaves it the keys).
    int ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags, bool bFatal = false);
    // Runs a modal prompt on the GUI thread (waiting there from another thread).
    std::optional<std::string> OnGuiThreadWait(const std::function<std::optional<std::string>()>& fnPrompt);
};
