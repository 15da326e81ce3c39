#include "Dialogs/Prompts/KeysBack.h"

#include "Dialogs/Prompts/KeyHold.h"
#include "Dialogs/Prompts/WindowManagerHints.h"
#include "Dialogs/Prompts/WindowStacking.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {
// How long the window manager may take to give the keys to a window after
// one went.
const int kSettleMs = 300;
// How long keys typed meanwhile wait for the window the keys go back to.
const int kHoldMs = 1500;
// Marks a window that asks no answer.
const char* const kAsksNoAnswer = "bxAsksNoAnswer";

QPointer<QWidget> g_pMain;
// A box that asked for the keys as it showed: the window manager gives them
// a moment later (on a busy machine, seconds later). A window that opens
// meanwhile (a page published at the same end of a round) finds them on
// their way to the box, not where they were, until the box has them or the
// window manager gave them to another window of the program; a window
// manager that never answers is given up on after a while.
QPointer<QWidget> g_pBoxGettingKeys;
QElapsedTimer g_sinceBoxAsked;
const int kAskedMs = 10000;
QMetaObject::Connection g_keysWentElsewhere;
// Where the keys were as the window went whose keys are on their way back
// now: a window that opens meanwhile takes over where they go.
std::weak_ptr<CKeysBack::structWhere> g_pending;

bool Stands(const QWidget* p) { return p && p->isVisible() && !p->isMinimized(); }

bool AsksNoAnswer(const QWidget* p) { return p && p->property(kAsksNoAnswer).toBool(); }

// The window that has the keys, or is about to: a box that asked for them
// and has not had them yet counts as having them.
QWidget* KeysHolder()
{
    if (g_pBoxGettingKeys && Stands(g_pBoxGettingKeys) && g_sinceBoxAsked.isValid() &&
        g_sinceBoxAsked.elapsed() < kAskedMs)
        return g_pBoxGettingKeys;
    g_pBoxGettingKeys = nullptr;
    return QApplication::activeWindow();
}

CKeysBack* WatcherOf(QWidget* pWindow)
{
    return pWindow ? pWindow->findChild<CKeysBack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A question of the program has the keys: a modal window that waits for its
// answer (not the start lights) is the active window. The main window is
// none: the program runs it by exec(), so Qt takes it for a modal dialog too,
// though it blocks nothing and asks nothing.
bool QuestionHoldsKeys()
{
    QWidget* pActive = QApplication::activeWindow();
    return pActive && pActive != g_pMain && pActive->isModal() && !AsksNoAnswer(pActive);
}

// A window that went before the window manager gave it the keys: the box
// that asked for them as it opened may have lost its request to that window
// (on a busy machine Qt sends the request once the box is mapped, and the
// window manager does not give the keys to the box while a modal window of
// the program stands). The box asks again, now that the window has gone;
// keys typed meanwhile wait for it.
void AskAgainForTheBoxGettingKeys()
{
    QWidget* pBox = g_pBoxGettingKeys;
    if (!pBox || KeysHolder() != pBox || QApplication::activeWindow() == pBox) return;
    CKeyHold::Start(pBox, kHoldMs);
    pBox->raise();
    pBox->activateWindow();
}

void GiveBack(const std::shared_ptr<CKeysBack::structWhere>& pWhere, const QWidget* pClosed,
              unsigned long long nBoxesBefore, bool bAfterABoxThatCame)
{
    if (g_pending.lock() == pWhere) g_pending.reset();
    // A modal dialog that runs now takes the keys by right (a question that
    // came meanwhile took over where they go).
    if (QWidget* pModal = QApplication::activeModalWidget(); pModal && pModal != pClosed) {
        CKeyHold::Stop();
        return;
    }
    unsigned long nOtherProgram = 0;
    QWidget* pTarget = CKeysBack::Target(*pWhere, pClosed, nBoxesBefore, bAfterABoxThatCame, &nOtherProgram);
    if (nOtherProgram) {
        if (GiveKeysToAnotherProgram(nOtherProgram)) {
            CKeyHold::Start(nullptr, kHoldMs);
            return;
        }
        // That window has gone: to the program's.
        CKeysBack::structWhere without = *pWhere;
        without.nOtherProgram = 0;
        pTarget = CKeysBack::Target(without, pClosed, nBoxesBefore, bAfterABoxThatCame, nullptr);
    }
    if (!pTarget) {
        CKeyHold::Stop();
        return;
    }
    // A window the window manager chose right is left alone.
    CKeyHold::Start(pTarget, kHoldMs);
    if (pTarget == QApplication::activeWindow()) {
        CKeyHold::Stop();
        return;
    }
    pTarget->raise();
    pTarget->activateWindow();
}
}  // namespace

