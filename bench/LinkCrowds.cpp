/*
 * Runs the benchmark's peer threads, each class on threads of its own that stop when the
 * destructor sets m_bStop and joins them. CLinkCrowd keeps a fixed set of connections from a range
 * of loopback hosts, reopening any that close, and may send the first bytes or a per-second
 * trickle of a wrong-password sign-on. CSignOnFlooders stream back-to-back wrong sign-ons,
 * counting connections and sign-ons in atomics. CHonestTrack signs on at a fixed pace and records
 * timings that Results hands back after joining. StillOpen drains pending input so a server's
 * close can be seen.
 */
#include "LinkCrowds.h"

#include "../tests/support/Peers/LoopbackFrom.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {
using CrowdClock = std::chrono::steady_clock;

// Reads what has arrived without waiting: false when the peer closed or
// the connection failed.
bool StillOpen(int fd)
{
    // Reads until nothing is left, so any bytes the server sent are discarded and only a close or
    // an error decides the answer.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) return false;
        // An empty non-blocking read (EAGAIN/EWOULDBLOCK) or an interrupted one means the
        // connection is still up; any other error counts as closed.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}
}  // namespace

void NameThisPeerThread() { NameThisThread(kPeerThreadName); }

// ---------------------------------------------------------------- crowd

CLinkCrowd::CLinkCrowd(int nPort, int nConnections, int nFirstHost, int nHosts, int nBytesPerSecond, int nFirstBytes)
    : m_thread([=, this] { Run(nPort, nConnections, nFirstHost, nHosts, nBytesPerSecond, nFirstBytes); })
{
}

CLinkCrowd::~CLinkCrowd()
{
    // The flag must be set before join: Run only leaves its loop when it sees it, within about one
    // 20 ms poll.
    m_bStop.store(true);
    m_thread.join();
}

