#include "Dialogs/Prompts/KeysBack.h"

#include "Dialogs/Prompts/WindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {
// How long the window manager may take to give the keys to a window after
// one went.
const int kSettleMs = 300;
}  // namespace

CKeysBack::CKeysBack(QWidget* pWindow)
    : QObject(pWindow), m_pWindow(pWindow), m_pHadKeys(QApplication::activeWindow()),
      m_nBoxesBefore(StandingBoxesMarked())
{
    if (m_pHadKeys == pWindow) m_pHadKeys = nullptr;
    pWindow->installEventFilter(this);
}

bool CKeysBack::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pWindow) return QObject::eventFilter(pWatched, pEvent);
    // Only keys the window had as it went go back: a box shown over it may
    // have taken them meanwhile, and a window closed by the program while
    // the director works elsewhere leaves them there. Qt takes the keys from
    // a window as it hides it (it is hidden by then); without a window
    // manager it keeps them until the window is hidden.
    const QEvent::Type eType = pEvent->type();
    const bool bWentWithKeys =
        (eType == QEvent::WindowDeactivate && m_pWindow->isHidden()) ||
        (eType == QEvent::Hide && !pEvent->spontaneous() && QApplication::activeWindow() == m_pWindow);
    if (eType == QEvent::Show) m_bGone = false;
    if (bWentWithKeys && !m_bGone) {
        m_bGone = true;
        GiveBackOnceSettled(m_pHadKeys, m_pWindow, m_nBoxesBefore);
    }
    return QObject::eventFilter(pWatched, pEvent);
}

QWidget* CKeysBack::Target(QWidget* pHadKeys, const QWidget* pClosed, unsigned long long nBoxesBefore)
{
    if (QWidget* pBox = NewestStandingBox(pClosed, nBoxesBefore)) return pBox;
    if (pHadKeys && pHadKeys != pClosed && pHadKeys->isVisible() && !pHadKeys->isMinimized()) return pHadKeys;
    return NewestStandingBox(pClosed);
}

void CKeysBack::GiveBackOnceSettled(QPointer<QWidget> pHadKeys, QPointer<QWidget> pClosed,
                                    unsigned long long nBoxesBefore)
{
    // The window manager gives the keys to a window of its choice as one
    // goes: they are moved once it has (or after a while without), so that it
    // does not move them again after us, and only then: a later change of
    // the active window is the director's or another window's own.
    struct structWait
    {
        QMetaObject::Connection changed;
        bool bDone = false;
    };
    auto pWait = std::make_shared<structWait>();
    auto fnSettled = [pWait, pHadKeys, pClosed, nBoxesBefore] {
        if (pWait->bDone) return;
        pWait->bDone = true;
        QObject::disconnect(pWait->changed);
        // Once the event loop runs again: the active window follows the
        // change, and the window that closed may have stacked windows to put
        // back first (a modal box lifts the boxes that do not wait over
        // itself while it runs).
        QTimer::singleShot(0, qApp, [pHadKeys, pClosed, nBoxesBefore] { GiveBack(pHadKeys, pClosed, nBoxesBefore); });
    };
    pWait->changed = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [fnSettled](QWindow* pNow) {
        if (pNow) fnSettled();
    });
    QTimer::singleShot(kSettleMs, qApp, fnSettled);
}

void CKeysBack::GiveBack(QWidget* pHadKeys, const QWidget* pClosed, unsigned long long nBoxesBefore)
{
    // A window the window manager chose right is left alone, and so is a
    // modal dialog that runs now: it takes the keys by right.
    QWidget* pActive = QApplication::activeWindow();
    QWidget* pTarget = Target(pHadKeys, pClosed, nBoxesBefore);
    if (!pTarget || pTarget == pActive) return;
    if (QWidget* pModal = QApplication::activeModalWidget(); pModal && pModal != pClosed) return;
    pTarget->raise();
    pTarget->activateWindow();
}