CKeysBack::CKeysBack(QWidget* pWindow, EKind eKind)
    : QObject(pWindow), m_pWindow(pWindow), m_eKind(eKind), m_pWhere(std::make_shared<structWhere>()),
      m_nBoxesBefore(StandingBoxesMarked())
{
    // Where the keys are now. While they are on their way back from a window
    // that went, they are where that window had them.
    if (std::shared_ptr<structWhere> pPending = g_pending.lock()) {
        *m_pWhere = *pPending;
    } else if (QWidget* pActive = KeysHolder(); pActive && pActive != pWindow) {
        m_pWhere->hadKeys.emplace_back(pActive);
        if (CKeysBack* pBefore = WatcherOf(pActive)) {
            m_pWhere->hadKeys.insert(m_pWhere->hadKeys.end(), pBefore->m_pWhere->hadKeys.begin(),
                                     pBefore->m_pWhere->hadKeys.end());
            m_pWhere->nOtherProgram = pBefore->m_pWhere->nOtherProgram;
        }
    } else if (!pActive) {
        m_pWhere->nOtherProgram = ActiveWindowOfAnotherProgram();
    }

    switch (eKind) {
    case eQuestion: m_bMayTakeKeys = true; break;
    case eStandingBox:
        // A box that came by itself while the director types in another
        // program stands in front without taking his keys: what he types
        // goes on where he types it, and a click on the box gives it them.
        m_bMayTakeKeys = !QuestionHoldsKeys() && m_pWhere->nOtherProgram == 0;
        break;
    case eAsksNoAnswer:
        pWindow->setProperty(kAsksNoAnswer, true);
        m_bMayTakeKeys = QApplication::activeWindow() && m_pWhere->nOtherProgram == 0;
        break;
    }
    if (!m_bMayTakeKeys) {
        pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        if (eKind == eAsksNoAnswer) {
            // A modal window asks the window manager for the keys as it is
            // mapped: it does not accept them until then.
            pWindow->winId();
            if (QWindow* pHandle = pWindow->windowHandle()) {
                pHandle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
                pHandle->installEventFilter(this);
                m_bHeldFromKeys = true;
            }
            m_bShownWithoutKeys = true;
            qApp->installNativeEventFilter(this);
        }
    }
    pWindow->installEventFilter(this);
}

void CKeysBack::SetMainWindow(QWidget* pMain) { g_pMain = pMain; }

QWidget* CKeysBack::MainWindow() { return g_pMain; }

void CKeysBack::ShowStandingBox(QWidget* pBox)
{
    // Shown while a modal dialog runs, it can still be read and closed.
    StandOverRunningModal(pBox);
    // A fatal-error box standing keeps the keys and stays in front.
    const bool bBehindFatal = StandingFatalBox() != nullptr;
    CKeysBack* pWatcher = WatcherOf(pBox);
    const bool bTakeKeys = !bBehindFatal && (pWatcher ? pWatcher->MayTakeKeys() : !QuestionHoldsKeys());
    if (!bTakeKeys) pBox->setAttribute(Qt::WA_ShowWithoutActivating);
    pBox->showNormal();
    if (!bBehindFatal) pBox->raise();
    if (bTakeKeys) {
        g_pBoxGettingKeys = pBox;
        g_sinceBoxAsked.start();
        if (!g_keysWentElsewhere)
            g_keysWentElsewhere = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* pNow) {
                if (pNow && g_pBoxGettingKeys && pNow != g_pBoxGettingKeys->windowHandle()) g_pBoxGettingKeys = nullptr;
            });
        pBox->activateWindow();
    }
}

