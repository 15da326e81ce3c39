/*
 * Shows the program's message boxes, prompts and message windows with Qt widgets, keeping every
 * widget on the GUI thread. Each entry point falls back to the standard-error prompt when no
 * QCoreApplication exists, runs directly when already on the GUI thread, and otherwise hands the
 * work over: with a blocking queued call when an answer is needed, a plain queued call when not.
 * Boxes that do not block are parented to the window set by SetMainWindow, and those that come
 * while it is hidden are held until the event filter sees it show.
 */
#include "QtUserPrompt.h"

#include "HighScorePromptDlg.h"
#include "MyMsgDlg.h"
#include "PromptDlg.h"
#include "RTE_Dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {
bool OnGuiThread()
{
    // False when there is no application yet, so callers check for one first.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The window a modal box or prompt stands over: the active one, unless that
// window deletes itself when it closes (a message window), since its owner
// may close it while the box is still open.
QWidget* PromptParent()
{
    QWidget* pActive = QApplication::activeWindow();
    // A null parent lets the box stand on its own rather than over a window that may be deleted
    // under it.
    return pActive && !pActive->testAttribute(Qt::WA_DeleteOnClose) ? pActive : nullptr;
}

QMessageBox::Icon IconOf(unsigned nFlags)
{
    // Icon bits outside the four handled values give no icon.
    switch (nFlags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
}  // namespace

CQtUserPrompt::CQtUserPrompt(QObject* pParent) : QObject(pParent) {}

int CQtUserPrompt::ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    QMessageBox box(IconOf(nFlags), QString::fromStdString(strCaption), QString::fromStdString(strText),
                    QMessageBox::NoButton, PromptParent());
    // Pairs each Qt button with the id the caller gets back; the order is also the order the
    // default-button index counts in.
    struct Choice { QMessageBox::StandardButton button; int id; };
    std::vector<Choice> choices;
    switch (nFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const Choice& c : choices) box.addButton(c.button);
    // The default-button bits count from the first choice: a value of 1 after the shift picks No
    // in MB_YESNO, and an index past the last choice leaves Qt's own default.
    size_t nDefault = (nFlags & MB_DEFMASK) >> 8;
    if (nDefault < choices.size()) box.setDefaultButton(choices[nDefault].button);
    box.exec();
    // With the box closed by Escape or its title bar, clickedButton() matches none of the choices
    // and the loops below decide.
    auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.id;
    // Closed without a button: Cancel where there is one, else No, else OK.
    for (int id : {IDCANCEL, IDNO})
        for (const Choice& c : choices)
            if (c.id == id) return id;
    // Reached only for a plain OK box closed without its button.
    return IDOK;
}

int CQtUserPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().MessageBox(strText, strCaption, nFlags);
    // Checked first, since a blocking queued call to this object from its own thread would
    // deadlock.
    if (OnGuiThread()) return ShowBox(strText, strCaption, nFlags);
    // Stays IDCANCEL should the queued call not run.
    int nResult = IDCANCEL;
    QMetaObject::invokeMethod(
        this, [&]() { nResult = ShowBox(strText, strCaption, nFlags); }, Qt::BlockingQueuedConnection);
    return nResult;
}

void CQtUserPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    NonModalMessageUntilClosed(strText, strCaption, nullptr);
}

void CQtUserPrompt::NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                               std::function<void()> onClosed)
{
    // Without an application the callback runs at once, so a caller waiting for it still goes on.
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().NonModalMessage(strText, strCaption);
        if (onClosed) onClosed();
        return;
    }
    // Copied into QStrings captured by value, since the queued lambda runs after this call has
    // returned and the caller's strings may be gone.
    QString text = QString::fromStdString(strText), caption = QString::fromStdString(strCaption);
    // Queued even on the GUI thread, so the box appears only once control is back in the event
    // loop and this call never waits.
    QMetaObject::invokeMethod(
        this,
        [this, text, caption, onClosed]() {
            auto* pBox = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
            pBox->setAttribute(Qt::WA_DeleteOnClose);
            pBox->setModal(false);
            // The box deletes itself when closed: that is when it is gone.
            if (onClosed) QObject::connect(pBox, &QObject::destroyed, [onClosed]() { onClosed(); });
            ShowNonModalBox(pBox);
        },
        Qt::QueuedConnection);
}

void CQtUserPrompt::SetMainWindow(QWidget* pWindow)
{
    // The old window is no longer watched, so its Show events no longer release waiting boxes.
    if (m_pMainWindow) m_pMainWindow->removeEventFilter(this);
    m_pMainWindow = pWindow;
    if (pWindow) pWindow->installEventFilter(this);
}

void CQtUserPrompt::ShowNonModalBox(QWidget* pBox)
{
    // Only a set but hidden main window holds the box back; with none set it shows at once on its
    // own.
    if (m_pMainWindow && !m_pMainWindow->isVisible()) {
        // The main window would cover it as it shows: the box waits for it.
        m_arrWaiting.emplace_back(pBox);
        return;
    }
    // setParent resets the window flags; passing them back with Qt::Dialog keeps the box a
    // separate window owned by the main window rather than a child drawn inside it.
    if (m_pMainWindow) pBox->setParent(m_pMainWindow, pBox->windowFlags() | Qt::Dialog);
    pBox->show();
    pBox->raise();
}

