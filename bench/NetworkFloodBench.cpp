// What the network can do to a race.
//
// BM_LinkFloodDuringARace: a race runs (eight lanes, a lap on each every
// tick), the window's thread is stood in for by a loop that runs the main
// tick and the scoreboard's tick every 50 ms, and the link server runs with
// one signed-on copy that reads everything relayed to it. Phases of the same
// length, measured in one run: no flood; a peer that never signs on and sends
// sign-ons with a wrong password back to back (reconnecting whenever it is
// closed); no flood again; a signed-on peer that sends chat lines back to
// back (signing on again whenever it is dropped); then the strangers that
// try to hold the server full: from 127.0.0.2 to 127.0.0.9, 3000 idle
// connections reopened as they close, 500 connections sending one byte a
// second, 8 peers reconnecting with wrong-password sign-ons back to back, and
// all three at once; 1000 idle connections from the 40 addresses 127.0.0.10
// to 127.0.0.49; 500 idle connections from 127.0.0.1, the tracks' own
// address; 4100 connections from the 40 addresses 127.0.0.50 to 127.0.0.89
// that each send the first 16 bytes of a sign-on and stall (half sign-ons);
// the idle 1000 from 40 addresses, the 500 on the tracks' address, the idle
// 3000 from 8 and the 4100 half sign-ons all at once (8600 connections); no
// flood a third time. In the quiet phases and beside each stranger crowd two
// honest tracks sign on 12 times each (connect, sign-on, answer; each
// connection closed after its answer): one from 127.0.0.1 at once, one from
// the crowd's first address whose sign-on comes 1 s after its connect.
// Reported for each flood and crowd, beside the quiet phases of the same
// run: the p99 of the gap between two main ticks and of the window thread's
// work per tick, the copy's threads (the most seen; the peers' threads are
// not counted) and the CPU it used beyond the quiet phases (in cores; the
// peers' threads not counted), its resident memory over what it held before
// the crowd came, link-log growth per minute, and the honest tracks'
// sign-ons answered within 500 ms with the slowest time (counted from the
// start of their connect to the answer, the late track's 1 s pause left
// out), and the slowest connect alone.
//
// BM_PhonePageBesideIdleConnections: 100 phones load the phone page and
// then receive 500 laps, first alone, then while 256 connections from 32
// addresses hold the HTTP port with "GET /" and no line end (reopened
// whenever the server closes them). Then, alone and beside the same crowd,
// phones of addresses of their own whose request comes 20 ms, 50 ms, 200 ms
// or 1 s after they connected, five of each; and bursts of 50 and of 100
// page loads at once from one address (phones behind one guest network).
// Then page loads that send their whole request at once (60, one every
// 100 ms, every second one from the crowd's own first address), alone and
// beside 1000 connections that trickle their request a byte a second from
// one address (127.0.0.100), 1000 from 40 addresses (127.0.0.100 to
// 127.0.0.139), and 300 from one address, each reopened as the server closes
// it. Reported: the loads that succeeded, the lap p99 with the idle
// connections against without, the late phones answered, the pages of each
// burst answered, and the whole requests' page times (p50, p99, those within
// 500 ms, the p99 against the quiet one's).
//
// The phases last BREXOVANT_FLOOD_SECONDS seconds each (default 2; the
// figures for the record are taken with 60).
#include "../tests/support/Fakes/MainTickFakes.h"
#include "../tests/support/Peers/LoopbackFrom.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "LinkCrowds.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneServer.h"
#include "PhoneCrowds.h"
#include "PhoneFleet.h"
#include "Platform/Sockets/TcpSocket.h"
#include "Platform/TimeAndThreads/ThreadName.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using FloodClock = std::chrono::steady_clock;

int FloodSeconds()
{
    const char* psz = std::getenv("BREXOVANT_FLOOD_SECONDS");
    const int n = psz ? std::atoi(psz) : 0;
    return n > 0 ? n : 2;
}

double FloodResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return static_cast<double>(nResident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The CPU time of a /proc stat line (user and system), in seconds.
double FloodStatCpuSeconds(const std::string& strPath)
{
    std::ifstream in(strPath);
    std::string strLine;
    std::getline(in, strLine);
    // Fields after the name in parentheses (which may hold blanks): the
    // 12th and 13th of them are the user and system ticks.
    const size_t nAt = strLine.rfind(')');
    if (nAt == std::string::npos) return 0.0;
    std::istringstream fields(strLine.substr(nAt + 2));
    std::string strField;
    double dTicks = 0.0;
    for (int i = 1; i <= 13 && fields >> strField; ++i)
        if (i >= 12) dTicks += std::atof(strField.c_str());
    return dTicks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The process's threads: how many are the copy's (not named as a peer's),
// and the CPU time the peers' threads have used.
struct structThreads
{
    int nCopy = 0;
    double dPeerCpu = 0.0;
};

// The CPU time the calling thread has used, in seconds.
double FloodThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

structThreads FloodThreads()
{
    structThreads threads;
    DIR* pDir = ::opendir("/proc/self/task");
    if (!pDir) return threads;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (pEntry->d_name[0] == '.') continue;
        const std::string strTask = std::string("/proc/self/task/") + pEntry->d_name;
        std::string strName;
        std::getline(std::ifstream(strTask + "/comm"), strName);
        if (strName == kPeerThreadName) threads.dPeerCpu += FloodStatCpuSeconds(strTask + "/stat");
        else ++threads.nCopy;
    }
    ::closedir(pDir);
    return threads;
}

// The benchmark holds thousands of connections, both of their ends.
void FloodRaiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::uintmax_t FloodFolderBytes(const std::string& strDir)
{
    std::error_code ec;
    std::uintmax_t n = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(strDir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) n += it->file_size(ec);
    return n;
}

double FloodPercentile(std::vector<double> values, double dQ)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(dQ * static_cast<double>(values.size() - 1))];
}

// Writes every byte, waiting while the peer does not read; false when the
// connection fails or bStop is set meanwhile.
bool FloodSendBytes(int fd, const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& bStop)
{
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        if (bStop.load()) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::send(fd, bytes.data() + nDone, bytes.size() - nDone, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

// Reads what arrives for up to nMs; false when the peer closed.
bool FloodReadSome(int fd, int nMs, size_t* pnBytes = nullptr)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, nMs) <= 0) return true;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (pnBytes) *pnBytes += static_cast<size_t>(n);
    return true;
}

// Many copies of one message in one buffer: the peer writes them back to back.
std::vector<std::uint8_t> FloodRepeated(const std::vector<std::uint8_t>& message, size_t nBytes)
{
    std::vector<std::uint8_t> out;
    while (out.size() + message.size() <= nBytes) out.insert(out.end(), message.begin(), message.end());
    return out;
}

