// Acting on a modal dialog from inside its own event loop: a short timer
// waits until a dialog of the type is the active modal window and visible,
// then runs the action once on it.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs fnAct on the next modal dialog of type T that shows.
template <class T>
void WhenModalShows(std::function<void(T*)> fnAct)
{
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fnAct]() {
        auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!pDlg || !pDlg->isVisible()) return;
        pTimer->stop();
        pTimer->deleteLater();
        fnAct(pDlg);
    });
    pTimer->start(10);
}
