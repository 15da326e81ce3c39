// The serial port on a real pseudo-terminal: the test plays the device on
// the master side.
#include "CoreCode/Timing/RS232.h"
#include "Platform/Devices/SerialPort.h"
#include "PtyDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace SerialPortTests {

namespace {
using Clock = std::chrono::steady_clock;

bool SlaveIsCooked(const std::string& strPath)
{
    int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    struct termios t {};
    bool bCooked = ::tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    ::close(fd);
    return bCooked;
}

// Exclusive mode does not bind a process holding CAP_SYS_ADMIN.
bool HasSysAdminCapability()
{
    std::ifstream in("/proc/self/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.rfind("CapEff:", 0) == 0) return (std::stoull(strLine.substr(7), nullptr, 16) >> 21) & 1u;
    return false;
}

// Another program, one that takes no lock, opens the port as an ordinary
// user (uid 65534 when the suite runs with CAP_SYS_ADMIN). Returns 0 when
// its open succeeded, else its errno; -1 when no such program can be played.
int PlainOpenByAnotherProgram(const std::string& strPath, bool bDropToNobody)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Only system calls from here: the child of a threaded process.
        if (bDropToNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(255);
        const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) ::_exit(errno < 255 ? errno : 254);
        ::close(fd);
        ::_exit(0);
    }
    int nStatus = 0;
    if (::waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) == 255) return -1;
    return WEXITSTATUS(nStatus);
}

// An ordinary user's program opens the port with the serial layer: as the
// other user when the suite runs as root (root ignores file modes and
// exclusive mode), else in this process. "<EOpen> <errno>"; nothing when no
// ordinary user can be played.
std::optional<std::string> OpenAsOrdinaryUser(const std::string& strPath)
{
    auto fnOpen = [strPath] {
        CSerialPort port;
        const int nResult = port.Open(strPath);
        return std::to_string(nResult) + " " + std::to_string(nResult == CSerialPort::eOpened ? 0 : port.LastErrno());
    };
    if (::geteuid() != 0) return fnOpen();
    return RunAsOtherUser(fnOpen);
}

std::string Outcome(CSerialPort::EOpen eResult, int nErrno)
{
    return std::to_string(static_cast<int>(eResult)) + " " + std::to_string(nErrno);
}

// Reads nBytes through the port; a read still waiting after nMilliseconds
// is ended by closing the port, so a fault fails the test instead of hanging it.
std::string ReadBytesFrom(CHardwareAccess& port, size_t nBytes, int nMilliseconds)
{
    auto reader = std::async(std::launch::async, [&] {
        std::string got;
        unsigned char b = 0;
        while (got.size() < nBytes && port.ReadByte(&b, nullptr)) got.push_back(static_cast<char>(b));
        return got;
    });
    if (reader.wait_for(std::chrono::milliseconds(nMilliseconds)) != std::future_status::ready) port.Close();
    return reader.get();
}
}  // namespace

TEST(SerialPort, AllByteValuesPassBothWaysFromCookedMode)
{
    CFoundationFixture f;
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    ASSERT_TRUE(SlaveIsCooked(device.SlavePath()));

    CRS232 port;
    ASSERT_TRUE(port.Open(device.SlavePath()));
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));

    // Device to program.
    ASSERT_TRUE(device.Send(all));
    ASSERT_EQ(ReadBytesFrom(port, 256, 2000), all);
    // Nothing came back as an echo.
    EXPECT_EQ(device.ReadFromProgram(1, 100), "");

    // Program to device.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(port.WriteByte(static_cast<unsigned char>(i), nullptr));
    EXPECT_EQ(device.ReadFromProgram(256, 2000), all);
    EXPECT_EQ(device.ReadFromProgram(1, 100), "");  // no CR added to a line feed
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

