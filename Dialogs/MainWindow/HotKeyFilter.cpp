/*
 * Maps each key press on a widget to a key code and modifier bits, looks them up in the inherited
 * table and hands a match to the handler. Presses count only while an owner window is active, and
 * changes in the owners' activation reach the activation handler.
 */
#include "Dialogs/MainWindow/HotKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {
// The hot-key code of a Qt key, or 0 when no hot key uses it.
int KeyCode(int nQtKey)
{
    if (nQtKey == Qt::Key_Space) return HOTKEY_SPACE;
    // F1 to F8 map in order, so Qt::Key_F3 gives HOTKEY_F1 + 2; letters map to their capital ASCII
    // code.
    if (nQtKey >= Qt::Key_F1 && nQtKey <= Qt::Key_F8) return HOTKEY_F1 + (nQtKey - Qt::Key_F1);
    if (nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z) return 'A' + (nQtKey - Qt::Key_A);
    return 0;
}

unsigned Modifiers(Qt::KeyboardModifiers mods)
{
    // Meta and keypad flags are dropped, so they do not change the lookup.
    unsigned n = 0;
    if (mods & Qt::AltModifier) n |= HOTKEY_MOD_ALT;
    if (mods & Qt::ControlModifier) n |= HOTKEY_MOD_CONTROL;
    if (mods & Qt::ShiftModifier) n |= HOTKEY_MOD_SHIFT;
    return n;
}
}  // namespace

CQtHotKeyFilter::CQtHotKeyFilter(std::function<int(int)> fnHandler, QObject* pParent)
    : QObject(pParent), m_fnHandler(std::move(fnHandler))
{
    // Installed on the application, the filter sees events for every object, not just the owners.
    qApp->installEventFilter(this);
    CHotKeyServiceSeam::Install(this);
}

CQtHotKeyFilter::~CQtHotKeyFilter()
{
    CHotKeyServiceSeam::Remove(this);
    // The application may already be gone when this runs.
    if (qApp) qApp->removeEventFilter(this);
}

void CQtHotKeyFilter::AddOwner(QWidget* pWindow) { m_arrOwners.emplace_back(pWindow); }

void CQtHotKeyFilter::RemoveOwner(QWidget* pWindow)
{
    // Destroyed windows are pruned at the same time.
    std::erase_if(m_arrOwners, [pWindow](const QPointer<QWidget>& p) { return p.isNull() || p == pWindow; });
}

bool CQtHotKeyFilter::IsOwner(const QObject* pObject) const
{
    return std::any_of(m_arrOwners.begin(), m_arrOwners.end(),
                       [pObject](const QPointer<QWidget>& p) { return !p.isNull() && p == pObject; });
}

bool CQtHotKeyFilter::IsOwnerActive() const
{
    const QWidget* pActive = QApplication::activeWindow();
    if (!pActive || pActive->isMinimized()) return false;
    // Comparing p->window() lets an owner that is a child widget count through its top-level
    // window.
    return std::any_of(m_arrOwners.begin(), m_arrOwners.end(),
                       [pActive](const QPointer<QWidget>& p) { return !p.isNull() && p->window() == pActive; });
}

bool CQtHotKeyFilter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (type == QEvent::ActivationChange || type == QEvent::WindowStateChange) {
        // The change is only reported; the event always continues to the base filter.
        if (m_fnActivation && IsOwner(pWatched)) m_fnActivation(IsOwnerActive());
        return QObject::eventFilter(pWatched, pEvent);
    }
    if (type != QEvent::KeyPress) return QObject::eventFilter(pWatched, pEvent);
    // Every key event passes the filter once for each object on its way;
    // only the one addressed to a widget counts.
    if (!pWatched->isWidgetType()) return false;
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    const int nKey = KeyCode(pKey->key());
    if (nKey == 0 || !IsOwnerActive()) return false;
    const int nId = Find(Modifiers(pKey->modifiers()), nKey);
    if (nId == 0) return false;
    // Returning true consumes the press, so the focused control never sees it.
    if (m_fnHandler) m_fnHandler(nId);
    return true;
}
