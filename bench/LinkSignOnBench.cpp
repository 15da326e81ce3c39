// Sign-ons against the link server as the program wires it (its accept
// thread and closing thread, the link message queue the scoreboard's tick
// empties), on loopback: two ways a track could be held out.
//
// BM_SignOnsWhileAWindowHoldsTheTick: a dialog stands over the main window,
// so no tick hands the link queue's messages to the server or runs its
// housekeeping. A flood of whole sign-ons with a wrong password, sent at
// once from the 20 addresses 127.0.0.2 to 127.0.0.21, 50 more than the
// server's waiting places (sized to what the descriptors leave beside the
// flood's own ends), then an honest track from 127.0.0.1 signs on 12 times
// (connect, sign-on, answer; each connection closed after its answer); then
// the same with a flood of 2000. Reported for each flood: the honest tries
// answered within 500 ms, the slowest and the median (5000: none within 5 s),
// and how many of the flood had their refusal before the honest track came
// and by its end.
//
// BM_SignOnDeadlinesAtClockAges: the tick runs; a track signs on, then the
// server's clock is moved on (by 2^31 ms, by 2^32 ms less 10 s, and, the
// control, by 2^32 ms: a whole turn of the 32-bit clock), and a stranger
// connects from 127.0.0.2 and sends nothing. Reported for each age: the time
// until the server closes the stranger (its sign-on deadline is 3 s; 10000:
// not within 10 s) and the accept thread's context switches a second over
// the two seconds after the stranger's deadline.
#include "../tests/support/Peers/LoopbackFrom.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/Singletons/Watch.h"
#include "LinkCrowds.h"
#include "Network/Link/LinkServer.h"
#include "Platform/Sockets/TcpSocket.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using SignOnClock = std::chrono::steady_clock;

