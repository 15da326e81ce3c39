/*
 * Starts programs with posix_spawn or posix_spawnp and a reset signal state, and reaps them by a
 * non-blocking check, a detached waiting thread, or inline. RunAndCapture chains these: a pipe's
 * write end becomes the child's standard output, the parent reads the other end until end of file
 * or the deadline, then waits for the child so none is left unreaped.
 */
#include "Platform/Processes/ProcessLauncher.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

int SpawnProgram(const std::vector<std::string>& vecArgs, const std::string& strWorkDir, pid_t& pid, int fdStdout)
{
    pid = -1;
    if (vecArgs.empty() || vecArgs[0].empty()) return ENOENT;
    std::vector<char*> argv;
    // The spawn calls take char* arrays; the strings of vecArgs outlive the call, and a null
    // pointer ends the list.
    for (const std::string& s : vecArgs) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!strWorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, strWorkDir.c_str());
    if (fdStdout != -1) posix_spawn_file_actions_adddup2(&actions, fdStdout, STDOUT_FILENO);
    // The child starts with the default signal handling, whatever the caller changed.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the default set and the empty mask above are not applied to the child.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const bool bSearchPath = vecArgs[0].find('/') == std::string::npos;
    const int nError = bSearchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                                   : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0) pid = -1;
    return nError;
}

bool HasProcessEnded(pid_t pid)
{
    int nStatus = 0;
    const pid_t r = ::waitpid(pid, &nStatus, WNOHANG);
    // ECHILD means no such child is left to wait for, so it counts as ended.
    return r == pid || (r == -1 && errno == ECHILD);
}

void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        NameThisThread("child watch");
        int nStatus = 0;
        while (::waitpid(pid, &nStatus, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}

std::string RunAndCapture(const std::vector<std::string>& vecArgs, int nTimeoutMs)
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child; dup2 gives it its own inheritable copy as
    // standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::string();
    pid_t pid = -1;
    const int nError = SpawnProgram(vecArgs, std::string(), pid, fds[1]);
    ::close(fds[1]);
    std::string strOut;
    if (nError == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                ::kill(pid, SIGKILL);
                break;
            }
            pollfd pfd{fds[0], POLLIN, 0};
            // A timeout or an interrupted poll loops back to check the deadline again.
            if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0) {
                // Past 64 KiB reading goes on but the bytes are dropped, so the child is not held
                // up by a full pipe.
                if (strOut.size() < 65536) strOut.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        int nStatus = 0;
        while (::waitpid(pid, &nStatus, 0) == -1 && errno == EINTR) {
        }
    }
    ::close(fds[0]);
    return strOut;
}
