// The lap simulation: passings without cars, for demonstrations and tests.
// Either random laps on every lane, shaped by the "Simulation" settings, or a
// replay of the laps recorded in a history file. The feeder runs on a thread
// of its own and hands its passings to the lap-timer link's simulation
// entries, from where they take the normal road of a lap.
//
// Each feeder's work is a step function (milliseconds elapsed in, passings
// out); its thread only sleeps 10 ms and calls the step.
//
// Threads: the GUI thread starts the feeder, sets bSimRestart and clears
// bSimRunning, and hands the feeder a fresh copy of the settings it uses
// (the feeder never reads the settings store). The main tick publishes each
// lane's entry and whether that entry's driver is "-" through atomics. The
// feeder reads the power state as an atomic. Its messages are non-modal.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CChronzet;

// One recorded lap of a history file.
struct SimListElement
{
    enum { eMaxColumns = 16 };
    int nType = 0;
    double dTime = 0;     // seconds: the device time stamp of the line, later shifted
    double dLapTime = 0;  // seconds
    int nLane = 0;        // as written in the line, counting from 1
    int nRaceId = 0;
    // The line's column texts (decimal separators of the ninth on converted).
    std::string strLine;  // the columns, tab-separated
    int nColumns = 0;
    uint32_t nColumnEnd[eMaxColumns] = {};
    std::string_view Column(int n) const;
};

// The values the feeder works with, read on the GUI thread.
struct structSimulationSettings
{
    int nLanes = 8;
    int nTrackSections = 100;
    int nStartLinePos = 0;
    bool bReverseTrackDirection = false;
    int nMinTime = 4000;
    int nDeltaTime = 1000;
    int nRoll = 500;
    int nDriverSkew = 100;
    int nLaneSkew = 20;
    bool bReplayActive = false;
    std::string strReplayFile;
    std::string strRaceNoSelect;
    bool bEnglish = true;  // the language's first word is "English"
};

// A replay passing: the lane (from 0) and the whole milliseconds of its lap.
struct structSimPassing
{
    int nLane = 0;
    int nMilliseconds = 0;
    bool operator==(const structSimPassing&) const = default;
};

// What parsing a history text found besides its lap lines.
struct structReplayParse
{
    bool bTooWide = false;  // a line of more than 16 columns stopped the parse
    int nTooWideLine = 0;   // its line number, from 1
    std::vector<int> vecBadLaneLines;  // lap lines skipped: lane not 1 to 8
};

class CSimulation
{
public:
    enum { eLanes = 8, eStepMs = 10 };

    // Creates the simulation on first use (list empty, not running, restart set).
    static CSimulation* GetInstance();
    static CSimulation* PeekInstance();
    // Stops the feeder and deletes the simulation (the core's wiring at shut-down).
    static void DestroyInstance();
    ~CSimulation();
    CSimulation(const CSimulation&) = delete;
    CSimulation& operator=(const CSimulation&) = delete;

    // GUI thread: running and restart on; starts the replay feeder when
    // ReplayActive is on, otherwise the random-lap feeder. A feeder still
    // running is stopped first.
    void Start();
    void Start(const structSimulationSettings& settings);
    // Clears bSimRunning and waits until the feeder has ended.
    void Stop();
    // A feeder thread was started and has not ended yet.
    bool IsFeederRunning() const { return m_bFeederAlive.load(); }
    // GUI thread: new lap timers at the feeder's next round, with a fresh
    // copy of the settings.
    void SetSimRestart();
    void SetSimRestart(const structSimulationSettings& settings);
    // GUI thread: a fresh copy of the settings, and the lap-timer link as it
    // is now, for the feeder to take (the link outlives the feeder: the
    // engine stops the feeder before it closes the link).
    void HandOver(const structSimulationSettings& settings);
    // The settings as the feeder uses them, read from the settings store.
    static structSimulationSettings ReadSettings();

    // The main tick, on every pass: the lane's entry (-1 none) and whether
    // that entry's driver is "-" (a lane nobody drives).
    void PublishLane(int nLane, int nEntry, bool bNoDriver);
    int GetPublishedEntry(int nLane) const;
    bool IsPublishedWithoutDriver(int nLane) const;

    // ---- random laps (the feeder's own thread, or a test)
    // Seeds the random source, takes the settings handed over and draws
    // every lane's first timer.
    void BeginRandomLaps(uint32_t nSeed);
    // One round: the lanes (from 0) that pass now, each injected into the
    // link handed over.
    std::vector<int> RandomLapStep(uint32_t nElapsedMs);
    int64_t GetLaneTimer(int nLane) const;

    // ---- replay (the feeder's own thread, or a test)
    // Reads and parses the file handed over and shifts the times; messages
    // through the prompt service. True when the list holds a lap to replay.
    bool LoadReplay();
    // One round: the passings now due, each injected into the link handed
    // over (stamped there with the device time of now).
    std::vector<structSimPassing> ReplayStep(uint32_t nElapsedMs);
    bool IsReplayDone() const;
    const std::vector<SimListElement>& GetReplayList() const { return m_replayList; }

    // History text to lap elements appended to the list.
    static structReplayParse ParseReplayText(std::string_view strText, bool bEnglish, int nRaceNo,
                                             std::vector<SimListElement>& list);
    // Times from the moment the first recorded lap began (all but the last).
    static void ShiftReplayTimes(std::vector<SimListElement>& list);
    // Setting RaceNoSelect read as a number (0: every race).
    static int RaceNoFromText(const std::string& strText);

    std::atomic<unsigned char> bSimRunning{0};
    std::atomic<unsigned char> bSimRestart{1};

private:
    CSimulation() = default;
    void TakeHandOver();
    int64_t DrawTimer(int64_t nBase);
    void DrawFirstTimers();
    void RandomLapThread();
    void ReplayThread();

    static std::atomic<CSimulation*> s_pInstance;

    // Handed over by the GUI thread, taken by the feeder.
    std::mutex m_handOverLock;
    structSimulationSettings m_handOver;
    CChronzet* m_pHandOverLink = nullptr;

    std::thread m_thread;
    std::atomic<bool> m_bFeederAlive{false};

    // Published by the main tick.
    std::atomic<int> m_nLaneEntry[eLanes] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::atomic<bool> m_bLaneNoDriver[eLanes] = {};

    // The feeder's own.
    structSimulationSettings m_feed;
    CChronzet* m_pLink = nullptr;
    int m_nLanes = 0;
    int64_t m_nTimer[eLanes] = {};
    int64_t m_nHold = 0;
    std::vector<SimListElement> m_replayList;
    size_t m_nReplayNext = 0;
    uint64_t m_nReplayMs = 0;
};
