// Real FTP servers on 127.0.0.1 for the transport's tests and benchmarks,
// each started and stopped by its pid: pyftpdlib (Debian's python, which has
// the package) serving a folder, and vsftpd with a private configuration and
// a system account made for the run, so that its login folder is not "/".
// Header-only so the benchmarks can use them too.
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

class CPyFtpServer
{
public:
    static constexpr const char* Python() { return "/usr/bin/python3"; }

    // Empty when the server can run here, else why not.
    static std::string WhyUnavailable()
    {
        if (!CServerProcess::IsExecutable(Python())) return "Debian's /usr/bin/python3 is not installed";
        if (CServerProcess::Run({Python(), "-c", "import pyftpdlib"}) != 0) return "python3-pyftpdlib is not installed";
        return std::string();
    }

    // Serves strRoot (writable) to one user on a port held for it; the log
    // goes to strLogFile, with every command when bLogCommands.
    bool Start(const std::string& strRoot, const std::string& strUser, const std::string& strPassword,
               const std::string& strLogFile, bool bLogCommands = true)
    {
        return m_process.StartListening(
            m_port,
            [&](int nPort) {
                std::vector<std::string> vecArgs = {Python(), "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                                                    std::to_string(nPort), "-w", "-d", strRoot, "-u", strUser,
                                                    "-P", strPassword};
                if (bLogCommands) vecArgs.push_back("-D");
                return vecArgs;
            },
            strLogFile);
    }

    void Stop() { m_process.Stop(); }
    int Port() const { return m_port.Port(); }
    CServerProcess& Process() { return m_process; }
    // Why Start failed.
    std::string WhyNot() const { return m_process.WhyNot(); }

private:
    CHeldPort m_port;
    CServerProcess m_process;
};

class CVsftpdServer
{
public:
    static constexpr const char* Program() { return "/usr/sbin/vsftpd"; }

    // Empty when the server can run here, else why not.
    static std::string WhyUnavailable()
    {
        if (!CServerProcess::IsExecutable(Program())) return "vsftpd is not installed";
        if (::geteuid() != 0) return "vsftpd needs root here (it logs a system account on)";
        if (!CServerProcess::IsExecutable("/usr/sbin/useradd") || !CServerProcess::IsExecutable("/usr/sbin/chpasswd"))
            return "useradd or chpasswd is missing";
        if (::access("/var/run/vsftpd/empty", F_OK) != 0) return "vsftpd's secure folder /var/run/vsftpd/empty is missing";
        return std::string();
    }

    ~CVsftpdServer() { Stop(); }

    // Creates a test account whose home is strWorkDir + "home", writes a
    // private configuration into strWorkDir and starts the server.
    bool Start(const std::string& strWorkDir)
    {
        m_strUser = "bxftp" + std::to_string(::getpid());
        std::random_device random;
        m_strPassword = "Bx" + std::to_string(random()) + "-pw";
        m_strHome = strWorkDir + "home";
        // The account must reach its home through the work folder.
        ::chmod(strWorkDir.c_str(), 0755);
        if (!m_account.Create(m_strUser, m_strHome, m_strPassword, strWorkDir)) return false;

        const std::string strConfig = strWorkDir + "vsftpd.conf";
#ifdef BREXOVANT_SAME_SESSION
        // Each connection's processes stay in the test's session: a new
        // session was seen starved of the processors for over 30 s on a busy
        // machine (see the library's source).
        m_process.SetEnvironment({std::string("LD_PRELOAD=") + BREXOVANT_SAME_SESSION});
#endif
        return m_process.StartListening(
            m_port,
            [&](int nPort) {
                std::ofstream config(strConfig, std::ios::trunc);
                config << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << nPort
                       << "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                          "pam_service_name=vsftpd\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                          "secure_chroot_dir=/var/run/vsftpd/empty\nconnect_from_port_20=NO\nport_enable=YES\n"
                          "pasv_enable=YES\npasv_address=127.0.0.1\nxferlog_enable=YES\nlog_ftp_protocol=YES\n"
                          "dirmessage_enable=NO\n"
                          "vsftpd_log_file="
                       << strWorkDir << "vsftpd.log\n";
                return std::vector<std::string>{Program(), strConfig};
            },
            strWorkDir + "vsftpd.out");
    }

    void Stop()
    {
        m_process.Stop();
        m_account.Remove();
    }

    int Port() const { return m_port.Port(); }
    const std::string& User() const { return m_strUser; }
    const std::string& Password() const { return m_strPassword; }
    // The login folder: the account's home.
    const std::string& Home() const { return m_strHome; }
    // Hands what the test made in the home over to the account.
    void GiveHomeToAccount() { m_account.GiveHome(); }
    CServerProcess& Process() { return m_process; }
    // Why Start failed.
    std::string WhyNot() const { return m_process.WhyNot(); }

private:
    CHeldPort m_port;
    CServerProcess m_process;
    CTestAccount m_account;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strHome;
};
