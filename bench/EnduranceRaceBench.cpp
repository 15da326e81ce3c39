// A 24-hour race on eight lanes, time-compressed on the hand-stepped race
// clock: does the cost of every step stay flat as the race grows?
//
// The program runs headless as the main window builds it (the window's logic
// over a recording surface, its tick, commands and services, the real
// scoreboard, history log, checkpoints and statistics), with the lap-timer
// link on a pseudo-terminal: every passing reaches the reader as the device's
// frame (about 240,000 laps in 24 hours). Argument 0 is a heat race: eight
// teams drive eight stints, one on each lane, a minute's intermission between
// them; argument 1 is timed practice (eight periods), whose lanes show their
// lap lists. A few remote track calls (the device's switch) and lap
// corrections come on the way; the live-timing page is built every 10 s.
//
// Reported, for the first hour of the race and for the last: the main tick
// (50 ms step, with its lap processing and display updates) p50/p99 in CPU and
// in wall time, beside a fixed calibration work timed in the same hours (a
// shared machine's speed changes over a run), and WriteLap of the history log;
// the p99 of the tick, resident memory and heap at the end of every hour;
// resident memory at the end and its growth per 10,000 laps, the day's
// history file; at the end: a checkpoint save, the statistics calculation, the
// race's result page, the scoreboard's text export; the tick that ends the
// first stint against the one that ends the last; the longest lap list kept on
// a lane.
//
// BREXOVANT_LONG_BENCH runs the whole 24 hours (two minutes of wall time each);
// otherwise 6 minutes of race, whose first and last "hours" are a 24th of it.
// BREXOVANT_RACE_MINUTES sets another length. The table goes to the standard
// output, the main figures to the counters.
#include "../tests/support/Fakes/MainDlgFakes.h"
#include "../tests/support/Peers/PtyDevice.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/HistoryFileTable.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControlServices.h"
#include "Dialogs/Logic/MainWindow/MainDlgScoreBoardHandlers.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "ServiceWiring/CoreWiring.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kLanes = 8;
constexpr uint32_t kStepMs = 50;
constexpr uint32_t kTicksPerMs = 10;  // the device reports 10,000 ticks a second
constexpr int kViewerScreenRows = 40;  // rows of the history viewer seen at once

