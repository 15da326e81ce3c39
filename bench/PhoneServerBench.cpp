// Laps to phones: 100 WebSocket clients on loopback, 1000 lap lines queued
// as lap processing queues them (one every 2 ms). Reported: the time from
// queueing to arrival at each client (p50, p99, max), and, measured in the
// same run, the median gap between two bursts of laps at one phone (the
// send timer flushes the queue in bursts).
#include "PhoneServer.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using WsClient = websocketpp::client<websocketpp::config::asio_client>;

unsigned short FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string LapLine(int nLap)
{
    return "20261214\t181500.123\t0\tlap" + std::to_string(nLap) +
           "\tGT\t1\t1\t1\t12\t12,5\t4,321\t1\t1\t7\t1234,567\r\n";
}

void BM_LapsToHundredPhones(benchmark::State& state)
{
    constexpr int kPhones = 100, kLaps = 1000;
    const unsigned short nWs = FreePort(), nHttp = FreePort();
    std::unique_ptr<IPhoneServer, void (*)(IPhoneServer*)> server(CreatePhoneServer(nWs, nHttp), DestroyPhoneServer);
    server->Start("127.0.0.1");
    for (int i = 0; i < 500 && !server->IsPhoneServerListening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<Clock::time_point> queued(kLaps);
    std::mutex lock;
    std::vector<double> latencies;
    std::vector<Clock::time_point> arrivalsAtFirst;
    std::atomic<int> nOpen{0}, nReceived{0};

    WsClient client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    client.init_asio();
    client.set_open_handler([&](websocketpp::connection_hdl) { ++nOpen; });
    websocketpp::connection_hdl first;
    client.set_message_handler([&](websocketpp::connection_hdl h, WsClient::message_ptr msg) {
        const auto now = Clock::now();
        const std::string& s = msg->get_payload();
        const auto pos = s.find("\"driver\":\"lap");
        if (pos == std::string::npos) return;
        const int nLap = std::atoi(s.c_str() + pos + 13);
        if (nLap < 0 || nLap >= kLaps) return;
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(std::chrono::duration<double, std::milli>(now - queued[nLap]).count());
        if (!h.owner_before(first) && !first.owner_before(h)) arrivalsAtFirst.push_back(now);
        ++nReceived;
    });
    for (int i = 0; i < kPhones; ++i) {
        websocketpp::lib::error_code ec;
        auto con = client.get_connection("ws://127.0.0.1:" + std::to_string(nWs) + "/", ec);
        if (i == 0) first = con->get_handle();
        client.connect(con);
    }
    std::thread loop([&] { client.run(); });
    for (int i = 0; i < 1000 && nOpen < kPhones; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    for (auto _ : state) {
        for (int i = 0; i < kLaps; ++i) {
            queued[i] = Clock::now();
            server->QueueLapLine(LapLine(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 1000 && nReceived < kPhones * kLaps; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server->Stop();
    client.stop();
    loop.join();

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
    state.counters["phones"] = nOpen.load();
    state.counters["received"] = static_cast<double>(latencies.size());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back();
    state.counters["burst_gap_ms"] = dPeriod;
    state.counters["p99_per_burst_gap"] = dPeriod > 0 ? at(0.99) / dPeriod : 0.0;
}
BENCHMARK(BM_LapsToHundredPhones)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
