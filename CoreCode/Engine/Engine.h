// The race engine: the central race-state object. It fixes the program and
// data folders, creates the trace ring and the settings store, owns the lane
// records and the current race format, keeps round, heat, stint, race type,
// stint state and race state, and runs the QR hand-over. The services around
// it are made, connected and ended by the core's wiring (CoreWiring.h), which
// builds the engine; the parts read the race through IRaceState.
#pragma once

#include "CoreCode/Engine/LapRaceEnd.h"
#include "CoreCode/Engine/LapRule.h"
#include "CoreCode/Engine/StintEnd.h"
#include "CoreCode/Engine/StintStart.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/RaceModel/EngineInbox.h"
#include "CoreCode/RaceModel/LaneRecord.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Settings/RaceStateReceiver.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CChronzet;
class CRaceManagerBase;
class CGuiThreadCallQueue;
class CQrSocketServer;
class IScoreboard;
class CPersonalCommunicationServerDlg;

class CEngine : public IRaceStateReceiver, public IRaceState
{
public:
    using structLane = ::structLane;
    enum { eLaneRecords = 9, eTrackCallChannel = 8 };

    // argv-style command line; "path=FOLDER" replaces the data folder. The
    // race starts with the base behaviour; RestoreRaceState takes back the
    // race position the settings file keeps.
    explicit CEngine(const std::vector<std::string>& vecArgs = {});
    virtual ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The race position kept in the settings file (round, heat, stint and
    // the race type, whose format replaces the base one).
    void RestoreRaceState();
    // Stops the race clock's timer and worker and the simulation feeder (each
    // waited for), then closes the lap-timer link; safe twice. No service is
    // deleted before.
    void Shutdown();
    // The same for the race's threads without an engine (the clock, the
    // simulation feeder, the lap-timer link, in that order); safe twice.
    static void StopRaceThreads();
    // The QR hand-over: scanned texts reach the race format on the GUI thread.
    void StartQrPipe();
    void StopQrPipe();
    // Opens the lap-timer link on the lane records, sends the blind time and
    // switches every lane's power off.
    void OpenTimingLink();
    bool TimerSupportsLapRaces();

    // Folders and texts
    const std::string& GetDataPath() const { return m_strDataPath; }
    const std::string& GetProgramPath() const { return m_strProgramPath; }
    const std::string& GetIniFileName() const { return m_strIniFile; }
    static std::string GetVersion() { return "3.37.4"; }
    std::string GetLanguageName();
    std::string GetEventTitle();
    static std::string SplitCaption(const std::string& strText, int nLimit, int& nLines);
    // The data folder a command line chooses (default when it names none).
    static std::string DataPathFromArgs(const std::vector<std::string>& vecArgs, const std::string& strDefault);

    // Race type
    // A new format of the race type (the caller owns it), made by the
    // race-format factory (RaceManagers/RaceFormatFactory.h): a test's own,
    // else the program's formats the core's wiring installs (any number no
    // format has is free practice); without either, the base behaviour.
    static CRaceManagerBase* CreateRaceManager(int nType);
    bool SetRaceType(int nType);
    void SetRaceTypeByName(const std::string& strEnglishName) override;
    int GetRaceType() const override { return m_nRaceType; }
    std::string GetRaceTypeName();
    std::string GetRaceTypeAndDurationXlateText();
    CRaceManagerBase* GetRaceManager() { return m_pRaceManager.get(); }

    // Race state and counters
    int GetRaceState() const override { return m_nRaceState; }
    void SetRaceState(int nState) override { m_nRaceState = nState; }
    void MarkTrackCallChanged() override { bTrackCallChanged = 1; }
    static int RaceStateTextNumber(int nState);  // dictionary number, 0 for none
    std::string GetRaceStateText();
    int GetRound() const override { return m_nRound; }
    void SetRound(int n) override { m_nRound = n; }
    int GetHeat() const override { return m_nHeat; }
    void SetHeat(int n) override { m_nHeat = n; }
    int GetStint() const override { return m_nStint; }
    void SetStint(int n) override { m_nStint = n; }
    int GetStintState() const { return m_nStintState; }
    void SetStintState(int n) { m_nStintState = n; }
    void IncrementRaceNumber();
    void ResetHeat();
    void ResetRace(bool bAll);

    // Entries and lanes
    std::string GetDriverName(int nEntry);
    std::string GetEntryComment(int nEntry);
    int GetCarNumber(int nEntry);
    double GetQualificationTime(int nEntry, int nStage);
    int GetEntryOnLane(int nLane);
    std::string GetDriverOnLaneInHeat(int nLane, int nHeat, int nStint);
    std::string GetDriverOnLane(int nLane);
    structLane& GetLane(int nLane) override;
    structLane* LaneRecords() override { return m_lanes; }
    void ResetLaneRecords();

    // Lap processing (lane records and laps)
    // On the 50 ms tick: the track-call switch, then one detection per lane.
    void PollLanes();
    // Turns the lane's detection into a lap; returns bTimingStarted as it was before.
    unsigned char ProcessLap(int nLane);
    // Adds laps (+1, -1 ...); 0 clears the lane's lap record.
    void UpdateLaneDistance(int nLane, int nLaps);
    void UpdateReferenceLap(int nLane);
    void CheckLapTarget(int nLane);
    void UpdateLivePositions();
    void UpdateLanePositions();
    void CancelBestTime(int nLane);
    double GetExpectedLapTime(int nLane);
    double EstimateSectionsAtPowerOff(int nLane);
    void AnnounceTrackRecord(int nLane);
    int FindLaneForCar(int nCarId);
    // The current race format, kept alive for a caller on another thread.
    std::shared_ptr<CRaceManagerBase> GetRaceManagerShared();
    IRaceFormat* CurrentFormat() override;
    std::shared_ptr<IRaceFormat> CurrentFormatShared() override;
    IScoreboard* GetScoreboard() override { return m_pScoreboard; }
    // Routes the race clock's alarm calls to the current race format (false: to nothing).
    static void ConnectRaceManagerAlarms(bool bConnect);

    // Stints and lane start control
    // Stint state 1, then the race format's start of stint.
    void StartOfStint();
    // Stint state 2, then the race format's end of stint; returns its end
    // code (0 the race goes on, 1 the race is over, 2 the setup changed).
    int EndOfStint();
    // The start command: a fresh start (power off) clears the stint fields,
    // arms the lanes (start lights or at once), starts the race clock and
    // measures every lane's first lap from the power-on (a passing that came
    // before it is none of the stint's); during a race track call it ends
    // the call instead; otherwise it does nothing.
    void StartLanes();
    // All lanes off and the race clock stopped while a race runs (power
    // states 1-3); false, and nothing done, otherwise.
    bool PauseLanes();
    // The end of the stint's race time as the lap counting sees it: the end
    // the window took up, until the next start; before that, while racing,
    // the end of a race time that ran out on the clock, which the window may
    // not have taken up yet (a dialog holds it).
    structStintEnd GetStintEnd() const;
    // The window takes up the end of the race time, which came at nEndAt (the
    // program's time): it is kept, with the device time of the power-off that
    // made it, until the next start. Returns the seconds of run-out left,
    // counted from the end (0 when they are over already).
    double TakeUpStintEnd(uint32_t nEndAt);
    // Every passing queued now on the lanes of the mask (bit n = lane n),
    // lane by lane in their order, each judged by its own time: the end of
    // the run-out, or of a sold lane's time, takes them before the lanes stop
    // counting; a track call's restart before its power-on.
    void TakeQueuedPassings(unsigned nLaneMask = 0xFF) override;
    // The lap timer may have sent passings that are not queued yet (a
    // report half read, bytes waiting at its port).
    bool PassingsMayBeOnTheirWay() const;
    // At nNow (the program's time) a passing inside the run-out may still be
    // on its way to the port: the run-out's bound has not passed on the
    // program's clock, with the time a report takes to the port.
    bool RunOutBoundAhead(uint32_t nNow) const;
    // Spoken placings of the first four lanes (setting AnnounceWinner).
    void AnnouncePlacings();

    // Track and option queries
    int GetSectionDivisor();
    double GetLastSectionFraction();
    int GetStartLinePos() override;
    std::string GetStartLineSectionText();
    double GetStartLineFraction() override;
    int GetNumberOfUnusedLanes();
    bool IsQualModeMultiRound();
    // The device offers decoder modes and Decoding names a digital system
    // (GUI thread: it reads a text setting).
    bool IsDigitalSystem();
    // Hands IsDigitalSystem to the lap-timer link's reader; called whenever
    // Decoding changes (the link asks once by itself when it opens).
    void UpdateDigitalSystem();
    bool IsPredictionShown();

    // Work other threads hand to the GUI thread; the 50 ms tick drains it.
    CEngineInbox& Inbox() { return m_inbox; }
    // Calls other threads make on the GUI thread and wait for; the thread
    // that built the engine is the GUI thread.
    CGuiThreadCallQueue& GuiCalls() { return *m_pGuiCalls; }
    // Laps taken in as they arrive. The window's waker is called on the
    // lap-timer reader thread when a passing was queued and no wake is
    // pending; it only hands a call to the GUI thread, which takes the wake
    // (TakeLapWake) before it polls the lanes. Null: laps wait for the tick.
    void SetLapWaker(std::function<void()> fnWaker);
    void TakeLapWake() { m_bLapWakePending.store(false); }
    // A passing was queued (the lap-timer reader thread; any thread).
    void OnLaneHitQueued();
    // The passing queued on lane nLane (the lap-timer reader thread): a race
    // by laps foresees its end from it.
    void OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick);
    // Passings wait in the lap-timer link's queues.
    bool LaneHitsQueued();
    // The engine lock (held by the background upload while it transfers).
    std::recursive_mutex& Lock() { return m_lock; }

