// Where the director's keys go when a window the program opened by itself
// closes: the start lights at every start, a result page published at a
// stint's end, a splash, a box.
#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// Watches a window the program opens over the race. When it closes while it
// has the keys, the window manager would give them to the window it stands
// over, the main window, where Return is a race command. They go back
// instead where the director had them: to a box that came while this window
// stood (it waits for an answer and never had them), else to the window
// that had them as this one opened, else to the box shown last that stands.
// Made before the window shows, as its child: it goes with the window.
class CKeysBack : public QObject
{
public:
    explicit CKeysBack(QWidget* pWindow);

    // The box that came while pClosed stood (boxes marked after the
    // nBoxesBefore-th), else pHadKeys while it stands, else the box shown
    // last that stands; null when none.
    static QWidget* Target(QWidget* pHadKeys, const QWidget* pClosed, unsigned long long nBoxesBefore);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Gives the keys to Target once the window manager has given them to a
    // window after pClosed went (or a while has passed without).
    static void GiveBackOnceSettled(QPointer<QWidget> pHadKeys, QPointer<QWidget> pClosed,
                                    unsigned long long nBoxesBefore);
    static void GiveBack(QWidget* pHadKeys, const QWidget* pClosed, unsigned long long nBoxesBefore);

    QWidget* m_pWindow;
    QPointer<QWidget> m_pHadKeys;
    unsigned long long m_nBoxesBefore;
    bool m_bGone = false;  // went with the keys, since it was last shown
};