TEST(SerialPort, SecondOpenOfTheSamePortFails)
{
    CFoundationFixture f;
    CPtyDevice device;
    CRS232 first, second;
    ASSERT_TRUE(first.Open(device.SlavePath()));
    EXPECT_FALSE(second.Open(device.SlavePath()));
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_TRUE(second.Open(device.SlavePath()));  // free again once closed
    EXPECT_FALSE(CRS232().Open("/nonexistent/ttyUSB9"));
    EXPECT_EQ(f.m_prompt.Count(), 0u);

    // Not a terminal: the port cannot be set up.
    CRS232 notATerminal;
    EXPECT_FALSE(notATerminal.Open("/dev/null"));
    EXPECT_FALSE(notATerminal.IsOpen());
    auto calls = f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText, "RS232: Set State failed.");
}

TEST(SerialPort, AProgramThatTakesNoLockCannotOpenTheHeldPort)
{
    CFoundationFixture f;
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    const bool bDrop = HasSysAdminCapability();
    // The ordinary user needs the right to open the terminal at all.
    if (bDrop) {
        ASSERT_EQ(::chmod(device.SlavePath().c_str(), 0666), 0);
    }
    const int nFree = PlainOpenByAnotherProgram(device.SlavePath(), bDrop);
    if (nFree != 0) {
        GTEST_SKIP() << "no ordinary user can open " << device.SlavePath() << " here (result " << nFree
                     << "): the exclusive hold cannot be shown";
    }

    CRS232 port;
    ASSERT_TRUE(port.Open(device.SlavePath()));
    EXPECT_EQ(PlainOpenByAnotherProgram(device.SlavePath(), bDrop), EBUSY);
    // The hold does not keep the device from talking to the program.
    ASSERT_TRUE(device.Send(">"));
    unsigned char b = 0;
    ASSERT_TRUE(port.ReadByte(&b, nullptr));
    EXPECT_EQ(b, '>');
    port.Close();
    EXPECT_EQ(PlainOpenByAnotherProgram(device.SlavePath(), bDrop), 0);  // free once closed
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

TEST(SerialPort, CloseFromAnotherThreadEndsAWaitingRead)
{
    CFoundationFixture f;
    CPtyDevice device;
    CRS232 port;
    ASSERT_TRUE(port.Open(device.SlavePath()));
    auto reader = std::async(std::launch::async, [&] {
        unsigned char b = 0x5A;
        bool bGot = port.ReadByte(&b, nullptr);
        return std::make_pair(bGot, b);
    });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);  // it waits
    auto t0 = Clock::now();
    port.Close();
    // Not woken by the close, the read would wait for a byte for ever.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    auto [bGot, b] = reader.get();
    EXPECT_FALSE(bGot);
    EXPECT_EQ(b, 0x5A);  // no stale byte handed out
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, ClosingTheDeviceSideIsALostPort)
{
    CFoundationFixture f;
    CPtyDevice device;
    CRS232 port;
    ASSERT_TRUE(port.Open(device.SlavePath()));
    ASSERT_TRUE(device.Send(">"));
    unsigned char b = 0;
    ASSERT_TRUE(port.ReadByte(&b, nullptr));
    EXPECT_EQ(b, '>');
    auto reader = std::async(std::launch::async, [&] {
        unsigned char c = 0x5A;
        bool bGot = port.ReadByte(&c, "lost");
        return std::make_pair(bGot, c);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.CloseMaster();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    auto [bGot, c] = reader.get();
    EXPECT_FALSE(bGot);
    EXPECT_EQ(c, 0x5A);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.WriteByte('x', nullptr));
    // A lost port shows no message of its own, not even for a command's
    // write (the link tells the loss once).
    EXPECT_FALSE(port.WriteByte('x', "Chronzet Init failed."));
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    port.Close();
}

// A write is the first to find the device gone (nothing was being read): it
// fails and shows nothing; the port is lost as the reader would find it.
TEST(SerialPort, AWriteThatFindsTheDeviceGoneShowsNothing)
{
    CFoundationFixture f;
    CPtyDevice device;
    CRS232 port;
    ASSERT_TRUE(port.Open(device.SlavePath()));
    device.CloseMaster();
    bool bWritten = true;
    for (int i = 0; i < 4096 && bWritten; ++i) bWritten = port.WriteByte('>', "Chronzet Set_Blind_Time failed.");
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.LostReason(), "");
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    port.Close();
}

TEST(SerialPort, PortListOrderAndPhantoms)
{
    CTempDir dev, sys;
    auto node = [&](const std::string& name, bool bDevice, const char* pszType) {
        WriteBytes(dev.File(name), "");
        std::filesystem::create_directories(sys.File(name));
        if (bDevice) std::filesystem::create_directories(sys.File(name + "/device"));
        if (pszType) WriteBytes(sys.File(name + "/type"), pszType);
    };
    node("ttyS10", true, "4\n");
    node("ttyS2", true, "4\n");
    node("ttyS1", true, "0\n");   // UART unknown: a phantom
    node("ttyS3", false, "4\n");  // nothing behind it
    node("ttyACM0", true, nullptr);
    node("ttyUSB10", true, nullptr);
    node("ttyUSB2", true, nullptr);
    node("ttyUSB3", false, nullptr);
    node("ttyUSBx", true, nullptr);   // not a port name
    node("tty5", true, nullptr);
    std::vector<std::string> expected = {dev.File("ttyUSB2"), dev.File("ttyUSB10"), dev.File("ttyACM0"),
                                         dev.File("ttyS2"), dev.File("ttyS10")};
    EXPECT_EQ(CSerialPort::ListPorts(dev.Path(), sys.Path()), expected);
    expected.resize(3);
    EXPECT_EQ(CSerialPort::ListPorts(dev.Path(), sys.Path(), 3), expected);

    // At most twenty in all.
    CTempDir dev2, sys2;
    for (int i = 0; i < 30; ++i) {
        std::string name = "ttyS" + std::to_string(i);
        WriteBytes(dev2.File(name), "");
        std::filesystem::create_directories(sys2.File(name + "/device"));
        WriteBytes(sys2.File(name + "/type"), "4");
    }
    auto list = CSerialPort::ListPorts(dev2.Path(), sys2.Path());
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), dev2.File("ttyS0"));
    EXPECT_EQ(list.back(), dev2.File("ttyS19"));
}

// The stable names of plugged-in adapters: links under serial/by-id/ that
// lead to a device; a link left by an adapter that was pulled out is not one.
TEST(SerialPort, StableNamesAreTheLinksThatLeadToADevice)
{
    CTempDir dev;
    const std::string strById = dev.File("serial/by-id/");
    std::filesystem::create_directories(strById);
    std::filesystem::create_symlink("/dev/null", strById + "usb-FTDI_FT232R_A1-if00-port0");
    std::filesystem::create_symlink("/dev/null", strById + "usb-Arduino_Uno_7523-if00");
    std::filesystem::create_symlink(dev.File("ttyUSB7"), strById + "usb-Gone_Adapter-if00");  // leads nowhere
    WriteBytes(strById + "notes.txt", "");                                                   // no device
    EXPECT_EQ(CSerialPort::ListStablePorts(dev.Path()),
              (std::vector<std::string>{strById + "usb-Arduino_Uno_7523-if00", strById + "usb-FTDI_FT232R_A1-if00-port0"}));
    CTempDir empty;
    EXPECT_TRUE(CSerialPort::ListStablePorts(empty.Path()).empty());
}

// ---------------------------------------------------------------- why an open failed