int64_t Nanos(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double MsSince(int64_t nStart, clockid_t clock) { return static_cast<double>(Nanos(clock) - nStart) / 1e6; }

// Resident memory of the process in MB.
double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return static_cast<double>(nResident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Heap in use in MB (every arena; blocks the allocator maps on their own are not counted).
double HeapInUseMB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Memory handed out by the allocator in MB, blocks mapped on their own included.
double AllocatedMB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

int RaceMinutes()
{
    if (const char* p = std::getenv("BREXOVANT_RACE_MINUTES"); p && std::atoi(p) > 0) return std::atoi(p);
    const char* pLong = std::getenv("BREXOVANT_LONG_BENCH");
    return (pLong && *pLong && *pLong != '0') ? 24 * 60 : 6;
}

// Percentile of the samples (reordered in place).
double Percentile(std::vector<double>& v, double p)
{
    if (v.empty()) return 0;
    const size_t n = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
    return v[n];
}

// The median time of eleven runs of fn, in ms: wall time, or the thread's CPU time.
template <class F>
double MedianMs(F fn, clockid_t clock = CLOCK_MONOTONIC)
{
    std::vector<double> v;
    for (int i = 0; i < 11; ++i) {
        const int64_t n = Nanos(clock);
        fn();
        v.push_back(MsSince(n, clock));
    }
    return Percentile(v, 0.5);
}

// Fixed work of the kind a tick does (a small sort, number formatting,
// strings), timed beside the ticks: its change from the first window to the
// last is the machine's (a shared machine's load changes over a run), not
// the program's. Returns its CPU milliseconds.
double CalibrationWork()
{
    static const std::vector<double> s_values = [] {
        std::vector<double> v(256);
        std::mt19937 random(7);
        for (double& d : v) d = std::uniform_real_distribution<double>(2.5, 3.5)(random);
        return v;
    }();
    const int64_t nStart = Nanos(CLOCK_THREAD_CPUTIME_ID);
    std::vector<double> v(s_values);
    std::sort(v.begin(), v.end());
    std::string s;
    for (int i = 0; i < 16; ++i) s += CUtil::FormatC("%d\t%.3f\t", i, v[static_cast<size_t>(i) * 16]);
    benchmark::DoNotOptimize(s);
    return MsSince(nStart, CLOCK_THREAD_CPUTIME_ID);
}

// Samples of the first window of the race, and a ring of the latest window:
// both allocated before the race, so that they never add to the memory
// measured.
class CWindowSamples
{
public:
    explicit CWindowSamples(size_t nCapacity) : m_nCapacity(nCapacity)
    {
        m_first.reserve(nCapacity);
        m_ring.assign(nCapacity, Sample{});
    }
    struct Sample
    {
        uint32_t nAt = 0;  // race-clock milliseconds since the start
        double dCpuMs = 0, dWallMs = 0;
    };
    void Add(uint32_t nAt, double dCpuMs, double dWallMs, uint32_t nWindowMs)
    {
        if (nAt < nWindowMs && m_first.size() < m_nCapacity) m_first.push_back({nAt, dCpuMs, dWallMs});
        m_ring[m_nNext] = {nAt, dCpuMs, dWallMs};
        m_nNext = (m_nNext + 1) % m_nCapacity;
        ++m_nCount;
    }
    // The CPU (or wall) times of the window that ends at nEnd, into out.
    void Last(uint32_t nEnd, uint32_t nWindowMs, bool bWall, std::vector<double>& out) const
    {
        out.clear();
        const size_t n = std::min(m_nCount, m_nCapacity);
        for (size_t i = 0; i < n; ++i)
            if (m_ring[i].nAt + nWindowMs >= nEnd) out.push_back(bWall ? m_ring[i].dWallMs : m_ring[i].dCpuMs);
    }
    void First(bool bWall, std::vector<double>& out) const
    {
        out.clear();
        for (const Sample& s : m_first) out.push_back(bWall ? s.dWallMs : s.dCpuMs);
    }

private:
    size_t m_nCapacity;
    std::vector<Sample> m_first, m_ring;
    size_t m_nNext = 0, m_nCount = 0;
};

// The day's history log as the engine writes it, with each WriteLap timed.
class CTimedHistory : public IHistoryLog
{
public:
    explicit CTimedHistory(size_t nCapacity) : samples(nCapacity) {}
    void WriteEvent(const std::string& strText, double dDeviceTime) override
    {
        if (CHistory* p = CHistory::PeekInstance()) p->WriteEvent(strText, dDeviceTime);
    }
    void WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint, int nLane,
                  float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound, int nRaceId,
                  double dDeviceTime) override
    {
        CHistory* p = CHistory::PeekInstance();
        if (!p) return;
        const int64_t nCpu = Nanos(CLOCK_THREAD_CPUTIME_ID), nWall = Nanos(CLOCK_MONOTONIC);
        p->WriteLap(strDriver, strComment, nHeat, nStint, nLane, fLaps, fTotalLaps, fLapTime, bValid, nRound, nRaceId,
                    dDeviceTime);
        samples.Add(nNow, MsSince(nCpu, CLOCK_THREAD_CPUTIME_ID), MsSince(nWall, CLOCK_MONOTONIC), nWindowMs);
        ++nLaps;
    }
    CWindowSamples samples;
    uint32_t nNow = 0, nWindowMs = 0;
    long nLaps = 0;
};

// Message boxes are counted and answered as nobody pressed a button.
class CCountingPrompt : public CStdErrPrompt
{
public:
    int MessageBox(const std::string& strText, const std::string&, unsigned nFlags) override
    {
        if (strFirst.empty()) strFirst = strText;
        ++nBoxes;
        return DefaultAnswer(nFlags);
    }
    void NonModalMessage(const std::string& strText, const std::string&) override
    {
        if (strFirst.empty()) strFirst = strText;
        ++nBoxes;
    }
    int nBoxes = 0;
    std::string strFirst;
};

// The window's timer: handles count up; nothing is armed for real.
class CBenchTickTimer : public ITickTimer
{
public:
    unsigned SetTimer(int, int) override { return ++m_nNext; }
    void KillTimer(unsigned) override {}

private:
    unsigned m_nNext = 0;
};

// The window's services without a desktop: no browser, no waiting.
class CHeadlessServices : public CMainDlgServices
{
public:
    void OpenInBrowser(const std::string&) override {}
    void OpenFacebookPage() override {}
    void Pause100ms() override {}
};

// The work done once at the end of the race (and after the first stint).
struct structEndWork
{
    double checkPointMs = 0, checkPointCpuMs = 0, calculateMs = 0, resultPageMs = 0, scoreTextMs = 0, scoreExportMs = 0;
    // The history viewer opening the day's file, and the file read alone.
    double viewerMs = 0, viewerMB = 0, readMs = 0, historyMB = 0;
    size_t nResultRows = 0, nScoreRows = 0, nViewerRows = 0;
};

struct structFigures
{
    double p50First = 0, p99First = 0, p50Last = 0, p99Last = 0;          // tick CPU ms
    double p50FirstWall = 0, p99FirstWall = 0, p50LastWall = 0, p99LastWall = 0;
    double lapP50First = 0, lapP99First = 0, lapP50Last = 0, lapP99Last = 0;  // WriteLap CPU ms
    double lapP50FirstWall = 0, lapP99FirstWall = 0, lapP50LastWall = 0, lapP99LastWall = 0;
    double rssFirst = 0, rssStint1 = 0, rssEnd = 0, rssPer10k = 0, rssPer10kAfterStint1 = 0;
    double heapFirst = 0, heapEnd = 0;  // MB in use
    double calibrationFirst = 0, calibrationLast = 0;  // CPU ms, p50
    double calibrationP99First = 0, calibrationP99Last = 0;
    long nLapsFirst = 0, nLapsStint1 = 0, nLaps = 0;
    static constexpr int kWindows = 32;
    double arrWindowP99[kWindows] = {};  // tick CPU p99 of each window ("hour") in turn
    double arrWindowRss[kWindows] = {};  // resident memory at the end of each window, MB
    double arrWindowHeap[kWindows] = {};  // heap in use at the end of each window, MB
    int nWindows = 0;
    double maxTickMs = 0;
    int nTrackCalls = 0, nCorrections = 0;
    structEndWork endFirst, endLast;  // after the first stint, and at the end
    double stintEndFirstMs = 0, stintEndLastMs = 0;  // wall
    double stintEndFirstCpuMs = 0, stintEndLastCpuMs = 0;
    double arrStintEndCpu[kWindows] = {}, arrStintEndWall[kWindows] = {};  // the tick ending each stint
    size_t nLapListMax = 0;
    int nStints = 0, nBoxes = 0;
    double raceHours = 0;
};

// The race: the program headless over a temporary data folder, the device on
// a pseudo-terminal, the race clock stepped by hand.
class CEnduranceRace
{
public:
    CEnduranceRace(int nMinutes, bool bHeatRace) : m_bHeatRace(bHeatRace)
    {
        std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
        char* szDir = strDirTemplate.data();
        if (!::mkdtemp(szDir) || !m_device.IsValid()) return;
        m_strDir = szDir;
        ::setenv("XDG_RUNTIME_DIR", m_strDir.c_str(), 1);
        ::setenv("BREXOVANT_SOUND_DEVICE", "null", 0);  // as under CTest, unless one was chosen
        m_device.StartAnswering("> ChronzetII - 2.4\n");

        // One heat of eight teams; eight stints, one on each lane.
        m_nStintSeconds = std::max(8, nMinutes * 60 / kLanes);
        m_nIntermission = nMinutes >= 8 * 60 ? 60 : 5;
        {
            std::ofstream ini(m_strDir + "/Brexovant.ini");
            ini << "[PgmSetup]\r\nFirstTime=1\r\nComLock=1\r\nCOM_A=" << m_device.SlavePath() << "\r\n"
                << "[ScoreBoard]\r\nFTPUpdate=10000\r\n"
                << "[TrkSetup]\r\nNumberOfLanes=8\r\n"
                << "[Options]\r\nStintTime=" << m_nStintSeconds << "\r\nIntermission=" << m_nIntermission
                << "\r\nMaxRound=1\r\nRaceDurationStyle=0\r\n";
        }
        m_pWiring = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_strDir + "/"});
        m_pEngine = &m_pWiring->Engine();
        m_pEngine->SetRaceType(bHeatRace ? eRaceTypeHeatRace : eRaceTypeTimedPractice);
        if (bHeatRace) {
            CEntryList& entries = *CEntryList::GetInstance();
            CEntryList::CWriteBatch batch(entries);
            entries.SetCount(kLanes, false);
            for (int i = 0; i < kLanes; ++i) {
                entries.SetDriver(i, "Team " + std::to_string(i + 1) + "/Driver " + std::to_string(i + 1));
                entries.SetComment(i, "Club " + std::to_string(i % 3 + 1));
                entries.SetCarID(i, std::to_string(10 + i));
                entries.SetHeatNumber(i, 1);
                entries.SetLaneNumber(i, i + 1);
            }
        }

        // The main window's parts, as the window builds them.
        m_pLogic = std::make_unique<CBrexovantDlgLogic>(m_surface, *m_pEngine, m_services);
        m_pCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine, m_pLogic.get());
        m_pView = std::make_unique<CMainDlgRaceControlView>(*m_pLogic);
        m_pRaceServices = std::make_unique<CMainDlgRaceControlServices>(*m_pLogic);
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, *m_pView, *m_pCore, *m_pRaceServices, m_timer,
                                              m_pView->Flags());
        m_pLogic->SetTick(m_pTick.get());
        m_pCommands = std::make_unique<CMainDlgCommands>(*m_pLogic, *m_pTick, *m_pRaceServices);
        m_pHandlers = std::make_unique<CMainDlgScoreBoardHandlers>(*m_pLogic, *m_pTick, m_services);
        m_services.SetScoreBoardMainDlg(m_pHandlers.get());
        m_pLogic->InitDialog();
        m_pTick->StartTimer();
        m_bReady = CChronzet::GetInstance()->IsReading() && m_pClock;
    }

    ~CEnduranceRace()
    {
        if (m_pLogic) {
            m_pEngine->GuiCalls().Shutdown();
            m_pLogic->SetTick(nullptr);
            m_pLogic->PostNcDestroy();
            m_services.CloseScoreBoard();
            m_services.SetScoreBoardMainDlg(nullptr);
            m_pHandlers.reset();
            m_services.DeletePublisher();
            m_pCommands.reset();
            m_pTick.reset();
            m_pRaceServices.reset();
            m_pView.reset();
            m_pCore.reset();
            m_pLogic.reset();
        }
        m_pEngine = nullptr;
        m_pWiring.reset();
        m_device.StopAnswering();
        std::error_code ec;
        if (!m_strDir.empty()) std::filesystem::remove_all(m_strDir, ec);
    }
    CEnduranceRace(const CEnduranceRace&) = delete;
    CEnduranceRace& operator=(const CEnduranceRace&) = delete;

    bool Ready() const { return m_bReady; }
    std::string Run(structFigures& f);
    std::string TimeEndWork(structEndWork& w, bool bWithViewer);

