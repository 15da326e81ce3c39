#include "Dialogs/Prompts/QtUserPrompt.h"

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "Dialogs/Prompts/HighScorePromptDlg.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "Dialogs/Prompts/MyMsgDlg.h"
#include "Dialogs/Prompts/PromptDlg.h"
#include "Dialogs/Prompts/RTE_Dlg.h"
#include "Dialogs/Prompts/WindowStacking.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {
// A box that knows whether it was dismissed without a button: Escape or the
// window's close button (which a plain box takes for its Cancel).
class CDismissKnowingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool WasDismissed() const { return m_bDismissed; }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        if (pEvent->matches(QKeySequence::Cancel)) m_bDismissed = true;
        QMessageBox::keyPressEvent(pEvent);
    }
    void closeEvent(QCloseEvent* pEvent) override
    {
        if (!clickedButton()) m_bDismissed = true;
        QMessageBox::closeEvent(pEvent);
    }

private:
    bool m_bDismissed = false;
};

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The window a box or prompt stands over: the one the director is using. That
// is the active window, else the modal window in front, else the main window,
// else another window of the program that is shown (the program may not be
// the active one when a box from background work comes; the window manager
// gives the keys to the window a box stood over as it closes). Never a window that deletes itself when it
// closes (a message window or another box), since it may go while the box
// is still open, nor pExcept or a window inside it.
QWidget* BoxParent(const QWidget* pExcept = nullptr)
{
    auto usable = [pExcept](QWidget* p) {
        return p && p->isVisible() && !p->testAttribute(Qt::WA_DeleteOnClose) &&
               (!pExcept || (p != pExcept && !pExcept->isAncestorOf(p)));
    };
    if (QWidget* p = QApplication::activeWindow(); usable(p)) return p;
    if (QWidget* p = QApplication::activeModalWidget(); usable(p)) return p;
    if (QWidget* p = CKeysBack::MainWindow(); usable(p)) return p;
    for (QWidget* p : QApplication::topLevelWidgets()) {
        const Qt::WindowType eType = p->windowType();
        if (usable(p) && (eType == Qt::Window || eType == Qt::Dialog)) return p;
    }
    return nullptr;
}

// Keeps a box that does not block over the window it was given to: when that
// window is hidden or goes (a dialog closing), the box moves to the window the
// director is using then, instead of going with it.
class CBoxKeeper : public QObject
{
public:
    explicit CBoxKeeper(QWidget* pBox) : QObject(pBox), m_pBox(pBox) { Watch(pBox->parentWidget()); }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // A box the director has closed already stays closed (it is deleted
        // once the event loop runs again).
        if (pWatched == m_pParent && pEvent->type() == QEvent::Hide && !pEvent->spontaneous() &&
            m_pBox->isVisible()) {
            QWidget* pOld = m_pParent;
            pOld->removeEventFilter(this);
            m_pParent = nullptr;
            QWidget* pNew = BoxParent(pOld);
            m_pBox->setParent(pNew, m_pBox->windowFlags());
            Watch(pNew);
            m_pBox->show();
            m_pBox->raise();
        }
        return false;
    }

private:
    void Watch(QWidget* pParent)
    {
        m_pParent = pParent ? pParent->window() : nullptr;
        if (m_pParent) m_pParent->installEventFilter(this);
    }
    QWidget* m_pBox;
    QPointer<QWidget> m_pParent;
};

