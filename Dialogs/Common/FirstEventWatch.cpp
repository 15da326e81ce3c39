/*
 * Watches one widget for the first event of a given type, then unhooks, queues the work once and
 * deletes itself.
 */
#include "Dialogs/Common/FirstEventWatch.h"

#include <QTimer>

#include <utility>

CFirstEventWatch::CFirstEventWatch(QWidget* pWatched, QEvent::Type eType, std::function<void()> fnWork)
    : QObject(pWatched), m_eType(eType), m_fnWork(std::move(fnWork))
{
    pWatched->installEventFilter(this);
}

bool CFirstEventWatch::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() == m_eType) {
        pObject->removeEventFilter(this);
        // Queued on a zero timer, the work runs after this event is handled; returning false lets
        // the widget still get the event.
        QTimer::singleShot(0, parent(), m_fnWork);
        deleteLater();
    }
    return false;
}
