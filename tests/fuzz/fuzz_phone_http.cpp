// The phone server's HTTP side as a phone meets it, over a real connection:
// whatever bytes arrive, in whatever pieces, a request line that ends within
// the first 8 KiB gets one well-formed answer (the status its line decides,
// a Content-Length equal to the body, a served file's own bytes and only a
// file inside the served folder); anything else is closed without an answer;
// and the server goes on serving the next phone.
//
// Input: a byte choosing where the bytes are cut into pieces, then the bytes.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "FuzzTempDir.h"
#include "Network/Phones/PhoneMessages.h"
#include "Network/Phones/PhoneServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
void Check(bool bOk)
{
    if (!bOk) std::abort();
}

// The phone page's folder beside a file that must never be served.
class CFuzzContext : public CDefaultAppContext
{
public:
    explicit CFuzzContext(const std::string& strDir) : CDefaultAppContext(strDir), m_strDir(strDir) {}
    std::string GetProgramPath() override { return m_strDir; }

private:
    std::string m_strDir;
};

struct structFuzzBed
{
    structFuzzBed()
    {
        const std::string strDir = FuzzTempDir("fuzz_phone_http");
        strRoot = strDir + "PersonalCommunicationServer";
        fs::create_directories(strRoot + "/img");
        std::ofstream(strRoot + "/index.html") << "<html>phones</html>";
        std::ofstream(strRoot + "/img/x.png") << "png bytes";
        std::ofstream(strDir + "outside.txt") << "never served";
        fs::create_symlink(strDir + "outside.txt", strRoot + "/link.txt");
        CAppContextSeam::Install(new CFuzzContext(strDir));
        // Any free ports, read back once the server listens. The bytes of
        // an input always end with the connection's end, so a line never
        // waits for its time limit.
        pServer = CreatePhoneServer(0, 0, 1 << 20, 10000);
        pServer->Start("127.0.0.1");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pServer->IsPhoneServerListening() && pServer->IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        nHttpPort = pServer->GetHttpPort();
        Check(nHttpPort != 0);
    }

    // What the server answers to the bytes sent in nPieces pieces; empty
    // when it closes without an answer.
    std::string Answer(const std::string& strBytes, size_t nPieces) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(nHttpPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return std::string();
        }
        const int nOne = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
        const size_t nStep = strBytes.size() / nPieces + 1;
        for (size_t n = 0; n < strBytes.size(); n += nStep) {
            const std::string strPiece = strBytes.substr(n, nStep);
            if (::send(fd, strPiece.data(), strPiece.size(), MSG_NOSIGNAL) < 0) break;
            if (nPieces > 1) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::shutdown(fd, SHUT_WR);
        std::string strAnswer;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The fuzzer's watchdog signal interrupts a wait (poll is never
            // restarted): only a wait that ran out is no answer.
            int nReady;
            do nReady = ::poll(&p, 1, 30000);
            while (nReady < 0 && errno == EINTR);
            // Neither an answer nor a close (the bound is generous: a loaded
            // machine stalls a thread for seconds).
            if (nReady <= 0) std::abort();
            char buf[4096];
            ssize_t n;
            do n = ::recv(fd, buf, sizeof buf, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) break;
            strAnswer.append(buf, static_cast<size_t>(n));
        }
        // Ended with a reset: thousands of connections a minute leave no
        // closed ones waiting out their time, which would use up the ports.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        return strAnswer;
    }

    std::string strRoot;
    unsigned short nHttpPort = 0;
    IPhoneServer* pServer = nullptr;
};

std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static structFuzzBed* s_pBed = new structFuzzBed();
    if (size == 0) return 0;
    const std::string strBytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string strAnswer = s_pBed->Answer(strBytes, data[0] % 4 + 1);

    const size_t nEnd = strBytes.find("\r\n");
    if (nEnd == std::string::npos || nEnd + 2 > kMaxHttpRequestLine) {
        Check(strAnswer.empty());
    } else {
        const structHttpDecision decision = DecideHttpRequest(strBytes, s_pBed->strRoot);
        const std::string strStatus = "HTTP/1.1 " + std::to_string(decision.nStatus) + " " + decision.strReason + "\r\n";
        Check(strAnswer.compare(0, strStatus.size(), strStatus) == 0);
        const size_t nHead = strAnswer.find("\r\n\r\n");
        Check(nHead != std::string::npos);
        const std::string strBody = strAnswer.substr(nHead + 4);
        Check(strAnswer.find("\r\nContent-Length: " + std::to_string(strBody.size()) + "\r\n") < nHead);
        Check(strAnswer.find("\r\nConnection: close\r\n") < nHead);
        if (decision.nStatus == 200) {
            const std::string strInside = fs::canonical(s_pBed->strRoot).string() + "/";
            Check(decision.strFile.compare(0, strInside.size(), strInside) == 0);
            Check(strBody == ReadAll(decision.strFile));
        }
    }
    // The next phone is served.
    const std::string strNext = s_pBed->Answer("GET /img/x.png HTTP/1.1\r\n", 1);
    Check(strNext.rfind("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n", 0) == 0);
    return 0;
}
