// A real peer for a test, in a process of its own: a program started with an
// argument vector (by its absolute path: some servers re-execute themselves),
// given a port of 127.0.0.1 held for it (HeldPort.h), waited for until it
// listens there, its output kept in a file for the test log, and stopped by
// its pid (SIGTERM, then SIGKILL after a grace time). A peer that ends on the
// signal counts as stopped whatever its exit status.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class CHeldPort;

class CPeerProcess
{
public:
    // How long a peer may take to be ready; the wait ends as soon as it is,
    // so the bound only has to outlast a loaded machine.
    static constexpr int kReadyBoundMs = 60000;

    CPeerProcess();
    // Stops the peer; its output goes to the test log when the test failed.
    ~CPeerProcess();
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    // Every "{port}" inside an argument becomes the chosen port: nPort when
    // it is not 0, else one held for the peer as long as this object lives,
    // and another one should the program end before it listens (its bind
    // failed), up to three tries. vecArgs[0] must be an absolute path. True
    // once the program itself listens on the port; false when it could not
    // start, ended, or did not listen within the time.
    bool Start(const std::vector<std::string>& vecArgs, int nPort = 0, int nReadyTimeoutMs = kReadyBoundMs);
    // For a program that listens on no port: started as Start starts it
    // ("{port}" becomes nPort), then waited for until its output holds
    // strReadyText.
    bool StartUntilOutput(const std::vector<std::string>& vecArgs, const std::string& strReadyText, int nPort = 0,
                          int nReadyTimeoutMs = kReadyBoundMs);
    // Gives the next start a pipe as its standard input, which WriteInput
    // writes to (else the program shares the test's own).
    void OpenInput();
    bool WriteInput(const std::string& strText);
    int Port() const { return m_nPort; }
    pid_t Pid() const { return m_pid; }

    // What the program has written to its standard output and error so far.
    std::string Output() const;
    // Waits until the output holds strText; false after nTimeoutMs.
    bool WaitForOutput(const std::string& strText, int nTimeoutMs = 10000) const;
    // Waits until the program ended by itself; its wait status to *pnStatus.
    bool WaitForExit(int nTimeoutMs, int* pnStatus = nullptr);
    // SIGTERM, then SIGKILL after nGraceMs; true when the program is gone.
    bool Stop(int nGraceMs = 3000);
    bool IsRunning() const { return m_pid > 0; }

private:
    // Spawns the program; false when it could not start.
    bool Spawn(const std::vector<std::string>& vecArgs);
    bool EndedEarly();

    std::string m_strDir;
    bool m_bInput = false;
    int m_fdInput = -1;  // the write end of the program's standard input
    std::string m_strOutputPath;
    pid_t m_pid = -1;
    int m_nPort = 0;
    std::unique_ptr<CHeldPort> m_pHeldPort;  // the port chosen for the peer
};
