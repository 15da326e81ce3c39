// The main window's commands that reach the race-control services: the
// warm-up buttons, the hot keys and the lane commands behind them (lap
// corrections, stop-and-go, ending a lane's race, the keyboard track call).
// The lap-correction dialog and the scoreboard use the same commands.
#pragma once

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Platform/Devices/HotKeyService.h"

#include <cstdint>
#include <string>

// Hot-key ids (F1 to F8 stand for lanes 1 to 8; the id adds the lane 0-7).
enum : int {
    HOTKEY_LAP_UP = 1,           // Shift+F
    HOTKEY_LAP_DOWN = 11,        // Ctrl+F
    HOTKEY_LAP_RESET = 21,       // F
    HOTKEY_TERMINATE = 31,       // Alt+Shift+F
    HOTKEY_ALT_F = 39,           // Alt+F, all eight
    HOTKEY_STOP_AND_GO = 41,     // Ctrl+Shift+F
    HOTKEY_TRACK_CALL = 100,     // Space
    HOTKEY_RELEASE_CALL = 101,   // Alt+Space
    HOTKEY_START = 103,          // S
    HOTKEY_RESET = 104,          // R
};

class CMainDlgCommands
{
public:
    CMainDlgCommands(CBrexovantDlgLogic& logic, CMainTick& tick, IRaceControlServices& services);

    // ---- Start with the time seller's own dialog first
    void OnButtonStart();
    // Start as the button, the S key and a linked copy's start request run it:
    // in the time seller the sale dialog, otherwise the tick's start.
    static void StartButton(CBrexovantDlgLogic& logic, CMainTick& tick);

    // ---- warm-up (the WarmUp and w/sound buttons)
    void OnButtonwarmup(bool bWithSound);

    // ---- hot keys
    // Registers (true) or releases (false) the keys with the hot-key service.
    void EnableHotKeys(bool bEnable);
    // 1 when the key was handled, else 0.
    int OnHotKey(int nId);

    // ---- lane commands (lane 0-7)
    void OnButtonLapChange(int nLane, int nDelta, bool bNoConfirmation);
    void OnButtonLapChange2(int nLane, int nDelta);
    void AddStopAndGoOnLane(int nLane);
    void SetStopAndGoOnLane(int nLane, uint32_t nMilliseconds);
    uint32_t GetStopAndGoOnLane(int nLane);
    void TerminateCountOnLane(int nLane);
    void KeyboardSpaceToTrackCall();
    void ReleaseTrackcall();

    // ---- the other buttons of the main window (MainDlgCommandsButtons.cpp)
    // Zone correction: the lanes the format wants corrected, the dialog, then
    // each changed lane, the checkpoint, the publishing and the statistics.
    void OnBnClickedButtonZoneCorrection();
    // True when the lane had an entry and its distance was corrected.
    bool SingleZoneCorrection(int nLane, double dOld, double dNew);
    void OnBnClickedButtonbyeround();
    // The track power test: the dialog with lane-by-lane relays, otherwise
    // every lane on until the message is closed.
    void OnBnClickedButtonTrackTest();
    // Simulation: Sim On, the simulated track-call switch, one passing.
    void OnBnClickedButtonSimTest();
    void OnBnClickedButtonSimTrack();
    void OnButtonSim(int nLane);
    void OnBnClickedButtonhelp();
    void OnBnClickedButtonRaceHistory();
    void OnBnClickedButtonFacebook();

private:
    // Where the race stood: a correction asked in one stint is not applied in another.
    struct structStintMark
    {
        int nState, nRound, nHeat, nStint;
        long nRace;
        bool operator==(const structStintMark&) const = default;
    };
    structStintMark StintMark() const;
    // A Yes/No question; true on Yes given while the race still stands where it was asked.
    bool AskInTheSameStint(const std::string& strQuestion, unsigned nFlags);

    CBrexovantDlgLogic& m_logic;
    CEngine& m_engine;
    IMainDlgSurface& m_surface;
    CMainDlgServices& m_dlgServices;
    CMainTick& m_tick;
    IRaceControlServices& m_services;
    // The race clock's stamp of the last Space press.
    uint32_t m_nLastSpace = 0;
    // A lane correction's question or refusal stands.
    bool m_bCorrectionOpen = false;
};
