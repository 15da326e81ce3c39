// The background upload queue against pyftpdlib on 127.0.0.1: units per
// second over a kept session, and the longest time a GUI-side call (a page
// written under a lock, AddWorkUnit, DisconnectIfIdle, Disconnect) takes
// while the worker is stuck on a frozen server (goal: never over 100 ms).
//
// BM_LiveTimingTickWhileServerFrozen: the scoreboard's tick with the timed
// upload of the live-timing page every 2500 ms (rows changing on every tick)
// while the server is stopped for 60 s: the longest tick (goal: under 100 ms).
// BREXOVANT_FROZEN_SECONDS=N stops it for N seconds instead (the test
// command's short run).
#include "../tests/support/Peers/FtpServers.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Platform/Files/AtomicFile.h"
#include "ServiceWiring/CoreWiring.h"
#include "Transfer/FTP.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/Publish.h"
#include "Transfer/UploadQueue.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Sets up a temporary folder with an FTP root and a data folder, and a pyftpdlib server on the
// root. bReady is false when the folder or the server failed, and callers check it first. Install
// points the app context, the settings and the file-transfer factory at this bed, and Uninstall
// takes them down again.
struct structQueueBed
{
    std::string strFolder;
    CPyFtpServer server;
    std::unique_ptr<CDefaultAppContext> pContext;
    // These optionals are filled only in Install, or by a benchmark directly, and emptied in
    // Uninstall. This sets when the scoped service and hook are in force.
    std::optional<CScopedService<CAppContextSeam>> contextInstalled;
    std::optional<CScopedHook<CFileTransferFactoryHook>> transferFactory;
    std::unique_ptr<CProgramSettings> pSettings;
    bool bReady = false;

    structQueueBed()
    {
        std::string strTemplateTemplate = BenchTempTemplate("bxbench-XXXXXX");
        char* szTemplate = strTemplateTemplate.data();
        // If mkdtemp fails, strFolder stays empty and bReady false, so the destructor removes
        // nothing.
        if (!::mkdtemp(szTemplate)) return;
        strFolder = std::string(szTemplate) + "/";
        std::filesystem::create_directories(strFolder + "root");
        std::filesystem::create_directories(strFolder + "data/MultiMedia");
        // The server's user name and password match those that Install writes into the settings.
        bReady = CPyFtpServer::WhyUnavailable().empty() &&
                 server.Start(strFolder + "root", "bench", "bench-pw", strFolder + "pyftpd.log", false);
    }
    void Install()
    {
        pContext = std::make_unique<CDefaultAppContext>(strFolder + "data/");
        contextInstalled.emplace(pContext.get());
        pSettings = std::make_unique<CProgramSettings>(strFolder + "data/Brexovant.ini");
        // The global settings pointer refers to the bed's object until Uninstall sets it back to
        // null.
        g_pSettings = pSettings.get();
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("bench"));
        g_pSettings->FTPPassword.Set(std::string("bench-pw"));
        const int nPort = server.Port();
        // Every transfer the queue asks for is a new CFTP on the server's port; the bool argument
        // is ignored.
        transferFactory.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
    }
    void Uninstall()
    {
        // The server is resumed in case a benchmark left it stopped. The FTP processor is then
        // destroyed before the factory, settings and context it was given are removed.
        server.Process().Signal(SIGCONT);
        CFTPProcessor::DestroyInstance();
        transferFactory.reset();
        g_pSettings = nullptr;
        pSettings.reset();
        contextInstalled.reset();
        pContext.reset();
    }
    ~structQueueBed()
    {
        // The destructor runs even when Install never did; it stops the server and removes the
        // folder.
        server.Stop();
        std::error_code ec;
        if (!strFolder.empty()) std::filesystem::remove_all(strFolder, ec);
    }
};

// The unit carries its text in memory as a shared const string, to be stored under live/ with the
// given name.
_ftpWorkUnit TextUnit(const std::string& strName, const std::string& strText)
{
    _ftpWorkUnit unit;
    unit.pText = std::make_shared<const std::string>(strText);
    unit.strRemoteHome = "live";
    unit.strRemoteName = strName;
    return unit;
}