// A peer on its own thread: bSignOn false sends wrong sign-ons from the
// start; true signs on with the password and sends chat lines.
class CFlooder
{
public:
    CFlooder(int nPort, bool bSignOn) : m_thread([this, nPort, bSignOn] { Run(nPort, bSignOn); }) {}
    ~CFlooder()
    {
        m_bStop.store(true);
        m_thread.join();
    }
    std::atomic<std::uint64_t> nMessages{0};
    std::atomic<int> nConnections{0};

private:
    void Run(int nPort, bool bSignOn)
    {
        NameThisPeerThread();
        const std::vector<std::uint8_t> wrong = EncodeSignOn(eCMD_SIGNON, "wrong", "Intruder", "1.01");
        const std::vector<std::uint8_t> burst =
            bSignOn ? FloodRepeated(EncodeChatMessage("flood flood flood flood"), 60000) : FloodRepeated(wrong, 60000);
        const std::vector<std::uint8_t> one = bSignOn ? EncodeChatMessage("flood flood flood flood") : wrong;
        const std::uint64_t nPerBurst = burst.size() / one.size();
        while (!m_bStop.load()) {
            const int fd = ConnectTcp4("127.0.0.1", nPort);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            nConnections.fetch_add(1);
            bool bOpen = true;
            if (bSignOn) {
                const std::vector<std::uint8_t> signOn = EncodeSignOn(eCMD_SIGNON, "pw", "Flooder", "1.01");
                bOpen = FloodSendBytes(fd, signOn, m_bStop);
                // Its answer has the sign-on's length.
                size_t nRead = 0;
                for (int i = 0; bOpen && nRead < signOn.size() && i < 400 && !m_bStop.load(); ++i)
                    bOpen = FloodReadSome(fd, 10, &nRead);
            }
            while (bOpen && !m_bStop.load()) {
                bOpen = FloodSendBytes(fd, burst, m_bStop);
                if (bOpen) nMessages.fetch_add(nPerBurst);
            }
            CloseSocket(fd);
        }
    }
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// A linked copy that signs on and reads everything sent to it.
class CReader
{
public:
    explicit CReader(int nPort) : m_thread([this, nPort] { Run(nPort); }) {}
    ~CReader()
    {
        m_bStop.store(true);
        m_thread.join();
    }
    std::atomic<size_t> nBytes{0};

private:
    void Run(int nPort)
    {
        NameThisPeerThread();
        const int fd = ConnectTcp4("127.0.0.1", nPort);
        if (fd < 0) return;
        FloodSendBytes(fd, EncodeSignOn(eCMD_SIGNON, "pw", "Reader", "1.01"), m_bStop);
        size_t n = 0;
        while (!m_bStop.load() && FloodReadSome(fd, 20, &n)) nBytes.store(n);
        CloseSocket(fd);
    }
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

struct structPhase
{
    std::vector<double> gaps, work;
    double dRssGrowthMB = 0.0;
    double dRssBeforeMB = 0.0;  // before its peers were made
    double dRssPeakMB = 0.0;
    double dLogGrowthKB = 0.0;
    int nMostThreads = 0;  // the copy's
    double dCopyCpuSeconds = 0.0;
    std::vector<double> honest;  // the honest track's tries (ms to its sign-on answer, negative: none)
    std::vector<double> late;    // the late track's
    std::vector<double> connects;  // both tracks' connects alone (ms)
    double dSeconds = 0.0;       // how long it ran
};

void BM_LinkFloodDuringARace(benchmark::State& state)
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-flood-XXXXXX");
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string strDir = szDir;
    FloodRaiseDescriptorLimit();
    const auto phaseLength = std::chrono::seconds(FloodSeconds());
    for (auto _ : state) {
        CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
        auto pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + strDir + "/"});
        CEngine* pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeFreePractice);
        g_pSettings->COM_A.Set("(None)");
        g_pSettings->NumberOfLanes.Set(8);
        pEngine->OpenTimingLink();
        CChronzet* pLink = CChronzet::GetInstance();
        CFakeTickView view;
        CFakeTickServices services;
        services.nPowerState = 1;
        CFakeTickTimer timer;
        CEngineRaceControlCore core(*pEngine);
        CMainTick tick(*pEngine, view, core, services, timer);
        auto pBoard = std::make_unique<CScoreBoardDlgLogic>(*pEngine);
        pEngine->m_pScoreboard = pBoard.get();
        tick.StartTimer();
        for (int i = 0; i < 8; ++i) pEngine->m_lanes[i].bCounting = 1;
        CWatch::GetInstance()->Start(3600.0, false, CWatch::eDisplayRemaining, false);
        pEngine->SetRaceState(eRaceStateRacing);

        CLinkServer* pServer = CLinkServer::GetInstance();
        pServer->SetBindAddress("127.0.0.1");
        pServer->Start(CLinkOutbox::GetInstance()->GetQueue(), "Club", "pw", 0);
        for (int i = 0; i < 500 && pServer->GetListenPort() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int nPort = pServer->GetListenPort();

        double dTime = 1.0;
        FloodClock::time_point last = FloodClock::now();
        // The window's thread for one phase: a main tick and a scoreboard
        // tick every 50 ms, each main tick with a lap on every lane.
        // The phase lasts its length, and beyond it until fnDone holds.
        auto runPhase = [&](structPhase& phase, const std::function<bool()>& fnDone = nullptr) {
            const double dRss = FloodResidentMB();
            if (phase.dRssBeforeMB == 0.0) phase.dRssBeforeMB = dRss;
            phase.dRssPeakMB = dRss;
            const std::uintmax_t nLog = FloodFolderBytes(strDir + "/ServerLog");
            const structThreads threadsBefore = FloodThreads();
            const double dCpuBefore = FloodStatCpuSeconds("/proc/self/stat");
            phase.nMostThreads = threadsBefore.nCopy;
            double dMeasureCpu = 0.0;
            const FloodClock::time_point start = FloodClock::now();
            const FloodClock::time_point end = start + phaseLength;
            FloodClock::time_point next = start;
            // The time between two phases (peers made and ended) is no gap of the tick.
            last = next;
            while (FloodClock::now() < end || (fnDone && !fnDone())) {
                next += std::chrono::milliseconds(50);
                std::this_thread::sleep_until(next);
                const FloodClock::time_point start = FloodClock::now();
                phase.gaps.push_back(std::chrono::duration<double, std::milli>(start - last).count());
                last = start;
                for (int i = 0; i < 8; ++i) pLink->PushCounterMsg(i, static_cast<char>('1' + i), dTime + 0.01 * i);
                dTime += 4.0;
                tick.OnTimer(tick.GetTimerHandle());
                pBoard->ScoreboardTimerTick();
                phase.work.push_back(std::chrono::duration<double, std::milli>(FloodClock::now() - start).count());
                // Every 20th tick: the copy's threads and memory (the time
                // this takes is not the copy's).
                if (phase.gaps.size() % 20 == 0) {
                    const double dMeasureStart = FloodThreadCpuSeconds();
                    phase.nMostThreads = std::max(phase.nMostThreads, FloodThreads().nCopy);
                    phase.dRssPeakMB = std::max(phase.dRssPeakMB, FloodResidentMB());
                    dMeasureCpu += FloodThreadCpuSeconds() - dMeasureStart;
                }
                // A tick that ran late is not made up for.
                if (FloodClock::now() > next) next = FloodClock::now();
            }
            const structThreads threadsAfter = FloodThreads();
            phase.nMostThreads = std::max(phase.nMostThreads, threadsAfter.nCopy);
            phase.dCopyCpuSeconds = FloodStatCpuSeconds("/proc/self/stat") - dCpuBefore -
                                    (threadsAfter.dPeerCpu - threadsBefore.dPeerCpu) - dMeasureCpu;
            phase.dRssPeakMB = std::max(phase.dRssPeakMB, FloodResidentMB());
            phase.dRssGrowthMB = FloodResidentMB() - dRss;
            phase.dLogGrowthKB = static_cast<double>(FloodFolderBytes(strDir + "/ServerLog") - nLog) / 1024.0;
            phase.dSeconds = std::chrono::duration<double>(FloodClock::now() - start).count();
        };

        structPhase quiet1, unsignedFlood, quiet2, signedFlood, idle, slow, signOns, allThree, crowd40, sameAddress,
            halfSignOns, allAtOnce, quiet3;
        std::uint64_t nUnsignedSent = 0, nSignedSent = 0;
        int nUnsignedConnections = 0, nSignedConnections = 0;
        size_t nRelayedBytes = 0;
        std::uint64_t nIdleOpened = 0, nSlowOpened = 0, nFloodConnections = 0, nCrowd40Opened = 0, nSameOpened = 0,
                      nHalfOpened = 0, nAllAtOnceOpened = 0;
        const int nEveryMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(phaseLength).count() / 12);
        // A phase with the honest tracks beside it: one from 127.0.0.1 at
        // once, one from 127.0.0.nLateHost 1 s late. (The tick runs until
        // their last tries have their answers.)
        auto withHonestTrack = [&](structPhase& phase, int nLateHost = 1) {
            CHonestTrack honest(nPort, "pw", 12, nEveryMs);
            CHonestTrack late(nPort, "pw", 12, nEveryMs, nLateHost, 1000, "Late track");
            runPhase(phase, [&] { return honest.IsDone() && late.IsDone(); });
            phase.honest = honest.Results();
            phase.late = late.Results();
            phase.connects = honest.ConnectTimes();
            phase.connects.insert(phase.connects.end(), late.ConnectTimes().begin(), late.ConnectTimes().end());
        };
        // The memory before a crowd is made.
        auto before = [&](structPhase& phase) { phase.dRssBeforeMB = FloodResidentMB(); };
        {
            CReader reader(nPort);
            withHonestTrack(quiet1);
            {
                CFlooder flooder(nPort, false);
                runPhase(unsignedFlood);
                nUnsignedSent = flooder.nMessages.load();
                nUnsignedConnections = flooder.nConnections.load();
            }
            runPhase(quiet2);
            {
                CFlooder flooder(nPort, true);
                runPhase(signedFlood);
                nSignedSent = flooder.nMessages.load();
                nSignedConnections = flooder.nConnections.load();
            }
            {
                before(idle);
                CLinkCrowd crowd(nPort, 3000, 2, 8, 0);
                withHonestTrack(idle, 2);
                nIdleOpened = crowd.nOpened.load();
            }
            {
                before(slow);
                CLinkCrowd crowd(nPort, 500, 2, 8, 1);
                withHonestTrack(slow, 2);
                nSlowOpened = crowd.nOpened.load();
            }
            {
                before(signOns);
                CSignOnFlooders flooders(nPort, 8, 2);
                withHonestTrack(signOns, 2);
                nFloodConnections = flooders.nConnections.load();
            }
            {
                before(allThree);
                CLinkCrowd idleCrowd(nPort, 3000, 2, 8, 0);
                CLinkCrowd slowCrowd(nPort, 500, 2, 8, 1);
                CSignOnFlooders flooders(nPort, 8, 2);
                withHonestTrack(allThree, 2);
            }
            {
                before(crowd40);
                CLinkCrowd crowd(nPort, 1000, 10, 40, 0);
                withHonestTrack(crowd40, 10);
                nCrowd40Opened = crowd.nOpened.load();
            }
            {
                before(sameAddress);
                CLinkCrowd crowd(nPort, 500, 1, 1, 0);
                withHonestTrack(sameAddress, 1);
                nSameOpened = crowd.nOpened.load();
            }
            {
                before(halfSignOns);
                CLinkCrowd crowd(nPort, 4100, 50, 40, 0, 16);
                withHonestTrack(halfSignOns, 50);
                nHalfOpened = crowd.nOpened.load();
            }
            {
                before(allAtOnce);
                CLinkCrowd crowd40(nPort, 1000, 10, 40, 0);
                CLinkCrowd same(nPort, 500, 1, 1, 0);
                CLinkCrowd idle8(nPort, 3000, 2, 8, 0);
                CLinkCrowd half(nPort, 4100, 50, 40, 0, 16);
                withHonestTrack(allAtOnce, 2);
                nAllAtOnceOpened =
                    crowd40.nOpened.load() + same.nOpened.load() + idle8.nOpened.load() + half.nOpened.load();
            }
            withHonestTrack(quiet3);
            nRelayedBytes = reader.nBytes.load();
        }
        pServer->Stop();
        CLinkServer::DestroyInstance();
        pEngine->m_pScoreboard = nullptr;
        pBoard.reset();
        pWiring.reset();

        std::vector<double> quietGaps = quiet1.gaps, quietWork = quiet1.work;
        for (const structPhase* pQuiet : {&quiet2, &quiet3}) {
            quietGaps.insert(quietGaps.end(), pQuiet->gaps.begin(), pQuiet->gaps.end());
            quietWork.insert(quietWork.end(), pQuiet->work.begin(), pQuiet->work.end());
        }
        const double dQuietGap = FloodPercentile(quietGaps, 0.99), dQuietWork = FloodPercentile(quietWork, 0.99);
        const double dSeconds = static_cast<double>(phaseLength.count());
        auto reportTries = [&](const std::string& strName, const std::vector<double>& tries) {
            int nOk = 0;
            double dSlowest = 0.0;
            for (double dMs : tries) {
                if (dMs >= 0 && dMs <= 500.0) ++nOk;
                dSlowest = std::max(dSlowest, dMs < 0 ? 5000.0 : dMs);
            }
            state.counters[strName + "_within_500ms"] = nOk;
            state.counters[strName + "_tries"] = static_cast<double>(tries.size());
            state.counters[strName + "_slowest_ms"] = dSlowest;
            std::vector<double> times = tries;
            for (double& dMs : times)
                if (dMs < 0) dMs = 5000.0;
            state.counters[strName + "_median_ms"] = FloodPercentile(times, 0.5);
        };
        auto reportHonest = [&](const std::string& strName, const structPhase& phase) {
            reportTries(strName + "_honest", phase.honest);
            reportTries(strName + "_late", phase.late);
            state.counters[strName + "_connect_slowest_ms"] =
                phase.connects.empty() ? 0.0 : *std::max_element(phase.connects.begin(), phase.connects.end());
        };
        // The copy's CPU in the quiet phases, per second.
        double dQuietCpu = 0.0, dQuietSeconds = 0.0;
        int nQuietThreads = 0;
        for (const structPhase* pQuiet : {&quiet1, &quiet2, &quiet3}) {
            dQuietCpu += pQuiet->dCopyCpuSeconds;
            dQuietSeconds += pQuiet->dSeconds;
            nQuietThreads = std::max(nQuietThreads, pQuiet->nMostThreads);
        }
        const double dQuietCores = dQuietSeconds > 0 ? dQuietCpu / dQuietSeconds : 0.0;
        auto report = [&](const std::string& strName, const structPhase& phase) {
            const double dGap = FloodPercentile(phase.gaps, 0.99), dWork = FloodPercentile(phase.work, 0.99);
            state.counters[strName + "_tick_gap_p99_ms"] = dGap;
            state.counters[strName + "_tick_gap_p99_ratio"] = dQuietGap > 0 ? dGap / dQuietGap : 0.0;
            state.counters[strName + "_tick_work_p99_ms"] = dWork;
            state.counters[strName + "_tick_work_p99_ratio"] = dQuietWork > 0 ? dWork / dQuietWork : 0.0;
            state.counters[strName + "_tick_gap_max_ms"] = phase.gaps.empty() ? 0.0 : *std::max_element(phase.gaps.begin(), phase.gaps.end());
            state.counters[strName + "_rss_growth_MB"] = phase.dRssGrowthMB;
            state.counters[strName + "_log_growth_KB"] = phase.dLogGrowthKB;
            state.counters[strName + "_log_KB_per_min"] = phase.dLogGrowthKB * 60.0 / phase.dSeconds;
            state.counters[strName + "_threads_most"] = phase.nMostThreads;
            state.counters[strName + "_rss_over_before_MB"] = phase.dRssPeakMB - phase.dRssBeforeMB;
            state.counters[strName + "_cores_beyond_quiet"] =
                phase.dSeconds > 0 ? phase.dCopyCpuSeconds / phase.dSeconds - dQuietCores : 0.0;
            if (!phase.honest.empty()) reportHonest(strName, phase);
        };
        state.counters["quiet_tick_gap_p99_ms"] = dQuietGap;
        state.counters["quiet_tick_work_p99_ms"] = dQuietWork;
        state.counters["quiet_threads_most"] = nQuietThreads;
        state.counters["quiet_cores"] = dQuietCores;
        reportHonest("quiet", quiet1);
        reportHonest("quiet_end", quiet3);
        report("unsigned", unsignedFlood);
        report("signed", signedFlood);
        report("idle", idle);
        report("slow", slow);
        report("signons", signOns);
        report("all3", allThree);
        report("crowd40", crowd40);
        report("same_address", sameAddress);
        report("half_signons", halfSignOns);
        report("all_at_once", allAtOnce);
        state.counters["unsigned_sent"] = static_cast<double>(nUnsignedSent);
        state.counters["unsigned_connections"] = nUnsignedConnections;
        state.counters["signed_sent"] = static_cast<double>(nSignedSent);
        state.counters["signed_connections"] = nSignedConnections;
        state.counters["idle_connections_opened"] = static_cast<double>(nIdleOpened);
        state.counters["slow_connections_opened"] = static_cast<double>(nSlowOpened);
        state.counters["signons_connections"] = static_cast<double>(nFloodConnections);
        state.counters["crowd40_connections_opened"] = static_cast<double>(nCrowd40Opened);
        state.counters["same_address_connections_opened"] = static_cast<double>(nSameOpened);
        state.counters["half_signons_connections_opened"] = static_cast<double>(nHalfOpened);
        state.counters["all_at_once_connections_opened"] = static_cast<double>(nAllAtOnceOpened);
        state.counters["relayed_KB"] = static_cast<double>(nRelayedBytes) / 1024.0;
        state.counters["phase_s"] = dSeconds;
    }
    std::error_code ec;
    std::filesystem::remove_all(strDir, ec);
}
BENCHMARK(BM_LinkFloodDuringARace)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---------------------------------------------------------------- phones

// The phone page's folder in a folder of the benchmark's own.
class CPageContext : public CDefaultAppContext
{
public:
    explicit CPageContext(std::string strProgram) : m_strProgram(std::move(strProgram)) {}
    std::string GetProgramPath() override { return m_strProgram; }

private:
    std::string m_strProgram;
};

// 256 connections from 32 addresses that send "GET /" and no line end,
// each reopened as soon as the server closes it.
class CIdleHolders
{
public:
    explicit CIdleHolders(unsigned short nPort) : m_thread([this, nPort] { Run(nPort); }) {}
    ~CIdleHolders()
    {
        m_bStop.store(true);
        m_thread.join();
    }
    std::atomic<int> nOpened{0};

private:
    void Run(unsigned short nPort)
    {
        constexpr int kHolders = 256;
        std::vector<int> fds(kHolders, -1);
        auto open = [&](int i) {
            fds[i] = ConnectFromLoopbackHost(2 + i % 32, nPort);
            if (fds[i] >= 0) {
                (void)!::send(fds[i], "GET /", 5, MSG_NOSIGNAL);
                nOpened.fetch_add(1);
            }
        };
        for (int i = 0; i < kHolders; ++i) open(i);
        while (!m_bStop.load()) {
            std::vector<pollfd> polls;
            for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), 20);
            for (int i = 0; i < kHolders; ++i) {
                if (fds[i] >= 0 && !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (fds[i] >= 0) ::close(fds[i]);
                open(i);
            }
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

bool FloodLoadPage(unsigned short nPort)
{
    const int fd = ConnectTcp4("127.0.0.1", nPort);
    if (fd < 0) return false;
    const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool bOk = SendAll(fd, strRequest.data(), strRequest.size());
    std::string strAnswer;
    char buffer[4096];
    while (bOk) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        strAnswer.append(buffer, static_cast<size_t>(n));
    }
    CloseSocket(fd);
    return strAnswer.rfind("HTTP/1.1 200 OK", 0) == 0 && strAnswer.find("phones") != std::string::npos;
}

// Five phones, each of an address of its own (127.0.0.200 on), connect at
// once and send their request nDelayMs later: how many got the page.
int LatePhones(unsigned short nPort, int nDelayMs)
{
    std::atomic<int> nAnswered{0};
    std::vector<std::thread> phones;
    for (int i = 0; i < 5; ++i)
        phones.emplace_back([&, i] {
            const int fd = ConnectFromLoopbackHost(200 + i, nPort);
            if (fd < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
            const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            std::string strAnswer;
            if (SendAll(fd, strRequest.data(), strRequest.size())) {
                char buffer[4096];
                for (;;) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 5000) <= 0) break;
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    strAnswer.append(buffer, static_cast<size_t>(n));
                }
            }
            ::close(fd);
            if (strAnswer.rfind("HTTP/1.1 200 OK", 0) == 0 && strAnswer.find("phones") != std::string::npos)
                nAnswered.fetch_add(1);
        });
    for (std::thread& t : phones) t.join();
    return nAnswered.load();
}