// Raises the soft descriptor limit to the hard one; returns the limit now.
size_t SignOnRaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<size_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The flood's connections: each sends one whole sign-on with a wrong
// password as soon as it is connected and then waits.
class CWrongSignOns
{
public:
    CWrongSignOns(int nPort, int nConnections, int nFirstHost, int nHosts)
    {
        const std::vector<std::uint8_t> wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Stranger", "1.01");
        for (int i = 0; i < nConnections; ++i)
            m_fds.push_back(
                ConnectFromLoopbackHost(nFirstHost + i % nHosts, static_cast<unsigned short>(nPort), false));
        std::vector<bool> sent(m_fds.size(), false);
        size_t nLeft = m_fds.size();
        for (auto deadline = SignOnClock::now() + std::chrono::seconds(10);
             nLeft > 0 && SignOnClock::now() < deadline;) {
            std::vector<pollfd> polls;
            std::vector<size_t> which;
            for (size_t i = 0; i < m_fds.size(); ++i)
                if (!sent[i] && m_fds[i] >= 0) {
                    polls.push_back(pollfd{m_fds[i], POLLOUT, 0});
                    which.push_back(i);
                }
            if (polls.empty()) break;
            ::poll(polls.data(), polls.size(), 50);
            for (size_t k = 0; k < polls.size(); ++k) {
                if (!polls[k].revents) continue;
                const size_t i = which[k];
                sent[i] = true;
                --nLeft;
                if ((polls[k].revents & POLLOUT) &&
                    ::send(m_fds[i], wrong.data(), wrong.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                        static_cast<ssize_t>(wrong.size()))
                    ++nSent;
            }
        }
    }
    ~CWrongSignOns()
    {
        for (int fd : m_fds)
            if (fd >= 0) ::close(fd);
    }
    CWrongSignOns(const CWrongSignOns&) = delete;
    CWrongSignOns& operator=(const CWrongSignOns&) = delete;

    // How many have had an answer (or were closed) by now.
    int Answered()
    {
        int n = 0;
        for (int fd : m_fds) {
            if (fd < 0) continue;
            char c = 0;
            const ssize_t nPeek = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
            if (nPeek > 0) ++n;
        }
        return n;
    }
    int nSent = 0;

private:
    std::vector<int> m_fds;
};

void BM_SignOnsWhileAWindowHoldsTheTick(benchmark::State& state)
{
    // What the descriptors leave beside the benchmark's own (both ends of
    // every connection are this process's).
    const size_t nDescriptors = SignOnRaiseDescriptorLimit();
    const size_t nFree = nDescriptors > 800 ? nDescriptors - 400 : 400;
    for (auto _ : state) {
        const size_t nPlaces =
            std::min<size_t>(CLinkServer::eMaxWaitingForSignOn, std::max<size_t>(100, nFree / 2 - 50));
        const int nSmall = static_cast<int>(std::min<size_t>(2000, nFree / 2));
        for (const int nFlood : {static_cast<int>(nPlaces) + 50, nSmall}) {
            CQueue queue;  // the link message queue: nobody empties it while the dialog stands
            CLinkServer server;
            server.SetBindAddress("127.0.0.1");
            server.SetMaxWaiting(nPlaces);
            server.Start(&queue, "Club", "pw", 0);
            for (int i = 0; i < 500 && server.GetListenPort() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int nPort = server.GetListenPort();
            const std::string strName = nFlood == nSmall ? "flood_2000" : "flood_over_places";
            {
                const auto start = SignOnClock::now();
                CWrongSignOns flood(nPort, nFlood, 2, 20);
                state.counters[strName + "_send_s"] = std::chrono::duration<double>(SignOnClock::now() - start).count();
                state.counters[strName + "_sent"] = flood.nSent;
                state.counters[strName + "_answered_before"] = flood.Answered();
                CHonestTrack honest(nPort, "pw", 12, 250);
                const std::vector<double> tries = honest.Results();
                int nOk = 0;
                double dSlowest = 0.0;
                std::vector<double> times;
                for (double dMs : tries) {
                    if (dMs >= 0 && dMs <= 500.0) ++nOk;
                    times.push_back(dMs < 0 ? 5000.0 : dMs);
                    dSlowest = std::max(dSlowest, times.back());
                }
                state.counters[strName + "_honest_within_500ms"] = nOk;
                state.counters[strName + "_honest_tries"] = static_cast<double>(tries.size());
                state.counters[strName + "_honest_slowest_ms"] = dSlowest;
                state.counters[strName + "_honest_median_ms"] = Median(times);
                state.counters[strName + "_answered_after"] = flood.Answered();
            }
            server.Stop();
        }
        state.counters["places"] = static_cast<double>(nPlaces);
    }
    CWatch::DestroyInstance();
}
BENCHMARK(BM_SignOnsWhileAWindowHoldsTheTick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The thread of this process named strName: its context switches so far
// (-1 when there is none).
long ContextSwitchesOf(const std::string& strName)
{
    DIR* pDir = ::opendir("/proc/self/task");
    if (!pDir) return -1;
    long nSwitches = -1;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (pEntry->d_name[0] == '.') continue;
        const std::string strTask = std::string("/proc/self/task/") + pEntry->d_name;
        std::string strComm;
        std::getline(std::ifstream(strTask + "/comm"), strComm);
        if (strComm != strName) continue;
        std::ifstream status(strTask + "/status");
        nSwitches = 0;
        for (std::string strLine; std::getline(status, strLine);)
            if (strLine.find("ctxt_switches:") != std::string::npos)
                nSwitches += std::atol(strLine.c_str() + strLine.find(':') + 1);
        break;
    }
    ::closedir(pDir);
    return nSwitches;
}

void BM_SignOnDeadlinesAtClockAges(benchmark::State& state)
{
    struct structAge
    {
        const char* pszName;
        std::uint32_t nMoveMs;
    };
    const structAge ages[] = {
        {"age_2pow31", 0x80000000u},
        {"age_2pow32_less_10s", static_cast<std::uint32_t>(0x100000000ull - 10000)},
        {"control_2pow32", 0u},
    };
    for (auto _ : state) {
        for (const structAge& age : ages) {
            // The server's clock: milliseconds since the start, moved on by hand.
            const auto origin = SignOnClock::now();
            std::atomic<std::uint32_t> nMoved{0};
            CQueue queue;
            CLinkServer server;
            server.SetClock([&] {
                return static_cast<std::uint32_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(SignOnClock::now() - origin).count()) +
                       nMoved.load();
            });
            server.SetBindAddress("127.0.0.1");
            server.Start(&queue, "Club", "pw", 0);
            for (int i = 0; i < 500 && server.GetListenPort() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int nPort = server.GetListenPort();
            // The window's tick, every 50 ms.
            std::atomic<bool> bStop{false};
            std::thread tick([&] {
                while (!bStop.load()) {
                    while (std::uint8_t* p = queue.Pop()) {
                        server.HandleMessage(p, CQueue::BlockLength(p));
                        CQueue::FreeBlock(p);
                    }
                    server.Housekeeping();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            // The track, signed on and staying.
            const int fdTrack = ConnectFromLoopbackHost(1, static_cast<unsigned short>(nPort));
            const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, "pw", "Track", "1.01");
            SendAll(fdTrack, signOn.data(), signOn.size());
            std::uint8_t answer[256];
            pollfd track{fdTrack, POLLIN, 0};
            const bool bSignedOn = ::poll(&track, 1, 5000) > 0 && RecvSome(fdTrack, answer, sizeof answer) >= 12;
            state.counters[std::string(age.pszName) + "_track_signed_on"] = bSignedOn ? 1 : 0;
            // Its connection is older than the clock can tell now.
            nMoved.fetch_add(age.nMoveMs);
            const auto start = SignOnClock::now();
            const int fdStranger = ConnectFromLoopbackHost(2, static_cast<unsigned short>(nPort));
            // Its close, and the accept thread's switches over the two
            // seconds after its deadline (3.5 s to 5.5 s after its connect).
            const auto sampleFrom = start + std::chrono::milliseconds(3500);
            const auto sampleTo = start + std::chrono::milliseconds(5500);
            const auto end = start + std::chrono::seconds(10);
            double dRemovedMs = 10000.0;
            long nSwitchesFrom = -1, nSwitchesTo = -1;
            bool bClosed = false;
            for (auto now = SignOnClock::now(); now < end && !(bClosed && nSwitchesTo >= 0); now = SignOnClock::now()) {
                auto until = end;
                if (nSwitchesFrom < 0) until = std::min(until, sampleFrom);
                else if (nSwitchesTo < 0) until = std::min(until, sampleTo);
                const int nMs = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()));
                if (!bClosed) {
                    pollfd stranger{fdStranger, POLLIN, 0};
                    char c = 0;
                    if (::poll(&stranger, 1, nMs) > 0 && ::recv(fdStranger, &c, 1, 0) <= 0) {
                        bClosed = true;
                        dRemovedMs = std::chrono::duration<double, std::milli>(SignOnClock::now() - start).count();
                    }
                } else {
                    std::this_thread::sleep_until(until);
                }
                now = SignOnClock::now();
                if (nSwitchesFrom < 0 && now >= sampleFrom) nSwitchesFrom = ContextSwitchesOf("link accept");
                else if (nSwitchesFrom >= 0 && nSwitchesTo < 0 && now >= sampleTo)
                    nSwitchesTo = ContextSwitchesOf("link accept");
            }
            state.counters[std::string(age.pszName) + "_stranger_removed_ms"] = dRemovedMs;
            state.counters[std::string(age.pszName) + "_accept_switches_per_s"] =
                nSwitchesFrom < 0 || nSwitchesTo < 0 ? -1.0 : static_cast<double>(nSwitchesTo - nSwitchesFrom) / 2.0;
            ::close(fdStranger);
            ::close(fdTrack);
            bStop.store(true);
            tick.join();
            server.Stop();
        }
    }
    CWatch::DestroyInstance();
}
BENCHMARK(BM_SignOnDeadlinesAtClockAges)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