QMessageBox::Icon IconOf(unsigned nFlags)
{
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

QWidget* CQtUserPrompt::OwnerFor(QWidget* pWindow)
{
    if (m_pOwner && m_bOwnerStands) return m_pOwner;
    m_unowned.erase(std::remove(m_unowned.begin(), m_unowned.end(), nullptr), m_unowned.end());
    m_unowned.emplace_back(pWindow);
    return nullptr;
}

void CQtUserPrompt::SetOwnerWindow(QWidget* pOwner)
{
    if (m_pOwner) m_pOwner->removeEventFilter(this);
    m_pOwner = pOwner;
    CKeysBack::SetMainWindow(pOwner);
    m_bOwnerStands = pOwner && pOwner->isActiveWindow();
    if (!pOwner) return;
    pOwner->installEventFilter(this);
    if (m_bOwnerStands) HandToOwner();
}

bool CQtUserPrompt::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Once the window manager has the owner (it became active), the windows
    // shown before are handed to it; a window the manager does not know yet
    // cannot keep another above itself.
    if (pWatched == m_pOwner && pEvent->type() == QEvent::WindowActivate && !m_bOwnerStands) {
        m_bOwnerStands = true;
        QMetaObject::invokeMethod(this, [this]() { HandToOwner(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(pWatched, pEvent);
}

void CQtUserPrompt::HandToOwner()
{
    if (!m_pOwner) return;
    QWidget* pOwner = m_pOwner;
    // A window shown before the main window stood would stay behind it: it
    // becomes the main window's, where it stood, and comes to the top.
    for (QPointer<QWidget>& pWindow : m_unowned) {
        if (!pWindow) continue;
        const QPoint at = pWindow->pos();  // where its frame stands
        const bool bShown = pWindow->isVisible();
        pWindow->setParent(pOwner, pWindow->windowFlags());
        pWindow->move(at);
        if (bShown) {
            pWindow->show();
            pWindow->raise();
        }
    }
    m_unowned.clear();
}

int CQtUserPrompt::ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags, bool bFatal)
{
    CDismissKnowingBox box(IconOf(nFlags), QString::fromStdString(strCaption), QString::fromStdString(strText),
                           QMessageBox::NoButton, BoxParent(StandingFatalBox()));
    if (bFatal) {
        // The program ends once it is answered: it stands above every other
        // window of the program, even a box that does not wait told meanwhile.
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        MarkFatalBox(&box);
    }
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
    size_t nDefault = (nFlags & MB_DEFMASK) >> 8;
    if (nDefault < choices.size()) box.setDefaultButton(choices[nDefault].button);
    // The boxes that do not wait and the message windows standing already
    // would be blocked by this box, though they may stand in front of it:
    // while it runs they stand over it (it becomes their transient parent)
    // and take keys and clicks; afterwards they stand where they stood. The
    // fatal-error box keeps them behind it.
    struct structLifted
    {
        QPointer<QWidget> pWindow;
        QPointer<QWindow> pBefore;
    };
    std::vector<structLifted> lifted;
    // The keys go back where they were as it closes (a box that came
    // meanwhile first).
    new CKeysBack(&box, CKeysBack::eQuestion);
    box.winId();
    m_nonBlocking.erase(std::remove(m_nonBlocking.begin(), m_nonBlocking.end(), nullptr), m_nonBlocking.end());
    for (const QPointer<QWidget>& pWindow : m_nonBlocking) {
        QWindow* pHandle = pWindow->isVisible() && !bFatal ? pWindow->windowHandle() : nullptr;
        if (!pHandle) continue;
        lifted.push_back({pWindow, pHandle->transientParent()});
        pHandle->setTransientParent(box.windowHandle());
    }
    box.exec();
    for (const structLifted& item : lifted) {
        QWindow* pHandle = item.pWindow ? item.pWindow->windowHandle() : nullptr;
        if (pHandle && pHandle->transientParent() == box.windowHandle()) pHandle->setTransientParent(item.pBefore);
    }
    // Escape or the close button: no answer at all where the caller asked
    // for it (its Cancel clears what is stored).
    if ((nFlags & MB_CLOSEKEEPS) && box.WasDismissed()) return IDCLOSE;
    auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.id;
    // Closed without a button: Cancel where there is one, else No, else OK.
    for (int id : {IDCANCEL, IDNO})
        for (const Choice& c : choices)
            if (c.id == id) return id;
    return IDOK;
}

int CQtUserPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().MessageBox(strText, strCaption, nFlags);
    if (OnGuiThread()) return ShowBox(strText, strCaption, nFlags);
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
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().NonModalMessage(strText, strCaption);
        if (onClosed) onClosed();
        return;
    }
    QString text = QString::fromStdString(strText), caption = QString::fromStdString(strCaption);
    QMetaObject::invokeMethod(
        this,
        [this, text, caption, onClosed]() {
            // Over the window the director is using, in front: a box that
            // comes from background work must never open behind it. Before
            // any window of the program stands, it waits for the main window.
            // A fatal-error box standing keeps it behind, and keeps the keys.
            QWidget* pFatal = StandingFatalBox();
            QWidget* pParent = BoxParent(pFatal);
            if (!pParent) pParent = Owner();
            auto* pBox = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, pParent);
            if (!pParent) OwnerFor(pBox);
            pBox->setAttribute(Qt::WA_DeleteOnClose);
            pBox->setWindowModality(Qt::NonModal);
            m_nonBlocking.emplace_back(pBox);
            new CBoxKeeper(pBox);
            // It waits for the director's answer: the keys come back to it,
            // and go back from it as it closes.
            MarkStandingBox(pBox);
            new CKeysBack(pBox, CKeysBack::eStandingBox);
            // The box deletes itself when closed: that is when it is gone.
            if (onClosed) QObject::connect(pBox, &QObject::destroyed, [onClosed]() { onClosed(); });
            CKeysBack::ShowStandingBox(pBox);
        },
        Qt::QueuedConnection);
}