constexpr int kLateDelaysMs[] = {20, 50, 200, 1000};

// nPhones page loads at once, all from the address 127.0.0.150 (phones
// behind one guest network): all connect, then all send their request, as
// browsers on a network with some latency do (the server takes each
// connection before its request is there). How many got the page.
int PageBurst(unsigned short nPort, int nPhones)
{
    std::atomic<int> nConnected{0}, nAnswered{0};
    std::vector<std::thread> phones;
    for (int i = 0; i < nPhones; ++i)
        phones.emplace_back([&] {
            const int fd = ConnectFromLoopbackHost(150, nPort);
            nConnected.fetch_add(1);
            while (nConnected.load() < nPhones) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (fd < 0) return;
            const std::string strRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            std::string strAnswer;
            if (SendAll(fd, strRequest.data(), strRequest.size())) {
                char buffer[4096];
                for (;;) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 5000) <= 0) break;
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    strAnswer.append(buffer, static_cast<size_t>(n));
                }
            }
            ::close(fd);
            if (strAnswer.rfind("HTTP/1.1 200 OK", 0) == 0 && strAnswer.find("phones") != std::string::npos)
                nAnswered.fetch_add(1);
        });
    for (std::thread& t : phones) t.join();
    return nAnswered.load();
}

struct structPhoneRun
{
    int nLoaded = 0;
    double dP99 = 0.0;
    size_t nLaps = 0;
};