private:
    // Steps the race clock one tick period and lets its worker act.
    void Step()
    {
        m_pClock->Step(kStepMs);
        CWatch* pWatch = CWatch::GetInstance();
        // The worker may wait for this thread (a track call it starts or ends).
        while (!pWatch->WaitForAlarmsHandled(1)) m_pEngine->GuiCalls().Pump();
        m_device.nAckTicks = pWatch->GetTime() * kTicksPerMs;
    }
    // Sends the frames and waits until the reader has queued them all: a
    // status report behind them comes out last.
    bool SendFrames(std::string strFrames)
    {
        if (strFrames.empty()) return true;
        m_nStatus = static_cast<unsigned char>(m_nStatus % 255 + 1);
        strFrames += '>';
        strFrames += '?';
        strFrames += static_cast<char>(m_nStatus);
        if (!m_device.Send(strFrames)) return false;
        CChronzet* pLink = CChronzet::GetInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pLink->GetStatusByte() != m_nStatus) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();  // the reader is at work
        }
        return true;
    }
    double NextLap(int nLane)
    {
        std::uniform_real_distribution<double> noise(0.0, 0.12);
        double d = 2.78 + 0.02 * nLane + noise(m_random);
        // Now and then a car comes off and is put back.
        if (std::uniform_int_distribution<int>(0, 4999)(m_random) == 0) d += 6.0;
        return d;
    }

    bool m_bHeatRace;
    int m_nStintSeconds = 0, m_nIntermission = 0;
    bool m_bReady = false;
    std::string m_strDir;
    CPtyDevice m_device;
    CCountingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CTimedHistory m_history{40000};
    CScopedService<CHistoryLogSeam> m_historyLogInstalled{&m_history};
    CManualMillisecondTimer* m_pClock = nullptr;
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[this] {
        auto p = std::make_unique<CManualMillisecondTimer>();
        m_pClock = p.get();
        return p;
    }};
    std::unique_ptr<CCoreWiring> m_pWiring;
    CEngine* m_pEngine = nullptr;
    CFakeSurface m_surface;
    CHeadlessServices m_services;
    CBenchTickTimer m_timer;
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
    std::unique_ptr<CEngineRaceControlCore> m_pCore;
    std::unique_ptr<CMainDlgRaceControlView> m_pView;
    std::unique_ptr<CMainDlgRaceControlServices> m_pRaceServices;
    std::unique_ptr<CMainTick> m_pTick;
    std::unique_ptr<CMainDlgCommands> m_pCommands;
    std::unique_ptr<CMainDlgScoreBoardHandlers> m_pHandlers;
    std::mt19937 m_random{20240524};
    unsigned char m_nStatus = 0;
};

