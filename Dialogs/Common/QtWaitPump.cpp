/*
 * Waits the given time: on the GUI thread it runs a local event loop that excludes user input;
 * elsewhere it sleeps.
 */
#include "Dialogs/Common/QtWaitPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

void CQtWaitPump::Pump(int nMilliseconds)
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp || QThread::currentThread() != pApp->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
        return;
    }
    QEventLoop loop;
    // The timer quits the loop, so the wait ends on time even when no events arrive.
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
