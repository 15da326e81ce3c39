// Where the director's keys go when a window the program opened by itself
// opens and closes: the start lights at every start, a result page published
// at a stint's end, a splash, a box, a prompt.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QWidget;

// Watches a window the program opens over the race, made before the window
// shows, as its child: it goes with the window.
//
// A window that asks no answer (the start lights, a published page, a
// splash) never takes the keys from another program: it stands in front
// while they stay where the director types. A question takes them (it waits
// for its answer). A box that does not wait takes them unless a question
// holds them or they are in another program's window (there it stands in
// front as the window that asks no answer does, until the director clicks
// it).
//
// When the window closes while it has the keys, the window manager would
// give them to the window it stands over, the main window, where Return is a
// race command. They go back instead where the director had them: to a box
// that came while a window that asks no answer stood (it never had them)
// unless they were in another program's window (the box left them there),
// else to the window of the program that had them as this one opened (or,
// when that one has gone, the one that had them before it), else to the
// other program's window that had them, else to the box shown last that
// stands, else to the main window. A window that goes before the window
// manager gave it the keys lets a box that asked for them ask again. Keys
// typed before they are back reach no other window: they go to that window
// once it has the keys.
class CKeysBack : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum EKind {
        eQuestion,      // a modal box or prompt: waits for its answer
        eStandingBox,   // a box or message window that waits without blocking
        eAsksNoAnswer,  // the start lights, a published page, a splash
    };

    CKeysBack(QWidget* pWindow, EKind eKind);

    // The window the keys go to when no other had them.
    static void SetMainWindow(QWidget* pMain);
    static QWidget* MainWindow();

    // Whether the window may take the keys as it shows (the program has
    // them, or it waits for an answer); a window that may not is shown
    // without taking them (it is set up so when this is made).
    bool MayTakeKeys() const { return m_bMayTakeKeys; }

    // Shows a box that waits without blocking, in front: with the keys,
    // unless a question of the program holds them.
    static void ShowStandingBox(QWidget* pBox);

    // Whether keys are on their way back from a window that went: the
    // program still waits for the window manager's choice, or holds keys
    // typed meanwhile for the window they go to.
    static bool IsGivingBack();

    // Where the keys were as a window opened: the program's windows that had
    // them, newest first, and the other program's window that had them.
    struct structWhere
    {
        std::vector<QPointer<QWidget>> hadKeys;
        unsigned long nOtherProgram = 0;
    };
    // Where the keys go as pClosed goes: see above. Null with *pnOtherProgram
    // set to that window when they go back to another program; null with 0
    // when none is left to take them.
    static QWidget* Target(const structWhere& where, const QWidget* pClosed, unsigned long long nBoxesBefore,
                           bool bAfterABoxThatCame, unsigned long* pnOtherProgram);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // A window shown without the keys: Qt takes its own request to activate
    // it (a modal window asks as it is mapped) for the keys having come.
    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

private:
    // Gives the keys to Target once the window manager has given them to a
    // window after pClosed went (or a while has passed without).
    void GiveBackOnceSettled();

    QWidget* m_pWindow;
    EKind m_eKind;
    std::shared_ptr<structWhere> m_pWhere;
    unsigned long long m_nBoxesBefore;
    bool m_bMayTakeKeys = true;
    bool m_bHeldFromKeys = false;  // shown so that the window manager does not give it the keys
    bool m_bShownWithoutKeys = false;
    bool m_bGone = false;  // went with the keys, since it was last shown
};