bool CQtUserPrompt::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pMainWindow && pEvent->type() == QEvent::Show && !m_arrWaiting.empty()) {
        std::vector<QPointer<QWidget>> arrBoxes;
        // The list is emptied before the queued reshow, so a box that has to wait again goes into
        // a fresh list.
        arrBoxes.swap(m_arrWaiting);
        // After the main window has come up, not in the middle of its showing.
        QMetaObject::invokeMethod(
            this,
            [this, arrBoxes]() {
                // QPointer turns null for boxes deleted while waiting; those are skipped.
                for (const QPointer<QWidget>& pBox : arrBoxes)
                    if (pBox) ShowNonModalBox(pBox);
            },
            Qt::QueuedConnection);
    }
    // The event is never consumed here: the main window still shows normally.
    return QObject::eventFilter(pWatched, pEvent);
}

void CQtUserPrompt::FatalMessage(const std::string& strText)
{
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().FatalMessage(strText);
        return;
    }
    if (OnGuiThread()) {
        ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR);
        return;
    }
    // The GUI thread may be blocked on the failing thread itself: when it has
    // not shown the box in time, the text goes to standard error instead.
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        bool bShown = false;
        bool bDone = false;
    };
    // Shared with the queued lambda, which may still run after this thread has stopped waiting, so
    // the mutex and flags outlive whichever side ends first.
    auto pState = std::make_shared<State>();
    QMetaObject::invokeMethod(
        this,
        [this, pState, strText]() {
            {
                std::lock_guard<std::mutex> g(pState->lock);
                // Set before the box opens, since ShowBox returns only once the box is answered
                // while the first wait is bounded.
                pState->bShown = true;
            }
            pState->cv.notify_all();
            ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR);
            {
                std::lock_guard<std::mutex> g(pState->lock);
                pState->bDone = true;
            }
            pState->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> g(pState->lock);
    // The GUI thread must reach the box within m_nFatalWaitMs; otherwise the text is printed and
    // the call returns, though the queued box may still appear later.
    if (!pState->cv.wait_for(g, std::chrono::milliseconds(m_nFatalWaitMs), [&] { return pState->bShown; })) {
        std::fprintf(stderr, "%s\n", strText.c_str());
        std::fflush(stderr);
        return;
    }
    // Once the box stands there is no limit: the call returns only after it is answered.
    pState->cv.wait(g, [&] { return pState->bDone; });
}

std::shared_ptr<CMessageWindow> CQtUserPrompt::ShowMessageWindow(const std::string& strText)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp) return CStdErrPrompt().ShowMessageWindow(strText);
    // Shared by the caller and the dialog and returned before the dialog exists, so the caller can
    // close it even before it is shown.
    auto pHandle = std::make_shared<CMessageWindow>();
    auto fnShow = [this, pHandle, strText]() {
        // Closed by its owner before it stood: it is not shown at all.
        if (pHandle->IsClosed()) return;
        auto* pDlg = new CMyMsgDlg(pHandle);
        pDlg->SetText(strText);
        // A click into the main window does not bury it.
        if (m_pMainWindow && m_pMainWindow->isVisible()) pDlg->setParent(m_pMainWindow, pDlg->windowFlags());
        pDlg->Create();
    };
    if (OnGuiThread()) fnShow();
    else QMetaObject::invokeMethod(pApp, fnShow, Qt::QueuedConnection);
    return pHandle;
}

std::optional<std::string> CQtUserPrompt::OnGuiThreadWait(
    const std::function<std::optional<std::string>()>& fnPrompt)
{
    if (OnGuiThread()) return fnPrompt();
    // Stays empty, like a cancelled prompt, should the queued call not run.
    std::optional<std::string> answer;
    // Capturing fnPrompt and answer by reference holds because this thread blocks until the lambda
    // ends.
    QMetaObject::invokeMethod(this, [&]() { answer = fnPrompt(); }, Qt::BlockingQueuedConnection);
    return answer;
}

std::optional<std::string> CQtUserPrompt::PromptText(const std::string& strTitle, const std::string& strPrompt,
                                                     const std::string& strDefault)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().PromptText(strTitle, strPrompt, strDefault);
    return OnGuiThreadWait([&]() -> std::optional<std::string> {
        CPromptDlg dlg(PromptParent());
        dlg.m_strTitle = strTitle;
        dlg.m_strPrompt = strPrompt;
        // The default starts in the field; OK returns what the field holds then, changed or not.
        dlg.m_strAnswer = strDefault;
        if (dlg.DoModal() != IDOK) return std::nullopt;
        return dlg.m_strAnswer;
    });
}

std::optional<std::string> CQtUserPrompt::PromptHighScoreName(const std::string& strLaneText,
                                                              const std::string& strName)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().PromptHighScoreName(strLaneText, strName);
    return OnGuiThreadWait([&]() -> std::optional<std::string> {
        CHighScorePromptDlg dlg(PromptParent());
        dlg.m_strLaneText = strLaneText;
        dlg.m_strName = strName;
        // The given name prefills the dialog; any result but IDOK returns no name.
        if (dlg.DoModal() != IDOK) return std::nullopt;
        return dlg.m_strName;
    });
}

std::optional<std::string> CQtUserPrompt::PromptErrorDescription(const std::string& strPrompt)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().PromptErrorDescription(strPrompt);
    return OnGuiThreadWait([&]() -> std::optional<std::string> {
        CRTE_Dlg dlg(PromptParent());
        dlg.m_strPrompt = strPrompt;
        if (dlg.DoModal() != IDOK) return std::nullopt;
        // Filled in by CRTE_Dlg::accept, so it holds the typed text only after OK.
        return dlg.m_strDescription;
    });
}
