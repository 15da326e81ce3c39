// Laps to phones: 100 WebSocket clients on loopback, 1000 lap lines queued
// as lap processing queues them (one every 2 ms). Reported: the time from
// queueing to arrival at each client (p50, p99, max), and, measured in the
// same run, the median gap between two bursts of laps at one phone (the
// send timer flushes the queue in bursts). The same with one phone, in the
// same run, is the reference: what the batching costs a lap by itself.
// The same again at a race's pace: 150 laps 120 ms apart (eight lanes of
// laps a second apart), where a lap finds nothing sent in the last 100 ms.
//
// The same run under attack: while the laps flow, other loopback clients
// send malformed handshakes (old versions, the pre-standard handshake, no
// version, garbage, an endless head), malformed frames after a proper
// handshake (unmasked, reserved bits, unknown opcode, a length of 2^63, a
// message over the limit, bad UTF-8), malformed HTTP requests (garbage, an
// endless line, a line that never ends) and, every 250 ms, a storm of 1000
// connections at once on each port. Reported as well: the attacks made and whether every
// phone still got every lap.
//
// The accepting threads with the descriptors exhausted: the phone server
// (both sides) and the link server under a soft limit of 256 descriptors,
// every descriptor then taken while 20 connections wait in each listening
// queue. Reported for each accepting thread: its CPU time (ms a second) and
// its wake-ups (context switches a second) over 2 s, idle and exhausted, in
// the same run, and the ratio of the two.
#include "CoreCode/LinkMessages/Queue.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneServer.h"
#include "PhoneFleet.h"
#include "Platform/Processes/DescriptorLimit.h"
#include "Platform/Sockets/TcpSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

std::string LapLine(int nLap)
{
    return "20261214\t181500.123\t0\tlap" + std::to_string(nLap) +
           "\tGT\t1\t1\t1\t12\t12,5\t4,321\t1\t1\t7\t1234,567\r\n";
}


// ---------------------------------------------------------------- attackers

void Send(int fd, const std::string& strBytes) { SendAll(fd, strBytes.data(), strBytes.size()); }

// Reads until the peer closes, the text holds strUntil, or nMs pass.
std::string ReadFor(int fd, int nMs, const std::string& strUntil = std::string())
{
    std::string strIn;
    const auto deadline = Clock::now() + std::chrono::milliseconds(nMs);
    char buf[4096];
    while (Clock::now() < deadline) {
        const int nLeft = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, std::max(1, nLeft)) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        strIn.append(buf, static_cast<size_t>(n));
        if (!strUntil.empty() && strIn.find(strUntil) != std::string::npos) break;
    }
    return strIn;
}

std::string Handshake(const std::string& strVersionLine)
{
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" + strVersionLine + "\r\n";
}

