// SIGTERM and SIGHUP (a desktop log-out, a system shut-down) and SIGINT
// (Ctrl+C in the terminal that started it) end the program as a normal close
// does, without asking: the windows over the main window
// are closed as their Cancel closes them (a question one of them asks gets
// the answer its box gives when closed), then the main window closes without
// its exit question, and the usual shut-down follows (race clock and
// lap-timer link stopped, files flushed and closed, the history's end line).
//
// The program's own close for a restart (ProgramClose(), a track or program
// setup that needs one) runs through the same steps and gives its exit code.
//
// The signal handler only writes a byte into a pipe; the GUI thread's event
// loop watches the pipe and does the closing. A second signal while the
// program closes changes nothing. Before the watcher runs (the start-up, whose
// questions must not be answered for the director), a signal ends the program
// as it always did; a signal the starter ignores (nohup) stays ignored.
#pragma once

#include "CoreCode/Foundation/Program/ProgramClose.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QSocketNotifier;
class QWidget;

// Installs the handlers of SIGTERM, SIGHUP and SIGINT for the rest of the process.
// False when the pipe cannot be made (the signals then end the program as
// before).
bool InstallQuitSignals();
// Puts back the handlers found at the installation and closes the pipe.
void UninstallQuitSignals();

class CQuitSignalWatcher : public QObject, public IProgramClose
{
public:
    // fnCloseWithoutQuestion closes pMainWindow as its confirmed exit does.
    CQuitSignalWatcher(QWidget* pMainWindow, std::function<void()> fnCloseWithoutQuestion, QObject* pParent = nullptr);
    ~CQuitSignalWatcher() override;
    CQuitSignalWatcher(const CQuitSignalWatcher&) = delete;
    CQuitSignalWatcher& operator=(const CQuitSignalWatcher&) = delete;

    bool IsQuitting() const { return m_bQuitting; }
    // What the process ends with: 0, or the code of the program's own close.
    int ExitCode() const { return m_nExitCode; }
    // The program's own close: the steps of a signal, then nExitCode (a
    // close already under way keeps its code).
    void CloseProgram(int nExitCode) override;

private:
    void OnSignal();
    void BeginClosing();
    void CloseStep();

    QPointer<QWidget> m_pMainWindow;
    std::function<void()> m_fnCloseWithoutQuestion;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bQuitting = false;
    int m_nExitCode = 0;
    int m_nSteps = 0;
    // Windows asked to cancel once, and those closed without their cancel.
    std::vector<QPointer<QWidget>> m_asked, m_forced;
};
