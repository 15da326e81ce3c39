// A private sshd on 127.0.0.1 for the SFTP transport's tests and benchmarks,
// started and stopped by its pid, with its own ed25519 host key, and an
// ed25519 client key with a passphrase (its public half only in the
// server's authorised keys, not beside the private file). As root a test
// account with a password is made for the run, so that both kinds of
// authentication work; otherwise the current user logs on by key only.
// Header-only so the benchmarks can use it too.
#pragma once

#include "ServerProcess.h"
#include "TestAccount.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class CSshServer
{
public:
    static constexpr const char* Program() { return "/usr/sbin/sshd"; }
    static constexpr const char* KeyGen() { return "/usr/bin/ssh-keygen"; }

    // Empty when the server can run here, else why not.
    static std::string WhyUnavailable()
    {
        if (!CServerProcess::IsExecutable(Program())) return "openssh-server is not installed";
        if (!CServerProcess::IsExecutable(KeyGen())) return "ssh-keygen is not installed";
        return std::string();
    }
    // Password authentication needs an account made for the run.
    static bool HasPasswordAccount()
    {
        return ::geteuid() == 0 && CServerProcess::IsExecutable("/usr/sbin/useradd") &&
               CServerProcess::IsExecutable("/usr/sbin/chpasswd");
    }

    ~CSshServer() { Stop(); }

    // Makes the keys and (as root) the account in strWorkDir (ends with '/')
    // and starts the server on a free port.
    bool Start(const std::string& strWorkDir)
    {
        m_strWorkDir = strWorkDir;
        std::random_device random;
        m_strPassphrase = "Kp" + std::to_string(random()) + "-phrase";
        ::chmod(strWorkDir.c_str(), 0755);
        if (!MakeHostKey()) return false;
        m_strClientKey = strWorkDir + "client_ed25519";
        if (CServerProcess::Run({KeyGen(), "-q", "-t", "ed25519", "-N", m_strPassphrase, "-f", m_strClientKey}) != 0)
            return false;
        if (HasPasswordAccount()) {
            if (!CreateAccount()) return false;
        } else {
            const passwd* pSelf = ::getpwuid(::geteuid());
            if (!pSelf) return false;
            m_strUser = pSelf->pw_name;
            m_strHome = pSelf->pw_dir;
        }
        // Only the public half goes to the server; the client has the
        // private file alone.
        std::filesystem::copy_file(m_strClientKey + ".pub", strWorkDir + "authkeys_" + m_strUser,
                                   std::filesystem::copy_options::overwrite_existing);
        std::remove((m_strClientKey + ".pub").c_str());
        ::mkdir("/run/sshd", 0755);
#ifdef BREXOVANT_SAME_SESSION
        // sshd makes each connection, and the session that serves its SFTP,
        // a session of their own: kept in the test's, as the FTP server's
        // are (see the library's source).
        m_process.SetEnvironment({std::string("LD_PRELOAD=") + BREXOVANT_SAME_SESSION});
#endif
        return m_process.StartListening(m_port, [this](int nPort) { return Arguments(nPort); },
                                        m_strWorkDir + "sshd.log");
    }

    // Starts the server again on the same port (after a new host key): the
    // port stays held while it is down.
    bool Restart()
    {
        m_process.Stop();
        return m_process.Start(Arguments(m_port.Port()), m_strWorkDir + "sshd.log") &&
               m_process.WaitUntilListening(m_port.Port());
    }

    // Replaces the host key; the server offers it once restarted.
    bool MakeHostKey()
    {
        const std::string strKey = m_strWorkDir + "host_ed25519";
        std::remove(strKey.c_str());
        std::remove((strKey + ".pub").c_str());
        return CServerProcess::Run({KeyGen(), "-q", "-t", "ed25519", "-N", "", "-f", strKey}) == 0;
    }

    void Stop()
    {
        m_process.Stop();
        m_account.Remove();
    }

    int Port() const { return m_port.Port(); }
    // Why Start or Restart failed.
    std::string WhyNot() const { return m_process.WhyNot(); }
    const std::string& User() const { return m_strUser; }
    const std::string& Password() const { return m_strPassword; }
    const std::string& Passphrase() const { return m_strPassphrase; }
    const std::string& ClientKey() const { return m_strClientKey; }
    // The login folder: the account's home.
    const std::string& Home() const { return m_strHome; }
    std::string Log() const
    {
        std::ifstream in(m_strWorkDir + "sshd.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Hands what the test made in the home over to the account.
    void GiveHomeToAccount() { m_account.GiveHome(); }
    CServerProcess& Process() { return m_process; }

private:
    // Writes the configuration for nPort; the server's arguments.
    std::vector<std::string> Arguments(int nPort) const
    {
        const std::string strConfig = m_strWorkDir + "sshd_config";
        std::ofstream config(strConfig, std::ios::trunc);
        config << "Port " << nPort << "\nListenAddress 127.0.0.1\nHostKey " << m_strWorkDir
               << "host_ed25519\nPidFile none\nAuthorizedKeysFile " << m_strWorkDir
               << "authkeys_%u\nStrictModes no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                  "PubkeyAuthentication yes\nUsePAM "
               << (::geteuid() == 0 ? "yes" : "no") << "\nPermitRootLogin no\nAllowUsers " << m_strUser
               << "\nSubsystem sftp internal-sftp\nLogLevel VERBOSE\n";
        return {Program(), "-D", "-e", "-f", strConfig};
    }

    bool CreateAccount()
    {
        m_strUser = "bxsftp" + std::to_string(::getpid());
        std::random_device random;
        m_strPassword = "Sp" + std::to_string(random()) + "-pw";
        m_strHome = m_strWorkDir + "home";
        return m_account.Create(m_strUser, m_strHome, m_strPassword, m_strWorkDir);
    }

    CHeldPort m_port;
    CServerProcess m_process;
    std::string m_strWorkDir;
    CTestAccount m_account;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strPassphrase;
    std::string m_strClientKey;
    std::string m_strHome;
};