// A client frame with the mask 0 (so the payload goes as it is).
std::string MaskedFrame(std::uint8_t nFirst, const std::string& strPayload)
{
    std::string f(1, static_cast<char>(nFirst));
    if (strPayload.size() < 126) {
        f += static_cast<char>(0x80 | strPayload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(strPayload.size() >> 8);
        f += static_cast<char>(strPayload.size() & 0xff);
    }
    f += std::string(4, '\0');
    return f + strPayload;
}

struct structAttackers
{
    std::atomic<bool> bStop{false};
    std::atomic<long> nHandshakes{0}, nFrames{0}, nHttpRequests{0}, nStormConnections{0};
    std::vector<std::thread> threads;

    void Start(unsigned short nWs, unsigned short nHttp)
    {
        // Malformed and refused handshakes.
        threads.emplace_back([this, nWs] {
            const std::string cases[] = {
                Handshake("Sec-WebSocket-Version: 8\r\n"),
                Handshake("Sec-WebSocket-Version: 7\r\n"),
                Handshake("Sec-WebSocket-Version: x\r\n"),
                Handshake(""),
                "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nSec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n\r\n^n:ds[4U",
                "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not HTTP at all\r\n\r\n",
                "GET / HTTP/1.1\r\nX-Long: " + std::string(64 * 1024, 'a'),
            };
            for (size_t i = 0; !bStop; ++i) {
                const int fd = ConnectTcp4("127.0.0.1", nWs);
                if (fd < 0) continue;
                Send(fd, cases[i % std::size(cases)]);
                ReadFor(fd, 200, "\r\n\r\n");
                ::close(fd);
                ++nHandshakes;
            }
        });
        // Malformed frames after a proper handshake.
        threads.emplace_back([this, nWs] {
            const std::string frames[] = {
                std::string("\x81\x05hello", 7),                              // not masked
                MaskedFrame(0xC1, "rsv"),                                     // reserved bit
                MaskedFrame(0x83, "op"),                                      // unknown opcode
                std::string("\x82\xff\x7f\xff\xff\xff\xff\xff\xff\xff", 10) + std::string(4, '\0'),  // 2^63
                MaskedFrame(0x81, std::string(2000, 'x')),                    // over the message limit
                MaskedFrame(0x81, "\xc3\x28"),                                // bad UTF-8
            };
            for (size_t i = 0; !bStop; ++i) {
                const int fd = ConnectTcp4("127.0.0.1", nWs);
                if (fd < 0) continue;
                Send(fd, Handshake("Sec-WebSocket-Version: 13\r\n"));
                ReadFor(fd, 500, "\r\n\r\n");
                Send(fd, frames[i % std::size(frames)]);
                ReadFor(fd, 200);
                ::close(fd);
                ++nFrames;
            }
        });
        // Malformed HTTP requests, and one line that never ends.
        threads.emplace_back([this, nHttp] {
            const std::string cases[] = {"\x01\x02\x03 garbage\r\n", "GET /" + std::string(20000, 'a') + "\r\n",
                                         "POST /index.html HTTP/1.1\r\n", "GET /../../etc/passwd HTTP/1.1\r\n",
                                         "GET /index.html"};
            for (size_t i = 0; !bStop; ++i) {
                const int fd = ConnectTcp4("127.0.0.1", nHttp);
                if (fd < 0) continue;
                Send(fd, cases[i % std::size(cases)]);
                ReadFor(fd, 50);
                ::close(fd);
                ++nHttpRequests;
            }
        });
        // Storms: 1000 connections at once on each port, held for 20 ms and
        // closed, every 250 ms.
        for (unsigned short nPort : {nWs, nHttp}) {
            threads.emplace_back([this, nPort] {
                std::vector<int> fds;
                while (!bStop) {
                    for (int i = 0; i < 1000 && !bStop; ++i) {
                        const int fd = ConnectTcp4("127.0.0.1", nPort);
                        if (fd >= 0) fds.push_back(fd);
                    }
                    nStormConnections += static_cast<long>(fds.size());
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    for (int fd : fds) ::close(fd);
                    fds.clear();
                    for (int i = 0; i < 25 && !bStop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
        }
    }
    void Stop()
    {
        bStop = true;
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
};

void LapsToPhones(benchmark::State& state, int nPhones, bool bAttack, int nLaps = 1000, int nApartMs = 2)
{
    // Any free ports, read back once the server listens.
    std::unique_ptr<IPhoneServer, void (*)(IPhoneServer*)> server(CreatePhoneServer(0, 0), DestroyPhoneServer);
    server->Start("127.0.0.1");
    for (int i = 0; i < 500 && !server->IsPhoneServerListening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const unsigned short nWs = server->GetWebSocketPort(), nHttp = server->GetHttpPort();

    std::vector<Clock::time_point> queued(nLaps);
    std::mutex lock;
    std::vector<double> latencies;
    std::vector<Clock::time_point> arrivalsAtFirst;
    std::atomic<int> nReceived{0};

    CPhoneFleet phones(nPhones, nWs, [&](int nPhone, const std::string& s) {
        const auto now = Clock::now();
        const auto pos = s.find("\"driver\":\"lap");
        if (pos == std::string::npos) return;
        const int nLap = std::atoi(s.c_str() + pos + 13);
        if (nLap < 0 || nLap >= nLaps) return;
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(std::chrono::duration<double, std::milli>(now - queued[nLap]).count());
        if (nPhone == 0) arrivalsAtFirst.push_back(now);
        ++nReceived;
    });
    for (int i = 0; i < 1000 && phones.OpenCount() < nPhones; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    structAttackers attackers;
    if (bAttack) {
        attackers.Start(nWs, nHttp);
        // The attacks are under way before the first lap.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (auto _ : state) {
        for (int i = 0; i < nLaps; ++i) {
            queued[i] = Clock::now();
            server->QueueLapLine(LapLine(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(nApartMs));
        }
        for (int i = 0; i < 1000 && nReceived < nPhones * nLaps; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    attackers.Stop();
    const int nPhonesAtEnd = server->GetPhoneConnectionCount();
    server->Stop();
    phones.Stop();

    std::lock_guard<std::mutex> guard(lock);
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[size_t(q * (latencies.size() - 1))]; };
    // The send timer's period as the first phone sees it: the gaps between bursts.
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivalsAtFirst.size(); ++i) {
        const double d = std::chrono::duration<double, std::milli>(arrivalsAtFirst[i] - arrivalsAtFirst[i - 1]).count();
        if (d > 20) gaps.push_back(d);
    }
    std::sort(gaps.begin(), gaps.end());
    const double dPeriod = gaps.empty() ? 0.0 : gaps[gaps.size() / 2];
    state.counters["phones"] = phones.OpenCount();
    state.counters["received"] = static_cast<double>(latencies.size());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back();
    state.counters["burst_gap_ms"] = dPeriod;
    state.counters["p99_per_burst_gap"] = dPeriod > 0 ? at(0.99) / dPeriod : 0.0;
    state.counters["all_laps_to_all"] = latencies.size() == size_t(nPhones) * nLaps ? 1 : 0;
    state.counters["phones_at_end"] = nPhonesAtEnd;
    if (bAttack) {
        state.counters["bad_handshakes"] = static_cast<double>(attackers.nHandshakes.load());
        state.counters["bad_frames"] = static_cast<double>(attackers.nFrames.load());
        state.counters["bad_http"] = static_cast<double>(attackers.nHttpRequests.load());
        state.counters["storm_conns"] = static_cast<double>(attackers.nStormConnections.load());
    }
}

void BM_LapsToOnePhone(benchmark::State& state) { LapsToPhones(state, 1, false); }
void BM_LapsToHundredPhones(benchmark::State& state) { LapsToPhones(state, 100, false); }
void BM_LapsToHundredPhonesUnderAttack(benchmark::State& state) { LapsToPhones(state, 100, true); }
void BM_RacePaceLapsToOnePhone(benchmark::State& state) { LapsToPhones(state, 1, false, 150, 120); }
void BM_RacePaceLapsToHundredPhones(benchmark::State& state) { LapsToPhones(state, 100, false, 150, 120); }
BENCHMARK(BM_LapsToOnePhone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LapsToHundredPhones)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LapsToHundredPhonesUnderAttack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RacePaceLapsToOnePhone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RacePaceLapsToHundredPhones)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- out of descriptors

// A thread's CPU time (ms) and wake-ups (context switches) so far, read
// through descriptors opened while there were some.
class CAcceptThreadMeter
{
public:
    explicit CAcceptThreadMeter(const std::string& strTask)
        : m_fdStat(::open((strTask + "/stat").c_str(), O_RDONLY | O_CLOEXEC)),
          m_fdStatus(::open((strTask + "/status").c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~CAcceptThreadMeter()
    {
        if (m_fdStat >= 0) ::close(m_fdStat);
        if (m_fdStatus >= 0) ::close(m_fdStatus);
    }
    CAcceptThreadMeter(const CAcceptThreadMeter&) = delete;
    CAcceptThreadMeter& operator=(const CAcceptThreadMeter&) = delete;
    void Read(double& dCpuMs, double& dWakeUps) const
    {
        const std::string strStat = Whole(m_fdStat);
        std::istringstream fields(strStat.substr(strStat.rfind(')') + 2));
        std::string strField;
        long nTicks = 0;
        for (int i = 3; i <= 15 && fields >> strField; ++i)
            if (i >= 14) nTicks += std::atol(strField.c_str());
        dCpuMs = 1000.0 * double(nTicks) / double(::sysconf(_SC_CLK_TCK));
        std::istringstream status(Whole(m_fdStatus));
        dWakeUps = 0;
        for (std::string strLine; std::getline(status, strLine);)
            if (strLine.find("ctxt_switches:") != std::string::npos)
                dWakeUps += std::atof(strLine.c_str() + strLine.find(':') + 1);
    }

private:
    static std::string Whole(int fd)
    {
        std::string strText;
        char buf[4096];
        for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, off_t(strText.size()))) > 0;) strText.append(buf, size_t(n));
        return strText;
    }
    const int m_fdStat, m_fdStatus;
};

void BM_AcceptThreadsOutOfDescriptors(benchmark::State& state)
{
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    auto lower = [&] {
        rlimit low = saved;
        low.rlim_cur = std::min<rlim_t>(256, saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &low);
    };
    lower();
    CQueue queue;
    CLinkServer link;
    link.SetBindAddress("127.0.0.1");
    link.SetMaxWaiting(CrowdPlaces(2, CLinkServer::eMaxWaitingForSignOn));
    link.Start(&queue, "Club", "pw", 0);
    for (int i = 0; i < 500 && link.GetListenPort() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The link raised the limit as it started.
    lower();
    std::unique_ptr<IPhoneServer, void (*)(IPhoneServer*)> server(CreatePhoneServer(0, 0), DestroyPhoneServer);
    server->Start("127.0.0.1");
    for (int i = 0; i < 500 && !server->IsPhoneServerListening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const unsigned short ports[] = {server->GetHttpPort(), server->GetWebSocketPort(),
                                    static_cast<unsigned short>(link.GetListenPort())};
    std::map<std::string, std::unique_ptr<CAcceptThreadMeter>> meters;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string strName;
        std::getline(comm, strName);
        if (strName == "phone http" || strName == "phone websocket" || strName == "link accept")
            meters[strName] = std::make_unique<CAcceptThreadMeter>(entry.path().string());
    }
    // CPU ms and wake-ups a second of each accepting thread over 2 s.
    auto measure = [&] {
        std::map<std::string, std::pair<double, double>> before, rates;
        for (const auto& [strName, pMeter] : meters) pMeter->Read(before[strName].first, before[strName].second);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (const auto& [strName, pMeter] : meters) {
            double dCpu = 0, dWakeUps = 0;
            pMeter->Read(dCpu, dWakeUps);
            rates[strName] = {(dCpu - before[strName].first) / dSeconds,
                              (dWakeUps - before[strName].second) / dSeconds};
        }
        return rates;
    };
    for (auto _ : state) {
        const auto idle = measure();
        // Every descriptor taken, then 20 connections made into each
        // listening queue with descriptors freed for their own ends only.
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        const size_t nCrowd = 60;
        for (size_t i = 0; i < nCrowd && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
        // The sockets first, then their connects: an accept may not take
        // a freed descriptor before the crowd has its own.
        std::vector<int> crowd;
        for (size_t i = 0; i < nCrowd; ++i)
            crowd.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        for (size_t i = 0; i < nCrowd; ++i) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(ports[i % 3]);
            if (crowd[i] >= 0) (void)::connect(crowd[i], reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto exhausted = measure();
        for (int fd : crowd)
            if (fd >= 0) ::close(fd);
        for (int fd : taken) ::close(fd);
        state.counters["crowd_connects"] =
            double(std::count_if(crowd.begin(), crowd.end(), [](int fd) { return fd >= 0; }));
        for (const auto& [strName, rate] : exhausted) {
            std::string strKey = strName;
            std::replace(strKey.begin(), strKey.end(), ' ', '_');
            const auto& [dIdleCpu, dIdleWakeUps] = idle.at(strName);
            state.counters[strKey + "_idle_cpu_ms_per_s"] = dIdleCpu;
            state.counters[strKey + "_idle_wakeups_per_s"] = dIdleWakeUps;
            state.counters[strKey + "_exhausted_cpu_ms_per_s"] = rate.first;
            state.counters[strKey + "_exhausted_wakeups_per_s"] = rate.second;
            // Against at least one wake-up a second idle, so that an idle
            // thread that never woke gives a finite ratio.
            state.counters[strKey + "_wakeups_ratio"] = rate.second / std::max(1.0, dIdleWakeUps);
        }
    }
    server->Stop();
    link.Stop();
    ::setrlimit(RLIMIT_NOFILE, &saved);
}
BENCHMARK(BM_AcceptThreadsOutOfDescriptors)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace
