// A scripted TCP peer for the link tests, run in a process of its own:
//   brexovant_link_peer PORT STEP...
// It listens on 127.0.0.1:PORT, accepts one connection and runs the steps in
// order; what it reads is printed to standard output, one line per step:
//   send:HEX      write these bytes with one write
//   file:PATH     write the file's bytes with one write
//   sleep:MS      pause
//   recv:N        read exactly N bytes, print "recv HEX"
//   recvmsg       read one message (its 4 length bytes, then the rest), print "msg HEX"
//   flood:HEX     write these bytes again and again until the connection fails, print "flood-ended"
//   drain         read until the stream ends, print "eof COUNT"
//   close         close the connection
//   hold          wait until stopped
// A step that fails prints "failed STEP" and ends the program with exit code 2.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {
int g_fd = -1;

std::vector<std::uint8_t> FromHex(const std::string& strHex)
{
    std::vector<std::uint8_t> bytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const std::uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

bool WriteAll(const std::vector<std::uint8_t>& bytes)
{
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n = ::send(g_fd, bytes.data() + nDone, bytes.size() - nDone, MSG_NOSIGNAL);
        if (n <= 0) return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(std::uint8_t* p, size_t nBytes)
{
    size_t nDone = 0;
    while (nDone < nBytes) {
        const ssize_t n = ::recv(g_fd, p + nDone, nBytes - nDone, 0);
        if (n <= 0) return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

void Say(const std::string& strLine)
{
    std::printf("%s\n", strLine.c_str());
    std::fflush(stdout);
}

bool RunStep(const std::string& strStep)
{
    const size_t nColon = strStep.find(':');
    const std::string strName = strStep.substr(0, nColon);
    const std::string strArg = nColon == std::string::npos ? std::string() : strStep.substr(nColon + 1);
    if (strName == "send") return WriteAll(FromHex(strArg));
    if (strName == "file") {
        std::ifstream in(strArg, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return in.good() || in.eof() ? WriteAll(bytes) : false;
    }
    if (strName == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(strArg.c_str())));
        return true;
    }
    if (strName == "recv") {
        std::vector<std::uint8_t> bytes(static_cast<size_t>(std::atoi(strArg.c_str())));
        if (!ReadAll(bytes.data(), bytes.size())) return false;
        Say("recv " + ToHex(bytes.data(), bytes.size()));
        return true;
    }
    if (strName == "recvmsg") {
        std::uint8_t head[4];
        if (!ReadAll(head, 4)) return false;
        const std::uint32_t nLength = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
        if (nLength < 4 || nLength > 1000000) return false;
        std::vector<std::uint8_t> bytes(nLength);
        std::copy(head, head + 4, bytes.begin());
        if (!ReadAll(bytes.data() + 4, nLength - 4)) return false;
        Say("msg " + ToHex(bytes.data(), bytes.size()));
        return true;
    }
    if (strName == "flood") {
        const std::vector<std::uint8_t> bytes = FromHex(strArg);
        while (WriteAll(bytes)) {
        }
        Say("flood-ended");
        return true;
    }
    if (strName == "drain") {
        std::uint8_t buffer[4096];
        size_t nCount = 0;
        for (;;) {
            const ssize_t n = ::recv(g_fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            nCount += static_cast<size_t>(n);
        }
        Say("eof " + std::to_string(nCount));
        return true;
    }
    if (strName == "close") {
        ::close(g_fd);
        g_fd = -1;
        return true;
    }
    if (strName == "hold") {
        for (;;) ::pause();
    }
    return false;
}
}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) return 1;
    ::signal(SIGPIPE, SIG_IGN);
    const int fdListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int nOn = 1;
    ::setsockopt(fdListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fdListen, 4) != 0) {
        Say("failed listen");
        return 1;
    }
    g_fd = ::accept(fdListen, nullptr, nullptr);
    if (g_fd < 0) return 1;
    Say("accepted");
    for (int i = 2; i < argc; ++i) {
        if (!RunStep(argv[i])) {
            Say(std::string("failed ") + argv[i]);
            return 2;
        }
    }
    Say("done");
    return 0;
}
