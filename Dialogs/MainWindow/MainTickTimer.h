// The main window's tick timer: one single-shot Qt timer, armed for one
// period at a time. Each arming gets a fresh handle; when the timer runs out
// the handle is handed to the tick (CMainTick::OnTimer), which kills it at
// once and arms it again at the end, so a slow tick only stretches the
// period and ticks never pile up.
#pragma once

#include "Dialogs/Logic/MainWindow/MainTick.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CMainTickTimer : public QObject, public ITickTimer
{
    Q_OBJECT
public:
    // Called on expiry with the handle of the arming that ran out.
    using Handler = std::function<void(unsigned nHandle)>;

    explicit CMainTickTimer(QObject* pParent = nullptr);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    unsigned SetTimer(int nId, int nMilliseconds) override;
    void KillTimer(unsigned nHandle) override;
    bool IsArmed() const { return m_timer.isActive(); }
    int GetId() const { return m_nId; }

private:
    void OnTimeout();

    QTimer m_timer;
    Handler m_handler;
    unsigned m_nHandle = 0;
    unsigned m_nNext = 0;
    int m_nId = 0;
};
