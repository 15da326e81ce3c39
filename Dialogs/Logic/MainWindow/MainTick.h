// The main window's 50 ms tick and its race-state machine, without a window
// system. The window owns one CMainTick, forwards its timer to OnTimer and
// its Start, Pause and Reset buttons to the commands below. The tick drains
// the engine's inbox, polls the lanes, lets the race format do its per-tick
// work, refreshes the lane fields and the race clock, advances the race-state
// machine when the clock has run out, runs the blinkers and hands control to
// the scoreboard's tick.
#pragma once

#include "Dialogs/Logic/MainWindow/RaceControlCore.h"
#include "Dialogs/Logic/MainWindow/RaceControlSeams.h"
#include "Dialogs/Logic/MainWindow/RaceControlServices.h"
#include "Dialogs/Logic/MainWindow/RaceControlView.h"

#include <string>

class CEngine;
class CLinkRole;
class CWatch;

// The single-shot timer that carries the tick: armed for one period at a
// time, killed at the start of every tick and armed again at its end.
class ITickTimer
{
public:
    virtual ~ITickTimer() = default;
    // Arms timer nId for nMilliseconds once; returns its handle (never 0).
    virtual unsigned SetTimer(int nId, int nMilliseconds) = 0;
    virtual void KillTimer(unsigned nHandle) = 0;
};

// Flags the tick shares with the window's other commands (the window's
// logic keeps them); null members leave the flag with the tick.
struct structMainTickFlags
{
    bool* pHeatAndClassButtons = nullptr;
    bool* pRaceLocked = nullptr;
    bool* pWaitingOnOtherTracks = nullptr;
    bool* pZoneCorrectionBlink = nullptr;
    bool* pLaneHighlightSweep = nullptr;
};

class CMainTick
{
public:
    CMainTick(CEngine& engine, IRaceControlView& view, IRaceControlCore& core, IRaceControlServices& services,
              ITickTimer& timer, const structMainTickFlags& flags = {});

    // Arms the timer for the first time (the window's start-up).
    void StartTimer();
    // The timer message: true when it was the tick's own (handled), false
    // when the id differs from the armed handle (left to the caller).
    bool OnTimer(unsigned nId);
    unsigned GetTimerHandle() const { return m_nTimerHandle; }
    // A passing arrived (the engine's lap waker, on the GUI thread): the
    // lanes are polled and the lane fields refreshed as the tick does for a
    // lap, at once; everything else waits for the tick. Only between ticks
    // of a running timer: before the first, inside a tick (or a window it
    // opened) and inside itself it leaves the passing to the next tick.
    void OnLapsArrived();

    // Holds the tick while a race command's modal window stands (the reset
    // dialog, the time seller's sale): no tick runs until the window closes,
    // and the next tick takes up what came meanwhile (the passings wait in
    // their queues, the race clock's end and the inbox wait for it). What the
    // race clock's own thread does goes on. Inside a tick, or a window the
    // tick opened, the tick is held already and nothing changes.
    class CHold
    {
    public:
        explicit CHold(CMainTick* pTick);
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;

    private:
        CMainTick* m_pTick;
    };

    // ---- race-state machine (the tick calls it when the clock ran out)
    void AdvanceRaceStateMachine();
    void GoStart();
    void StartOfStint();
    void EndOfStint();

    // ---- per-tick display
    bool UpdateLaneDisplay();
    bool UpdateBlinkers();
    void ShowNonModalMessage(const std::string& strText);

    // ---- race commands
    void OnButtonStart();
    void OnButtonPause();
    void OnButtonResetAll();

    // Headers 1159 and 1160 as at the start of a stint.
    void SetLaneHeaders();

private:
    bool m_bOwnFlags[5] = {false, true, false, false, false};

public:
    // Flags of the window shared with its other commands.
    bool& m_bWaitingOnOtherTracks;
    bool& m_bHeatAndClassButtons;
    bool& m_bRaceLocked;
    bool& m_bZoneCorrectionBlink;
    bool& m_bLaneHighlightSweep;
    std::string m_strLastClock;

    // Blinker state.
    int m_nBlinkTicks = 0;
    bool m_bZonePhase = true;
    int m_nSweepTicks = 0;
    int m_nSweepIndex = 0;

private:
    // The race-state machine's steps, one for each state it leaves (the race
    // clock and the link role as the machine fetched them).
    // Racing: power off, and the two-second run-out started on the race clock.
    void StartRunOut(CWatch& watch);
    // Run-out over: the lanes stop counting, the last distances, positions
    // and lane records, then stint ended (or the wait for the other tracks).
    void EndRunOut(CLinkRole& role);
    // Run-out over on the program's clock: true while a passing inside its
    // bound may still be on its way (the bound not passed with the time a
    // report takes to the port), then while the lap timer's reports may not
    // all be queued, at most kMostRunOutWaitMs (a device that keeps sending
    // holds no end).
    bool RunOutWaitsForPassings();
    static constexpr uint32_t kMostRunOutWaitMs = 1000;
    bool m_bRunOutWaiting = false;
    uint32_t m_nRunOutWaitFrom = 0;  // the program's time the wait for queued reports began
    // Waiting for the other tracks: once they are ready, stint ended at once.
    void EndWaitOtherTracks(CLinkRole& role);
    // Stint ended: the end of the stint, and the race setup, entries and
    // results offered again.
    void AfterStintEnded();
    // Line-up over: the warm-up offered.
    void EndLineUp();
    // Intermission over: the wait for the start grant (a synced start), else
    // the next stint, each taken up at once by EndWaitStartGrant.
    void EndIntermission(CLinkRole& role);
    // Waiting for the start grant: once granted, the next stint starts.
    void EndWaitStartGrant(CLinkRole& role);
    // Warm-up over: the manual state, the warm-up and race buttons back.
    void EndWarmUp(CWatch& watch);
    // Lane change: the change-over, the stint's race clock started, then the start.
    void StartLaneChangeOver(CWatch& watch);
    void ShowRaceState();
    void PublishLanesToSimulation();
    void RefreshLane(int nLane, bool& bChanged);
    // The part of a lane's refresh a lap causes (new lap, best lap, marks).
    void RefreshLaneLap(int nLane, bool& bChanged);

    CEngine& m_engine;
    IRaceControlView& m_view;
    IRaceControlCore& m_core;
    IRaceControlServices& m_services;
    ITickTimer& m_timer;
    unsigned m_nTimerHandle = 0;
    bool m_bInLapWake = false;
};
