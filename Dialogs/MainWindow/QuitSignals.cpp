#include "Dialogs/MainWindow/QuitSignals.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {
const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
const size_t kSignalCount = std::size(kSignals);
int g_fdRead = -1, g_fdWrite = -1;
struct sigaction g_previous[kSignalCount];
bool g_bInstalled[kSignalCount] = {};
// Set once a watcher runs: before, the program has nothing a close would
// keep, and a signal acts as it did before the installation.
std::atomic<bool> g_bWatched{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// Async-signal-safe: one write, errno kept.
void OnQuitSignal(int nSignal)
{
    const int nSavedErrno = errno;
    if (!g_bWatched.load()) {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            if (kSignals[i] == nSignal) ::sigaction(nSignal, &g_previous[i], nullptr);
        ::raise(nSignal);
        errno = nSavedErrno;
        return;
    }
    const char c = static_cast<char>(nSignal);
    const ssize_t n = ::write(g_fdWrite, &c, 1);
    (void)n;
    errno = nSavedErrno;
}

// A window still open after this many steps ends the event loops at once.
const int kMaxSteps = 200;
const int kStepMs = 10;

bool Contains(const std::vector<QPointer<QWidget>>& list, QWidget* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}
}  // namespace

bool InstallQuitSignals()
{
    if (g_fdRead >= 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_fdRead = fds[0];
    g_fdWrite = fds[1];
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal the starter told us to ignore (nohup) stays ignored.
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        g_bInstalled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
    return true;
}

void UninstallQuitSignals()
{
    if (g_fdRead < 0) return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (g_bInstalled[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    for (bool& bInstalled : g_bInstalled) bInstalled = false;
    g_bWatched = false;
    ::close(g_fdRead);
    ::close(g_fdWrite);
    g_fdRead = g_fdWrite = -1;
}

CQuitSignalWatcher::CQuitSignalWatcher(QWidget* pMainWindow, std::function<void()> fnCloseWithoutQuestion,
                                       QObject* pParent)
    : QObject(pParent), m_pMainWindow(pMainWindow), m_fnCloseWithoutQuestion(std::move(fnCloseWithoutQuestion))
{
    if (g_fdRead < 0) return;
    m_pNotifier = new QSocketNotifier(g_fdRead, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });
    // From now on until the process ends, a signal only reaches the pipe: one
    // that comes after this watcher is gone (the shut-down) changes nothing.
    g_bWatched = true;
}

CQuitSignalWatcher::~CQuitSignalWatcher() = default;

void CQuitSignalWatcher::OnSignal()
{
    char buf[64];
    while (::read(g_fdRead, buf, sizeof buf) > 0) {
    }
    if (m_bQuitting) return;
    TraceLine("Quit signal: the program closes");
    BeginClosing();
}

void CQuitSignalWatcher::CloseProgram(int nExitCode)
{
    if (m_bQuitting) return;
    TraceLine("The program closes itself, exit code " + std::to_string(nExitCode));
    m_nExitCode = nExitCode;
    BeginClosing();
}

void CQuitSignalWatcher::BeginClosing()
{
    m_bQuitting = true;
    QTimer::singleShot(0, this, [this] { CloseStep(); });
}

void CQuitSignalWatcher::CloseStep()
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal || pModal == m_pMainWindow) {
        if (m_fnCloseWithoutQuestion) m_fnCloseWithoutQuestion();
        return;
    }
    if (++m_nSteps > kMaxSteps || Contains(m_forced, pModal)) {
        // A window that does not close: every event loop ends, and the
        // program's shut-down runs as the main window's run returns.
        TraceLine("Quit signal: a window did not close, the event loops end");
        QCoreApplication::exit(m_nExitCode);
        return;
    }
    // The next step first: closing a window may ask a question, whose loop
    // runs that step.
    QTimer::singleShot(kStepMs, this, [this] { CloseStep(); });
    auto* pDialog = qobject_cast<QDialog*>(pModal);
    if (Contains(m_asked, pModal)) {
        // Its cancel kept it open: closed without it.
        m_forced.emplace_back(pModal);
        if (pDialog) pDialog->QDialog::done(QDialog::Rejected);
        else pModal->hide();
        return;
    }
    m_asked.emplace_back(pModal);
    if (pDialog) pDialog->reject();
    else pModal->close();
}
