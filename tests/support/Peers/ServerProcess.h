// A peer program for a test: started with an argument vector, its output in
// a log file, waited for until it listens on a port of 127.0.0.1 held for it
// (HeldPort.h), stopped by its pid. Header-only so the benchmarks can use it.
#pragma once

#include "HeldPort.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

class CServerProcess
{
public:
    // How long a peer may take to listen. Waiting ends as soon as it does:
    // the bound only has to outlast a loaded machine, where Python's imports
    // alone took up to 14 s.
    static constexpr int kListenBoundMs = 60000;

    CServerProcess() = default;
    ~CServerProcess() { Stop(); }
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;

    // Starts vecArgs[0] (a full path) with its arguments; standard output
    // and error go to strLogFile, standard input comes from strInputFile
    // (both /dev/null when empty).
    bool Start(const std::vector<std::string>& vecArgs, const std::string& strLogFile = std::string(),
               const std::string& strInputFile = std::string())
    {
        Stop();
        m_pid = Spawn(vecArgs, strLogFile, strInputFile, m_vecEnvironment);
        return m_pid > 0;
    }

    // Variables ("NAME=value") the next starts add to the test's environment
    // (or change in it).
    void SetEnvironment(std::vector<std::string> vecVariables) { m_vecEnvironment = std::move(vecVariables); }

    // Starts the program on the held port, which fnArgs puts into its
    // arguments (or its configuration), and waits until the program itself
    // listens there. A program that ends before it listens (its bind failed)
    // is started again on another port, up to three times; one that runs but
    // does not listen within nTimeoutMs is stopped and not tried again.
    // WhyNot() says what went wrong.
    bool StartListening(CHeldPort& port, const std::function<std::vector<std::string>(int)>& fnArgs,
                        const std::string& strLogFile = std::string(), int nTimeoutMs = kListenBoundMs)
    {
        m_strWhyNot.clear();
        std::string strProgram;
        for (int nTry = 0; nTry < 3; ++nTry) {
            if (nTry > 0 && !port.Renew()) {
                m_strWhyNot += "; no other port of 127.0.0.1 could be held";
                return false;
            }
            if (port.Port() <= 0) {
                m_strWhyNot = "no port of 127.0.0.1 could be held";
                return false;
            }
            const std::vector<std::string> vecArgs = fnArgs(port.Port());
            strProgram = vecArgs.empty() ? std::string() : vecArgs[0];
            if (!Start(vecArgs, strLogFile)) {
                m_strWhyNot = strProgram + " could not be started";
                return false;
            }
            if (WaitUntilListening(port.Port(), nTimeoutMs)) {
                m_strWhyNot.clear();
                return true;
            }
            if (IsRunning()) break;
        }
        Stop();
        m_strWhyNot += LogTail(strLogFile);
        return false;
    }

    // True once the program itself listens on nPort; false when it ended
    // first or nTimeoutMs passed (WhyNot() says which).
    bool WaitUntilListening(int nPort, int nTimeoutMs = kListenBoundMs)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto deadline = started + std::chrono::milliseconds(nTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ProcessListensOn(m_pid, nPort)) return true;
            const pid_t pid = m_pid;
            int nStatus = 0;
            if (pid > 0 && ::waitpid(pid, &nStatus, WNOHANG) == pid) {
                m_pid = -1;
                m_strWhyNot = "the server ended before it listened on 127.0.0.1:" + std::to_string(nPort) + " (" +
                              DescribeEnd(nStatus) + ")";
                return false;
            }
            if (pid <= 0) {
                m_strWhyNot = "no server runs";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_strWhyNot = "the server did not listen on 127.0.0.1:" + std::to_string(nPort) + " within " +
                      std::to_string(nTimeoutMs / 1000) + " s";
        return false;
    }

    // Why the last start or wait failed; empty after a good one.
    const std::string& WhyNot() const { return m_strWhyNot; }

