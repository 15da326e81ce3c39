// Keys typed while the director's keys are on their way back to a window
// (KeysBack.h): the window manager has given them to another window of the
// program meanwhile, the main window most often, where Return or the space
// bar is a race command.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QTimer;
class QWidget;

// Held keys reach no window of the program but the one they are on their
// way to (and a modal window that opened meanwhile, which takes them by
// right): they go to that window once it has the keys, in the order typed,
// and are dropped when it does not get them in time or the keys went to
// another program. One hold at a time, on the GUI thread.
class CKeyHold : public QObject
{
public:
    // Holds the keys for pTarget (null: they are on their way to another
    // program) until it has them or nMaxMs have passed. A hold that stands
    // keeps what it holds for its new target.
    static void Start(QWidget* pTarget, int nMaxMs);
    // Ends the hold: what it holds goes to its target when that has the
    // keys now, else it is dropped.
    static void Stop();
    static bool IsHolding();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CKeyHold();
    ~CKeyHold() override;
    // Ends the hold once its target has the keys, or the program has lost them.
    void OnFocusWindowChanged();
    // The held keys to the target when it has the keys; the hold ends.
    void Release();

    QPointer<QWidget> m_pTarget;
    bool m_bToAnotherProgram = false;
    std::vector<QKeyEvent*> m_held;
    QTimer* m_pDeadline;
};
