// The user-prompt service on Qt: boxes are shown on the GUI thread; a call
// from another thread is handed to the GUI thread and waits for the answer.
#pragma once

#include "UserPrompt.h"

#include <QObject>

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

    // How long a fatal box from another thread waits for the GUI thread.
    int m_nFatalWaitMs = 5000;

private:
    int ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags);
};
