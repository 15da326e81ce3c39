#include "Dialogs/Prompts/KeyHold.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
CKeyHold* g_pHold = nullptr;

// The window of the program a key event goes to (null when it is not one).
QWidget* WindowOf(QObject* pReceiver)
{
    if (pReceiver->isWidgetType()) return static_cast<QWidget*>(pReceiver)->window();
    if (pReceiver->isWindowType()) return QWidget::find(static_cast<QWindow*>(pReceiver)->winId());
    return nullptr;
}
}  // namespace

CKeyHold::CKeyHold() : m_pDeadline(new QTimer(this))
{
    m_pDeadline->setSingleShot(true);
    connect(m_pDeadline, &QTimer::timeout, this, [] { Stop(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { OnFocusWindowChanged(); });
    qApp->installEventFilter(this);
}

CKeyHold::~CKeyHold()
{
    qApp->removeEventFilter(this);
    for (QKeyEvent* p : m_held) delete p;
}

void CKeyHold::Start(QWidget* pTarget, int nMaxMs)
{
    if (!qApp) return;
    if (!g_pHold) g_pHold = new CKeyHold();
    g_pHold->m_pTarget = pTarget;
    g_pHold->m_bToAnotherProgram = pTarget == nullptr;
    g_pHold->m_pDeadline->start(nMaxMs);
    g_pHold->OnFocusWindowChanged();
}

void CKeyHold::Stop()
{
    if (g_pHold) g_pHold->Release();
}

bool CKeyHold::IsHolding() { return g_pHold != nullptr; }

void CKeyHold::OnFocusWindowChanged()
{
    QWidget* pActive = QApplication::activeWindow();
    if ((m_pTarget && pActive == m_pTarget) || (m_bToAnotherProgram && !QGuiApplication::focusWindow())) Release();
}

void CKeyHold::Release()
{
    if (g_pHold == this) g_pHold = nullptr;
    qApp->removeEventFilter(this);
    std::vector<QKeyEvent*> held;
    held.swap(m_held);
    QWidget* pTarget = m_pTarget;
    if (pTarget && QApplication::activeWindow() == pTarget) {
        QWidget* pReceiver = pTarget->focusWidget() ? pTarget->focusWidget() : pTarget;
        for (QKeyEvent* p : held) QCoreApplication::postEvent(pReceiver, p);
    } else {
        for (QKeyEvent* p : held) delete p;
    }
    deleteLater();
}

bool CKeyHold::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type eType = pEvent->type();
    if (eType != QEvent::KeyPress && eType != QEvent::KeyRelease && eType != QEvent::ShortcutOverride)
        return QObject::eventFilter(pWatched, pEvent);
    // The window the keys were on their way to has closed: none can get
    // what is held, and the keys go where they are typed again.
    if (!m_bToAnotherProgram && !m_pTarget) {
        Release();
        return QObject::eventFilter(pWatched, pEvent);
    }
    QWidget* pWindow = WindowOf(pWatched);
    if (!pWindow || (m_pTarget && pWindow == m_pTarget) || pWindow == QApplication::activeModalWidget())
        return QObject::eventFilter(pWatched, pEvent);
    // No shortcut of that window either: the key is not its.
    if (eType == QEvent::ShortcutOverride) {
        pEvent->accept();
        return true;
    }
    // A key reaches the window first (then its focus widget, unless it is
    // taken there): it is held where it is taken.
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    m_held.push_back(new QKeyEvent(pKey->type(), pKey->key(), pKey->modifiers(), pKey->text(), pKey->isAutoRepeat(),
                                   static_cast<ushort>(pKey->count())));
    return true;
}