// Times a checkpoint save, the statistics calculation of the race, the race's
// result page and the scoreboard's text export (the median of a few runs of
// each), and with bWithViewer the history viewer's reading of the day's file.
std::string CEnduranceRace::TimeEndWork(structEndWork& w, bool bWithViewer)
{
    CEngine& engine = *m_pEngine;
    CScoreBoardDlgLogic* pBoard = m_services.GetScoreBoard();
    CHistory* pHistory = CHistory::PeekInstance();
    if (!pBoard || !pHistory) return "no scoreboard or history log";
    // The practice keeps no statistics.
    if (CStatistics::GetInstance()->Calculate(0) != m_bHeatRace) return "statistics not as the format keeps them";
    bool bExported = true;
    w.checkPointMs = MedianMs([] { CCheckPoint::GetInstance()->Save(); });
    w.checkPointCpuMs = MedianMs([] { CCheckPoint::GetInstance()->Save(); }, CLOCK_THREAD_CPUTIME_ID);
    w.calculateMs = MedianMs([] { CStatistics::GetInstance()->Calculate(0); });
    w.resultPageMs = MedianMs([&] {
        CResultDlgLogic page;
        engine.GetRaceManager()->BuildResultPage(&page);
        CReportList list;
        page.FillList(list);
        page.InitialSort(list, engine.GetRaceManager());
        w.nResultRows = static_cast<size_t>(list.GetItemCount());
    });
    // The export's text, and the text with its file (the disk's time).
    w.scoreTextMs = MedianMs([&] { benchmark::DoNotOptimize(pBoard->GetScoreBoardText()); });
    w.scoreExportMs = MedianMs([&] { bExported = pBoard->ExportScoreBoard(m_strDir + "/ScoreBoardExport.txt") && bExported; });
    if (!bExported) return "no scoreboard export";
    w.nScoreRows = static_cast<size_t>(pBoard->GetRowCount());
    std::error_code ec;
    w.historyMB = static_cast<double>(std::filesystem::file_size(pHistory->GetPath(), ec)) / (1024.0 * 1024.0);
    // The race director opens the day's history as the viewer does: the file
    // read whole, its rows found, and the cells of the first and the last
    // screen made (kViewerScreenRows rows of every column); beside the file
    // read alone. At the end only, for the memory the viewer holds while open.
    if (!bWithViewer) return std::string();
    const std::string strPath = pHistory->GetPath();
    bool bRead = true;
    w.readMs = MedianMs([&] {
        std::string strText;
        CTextFile file;
        bRead = file.Open(strPath, CTextFile::modeRead) && file.ReadAll(strText) && bRead;
        benchmark::DoNotOptimize(strText.data());
    });
    if (!bRead) return "no history file";
    const bool bEnglish = pHistory->IsEnglish();
    w.viewerMs = MedianMs([&] {
        const double dBefore = AllocatedMB();
        std::string strText;
        CTextFile file;
        file.Open(strPath, CTextFile::modeRead);
        file.ReadAll(strText);
        file.Close();
        CHistoryFileTable table(std::move(strText), bEnglish);
        const int nRows = table.GetRowCount();
        size_t nChars = 0;
        for (int nRow : {0, std::max(0, nRows - kViewerScreenRows)})
            for (int r = nRow; r < std::min(nRows, nRow + kViewerScreenRows); ++r)
                for (int c = 0; c < 14; ++c) nChars += table.GetCellText(r, c).size();
        benchmark::DoNotOptimize(nChars);
        w.viewerMB = AllocatedMB() - dBefore;
        w.nViewerRows = static_cast<size_t>(nRows);
    });
    return std::string();
}

