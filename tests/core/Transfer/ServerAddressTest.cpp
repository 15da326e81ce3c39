// The server name of the web-site logon with an optional port, read alike by
// both transports: the forms a user types, the names refused, and a logon to
// real servers on ports other than the service ports through the standard
// transports.
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "FtpServers.h"
#include "SshServer.h"
#include "TestSupport.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/ServerAddress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ServerAddressTests {

TEST(ServerAddress, TheFormsAUserTypesAndTheNamesRefused)
{
    const struct
    {
        const char* pszServer;
        bool bOk;
        const char* pszHost;
        int nPort;
        bool bIPv6;
    } cases[] = {
        {"ftp.example.com", true, "ftp.example.com", 21, false},
        {"ftp.example.com:2121", true, "ftp.example.com", 2121, false},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535, false},
        {"my_host-1", true, "my_host-1", 21, false},
        {"[2001:db8::7]:2121", true, "2001:db8::7", 2121, true},
        {"[::1]", true, "::1", 21, true},
        {"2001:db8::7", true, "2001:db8::7", 21, true},
        {"::ffff:192.0.2.7", true, "::ffff:192.0.2.7", 21, true},
        // Refused: nothing, a port out of range or not a number, stray
        // brackets, characters no host name has, an address that is no IPv6.
        {"", false, "", 0, false},
        {"host:", false, "", 0, false},
        {"host:0", false, "", 0, false},
        {"host:65536", false, "", 0, false},
        {"host:21x", false, "", 0, false},
        {"host:+21", false, "", 0, false},
        {":21", false, "", 0, false},
        {"[2001:db8::7", false, "", 0, false},
        {"[2001:db8::7]2121", false, "", 0, false},
        {"[host]:21", false, "", 0, false},
        {"[]:21", false, "", 0, false},
        {"host/x", false, "", 0, false},
        {"user@host", false, "", 0, false},
        {"host name", false, "", 0, false},
        {"host\r\nUSER x", false, "", 0, false},
        {"g::1", false, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszServer);
        structServerAddress address;
        address.strHost = "unchanged";
        ASSERT_EQ(structServerAddress::Parse(c.pszServer, 21, address), c.bOk);
        if (!c.bOk) {
            EXPECT_EQ(address.strHost, "unchanged");
            continue;
        }
        EXPECT_EQ(address.strHost, c.pszHost);
        EXPECT_EQ(address.nPort, c.nPort);
        EXPECT_EQ(address.bIPv6, c.bIPv6);
    }
    structServerAddress address;
    ASSERT_TRUE(structServerAddress::Parse("2001:db8::7", 22, address));
    EXPECT_EQ(address.HostAndPort(), "[2001:db8::7]:22");
    ASSERT_TRUE(structServerAddress::Parse("ftp.example.com:2121", 22, address));
    EXPECT_EQ(address.HostAndPort(), "ftp.example.com:2121");
}

namespace {
class ServerAddressLogon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSettings = std::make_unique<CProgramSettings>(m_foundation.m_context.GetIniFileName());
        g_pSettings = m_pSettings.get();
    }
    void TearDown() override
    {
        g_pSettings = nullptr;
        CWatch::DestroyInstance();
    }
    // A transport of the standard kind for the setting, logged on with the
    // server name as typed, then one file sent and found on the server.
    void LogOnAndSend(bool bSFTP, const std::string& strServer, const std::string& strUser,
                      const std::string& strPassword, const std::string& strKey, const std::string& strLanding)
    {
        g_pSettings->SFTP.Set(bSFTP);
        std::unique_ptr<IFileTransfer> pTransfer(CreateFileTransfer());
        ASSERT_TRUE(pTransfer->Logon(strServer, strUser, strPassword, strKey)) << strServer;
        WriteBytes(m_foundation.m_dir.File("page.htm"), "on the port");
        EXPECT_TRUE(pTransfer->SendFile(m_foundation.m_dir.File("page.htm"), "page.htm"));
        pTransfer->Disconnect();
        EXPECT_EQ(ReadBytes(strLanding + "page.htm"), "on the port");
        // The same server without its port is looked for on the service
        // port, where nothing listens.
        const std::string strHost = strServer.substr(0, strServer.rfind(':'));
        EXPECT_FALSE(pTransfer->Logon(strHost, strUser, strPassword, strKey));
    }

    CFoundationFixture m_foundation;
    std::unique_ptr<CProgramSettings> m_pSettings;
};
}  // namespace

TEST_F(ServerAddressLogon, FtpServerOnItsOwnPort)
{
    const std::string strWhy = CPyFtpServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    CTempDir work;
    std::filesystem::create_directories(work.Path() + "root");
    CPyFtpServer server;
    ASSERT_TRUE(server.Start(work.Path() + "root", "tester", "Sesame-4711", work.Path() + "pyftpd.log", false))
        << server.WhyNot();
    ASSERT_NE(server.Port(), 21);
    LogOnAndSend(false, "127.0.0.1:" + std::to_string(server.Port()), "tester", "Sesame-4711", "",
                 work.Path() + "root/");
}

TEST_F(ServerAddressLogon, SftpServerOnItsOwnPort)
{
    const std::string strWhy = CSshServer::WhyUnavailable();
    if (!strWhy.empty()) SKIP_WITHOUT_TOOL() << strWhy;
    // The file lands in the login folder: a test account's, never a real one.
    if (!CSshServer::HasPasswordAccount()) GTEST_SKIP() << "needs root for a test account";
    CTempDir work;
    CSshServer server;
    ASSERT_TRUE(server.Start(work.Path())) << server.WhyNot();
    ASSERT_NE(server.Port(), 22);
    LogOnAndSend(true, "127.0.0.1:" + std::to_string(server.Port()), server.User(), server.Password(), "",
                 server.Home() + "/");
    // The host key was recorded under the port it was met on.
    EXPECT_NE(ReadBytes(m_foundation.m_dir.File("known_hosts")).find("[127.0.0.1]:" + std::to_string(server.Port())),
              std::string::npos);
}

}  // namespace ServerAddressTests