    bool IsRunning()
    {
        if (m_pid <= 0) return false;
        int nStatus = 0;
        if (::waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    // Sends a signal to the program (SIGSTOP, SIGCONT ...).
    bool Signal(int nSignal) { return m_pid > 0 && ::kill(m_pid, nSignal) == 0; }

    // Ends the program: SIGTERM (after SIGCONT, should it be stopped), then
    // SIGKILL when it is still there after nTimeoutMs. Reaps it.
    void Stop(int nTimeoutMs = 5000)
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::kill(m_pid, SIGCONT);
        if (!WaitForEnd(m_pid, nTimeoutMs)) {
            ::kill(m_pid, SIGKILL);
            WaitForEnd(m_pid, -1);
        }
        m_pid = -1;
    }

    pid_t Pid() const { return m_pid; }

    // Runs a program to its end; its exit code, or -1 when it could not run
    // or was ended after nTimeoutMs.
    static int Run(const std::vector<std::string>& vecArgs, const std::string& strInputFile = std::string(),
                   const std::string& strLogFile = std::string(), int nTimeoutMs = 30000)
    {
        const pid_t pid = Spawn(vecArgs, strLogFile, strInputFile);
        if (pid <= 0) return -1;
        int nStatus = 0;
        if (!WaitForEnd(pid, nTimeoutMs, &nStatus)) {
            ::kill(pid, SIGKILL);
            WaitForEnd(pid, -1);
            return -1;
        }
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }

    static bool IsExecutable(const std::string& strPath) { return ::access(strPath.c_str(), X_OK) == 0; }

private:
    static std::string DescribeEnd(int nStatus)
    {
        if (WIFEXITED(nStatus)) return "exit code " + std::to_string(WEXITSTATUS(nStatus));
        if (WIFSIGNALED(nStatus)) return "signal " + std::to_string(WTERMSIG(nStatus));
        return "status " + std::to_string(nStatus);
    }

    // The end of the server's log, for the reason a start failed.
    static std::string LogTail(const std::string& strLogFile)
    {
        if (strLogFile.empty()) return std::string();
        std::ifstream in(strLogFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string strLog = text.str();
        if (strLog.empty()) return "; its log " + strLogFile + " is empty";
        if (strLog.size() > 2000) strLog = "..." + strLog.substr(strLog.size() - 2000);
        return "; the end of its log " + strLogFile + ":\n" + strLog;
    }

    static pid_t Spawn(const std::vector<std::string>& vecArgs, const std::string& strLogFile,
                       const std::string& strInputFile, const std::vector<std::string>& vecEnvironment = {})
    {
        if (vecArgs.empty()) return -1;
        std::vector<char*> vecArgv;
        for (const std::string& strArg : vecArgs) vecArgv.push_back(const_cast<char*>(strArg.c_str()));
        vecArgv.push_back(nullptr);
        const std::string strOut = strLogFile.empty() ? "/dev/null" : strLogFile;
        const std::string strIn = strInputFile.empty() ? "/dev/null" : strInputFile;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, strIn.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> vecEnv;
        for (const std::string& strVariable : vecEnvironment) vecEnv.push_back(const_cast<char*>(strVariable.c_str()));
        for (char** p = environ; *p; ++p) {
            bool bReplaced = false;
            for (const std::string& strVariable : vecEnvironment) {
                const size_t nName = strVariable.find('=') + 1;
                bReplaced = bReplaced || std::string(*p).compare(0, nName, strVariable, 0, nName) == 0;
            }
            if (!bReplaced) vecEnv.push_back(*p);
        }
        vecEnv.push_back(nullptr);
        pid_t pid = -1;
        const int nError = ::posix_spawn(&pid, vecArgv[0], &actions, nullptr, vecArgv.data(), vecEnv.data());
        posix_spawn_file_actions_destroy(&actions);
        return nError == 0 ? pid : -1;
    }

    // nTimeoutMs < 0 waits for as long as it takes.
    static bool WaitForEnd(pid_t pid, int nTimeoutMs, int* pStatus = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        for (;;) {
            int nStatus = 0;
            const pid_t nDone = ::waitpid(pid, &nStatus, nTimeoutMs < 0 ? 0 : WNOHANG);
            if (nDone == pid || (nDone < 0 && errno != EINTR)) {
                if (pStatus) *pStatus = nStatus;
                return true;
            }
            if (nTimeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
            if (nTimeoutMs >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    pid_t m_pid = -1;
    std::string m_strWhyNot;
    std::vector<std::string> m_vecEnvironment;
};