std::string CEnduranceRace::Run(structFigures& f)
{
    CWatch* pWatch = CWatch::GetInstance();
    CEngine& engine = *m_pEngine;
    // The race's planned length and the window the first and last "hour" span.
    const uint32_t nRaceMs = static_cast<uint32_t>(kLanes) * static_cast<uint32_t>(m_nStintSeconds) * 1000u +
                             static_cast<uint32_t>(kLanes - 1) * static_cast<uint32_t>(m_nIntermission) * 1000u;
    const uint32_t nWindowMs = std::max<uint32_t>(nRaceMs / 24, 2000);
    const size_t nWindowTicks = nWindowMs / kStepMs + 16;
    CWindowSamples ticks(nWindowTicks);
    CWindowSamples calibration(nWindowTicks / 20 + 16);
    std::vector<double> scratch;  // the p99 of each window, taken from the ring
    scratch.reserve(nWindowTicks);
    m_history.nWindowMs = nWindowMs;
    // Remote track calls (the device's switch) and lap corrections at fixed points of the race.
    const std::vector<double> arrCallAt{0.23, 0.56, 0.85};
    const uint32_t nCallMs = std::max<uint32_t>(nRaceMs / 4000, 3000);
    size_t nNextCall = 0;
    uint32_t nCallEnd = 0;
    bool bCallActive = false;
    const std::vector<double> arrCorrectAt{0.31, 0.62};
    size_t nNextCorrection = 0;
    std::vector<std::pair<double, int>> due;
    due.reserve(64);
    std::string strFrames;
    strFrames.reserve(512);

    m_pCommands->OnButtonStart();
    if (engine.GetRaceState() != eRaceStateRacing) return "the race did not start";
    const uint32_t nStart = pWatch->GetTime();
    double arrNext[kLanes] = {};  // device time of each lane's next passing, ms
    bool arrPowered[kLanes] = {};
    int nStintsEnded = 0;
    int eLast = eRaceStateRacing;
    uint32_t nNextWindow = nWindowMs;
    // The heat race ends by itself after its last stint; the practice after its eighth period.
    auto bOver = [&] {
        return m_bHeatRace ? static_cast<CRaceManagerHeatRace*>(engine.GetRaceManager())->IsRaceOver()
                           : nStintsEnded >= kLanes;
    };
    const uint32_t nLimit = nRaceMs + nRaceMs / 10 + 600000;

    while (!bOver()) {
        Step();
        const uint32_t nNow = pWatch->GetTime();
        const uint32_t nAt = nNow - nStart;
        if (nAt > nLimit) return "the race did not end";
        m_history.nNow = nAt;

        // Cars drive while their lane has power; a car powered again comes
        // round within a lap.
        due.clear();
        for (int i = 0; i < kLanes; ++i) {
            const bool bPowered = engine.GetLane(i).bPowered != 0;
            if (bPowered && !arrPowered[i])
                arrNext[i] = nNow + std::uniform_real_distribution<double>(0.3, 1.0)(m_random) * NextLap(i) * 1000.0;
            arrPowered[i] = bPowered;
            if (!bPowered) continue;
            while (arrNext[i] <= nNow) {
                due.emplace_back(arrNext[i], i);
                arrNext[i] += NextLap(i) * 1000.0;
            }
        }
        std::sort(due.begin(), due.end());
        strFrames.clear();
        for (const auto& [dMs, nLane] : due)
            strFrames += CPtyDevice::Report(static_cast<char>('1' + nLane), static_cast<uint32_t>(dMs * kTicksPerMs));
        // The remote track-call switch: pressed, and pressed again to end the call.
        if (nNextCall < arrCallAt.size() && nAt >= arrCallAt[nNextCall] * nRaceMs && nCallEnd == 0 &&
            engine.GetRaceState() == eRaceStateRacing) {
            strFrames += CPtyDevice::Report('A', nNow * kTicksPerMs);
            nCallEnd = nNow + nCallMs;
            ++nNextCall;
        } else if (nCallEnd != 0 && nNow >= nCallEnd) {
            strFrames += CPtyDevice::Report('A', nNow * kTicksPerMs);
            nCallEnd = 0;
        }
        if (!SendFrames(strFrames)) return "the reader did not take the frames";

        const int64_t nCpu = Nanos(CLOCK_THREAD_CPUTIME_ID), nWall = Nanos(CLOCK_MONOTONIC);
        m_pTick->OnTimer(m_pTick->GetTimerHandle());
        const double dCpu = MsSince(nCpu, CLOCK_THREAD_CPUTIME_ID), dWall = MsSince(nWall, CLOCK_MONOTONIC);
        ticks.Add(nAt, dCpu, dWall, nWindowMs);
        if (nAt / kStepMs % 20 == 0) calibration.Add(nAt, CalibrationWork(), 0, nWindowMs);
        f.maxTickMs = std::max(f.maxTickMs, dWall);

        // The end of each stint ran inside the tick that left the stint-ended state.
        const int eState = engine.GetRaceState();
        if (eLast == eRaceStateStintEnded && eState != eRaceStateStintEnded) {
            if (nStintsEnded < structFigures::kWindows) {
                f.arrStintEndCpu[nStintsEnded] = dCpu;
                f.arrStintEndWall[nStintsEnded] = dWall;
            }
            ++nStintsEnded;
            if (nStintsEnded == 1) {
                f.stintEndFirstMs = dWall;
                f.stintEndFirstCpuMs = dCpu;
                f.nLapsStint1 = m_history.nLaps;
                f.rssStint1 = ResidentMB();
            }
            f.stintEndLastMs = dWall;
            f.stintEndLastCpuMs = dCpu;
            if (nStintsEnded == 1)
                if (std::string strError = TimeEndWork(f.endFirst, false); !strError.empty()) return strError;
        }
        eLast = eState;
        const bool bCall = CTrackCall::GetInstance()->IsActive();
        if (bCall && !bCallActive) ++f.nTrackCalls;
        bCallActive = bCall;

        // A lap added on one lane and taken away on another, as the director corrects them.
        if (nNextCorrection < arrCorrectAt.size() && nAt >= arrCorrectAt[nNextCorrection] * nRaceMs &&
            eState == eRaceStateRacing) {
            m_pCommands->OnButtonLapChange(static_cast<int>(nNextCorrection) % kLanes, +1, true);
            m_pCommands->OnButtonLapChange(static_cast<int>(nNextCorrection + 3) % kLanes, -1, true);
            f.nCorrections += 2;
            ++nNextCorrection;
        }
        for (int i = 0; i < kLanes; ++i) f.nLapListMax = std::max(f.nLapListMax, engine.GetLane(i).lstTexts.size());

        // Each window's p99 as it closes; the first window's memory.
        if (nAt >= nNextWindow) {
            if (f.nWindows < structFigures::kWindows) {
                f.arrWindowRss[f.nWindows] = ResidentMB();
                f.arrWindowHeap[f.nWindows] = HeapInUseMB();
                ticks.Last(nAt, nWindowMs, false, scratch);
                f.arrWindowP99[f.nWindows++] = Percentile(scratch, 0.99);
            }
            if (nNextWindow == nWindowMs) {
                f.nLapsFirst = m_history.nLaps;
                f.rssFirst = f.arrWindowRss[0];
                f.heapFirst = f.arrWindowHeap[0];
            }
            nNextWindow += nWindowMs;
        }
        // The race moves on by the clock alone until it is over.
        if (eState != eRaceStateRacing && eState != eRaceStateRunOut && eState != eRaceStateStintEnded &&
            !pWatch->IsRunning() && !bOver())
            return "the race stopped in state " + std::to_string(eState);
    }
    // Memory first, before the figures below take any.
    f.rssEnd = ResidentMB();
    f.heapEnd = HeapInUseMB();
    const uint32_t nEnd = pWatch->GetTime() - nStart;
    f.raceHours = nEnd / 3600000.0;
    f.nStints = nStintsEnded;
    f.nLaps = m_history.nLaps;

    ticks.First(false, scratch);
    f.p50First = Percentile(scratch, 0.50);
    f.p99First = Percentile(scratch, 0.99);
    ticks.First(true, scratch);
    f.p50FirstWall = Percentile(scratch, 0.50);
    f.p99FirstWall = Percentile(scratch, 0.99);
    ticks.Last(nEnd, nWindowMs, false, scratch);
    f.p50Last = Percentile(scratch, 0.50);
    f.p99Last = Percentile(scratch, 0.99);
    ticks.Last(nEnd, nWindowMs, true, scratch);
    f.p50LastWall = Percentile(scratch, 0.50);
    f.p99LastWall = Percentile(scratch, 0.99);
    calibration.First(false, scratch);
    f.calibrationFirst = Percentile(scratch, 0.50);
    f.calibrationP99First = Percentile(scratch, 0.99);
    calibration.Last(nEnd, nWindowMs, false, scratch);
    f.calibrationLast = Percentile(scratch, 0.50);
    f.calibrationP99Last = Percentile(scratch, 0.99);
    m_history.samples.First(false, scratch);
    f.lapP50First = Percentile(scratch, 0.50);
    f.lapP99First = Percentile(scratch, 0.99);
    m_history.samples.First(true, scratch);
    f.lapP50FirstWall = Percentile(scratch, 0.50);
    f.lapP99FirstWall = Percentile(scratch, 0.99);
    m_history.samples.Last(nEnd, nWindowMs, false, scratch);
    f.lapP50Last = Percentile(scratch, 0.50);
    f.lapP99Last = Percentile(scratch, 0.99);
    m_history.samples.Last(nEnd, nWindowMs, true, scratch);
    f.lapP50LastWall = Percentile(scratch, 0.50);
    f.lapP99LastWall = Percentile(scratch, 0.99);

    if (f.nLaps > f.nLapsFirst)
        f.rssPer10k = (f.rssEnd - f.rssFirst) / static_cast<double>(f.nLaps - f.nLapsFirst) * 10000.0;
    if (f.nLaps > f.nLapsStint1 && f.nLapsStint1 > 0)
        f.rssPer10kAfterStint1 = (f.rssEnd - f.rssStint1) / static_cast<double>(f.nLaps - f.nLapsStint1) * 10000.0;
    // The work at the end of the race, against the same after the first stint.
    if (std::string strError = TimeEndWork(f.endLast, true); !strError.empty()) return strError;
    f.nBoxes = m_prompt.nBoxes;
    if (f.nBoxes) std::printf("message during the race: %s\n", m_prompt.strFirst.c_str());
    return std::string();
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

void PrintFigures(const structFigures& f)
{
    auto row = [](const char* pszName, double dFirst, double dLast, const char* pszFormat) {
        std::printf("%-42s ", pszName);
        std::printf(pszFormat, dFirst, dLast);
        std::printf(" %10.2f\n", Ratio(dLast, dFirst));
    };
    auto series = [](const char* pszName, const double* p, int n, const char* pszFormat) {
        std::printf("%s:", pszName);
        for (int i = 0; i < n; ++i) std::printf(pszFormat, p[i]);
        std::printf("\n");
    };
    std::printf("%.2f h of race, %d stints, %ld laps (%ld in the first window), %d track calls, %d lap corrections\n",
                f.raceHours, f.nStints, f.nLaps, f.nLapsFirst, f.nTrackCalls, f.nCorrections);
    std::printf("%-42s %12s %12s %10s\n", "figure", "first", "last", "last/first");
    row("tick CPU p50 (ms)", f.p50First, f.p50Last, "%12.4f %12.4f");
    row("tick CPU p99 (ms)", f.p99First, f.p99Last, "%12.4f %12.4f");
    row("tick wall p50 (ms)", f.p50FirstWall, f.p50LastWall, "%12.4f %12.4f");
    row("tick wall p99 (ms)", f.p99FirstWall, f.p99LastWall, "%12.4f %12.4f");
    row("fixed calibration work CPU p50 (ms)", f.calibrationFirst, f.calibrationLast, "%12.4f %12.4f");
    row("fixed calibration work CPU p99 (ms)", f.calibrationP99First, f.calibrationP99Last, "%12.4f %12.4f");
    row("WriteLap CPU p50 (ms)", f.lapP50First, f.lapP50Last, "%12.4f %12.4f");
    row("WriteLap CPU p99 (ms)", f.lapP99First, f.lapP99Last, "%12.4f %12.4f");
    row("WriteLap wall p50 (ms)", f.lapP50FirstWall, f.lapP50LastWall, "%12.4f %12.4f");
    row("WriteLap wall p99 (ms)", f.lapP99FirstWall, f.lapP99LastWall, "%12.4f %12.4f");
    row("stint-end tick CPU, first and last (ms)", f.stintEndFirstCpuMs, f.stintEndLastCpuMs, "%12.2f %12.2f");
    row("stint-end tick wall, first and last (ms)", f.stintEndFirstMs, f.stintEndLastMs, "%12.2f %12.2f");
    row("resident memory (MB)", f.rssFirst, f.rssEnd, "%12.2f %12.2f");
    const double dMachine50 = Ratio(f.calibrationLast, f.calibrationFirst);
    const double dMachine99 = Ratio(f.calibrationP99Last, f.calibrationP99First);
    std::printf("tick CPU p50 and p99 last/first over the calibration's p50 and p99 last/first: %.2f and %.2f\n",
                dMachine50 > 0 ? Ratio(f.p50Last, f.p50First) / dMachine50 : 0,
                dMachine99 > 0 ? Ratio(f.p99Last, f.p99First) / dMachine99 : 0);
    std::printf("resident memory growth per 10,000 laps: %.3f MB from the first window, %.3f MB after the first stint\n",
                f.rssPer10k, f.rssPer10kAfterStint1);
    std::printf("heap in use: %.3f MB in the first window, %+.3f MB by the end\n", f.heapFirst, f.heapEnd - f.heapFirst);
    const int nStints = std::min(f.nStints, static_cast<int>(structFigures::kWindows));
    series("stint-end tick CPU (ms) of each stint", f.arrStintEndCpu, nStints, " %.2f");
    series("stint-end tick wall (ms) of each stint", f.arrStintEndWall, nStints, " %.2f");
    series("tick CPU p99 (ms) of each window", f.arrWindowP99, f.nWindows, " %.3f");
    series("resident memory (MB) at the end of each window", f.arrWindowRss, f.nWindows, " %.2f");
    series("heap in use (MB) at the end of each window", f.arrWindowHeap, f.nWindows, " %.3f");
    std::printf("longest tick: %.1f ms; longest lap list kept on a lane: %zu; message boxes: %d\n", f.maxTickMs,
                f.nLapListMax, f.nBoxes);
    const structEndWork &a = f.endFirst, &b = f.endLast;
    std::printf("the work after the first stint and at the end, median of 11 runs (%zu and %zu result rows, %zu and %zu"
                " scoreboard rows):\n",
                a.nResultRows, b.nResultRows, a.nScoreRows, b.nScoreRows);
    row("checkpoint save (ms)", a.checkPointMs, b.checkPointMs, "%12.2f %12.2f");
    row("checkpoint save CPU (ms)", a.checkPointCpuMs, b.checkPointCpuMs, "%12.2f %12.2f");
    row("statistics Calculate (ms)", a.calculateMs, b.calculateMs, "%12.3f %12.3f");
    row("result page (ms)", a.resultPageMs, b.resultPageMs, "%12.3f %12.3f");
    row("scoreboard export: its text (ms)", a.scoreTextMs, b.scoreTextMs, "%12.4f %12.4f");
    row("scoreboard export: text and file (ms)", a.scoreExportMs, b.scoreExportMs, "%12.3f %12.3f");
    row("history file (MB)", a.historyMB, b.historyMB, "%12.2f %12.2f");
    std::printf("history viewer opening the day's file at the end, its first and last screen: %.0f ms (%.2fx the "
                "file read alone, %.0f ms), %zu rows, %.1f MB while open\n",
                b.viewerMs, b.readMs > 0 ? b.viewerMs / b.readMs : 0.0, b.readMs, b.nViewerRows, b.viewerMB);
}
}  // namespace