    // Lane records: index 0-7 lanes 1-8, 8 the track-call channel.
    structLane m_lanes[eLaneRecords];
    unsigned char bRecordThisHeat = 0;
    unsigned char nNewTrackRecordMask = 0;
    unsigned char bSimulation = 0;
    unsigned char bEntryDialogOpen = 0;
    unsigned char bTrackCallChanged = 0;
    unsigned char nInvalidLapMask = 0;
    // The track test's flags: lanes 1-8 and all lanes switched on by it. They
    // outlive the track-test window and last as long as the program.
    unsigned char bTrackTestOn[9] = {};
    // The program runs as on a developer's desk (DevelopmentLayout.h), set
    // when the engine is built (tests set it too): the race setup then
    // spares its warning of a short intermission and offers the factory
    // mode, the connection window the coordination mode of one large track,
    // and the plain function keys are left to the debugger.
    unsigned char bDebugLayout = 0;
    // True while the engine takes back the race type stored in the settings
    // (the format of the last session), not one the director chooses now.
    bool IsRestoringRaceType() const { return m_bRestoringRaceType; }
    IScoreboard* m_pScoreboard = nullptr;  // owned by the main window
    // The phone-server window while it is open (one at a time); the window
    // sets it when it opens and clears it on OK or closing.
    CPersonalCommunicationServerDlg* m_pCommunicationServerDlg = nullptr;
    double m_dLatestPassingTime = 0;
    int64_t m_nStartTime = 0;

private:
    class CContext;
    class CHost;
    // GUI thread: hands the scanned texts to the race format in their order,
    // unless the entry dialog is open; then they wait for the first tick
    // after it has closed (its write-back would wipe what a scan added).
    void HandOverQrTexts();