void CQtUserPrompt::FatalMessage(const std::string& strText)
{
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().FatalMessage(strText);
        return;
    }
    if (OnGuiThread()) {
        ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR, true);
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
    auto pState = std::make_shared<State>();
    QMetaObject::invokeMethod(
        this,
        [this, pState, strText]() {
            {
                std::lock_guard<std::mutex> g(pState->lock);
                pState->bShown = true;
            }
            pState->cv.notify_all();
            ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR, true);
            {
                std::lock_guard<std::mutex> g(pState->lock);
                pState->bDone = true;
            }
            pState->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> g(pState->lock);
    if (!pState->cv.wait_for(g, std::chrono::milliseconds(m_nFatalWaitMs), [&] { return pState->bShown; })) {
        std::fprintf(stderr, "%s\n", strText.c_str());
        std::fflush(stderr);
        return;
    }
    pState->cv.wait(g, [&] { return pState->bDone; });
}

std::shared_ptr<CMessageWindow> CQtUserPrompt::ShowMessageWindow(const std::string& strText)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp) return CStdErrPrompt().ShowMessageWindow(strText);
    auto pHandle = std::make_shared<CMessageWindow>(strText);
    auto fnShow = [this, pHandle]() {
        // Closed by its owner before it stood: it is not shown at all.
        if (pHandle->IsClosed()) return;
        auto* pDlg = new CMyMsgDlg(pHandle, Owner());
        if (!Owner()) OwnerFor(pDlg);
        m_nonBlocking.emplace_back(pDlg);
        pDlg->SetText(pHandle->Text());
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
    std::optional<std::string> answer;
    QMetaObject::invokeMethod(this, [&]() { answer = fnPrompt(); }, Qt::BlockingQueuedConnection);
    return answer;
}

std::optional<std::string> CQtUserPrompt::PromptText(const std::string& strTitle, const std::string& strPrompt,
                                                     const std::string& strDefault)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().PromptText(strTitle, strPrompt, strDefault);
    return OnGuiThreadWait([&]() -> std::optional<std::string> {
        CPromptDlg dlg(BoxParent());
        dlg.m_strTitle = strTitle;
        dlg.m_strPrompt = strPrompt;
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
        CHighScorePromptDlg dlg(BoxParent());
        // It comes by itself as a run ends: it takes the keys for the name,
        // and gives them back.
        new CKeysBack(&dlg, CKeysBack::eQuestion);
        dlg.m_strLaneText = strLaneText;
        dlg.m_strName = strName;
        if (dlg.DoModal() != IDOK) return std::nullopt;
        return dlg.m_strName;
    });
}

std::optional<std::string> CQtUserPrompt::PromptErrorDescription(const std::string& strPrompt)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().PromptErrorDescription(strPrompt);
    return OnGuiThreadWait([&]() -> std::optional<std::string> {
        CRTE_Dlg dlg(BoxParent());
        dlg.m_strPrompt = strPrompt;
        if (dlg.DoModal() != IDOK) return std::nullopt;
        return dlg.m_strDescription;
    });
}
