// A system account made for one test run (root only), with a password and a
// home folder of its own, removed again at the end. Header-only so the
// benchmarks can use it too.
#pragma once

#include "ServerProcess.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class CTestAccount
{
public:
    CTestAccount() = default;
    ~CTestAccount() { Remove(); }
    CTestAccount(const CTestAccount&) = delete;
    CTestAccount& operator=(const CTestAccount&) = delete;

    // Makes strUser with the home strHome (created, owned by the account)
    // and the password; strWorkDir (ends with '/') holds a passing file.
    bool Create(const std::string& strUser, const std::string& strHome, const std::string& strPassword,
                const std::string& strWorkDir)
    {
        m_strUser = strUser;
        m_strHome = strHome;
        // A leftover of a run that ended early goes first.
        CServerProcess::Run({"/usr/sbin/userdel", m_strUser});
        // useradd waits for nobody: another program holding the account
        // files' lock makes it fail, so it is tried again.
        for (int nTry = 0; nTry < 20 && !m_bAccount; ++nTry) {
            m_bAccount =
                CServerProcess::Run({"/usr/sbin/useradd", "-M", "-d", m_strHome, "-s", "/bin/sh", m_strUser}) == 0;
            if (!m_bAccount) ::usleep(200 * 1000);
        }
        if (!m_bAccount) return false;
        ::mkdir(m_strHome.c_str(), 0755);
        const passwd* pAccount = ::getpwnam(m_strUser.c_str());
        if (!pAccount || ::chown(m_strHome.c_str(), pAccount->pw_uid, pAccount->pw_gid) != 0) return false;
        const std::string strInput = strWorkDir + "chpasswd.txt";
        {
            std::ofstream input(strInput, std::ios::trunc);
            input << m_strUser << ":" << strPassword << "\n";
        }
        bool bOk = false;
        for (int nTry = 0; nTry < 20 && !bOk; ++nTry) {
            bOk = CServerProcess::Run({"/usr/sbin/chpasswd"}, strInput) == 0;
            if (!bOk) ::usleep(200 * 1000);
        }
        std::remove(strInput.c_str());
        return bOk;
    }

    // The account goes whatever holds it a moment longer: userdel refuses
    // while a process of the account still runs (a server's session child
    // that has not yet ended) and, like useradd, while another program holds
    // the account files' lock; it is tried again until the account is gone.
    void Remove()
    {
        if (!m_bAccount) return;
        for (int nTry = 0; nTry < 50; ++nTry) {
            const int nStatus = CServerProcess::Run({"/usr/sbin/userdel", m_strUser});
            if (nStatus == 0 || nStatus == 6 || !::getpwnam(m_strUser.c_str())) break;  // 6: no such account
            ::usleep(200 * 1000);
        }
        if (::getpwnam(m_strUser.c_str()))
            std::fprintf(stderr, "test account %s could not be removed\n", m_strUser.c_str());
        m_bAccount = false;
    }

    bool Exists() const { return m_bAccount; }

    // Hands what the test made in the home over to the account.
    void GiveHome()
    {
        if (!m_bAccount) return;
        const passwd* pAccount = ::getpwnam(m_strUser.c_str());
        if (!pAccount) return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_strHome, ec))
            if (::lchown(entry.path().c_str(), pAccount->pw_uid, pAccount->pw_gid) != 0) return;
    }

private:
    bool m_bAccount = false;
    std::string m_strUser;
    std::string m_strHome;
};