TEST(SerialPort, AFailedOpenIsToldByItsCause)
{
    const struct { int nErr; CSerialPort::EOpen eCause; } cases[] = {
        {EACCES, CSerialPort::eNotPermitted}, {EPERM, CSerialPort::eNotPermitted},
        {ENOENT, CSerialPort::eMissing},      {ENOTDIR, CSerialPort::eMissing},
        {ENODEV, CSerialPort::eMissing},      {ENXIO, CSerialPort::eMissing},
        {EBUSY, CSerialPort::eBusy},          {EIO, CSerialPort::eOpenFailed},
        {EMFILE, CSerialPort::eOpenFailed},   {EROFS, CSerialPort::eOpenFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(CSerialPort::OpenFailureOf(c.nErr), c.eCause) << std::strerror(c.nErr);
}

// Each cause met for real on a pseudo-terminal, by an ordinary user.
TEST(SerialPort, NoPermissionHeldElsewhereOrMissingOnAPseudoTerminal)
{
    CTempDir dir;
    CPtyDevice device;
    ASSERT_TRUE(device.IsValid());
    const std::string strPty = device.SlavePath();
    const bool bRoot = ::geteuid() == 0;

    if (!OpenAsOrdinaryUser(strPty)) GTEST_SKIP() << kNoOtherUser;

    // Missing: no node at all (in a folder the user may search).
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EQ(OpenAsOrdinaryUser(dir.File("ttyUSB7")), Outcome(CSerialPort::eMissing, ENOENT));
    std::string strGroup;
    bool bGroupMayOpen = true;
    EXPECT_FALSE(CSerialPort::NodeGroup(dir.File("ttyUSB7"), strGroup, bGroupMayOpen));

    // Not permitted: the port as a USB adapter's is on Debian, root:dialout
    // 0660, for a user outside that group (run as a user: a node of the
    // user's own that its owner may not open).
    const group* pDialout = ::getgrnam("dialout");
    if (bRoot) {
        ASSERT_EQ(::chown(strPty.c_str(), 0, pDialout ? pDialout->gr_gid : 65534), 0);
        ASSERT_EQ(::chmod(strPty.c_str(), 0660), 0);
    } else {
        ASSERT_EQ(::chmod(strPty.c_str(), 0060), 0);
    }
    EXPECT_EQ(OpenAsOrdinaryUser(strPty), Outcome(CSerialPort::eNotPermitted, EACCES));
    ASSERT_TRUE(CSerialPort::NodeGroup(strPty, strGroup, bGroupMayOpen));
    EXPECT_TRUE(bGroupMayOpen);
    if (bRoot && pDialout) {
        EXPECT_EQ(strGroup, "dialout");
    }
    ASSERT_EQ(::chmod(strPty.c_str(), 0666), 0);  // anyone may open it from here on
    EXPECT_EQ(OpenAsOrdinaryUser(strPty), Outcome(CSerialPort::eOpened, 0));

    // Held: by this program's own port (its lock), then for another program
    // that takes no lock (exclusive mode, which binds an ordinary user).
    CSerialPort holder;
    ASSERT_EQ(holder.Open(strPty), CSerialPort::eOpened);
    CSerialPort second;
    EXPECT_EQ(second.Open(strPty), CSerialPort::eBusy);
    EXPECT_EQ(second.LastErrno(), EWOULDBLOCK);
    EXPECT_EQ(holder.Open(strPty), CSerialPort::eBusy);  // already open in this object
    EXPECT_EQ(OpenAsOrdinaryUser(strPty), Outcome(CSerialPort::eBusy, EBUSY));
    holder.Close();
    EXPECT_EQ(OpenAsOrdinaryUser(strPty), Outcome(CSerialPort::eOpened, 0));

    // Held in exclusive mode by a program that takes no lock: refused by
    // this program too, whoever runs it (root could pass over that mode).
    const int nPlain = ::open(strPty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(nPlain, 0);
    ASSERT_EQ(::ioctl(nPlain, TIOCEXCL), 0);
    EXPECT_EQ(second.Open(strPty), CSerialPort::eBusy);
    EXPECT_EQ(second.LastErrno(), EBUSY);
    // A pseudo-terminal keeps the mode past its last close while its device
    // side is open: the holder lets go of it as this program does.
    ASSERT_EQ(::ioctl(nPlain, TIOCNXCL), 0);
    ::close(nPlain);
    EXPECT_EQ(second.Open(strPty), CSerialPort::eOpened);
}

}  // namespace SerialPortTests