bool CKeysBack::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type eType = pEvent->type();
    if (m_bHeldFromKeys && pWatched == m_pWindow->windowHandle() && eType == QEvent::Expose &&
        m_pWindow->windowHandle()->isExposed()) {
        // Mapped, and the window manager asked: from now on the director may
        // give it the keys (a click on a window it blocks brings them here).
        m_bHeldFromKeys = false;
        m_pWindow->windowHandle()->removeEventFilter(this);
        m_pWindow->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }
    if (pWatched != m_pWindow) return QObject::eventFilter(pWatched, pEvent);
    // The box has the keys it asked for.
    if (eType == QEvent::WindowActivate && g_pBoxGettingKeys == m_pWindow) g_pBoxGettingKeys = nullptr;
    // A window that asks no answer has the keys only from the director, who
    // came into the program: they go back into it.
    if (eType == QEvent::WindowActivate && m_eKind == eAsksNoAnswer) m_pWhere->nOtherProgram = 0;
    // Only keys the window had as it went go back: a box shown over it may
    // have taken them meanwhile, and a window closed by the program while
    // the director works elsewhere leaves them there. Qt takes the keys from
    // a window as it hides it (it is hidden by then); without a window
    // manager it keeps them until the window is hidden.
    const bool bWentWithKeys =
        (eType == QEvent::WindowDeactivate && m_pWindow->isHidden()) ||
        (eType == QEvent::Hide && !pEvent->spontaneous() && QApplication::activeWindow() == m_pWindow);
    if (eType == QEvent::Show) m_bGone = false;
    if (bWentWithKeys && !m_bGone) {
        m_bGone = true;
        GiveBackOnceSettled();
    } else if (eType == QEvent::Hide && !pEvent->spontaneous() && !m_bGone && m_bMayTakeKeys) {
        AskAgainForTheBoxGettingKeys();
    }
    return QObject::eventFilter(pWatched, pEvent);
}

bool CKeysBack::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*)
{
    // The keys come when the window manager gives them (Qt hears it then),
    // not with the program's own request.
    return m_bShownWithoutKeys && eventType == "xcb_generic_event_t" && IsOwnActivationRequest(pMessage, m_pWindow);
}

QWidget* CKeysBack::Target(const structWhere& where, const QWidget* pClosed, unsigned long long nBoxesBefore,
                           bool bAfterABoxThatCame, unsigned long* pnOtherProgram)
{
    if (pnOtherProgram) *pnOtherProgram = 0;
    // A box that came meanwhile while the keys were in another program's
    // window did not take them: they go back there.
    if (bAfterABoxThatCame && !where.nOtherProgram)
        if (QWidget* pBox = NewestStandingBox(pClosed, nBoxesBefore)) return pBox;
    // A window that asks no answer only held them for a while.
    for (const QPointer<QWidget>& p : where.hadKeys)
        if (p && p != pClosed && Stands(p) && !AsksNoAnswer(p)) return p;
    if (where.nOtherProgram && pnOtherProgram) {
        *pnOtherProgram = where.nOtherProgram;
        return nullptr;
    }
    if (QWidget* pBox = NewestStandingBox(pClosed)) return pBox;
    if (g_pMain && g_pMain != pClosed && Stands(g_pMain)) return g_pMain;
    return nullptr;
}

bool CKeysBack::IsGivingBack() { return !g_pending.expired() || CKeyHold::IsHolding(); }

void CKeysBack::GiveBackOnceSettled()
{
    // The window manager gives the keys to a window of its choice as one
    // goes: they are moved once it has (or after a while without), so that it
    // does not move them again after us, and only then: a later change of
    // the active window is the director's or another window's own. Keys
    // typed until then wait for the window they go to.
    const std::shared_ptr<structWhere> pWhere = m_pWhere;
    const QPointer<QWidget> pClosed(m_pWindow);
    const unsigned long long nBoxesBefore = m_nBoxesBefore;
    // A box that came while a question stood did not take its keys: they
    // go back where they were before the question.
    const bool bAfterABoxThatCame = m_eKind != eQuestion;
    g_pending = pWhere;
    unsigned long nOtherProgram = 0;
    QWidget* pTarget = Target(*pWhere, pClosed, nBoxesBefore, bAfterABoxThatCame, &nOtherProgram);
    if (pTarget || nOtherProgram) CKeyHold::Start(pTarget, kHoldMs);

    struct structWait
    {
        QMetaObject::Connection changed;
        bool bDone = false;
    };
    auto pWait = std::make_shared<structWait>();
    auto fnSettled = [pWait, pWhere, pClosed, nBoxesBefore, bAfterABoxThatCame] {
        if (pWait->bDone) return;
        pWait->bDone = true;
        QObject::disconnect(pWait->changed);
        // Once the event loop runs again: the active window follows the
        // change, and the window that closed may have stacked windows to put
        // back first (a modal box lifts the boxes that do not wait over
        // itself while it runs).
        QTimer::singleShot(0, qApp, [pWhere, pClosed, nBoxesBefore, bAfterABoxThatCame] {
            GiveBack(pWhere, pClosed, nBoxesBefore, bAfterABoxThatCame);
        });
    };
    pWait->changed = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [fnSettled](QWindow* pNow) {
        if (pNow) fnSettled();
    });
    QTimer::singleShot(kSettleMs, qApp, fnSettled);
}