// Reads the file about every millisecond until its bytes equal strContent exactly. It returns
// false once nMs have passed; a missing file reads as empty.
bool WaitForFile(const std::string& strPath, const std::string& strContent, int nMs)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(nMs);
    while (steady_clock::now() < end) {
        std::ifstream in(strPath, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (s == strContent) return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// Each iteration queues 20 units for one name and then a marker holding the running count, for
// example "0" and then "21". The iteration ends when the marker file holds that count.
void BM_UploadQueueKeptSession(benchmark::State& state)
{
    structQueueBed bed;
    if (!bed.bReady) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    bed.Install();
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->bUploadKeep = true;
    const std::string strPage(20 * 1024, 'x');
    long nUnits = 0;
    for (auto _ : state) {
        // The suffix n makes each of the 20 pages different, each 20 KiB plus one digit or two.
        for (int n = 0; n < 20; ++n) pQueue->AddWorkUnit(TextUnit("live.htm", strPage + std::to_string(n)));
        pQueue->AddWorkUnit(TextUnit("end.htm", std::to_string(nUnits)));
        if (!WaitForFile(bed.strFolder + "root/live/end.htm", std::to_string(nUnits), 60000)) {
            state.SkipWithError("the units did not arrive");
            break;
        }
        // Each iteration adds 21 units; as a rate counter, the total is divided by the elapsed
        // time, which gives units per second.
        nUnits += 21;
    }
    state.counters["units_per_s"] = benchmark::Counter(static_cast<double>(nUnits), benchmark::Counter::kIsRate);
    bed.Uninstall();
}
BENCHMARK(BM_UploadQueueKeptSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_UploadQueueGuiSideWhileServerFrozen(benchmark::State& state)
{
    using namespace std::chrono;
    structQueueBed bed;
    if (!bed.bReady) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    bed.Install();
    CFTPProcessor* pQueue = CFTPProcessor::GetInstance();
    pQueue->bUploadKeep = true;
    // One unit is uploaded while the server still answers, so the worker has a session before the
    // freeze. The result of the wait is not checked.
    pQueue->AddWorkUnit(TextUnit("first.htm", "first"));
    WaitForFile(bed.strFolder + "root/live/first.htm", "first", 10000);
    // SIGSTOP stops the server process: its sockets stay open, but nothing answers.
    bed.server.Process().Signal(SIGSTOP);
    // This lock is local and no other thread takes it; it only puts the page write under a lock,
    // as the GUI side does.
    std::recursive_mutex engineLock;
    double dLongestMs = 0, dWriteMs = 0, dAddMs = 0;
    int n = 0;
    for (auto _ : state) {
        // Three maxima are kept: the write, AddWorkUnit, and the whole sequence including
        // DisconnectIfIdle and Disconnect.
        const auto start = steady_clock::now();
        {
            std::lock_guard<std::recursive_mutex> lock(engineLock);
            ReplaceFileWhole(bed.strFolder + "data/page.htm", "page " + std::to_string(n));
        }
        const auto written = steady_clock::now();
        pQueue->AddWorkUnit(TextUnit("page.htm", "page " + std::to_string(n++)));
        const auto added = steady_clock::now();
        pQueue->DisconnectIfIdle();
        pQueue->Disconnect();
        dWriteMs = std::max(dWriteMs, duration<double, std::milli>(written - start).count());
        dAddMs = std::max(dAddMs, duration<double, std::milli>(added - written).count());
        dLongestMs = std::max(dLongestMs, duration<double, std::milli>(steady_clock::now() - start).count());
        // The 50 ms pause is outside the measured spans but inside the real time of the iteration.
        std::this_thread::sleep_for(milliseconds(50));
    }
    state.counters["longest_gui_ms"] = dLongestMs;
    state.counters["longest_write_ms"] = dWriteMs;
    state.counters["longest_add_ms"] = dAddMs;
    // Uninstall sends SIGCONT again; a second SIGCONT to a running process has no effect.
    bed.server.Process().Signal(SIGCONT);
    bed.Uninstall();
}
BENCHMARK(BM_UploadQueueGuiSideWhileServerFrozen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// This benchmark does not call Install. CCoreWiring supplies g_pSettings here, and only the
// transfer factory is placed on the bed; the bed's destructor still stops the server.
void BM_LiveTimingTickWhileServerFrozen(benchmark::State& state)
{
    using namespace std::chrono;
    structQueueBed bed;
    if (!bed.bReady) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", bed.strFolder.c_str(), 1);
    double dLongestMs = 0;
    int nTicks = 0;
    {
        CCoreWiring core(std::vector<std::string>{"brexovant", "path=" + bed.strFolder + "data/"});
        CEngine& engine = core.Engine();
        engine.SetRaceType(eRaceTypeHeatRace);
        g_pSettings->FTPServer.Set(std::string("127.0.0.1"));
        g_pSettings->FTPUserid.Set(std::string("bench"));
        g_pSettings->FTPPassword.Set(std::string("bench-pw"));
        g_pSettings->FTPHomePath.Set(std::string("live/"));
        // 2500 ms is the timed upload interval of the live-timing page.
        g_pSettings->FTPUpdate.Set(2500L);
        const int nPort = bed.server.Port();
        bed.transferFactory.emplace([nPort](bool) -> IFileTransfer* { return new CFTP(nPort); });
        CPublish::CopyShippedFiles(engine.GetProgramPath());
        // Both singletons are created here, before the board's first tick.
        CFTPProcessor::GetInstance();
        CWatch::GetInstance();
        {
            CScoreBoardDlgLogic board(engine);
            // The engine points at the board on the stack; the pointer is cleared before the
            // board's scope ends.
            engine.m_pScoreboard = &board;
            board.LoadTemplates();
            structScoreboardRecord record;
            // One record is reused for every post. The driver name cycles over 40 drivers, so n
            // and n + 40 update the same row; for example, n = 45 gives Driver 5, score 45, lane
            // 6.
            auto post = [&](int n) {
                record.strDriver = "Driver " + std::to_string(n % 40);
                record.dScore = n;
                record.nLane = n % 8 + 1;
                CLinkOutbox::GetInstance()->PostScoreboardRecord(record);
            };
            // Rows, and a first page on the server.
            for (int n = 0; n < 40; ++n) post(n);
            // The board ticks every 50 ms for up to 20 s, until the first page appears under
            // live/. The freeze follows even if it never appears.
            const auto ready = steady_clock::now() + seconds(20);
            while (steady_clock::now() < ready && !std::filesystem::exists(bed.strFolder + "root/live/ZeruRudado.htm")) {
                board.ScoreboardTimerTick();
                std::this_thread::sleep_for(milliseconds(50));
            }
            bed.server.Process().Signal(SIGSTOP);
            int nFrozenSeconds = 60;
            // Only a positive integer overrides the 60 s; "5" gives 5 s, while "0" or text keeps
            // 60.
            if (const char* p = std::getenv("BREXOVANT_FROZEN_SECONDS"); p && std::atoi(p) > 0) nFrozenSeconds = std::atoi(p);
            // With a single iteration, the loop runs one frozen period of nFrozenSeconds.
            for (auto _ : state) {
                const auto end = steady_clock::now() + seconds(nFrozenSeconds);
                for (int n = 0; steady_clock::now() < end; ++n) {
                    // A quiet tick every other time, so the page goes out.
                    if (n % 2) post(n);
                    const auto start = steady_clock::now();
                    board.ScoreboardTimerTick();
                    // Only the tick is timed, not the post or the sleep.
                    dLongestMs = std::max(dLongestMs, duration<double, std::milli>(steady_clock::now() - start).count());
                    ++nTicks;
                    std::this_thread::sleep_for(milliseconds(50));
                }
            }
            // The server resumes before the board and the core are destroyed.
            bed.server.Process().Signal(SIGCONT);
            engine.m_pScoreboard = nullptr;
        }
    }
    state.counters["longest_tick_ms"] = dLongestMs;
    state.counters["ticks"] = nTicks;
}
BENCHMARK(BM_LiveTimingTickWhileServerFrozen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}  // namespace