    std::recursive_mutex m_lock;
    CEngineInbox m_inbox;
    std::unique_ptr<CGuiThreadCallQueue> m_pGuiCalls;
    std::shared_ptr<CRaceManagerBase> m_pRaceManager;  // replaced under m_managerLock
    std::mutex m_managerLock;
    std::mutex m_lapWakerLock;
    std::function<void()> m_fnLapWaker;  // under m_lapWakerLock
    std::atomic<bool> m_bLapWakePending{false};
    std::unique_ptr<CQrSocketServer> m_pQrServer;
    std::deque<std::string> m_heldQrTexts;  // GUI thread only
    bool m_bQrRetryPosted = false;
    std::unique_ptr<CContext> m_pContext;
    std::unique_ptr<CHost> m_pHost;
    std::string m_strDataPath, m_strProgramPath, m_strIniFile;
    int m_nRound = 1, m_nHeat = 0, m_nStint = 0;
    int m_nRaceType = eRaceTypeCount;
    bool m_bRestoringRaceType = false;
    int m_nStintState = 0;
    int m_nRaceState = 0;
    bool m_bShutDown = false;
    // The end the window took up (TakeUpStintEnd); GUI thread.
    structStintEnd m_stintEnd;
    // The moment the lanes last started afresh (a start's power-on, a reset):
    // a passing before it is no lap after it; GUI thread.
    structStintStart m_stintStart;
    // The stint started while the lap timer was away, and the device time of
    // the last power-on it had acknowledged before.
    bool m_bStartedWhileAway = false;
    double m_dPowerOnAckBeforeStart = 0;
    // The end of a stint by laps at its winning passing (any thread).
    CLapRaceEnd m_lapRaceEnd;
    // Takes up the lane's next queued passing (false: none) and tells the
    // end of a race by laps what it made of it.
    bool TakePassing(CChronzet& link, int nLane);
    // The lane's count as the end of a race by laps needs it.
    CLapRaceEnd::structLaneCount LapCountOf(int nLane) const;
    // At a start: a stint by laps foresees its end from its passings.
    void ArmLapRaceEnd();
    // The minimum lap time as the lap processing applies it now.
    structLapRule CurrentLapRule() const;
    // Every lane drives the laps and the format takes a lane through at its
    // lap target (its place given, the lane switched off).
    bool TakesLanesThrough() const;
    // The end at nEndAt with the device time of the power-off sent at or
    // after it.
    static structStintEnd StintEndAt(uint32_t nEndAt);
};

// The engine of the running program (null before it is built and after it is gone).
extern CEngine* g_pEngine;

// The race format the engine runs; nullptr without an engine or a format.
inline CRaceManagerBase* RunningRaceManager() { return g_pEngine ? g_pEngine->GetRaceManager() : nullptr; }
