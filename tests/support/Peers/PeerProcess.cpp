/*
 * Starts a peer program with posix_spawn, sending its standard output and error into a file in a
 * private temp folder and, when asked, feeding its standard input from a pipe. Readiness is judged
 * in one of two ways: /proc shows a socket owned by that pid listening on the port, or the output
 * file holds a given text. m_pid is the state every method shares. Spawn sets it, and EndedEarly,
 * WaitForExit and Stop reset it to -1 once they reap the child. Start and StartUntilOutput refuse
 * while it is positive.
 */
#include "PeerProcess.h"

#include "HeldPort.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

extern char** environ;

CPeerProcess::CPeerProcess()
{
    // In the run's temp folder (the system's for a peer made before main()).
    std::error_code ec;
    // mkdtemp fills in the XXXXXX in place; when it fails, m_strDir stays empty and both starts
    // refuse.
    std::string strTemplate = (std::filesystem::temp_directory_path(ec) / "bx_peer_XXXXXX").string();
    if (ec) strTemplate = "/tmp/bx_peer_XXXXXX";
    if (::mkdtemp(strTemplate.data())) m_strDir = strTemplate;
    m_strOutputPath = m_strDir + "/output.txt";
}

CPeerProcess::~CPeerProcess()
{
    Stop();
    if (m_fdInput >= 0) ::close(m_fdInput);
    if (::testing::Test::HasFailure()) std::cerr << "--- peer output ---\n" << Output() << "--- end of peer output ---\n";
    // With whatever the peer left there.
    std::error_code ec;
    if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
}

bool CPeerProcess::Spawn(const std::vector<std::string>& vecArgs)
{
    // The arguments, with the port put in.
    std::vector<std::string> args = vecArgs;
    // For example, "-p{port}" with port 40123 becomes "-p40123"; each search starts again from the
    // front.
    for (std::string& s : args)
        for (size_t n = s.find("{port}"); n != std::string::npos; n = s.find("{port}"))
            s.replace(n, 6, std::to_string(m_nPort));
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Standard output and error both into the output file; standard input
    // from a pipe when asked for.
    int fdPipe[2] = {-1, -1};
    // With O_CLOEXEC the write end stays out of the child, and dup2 onto descriptor 0 clears the
    // flag on the read end, so the child sees end of input once the parent closes its write end.
    if (m_bInput && ::pipe2(fdPipe, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fdPipe[0] >= 0) posix_spawn_file_actions_adddup2(&actions, fdPipe[0], 0);
    // Descriptor 1 must be opened before it is copied onto 2, so both streams share one file
    // offset and do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, m_strOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int nError = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read end belongs to the child alone; the parent keeps only the write end.
    if (fdPipe[0] >= 0) ::close(fdPipe[0]);
    if (nError != 0) {
        if (fdPipe[1] >= 0) ::close(fdPipe[1]);
        return false;
    }
    if (m_fdInput >= 0) ::close(m_fdInput);
    m_fdInput = fdPipe[1];
    m_pid = pid;
    return true;
}

bool CPeerProcess::EndedEarly()
{
    int nStatus = 0;
    // With WNOHANG, waitpid returns 0 while the program runs; a match means it ended and has now
    // been reaped.
    if (::waitpid(m_pid, &nStatus, WNOHANG) != m_pid) return false;
    m_pid = -1;
    return true;
}

bool CPeerProcess::Start(const std::vector<std::string>& vecArgs, int nPort, int nReadyTimeoutMs)
{
    if (vecArgs.empty() || vecArgs[0].empty() || vecArgs[0][0] != '/' || m_pid > 0 || m_strDir.empty()) return false;
    if (!nPort && !m_pHeldPort) m_pHeldPort = std::make_unique<CHeldPort>();
    for (int nTry = 0; nTry < 3; ++nTry) {
        // The first try uses the port held since the first start; a later try comes only after the
        // program ended, and Renew swaps in a fresh port.
        if (!nPort && nTry > 0 && !m_pHeldPort->Renew()) return false;
        m_nPort = nPort ? nPort : m_pHeldPort->Port();
        if (m_nPort <= 0 || !Spawn(vecArgs)) return false;
        bool bListening = false;
        // The assignment records which condition ended the wait; after a timeout bListening is
        // false and m_pid is still positive.
        WaitUntil([&] { return (bListening = ProcessListensOn(m_pid, m_nPort)) || EndedEarly(); }, nReadyTimeoutMs);
        if (bListening) return true;
        // A port of the caller's, or a program that runs but does not listen: no other try.
        if (nPort || m_pid > 0) return false;
    }
    return false;
}

bool CPeerProcess::StartUntilOutput(const std::vector<std::string>& vecArgs, const std::string& strReadyText,
                                    int nPort, int nReadyTimeoutMs)
{
    if (vecArgs.empty() || vecArgs[0].empty() || vecArgs[0][0] != '/' || m_pid > 0 || m_strDir.empty()) return false;
    m_nPort = nPort;
    if (!Spawn(vecArgs)) return false;
    bool bReady = false;
    WaitUntil([&] { return (bReady = Output().find(strReadyText) != std::string::npos) || EndedEarly(); },
              nReadyTimeoutMs);
    return bReady;
}

void CPeerProcess::OpenInput()
{
    m_bInput = true;
}

bool CPeerProcess::WriteInput(const std::string& strText)
{
    if (m_fdInput < 0) return false;
    size_t nDone = 0;
    while (nDone < strText.size()) {
        const ssize_t n = ::write(m_fdInput, strText.data() + nDone, strText.size() - nDone);
        // A write interrupted by a signal is retried; any other failure, or a zero-length write,
        // returns false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

std::string CPeerProcess::Output() const
{
    std::ifstream in(m_strOutputPath, std::ios::binary);
    std::ostringstream text;
    // Output rereads the whole file, so WaitForOutput reads it again on every poll.
    text << in.rdbuf();
    return text.str();
}

bool CPeerProcess::WaitForOutput(const std::string& strText, int nTimeoutMs) const
{
    return WaitUntil([&] { return Output().find(strText) != std::string::npos; }, nTimeoutMs);
}

bool CPeerProcess::WaitForExit(int nTimeoutMs, int* pnStatus)
{
    if (m_pid <= 0) return false;
    int nStatus = 0;
    if (!WaitUntil([&] { return ::waitpid(m_pid, &nStatus, WNOHANG) == m_pid; }, nTimeoutMs)) return false;
    m_pid = -1;
    if (pnStatus) *pnStatus = nStatus;
    return true;
}

bool CPeerProcess::Stop(int nGraceMs)
{
    if (m_pid <= 0) return true;
    ::kill(m_pid, SIGTERM);
    // WaitForExit has already reset m_pid when the program ended on SIGTERM.
    if (WaitForExit(nGraceMs)) return true;
    ::kill(m_pid, SIGKILL);
    int nStatus = 0;
    // After SIGKILL, waitpid blocks until the child can be reaped.
    const bool bGone = ::waitpid(m_pid, &nStatus, 0) == m_pid;
    if (bGone) m_pid = -1;
    return bGone;
}
