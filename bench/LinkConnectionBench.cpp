// Scoreboard rows through one link connection on loopback: the sending side's
// send thread writes them, the receiving side's receive thread frames,
// checks and delivers them into the target queue.
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/Singletons/Watch.h"
#include "Network/Link/LinkConnection.h"
#include "Platform/Sockets/LittleEndian.h"
#include "Platform/Sockets/TcpSocket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// A connected pair over 127.0.0.1: rows pushed into the sender arrive in target.
struct structLoopbackLink
{
    structLoopbackLink()
    {
        const int fdListen = ListenTcp4("127.0.0.1", 0);
        const int fdClient = ConnectTcp4("127.0.0.1", LocalPort(fdListen));
        const int fdServer = AcceptTcp(fdListen);
        CloseSocket(fdListen);
        pSender = std::make_unique<CLinkConnection>(fdClient, &unused, ELinkSide::eClientSide);
        pReceiver = std::make_unique<CLinkConnection>(fdServer, &target, ELinkSide::eServerSide);
        pReceiver->SetSignedOn();
        row.assign(structLinkMessage::eScoreboardRecordSize, 0);
        WriteInt32LE(row.data(), structLinkMessage::eScoreboardRecordSize);
        WriteInt32LE(row.data() + 8, eCMD_SCOREBOARD_DATA);
    }
    ~structLoopbackLink()
    {
        pSender.reset();
        pReceiver.reset();
        CWatch::DestroyInstance();
    }
    void Receive(int nCount)
    {
        for (int n = 0; n < nCount;) {
            if (std::uint8_t* p = target.Pop()) {
                CQueue::FreeBlock(p);
                ++n;
            } else {
                target.WaitForData(1000);
            }
        }
    }

    CQueue unused;
    CQueue target;
    std::unique_ptr<CLinkConnection> pSender;
    std::unique_ptr<CLinkConnection> pReceiver;
    std::vector<std::uint8_t> row;
};

}  // namespace

// Rows per second: a batch pushed, then waited for until every row arrived.
static void BM_LinkRowsPerSecond(benchmark::State& state)
{
    structLoopbackLink link;
    const int nBatch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < nBatch; ++i)
            link.pSender->pSendQueue->Push(link.row.data(), static_cast<std::uint32_t>(link.row.size()));
        link.Receive(nBatch);
    }
    state.SetItemsProcessed(state.iterations() * nBatch);
    state.SetBytesProcessed(state.iterations() * nBatch * structLinkMessage::eScoreboardRecordSize);
}
BENCHMARK(BM_LinkRowsPerSecond)->Arg(1000)->UseRealTime();

// From Push to arrival in the target queue, one row at a time: the median
// and the 99th percentile in microseconds.
static void BM_LinkPushToArrivalLatency(benchmark::State& state)
{
    structLoopbackLink link;
    std::vector<double> samples;
    samples.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        link.pSender->pSendQueue->Push(link.row.data(), static_cast<std::uint32_t>(link.row.size()));
        link.Receive(1);
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["p50_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}
BENCHMARK(BM_LinkPushToArrivalLatency)->UseRealTime();
