// The lap-timer link's decoding speed against the device link's physical
// limit: 9600 baud, 10 bits a byte, 6-byte reports = 160 reports a second.
#include "../tests/support/Peers/PtyDevice.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/ChronzetFrameDecoder.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/RS232.h"
#include "CoreCode/Timing/ScriptedTransport.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace {
// A settings store over a file in a fresh temporary folder.
struct CBenchStore
{
    // mkdtemp fills in the X's of the template in place, so szTemplate becomes the new folder's
    // path; when it fails the store goes under /tmp instead.
    CBenchStore()
    {
        std::string strTemplateTemplate = BenchTempTemplate("bxbench-XXXXXX");
        char* szTemplate = strTemplateTemplate.data();
        strDir = ::mkdtemp(szTemplate) ? szTemplate : "/tmp";
        pStore = std::make_unique<CProgramSettings>(strDir + "/Brexovant.ini");
        // Publishes the store as the program-wide settings, which the link reads when it opens.
        g_pSettings = pStore.get();
    }
    ~CBenchStore()
    {
        // The global is cleared before the store is freed, so it never points at a destroyed
        // store.
        g_pSettings = nullptr;
        pStore.reset();
        std::filesystem::remove_all(strDir);
    }
    std::string strDir;
    std::unique_ptr<CProgramSettings> pStore;
};

// Builds nCount reports whose lane cycles '1' to '8' (i % 8) and whose tick value rises by one per
// report, starting at 0x3E0D0A11.
std::string Frames(int nCount)
{
    std::string s;
    for (int i = 0; i < nCount; ++i) s += CPtyDevice::Report(static_cast<char>('1' + i % 8), 0x3E0D0A11u + i);
    return s;
}

// Pops until nCount hits have come out of the eight lane queues.
void PopAll(CChronzet& link, int nCount)
{
    // Sweeps all eight lanes on each pass and yields only after a sweep found nothing, letting the
    // reader thread catch up; it never returns if fewer than nCount events arrive.
    int nGot = 0;
    while (nGot < nCount) {
        bool bAny = false;
        for (int c = 0; c < 8; ++c)
            if (link.PopLaneEvent(c)) {
                ++nGot;
                bAny = true;
            }
        if (!bAny) std::this_thread::yield();
    }
}
}  // namespace

// The decoder alone: cost of one 6-byte report.
static void BM_DecoderPerFrame(benchmark::State& state)
{
    // The reports are built once, outside the timed loop, so only decoding is measured.
    const std::string frames = Frames(1000);
    CChronzetFrameDecoder decoder;
    uint64_t nSum = 0;
    for (auto _ : state) {
        // One byte per Feed; eCount marks a finished report, whose ticks are summed so the
        // compiler cannot drop the work.
        for (char ch : frames)
            if (decoder.Feed(static_cast<unsigned char>(ch)) == CChronzetFrameDecoder::eCount) nSum += decoder.GetTicks();
        benchmark::DoNotOptimize(nSum);
    }
    // Items are reports, so the rate reads directly against the 160 reports a second of the link.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DecoderPerFrame);

// Reader thread, decoding and queueing, through the scripted transport.
static void BM_ReaderScripted(benchmark::State& state)
{
    CTraceLog::CreateInstance();
    CBenchStore store;
    auto pDevice = std::make_shared<CScriptedTransport>();
    // The hook ignores the port name and always hands the link the scripted transport, so COM_A
    // only needs some value.
    CScopedHook<CChronzetTransportFactoryHook> transportFactory(
        [pDevice](const std::string&) -> std::shared_ptr<CHardwareAccess> { return pDevice; });
    g_pSettings->COM_A.Set("bench");
    structLane lanes[LANE_RECORD_COUNT];
    CChronzet* pLink = CChronzet::GetInstance();
    if (!pLink->Open(lanes, true)) state.SkipWithError("no connect");
    const std::string frames = Frames(1000);
    for (auto _ : state) {
        // Each iteration feeds 1000 reports and waits until all 1000 have been popped, so its time
        // covers reading, decoding and queueing.
        pDevice->Feed(frames);
        PopAll(*pLink, 1000);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    // The link is deleted before the watch and the trace log are destroyed.
    delete pLink;
    CWatch::DestroyInstance();
    CTraceLog::DestroyInstance();
}
BENCHMARK(BM_ReaderScripted)->UseRealTime();

// Reader thread on a real pseudo-terminal through the serial layer.
static void BM_ReaderPty(benchmark::State& state)
{
    CTraceLog::CreateInstance();
    CBenchStore store;
    CPtyDevice device;
    // The device answers the link's version query only while Open runs, and stops before the timed
    // loop.
    device.StartAnswering("> ChronzetII - 2.4\n");
    g_pSettings->COM_A.Set(device.SlavePath());
    structLane lanes[LANE_RECORD_COUNT];
    CChronzet* pLink = CChronzet::GetInstance();
    if (!pLink->Open(lanes, true)) state.SkipWithError("no connect");
    device.StopAnswering();
    const std::string frames = Frames(1000);
    for (auto _ : state) {
        // Sending runs on its own thread while this one pops, so writing and reading overlap;
        // get() waits for it and passes on any exception.
        auto writer = std::async(std::launch::async, [&] { device.Send(frames); });
        PopAll(*pLink, 1000);
        writer.get();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    delete pLink;
    CWatch::DestroyInstance();
    CTraceLog::DestroyInstance();
}
BENCHMARK(BM_ReaderPty)->UseRealTime();

// From Close on one thread to the end of a read waiting on another.
static void BM_CloseWakesRead(benchmark::State& state)
{
    CPtyDevice device;
    for (auto _ : state) {
        // Timing stays paused for the whole iteration; only the manual time from t0 to tEnd is
        // reported.
        state.PauseTiming();
        CRS232 port;
        port.Open(device.SlavePath());
        std::chrono::steady_clock::time_point tEnd;
        std::thread reader([&] {
            unsigned char b = 0;
            port.ReadByte(&b, nullptr);
            tEnd = std::chrono::steady_clock::now();
        });
        // The pause gives the reader time to block in ReadByte before Close is called.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto t0 = std::chrono::steady_clock::now();
        port.Close();
        reader.join();
        // tEnd is written by the reader thread and read only after join, so its value is complete
        // here.
        state.SetIterationTime(std::chrono::duration<double>(tEnd - t0).count());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseWakesRead)->UseManualTime()->Unit(benchmark::kMicrosecond);