void CLinkCrowd::Run(int nPort, int nConnections, int nFirstHost, int nHosts, int nBytesPerSecond, int nFirstBytes)
{
    NameThisPeerThread();
    const std::vector<std::uint8_t> wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Stranger", "1.01");
    std::vector<int> fds(static_cast<size_t>(nConnections), -1);
    std::vector<size_t> sent(fds.size(), 0);
    // Clamped to the message length; with nFirstBytes 0 no connection ever asks for POLLOUT.
    const size_t nFirst = std::min(static_cast<size_t>(nFirstBytes), wrong.size());
    auto open = [&](size_t i) {
        // Hosts cycle over the range: with nFirstHost 10 and nHosts 4, connection 5 connects from
        // host 11. A failed connect leaves -1, which poll ignores and the loop below retries each
        // round.
        fds[i] = ConnectFromLoopbackHost(nFirstHost + static_cast<int>(i) % nHosts, static_cast<unsigned short>(nPort),
                                         false);
        sent[i] = 0;
        if (fds[i] >= 0) nOpened.fetch_add(1);
    };
    for (size_t i = 0; i < fds.size() && !m_bStop.load(); ++i) open(i);
    auto nextBytes = CrowdClock::now() + std::chrono::seconds(1);
    std::vector<pollfd> polls(fds.size());
    while (!m_bStop.load()) {
        // A connection still to send its first bytes waits until it can.
        for (size_t i = 0; i < fds.size(); ++i)
            polls[i] = pollfd{fds[i], static_cast<short>(POLLIN | (sent[i] < nFirst ? POLLOUT : 0)), 0};
        ::poll(polls.data(), polls.size(), 20);
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] >= 0 && (polls[i].revents & POLLOUT) && !(polls[i].revents & (POLLHUP | POLLERR)) &&
                sent[i] < nFirst) {
                const ssize_t n = ::send(fds[i], wrong.data() + sent[i], nFirst - sent[i], MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent[i] += static_cast<size_t>(n);
            }
            // A live connection with no readable, hang-up or error event is kept as it is.
            if (fds[i] >= 0 && !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Readable but still open after draining is kept; a hang-up, error or close falls
            // through to be closed and reopened with sent reset to 0.
            if (fds[i] >= 0 && !(polls[i].revents & (POLLHUP | POLLERR)) && StillOpen(fds[i])) continue;
            if (fds[i] >= 0) ::close(fds[i]);
            open(i);
        }
        if (nBytesPerSecond > 0 && CrowdClock::now() >= nextBytes) {
            // Stepping from the old deadline rather than from now keeps one round per second on
            // average.
            nextBytes += std::chrono::seconds(1);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] < 0) continue;
                for (int n = 0; n < nBytesPerSecond; ++n) {
                    // Indexing by sent modulo the length continues the sign-on where the last byte
                    // stopped and starts it again after its end.
                    const std::uint8_t b = wrong[sent[i] % wrong.size()];
                    // The socket is non-blocking, so when its buffer is full the byte is dropped
                    // and sent is not advanced.
                    if (::send(fds[i], &b, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++sent[i];
                }
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------- sign-on floods

CSignOnFlooders::CSignOnFlooders(int nPort, int nFlooders, int nFirstHost)
{
    // One thread per flooder, flooder i connecting from host nFirstHost + i.
    for (int i = 0; i < nFlooders; ++i) m_threads.emplace_back([=, this] { Run(nPort, nFirstHost + i); });
}

CSignOnFlooders::~CSignOnFlooders()
{
    m_bStop.store(true);
    for (std::thread& t : m_threads) t.join();
}

void CSignOnFlooders::Run(int nPort, int nHost)
{
    NameThisPeerThread();
    const std::vector<std::uint8_t> wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Intruder", "1.01");
    std::vector<std::uint8_t> burst;
    while (burst.size() + wrong.size() <= 16384) burst.insert(burst.end(), wrong.begin(), wrong.end());
    while (!m_bStop.load()) {
        const int fd = ConnectFromLoopbackHost(nHost, static_cast<unsigned short>(nPort), false);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        nConnections.fetch_add(1);
        // Sends while the server takes them; a closed connection is made again.
        bool bOpen = true;
        size_t nDone = 0;
        while (bOpen && !m_bStop.load()) {
            pollfd p{fd, POLLOUT | POLLIN, 0};
            // A timeout loops back so the stop flag is checked every 20 ms.
            if (::poll(&p, 1, 20) <= 0) continue;
            if ((p.revents & (POLLHUP | POLLERR)) || ((p.revents & POLLIN) && !StillOpen(fd))) break;
            if (!(p.revents & POLLOUT)) continue;
            const ssize_t n = ::send(fd, burst.data() + nDone, burst.size() - nDone, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full buffer or an interruption is retried; any other error, or sending nothing,
            // ends the connection.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            bOpen = n > 0;
            if (bOpen) {
                // Wrapping nDone makes the burst repeat without end.
                nDone = (nDone + static_cast<size_t>(n)) % burst.size();
                // Counts the whole message lengths in this one send; remainders are not carried
                // over.
                nSignOns.fetch_add(static_cast<std::uint64_t>(n) / wrong.size());
            }
        }
        ::close(fd);
    }
}

// ---------------------------------------------------------------- honest track

CHonestTrack::CHonestTrack(int nPort, const std::string& strPassword, int nTries, int nEveryMs, int nHost, int nLateMs,
                           const std::string& strName)
    : m_thread([=, this] { Run(nPort, strPassword, nTries, nEveryMs, nHost, nLateMs, strName); })
{
}

CHonestTrack::~CHonestTrack()
{
    // Results may already have joined the thread.
    if (m_thread.joinable()) m_thread.join();
}

std::vector<double> CHonestTrack::Results()
{
    // Joining first guarantees m_results holds every try before it is copied out.
    if (m_thread.joinable()) m_thread.join();
    return m_results;
}

void CHonestTrack::Run(int nPort, const std::string& strPassword, int nTries, int nEveryMs, int nHost, int nLateMs,
                       const std::string& strName)
{
    NameThisPeerThread();
    const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, strPassword, strName, "1.01");
    // Tries are scheduled from the first one, so with nEveryMs 100 they start at 0, 100, 200 ms; a
    // try that overruns makes the next start at once.
    auto next = CrowdClock::now();
    for (int nTry = 0; nTry < nTries; ++nTry) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(nEveryMs);
        double dMs = -1.0;
        const auto connectStart = CrowdClock::now();
        const int fd = ConnectFromLoopbackHost(nHost, static_cast<unsigned short>(nPort));
        const double dConnectMs = std::chrono::duration<double, std::milli>(CrowdClock::now() - connectStart).count();
        m_connects.push_back(dConnectMs);
        // The late pause lies after the connect's timing and before start, so it is in neither
        // measurement.
        if (nLateMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(nLateMs));
        const auto start = CrowdClock::now();
        const auto deadline = start + std::chrono::seconds(5);
        if (fd >= 0 && SendAll(fd, signOn.data(), signOn.size())) {
            std::vector<std::uint8_t> answer;
            // Reads until the answer is as long as the sign-on or the 5 s deadline passes, each
            // poll waiting only the time left.
            while (answer.size() < signOn.size() && CrowdClock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                const int nLeft = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CrowdClock::now()).count());
                if (::poll(&p, 1, nLeft > 0 ? nLeft : 0) <= 0) break;
                std::uint8_t buffer[256];
                const long n = RecvSome(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                answer.insert(answer.end(), buffer, buffer + n);
            }
            // The command code sits at offset 8; on success the time is the connect time plus the
            // time from sending to the answer.
            if (answer.size() >= 12 && ReadInt32LE(answer.data() + 8) == eCMD_SIGNON_OK)
                dMs = dConnectMs + std::chrono::duration<double, std::milli>(CrowdClock::now() - start).count();
        }
        CloseSocket(fd);
        // -1 stays for a failed connect or send, a timeout or any other answer.
        m_results.push_back(dMs);
    }
    m_bDone.store(true);
}