structPhoneRun HundredPhones(unsigned short nWs, unsigned short nHttp, IPhoneServer& server)
{
    constexpr int kPhones = 100, kLaps = 500;
    structPhoneRun run;
    std::vector<std::thread> loaders;
    std::atomic<int> nLoaded{0};
    for (int i = 0; i < kPhones; ++i)
        loaders.emplace_back([&] {
            if (FloodLoadPage(nHttp)) nLoaded.fetch_add(1);
        });
    for (std::thread& t : loaders) t.join();
    run.nLoaded = nLoaded.load();

    std::vector<FloodClock::time_point> queued(kLaps);
    std::mutex lock;
    std::vector<double> latencies;
    CPhoneFleet phones(kPhones, nWs, [&](int, const std::string& s) {
        const auto now = FloodClock::now();
        const auto pos = s.find("\"driver\":\"lap");
        if (pos == std::string::npos) return;
        const int nLap = std::atoi(s.c_str() + pos + 13);
        if (nLap < 0 || nLap >= kLaps) return;
        std::lock_guard<std::mutex> guard(lock);
        latencies.push_back(std::chrono::duration<double, std::milli>(now - queued[nLap]).count());
    });
    for (int i = 0; i < 1000 && phones.OpenCount() < kPhones; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < kLaps; ++i) {
        queued[i] = FloodClock::now();
        server.QueueLapLine("20261214\t181500.123\t0\tlap" + std::to_string(i) +
                            "\tGT\t1\t1\t1\t12\t12,5\t4,321\t1\t1\t7\t1234,567\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (latencies.size() >= size_t(kPhones) * kLaps) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    phones.Stop();
    std::lock_guard<std::mutex> guard(lock);
    run.nLaps = latencies.size();
    run.dP99 = FloodPercentile(latencies, 0.99);
    return run;
}

void BM_PhonePageBesideIdleConnections(benchmark::State& state)
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-phones-XXXXXX");
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string strProgram = std::string(szDir) + "/";
    std::filesystem::create_directories(strProgram + "PersonalCommunicationServer");
    std::ofstream(strProgram + "PersonalCommunicationServer/index.html") << "<html>phones</html>";
    CPageContext context(strProgram);
    CScopedService<CAppContextSeam> contextInstalled(&context);
    // Any free ports, read back once the server listens.
    std::unique_ptr<IPhoneServer, void (*)(IPhoneServer*)> server(CreatePhoneServer(0, 0), DestroyPhoneServer);
    server->Start("127.0.0.1");
    for (int i = 0; i < 500 && !server->IsPhoneServerListening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const unsigned short nWs = server->GetWebSocketPort(), nHttp = server->GetHttpPort();
    for (auto _ : state) {
        const structPhoneRun alone = HundredPhones(nWs, nHttp, *server);
        for (int nDelay : kLateDelaysMs)
            state.counters["alone_late_phone_" + std::to_string(nDelay) + "ms_of_5"] = LatePhones(nHttp, nDelay);
        for (int nBurst : {50, 100})
            state.counters["alone_burst_one_address_of_" + std::to_string(nBurst)] = PageBurst(nHttp, nBurst);
        structPhoneRun beside;
        int nIdleOpened = 0;
        {
            CIdleHolders holders(nHttp);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            beside = HundredPhones(nWs, nHttp, *server);
            for (int nDelay : kLateDelaysMs)
                state.counters["idle_late_phone_" + std::to_string(nDelay) + "ms_of_5"] = LatePhones(nHttp, nDelay);
            for (int nBurst : {50, 100})
                state.counters["idle_burst_one_address_of_" + std::to_string(nBurst)] = PageBurst(nHttp, nBurst);
            nIdleOpened = holders.nOpened.load();
        }
        // Phones sending their whole request at once, alone and beside
        // crowds that trickle theirs a byte a second (past the crowd's
        // first request-line limit, so reopened ones are among it).
        auto reportLoads = [&](const std::string& strName, const std::vector<double>& times, double dAloneP99) {
            std::vector<double> answered;
            for (double dMs : times)
                if (dMs >= 0) answered.push_back(dMs);
            const double dP99 = FloodPercentile(answered, 0.99);
            state.counters[strName + "_pages_of_" + std::to_string(times.size())] =
                static_cast<double>(answered.size());
            state.counters[strName + "_page_p50_ms"] = FloodPercentile(answered, 0.5);
            state.counters[strName + "_page_p99_ms"] = dP99;
            state.counters[strName + "_page_within_500ms"] = static_cast<double>(
                std::count_if(answered.begin(), answered.end(), [](double dMs) { return dMs <= 500.0; }));
            if (dAloneP99 > 0) state.counters[strName + "_page_p99_ratio"] = dP99 / dAloneP99;
            return dP99;
        };
        const double dAloneP99 = reportLoads("quiet", TimePageLoads(nHttp, 60, 100, 100), 0.0);
        struct structTricklers
        {
            const char* pszName;
            int nConnections, nHosts;
        };
        for (const structTricklers& crowd : {structTricklers{"trickle1000_one_address", 1000, 1},
                                             structTricklers{"trickle1000_40_addresses", 1000, 40},
                                             structTricklers{"trickle300_one_address", 300, 1}}) {
            CHttpTricklers tricklers(nHttp, crowd.nConnections, 100, crowd.nHosts);
            std::this_thread::sleep_for(std::chrono::seconds(4));
            reportLoads(crowd.pszName, TimePageLoads(nHttp, 60, 100, 100), dAloneP99);
            state.counters[std::string(crowd.pszName) + "_opened"] = tricklers.nOpened.load();
        }
        state.counters["alone_loads_ok"] = alone.nLoaded;
        state.counters["alone_lap_p99_ms"] = alone.dP99;
        state.counters["alone_laps"] = static_cast<double>(alone.nLaps);
        state.counters["idle_loads_ok"] = beside.nLoaded;
        state.counters["idle_lap_p99_ms"] = beside.dP99;
        state.counters["idle_laps"] = static_cast<double>(beside.nLaps);
        state.counters["idle_lap_p99_ratio"] = alone.dP99 > 0 ? beside.dP99 / alone.dP99 : 0.0;
        state.counters["idle_connections_opened"] = nIdleOpened;
    }
    server->Stop();
    std::error_code ec;
    std::filesystem::remove_all(szDir, ec);
}
BENCHMARK(BM_PhonePageBesideIdleConnections)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