// Argument 0: the heat race; 1: timed practice, whose lanes show their lap lists.
static void BM_TwentyFourHourRace(benchmark::State& state)
{
    const int nMinutes = RaceMinutes();
    const bool bHeatRace = state.range(0) == 0;
    for (auto _ : state) {
        structFigures f;
        std::string strError;
        {
            CEnduranceRace race(nMinutes, bHeatRace);
            if (!race.Ready()) {
                state.SkipWithError("no temporary folder, pseudo-terminal or device");
                return;
            }
            strError = race.Run(f);
        }
        // What the history viewer's cells took goes back, so that a race run
        // after this one starts from the same memory.
        malloc_trim(0);
        if (!strError.empty()) {
            state.SkipWithError(strError.c_str());
            return;
        }
        std::printf("\n%s: ", bHeatRace ? "Heat race" : "Timed practice");
        PrintFigures(f);
        state.counters["race_hours"] = f.raceHours;
        state.counters["laps"] = static_cast<double>(f.nLaps);
        state.counters["tick_p50_first_ms"] = f.p50First;
        state.counters["tick_p99_first_ms"] = f.p99First;
        state.counters["tick_p50_last_ms"] = f.p50Last;
        state.counters["tick_p99_last_ms"] = f.p99Last;
        state.counters["tick_p99_ratio"] = Ratio(f.p99Last, f.p99First);
        state.counters["machine_ratio"] = Ratio(f.calibrationLast, f.calibrationFirst);
        state.counters["machine_p99_ratio"] = Ratio(f.calibrationP99Last, f.calibrationP99First);
        state.counters["writelap_p99_ratio"] = Ratio(f.lapP99Last, f.lapP99First);
        state.counters["heap_growth_mb"] = f.heapEnd - f.heapFirst;
        state.counters["rss_end_mb"] = f.rssEnd;
        state.counters["rss_mb_per_10k_laps"] = f.rssPer10k;
        state.counters["rss_mb_per_10k_laps_after_stint1"] = f.rssPer10kAfterStint1;
        state.counters["history_mb"] = f.endLast.historyMB;
        state.counters["checkpoint_ms"] = f.endLast.checkPointMs;
        state.counters["calculate_ms"] = f.endLast.calculateMs;
        state.counters["result_page_ms"] = f.endLast.resultPageMs;
        state.counters["scoreboard_export_ms"] = f.endLast.scoreExportMs;
        state.counters["lap_list_max"] = static_cast<double>(f.nLapListMax);
    }
}
BENCHMARK(BM_TwentyFourHourRace)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
