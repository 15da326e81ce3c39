// The main race-control window without its window system: start-up and the
// migration of older installations, the exit question, what happens when
// the window goes, the display rules of the lane fields and the control
// states. It writes to the window through IMainDlgSurface and reaches other
// services through CMainDlgServices. The race formats and the engine see it
// as the main window's surface (IMainWindowSurface).
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Logic/MainWindow/MainDlgSurface.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/MainWindow/MainWindowColours.h"
#include "RaceManagers/MainWindowSurface.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

class CEngine;
class CHTTP;
class CMainTick;

// The five race setups every installation starts with.
extern const char* const g_arrFactorySetups[5];

class CBrexovantDlgLogic : public IMainWindowSurface
{
public:
    CBrexovantDlgLogic(IMainDlgSurface& surface, CEngine& engine, CMainDlgServices& services);
    ~CBrexovantDlgLogic();
    CBrexovantDlgLogic(const CBrexovantDlgLogic&) = delete;
    CBrexovantDlgLogic& operator=(const CBrexovantDlgLogic&) = delete;

    IMainDlgSurface& Surface() { return m_surface; }
    CEngine& Engine() { return m_engine; }
    CMainDlgServices& Services() { return m_services; }

    // ---- start-up, shut-down
    // The start-up of the window after its controls exist, up to and
    // including the lane-count layout (the window adds anchors, placement
    // and tooltips afterwards).
    void InitDialog();
    void VersionAdjustment_FixMeUp();
    // The exit question; true when the user wants to end the program.
    bool ConfirmExit();
    // The close question: text 69, and the pages still waiting for the web
    // server when there are any.
    static std::string ExitQuestion();
    // After the window is gone: lanes on (reversed relays) or off, engine shut down.
    void PostNcDestroy();

    // ---- display
    // ---- IMainWindowSurface
    void SetControlState(int nId, int nCode) override { m_surface.SetControlState(nId, nCode); }
    void SetControlText(int nId, const std::string& strText) override { m_surface.SetText(nId, strText); }
    std::string GetControlText(int nId) override { return m_surface.GetText(nId); }
    void SetTextColour(int nId, COLORREF clr) override { m_surface.SetTextColor(nId, clr); }
    void SetBackColour(int nId, COLORREF clr) override { m_surface.SetBkColor(nId, clr); }
    void SetFieldSizing(int nId, int nRows, int nFitChars) override { m_surface.SetSizing(nId, nRows, nFitChars); }

    void InitialStyling();
    void SetupMainDisplay();
    // What follows a race setup confirmed with OK: the title, the class and
    // its records (impact 2), the best-lap rows, for impact 1 the new format
    // with a fresh race, then always the status line, the lane fields of the
    // lanes in use and the scoreboard's headings.
    void ApplyRaceSetup(int nChangeImpact);
    void LetRaceManagerDisplayName(const std::string& strName, int nLane) override;
    void DisplayName(int nLane, const std::string& strText);
    void ShowLapTime(int nLane, double dSeconds);
    bool DisplayPositions(bool bForce);
    void DisplayTrackRecords();
    void CalculateAndShowDistance(bool bStore);
    void ClearPredictionOnMain();
    // A stint starts: on the lap timer's simulator with lap simulation off
    // no car ever passes, so the message area says how to start simulated
    // laps (what it showed comes back when the simulation is switched on).
    void HintSimulatedLaps();
    void EndSimulatedLapsHint();
    void MainScreenTimeOrTimeListLayout();
    void ShowBestTimeCancelButton(bool bShow) override;
    void EnableZoneCorrection(bool bShow) override;
    void TrackTestButtonEnable(bool bEnable);
    // Sets the title at once and starts the check for a newer version.
    void SetProgramTitel();
    // Asks the maker's web server on a worker thread (at most one at a
    // time; a title set meanwhile gets its own check when that one ends).
    // The answer comes back through the engine's inbox and adds the notice
    // only while the title is still the one the check was started for.
    void CheckForNewVersion();
    bool IsVersionCheckRunning() const { return m_versionCheck.joinable(); }
    // Cancels and joins a running check; no check starts afterwards. The
    // window's shut-down calls it before the engine and its inbox go.
    void StopVersionCheck();
    // The version the maker's page publishes after "BrexovantVersion=": the
    // run up to the first byte that is 32 or less as a signed byte (so every
    // byte from 128 on ends it too). False when the page has no key.
    static bool ExtractPublishedVersion(const std::string& strBody, std::string& strVersion);
    // True when the published version is greater than the program's,
    // compared number by number: parts separated by '.', each valued by its
    // leading digits (a missing part or one without digits counts as 0).
    static bool IsNewerVersion(const std::string& strPublished, const std::string& strOwn);
    void RepositionButtons();
    // Sorts the main list on a column, its texts compared as numbers.
    void SortOnColumn(int nColumn, bool bAscending);
    void SwapRows(int nRow1, int nRow2);

    // ---- race commands used at start-up and by the formats
    void OnButtonStop2(bool bShow) override;
    void SetLaneHighlightSweep(bool bOn) override { m_bLaneHighlightSweep = bOn; }
    void SetHeatAndClassButtons(bool bOn) override { m_bHeatAndClassButtons = bOn; }
    void SetRaceLocked(bool bLocked) override;
    // The race-state machine's start of a heat (nothing before the window
    // has handed its tick over).
    void GoStart() override;
    void SetTick(CMainTick* pTick) { m_pTick = pTick; }
    bool ResetFunction(bool bAll);
    void CheckPointRestart(int nSlot);
    // The start-up's offer of the race in progress: its latest checkpoint,
    // or, when that cannot be offered, the box saying why and the chooser of
    // the earlier ones; the reset when the director declines. When no
    // checkpoint can be offered, the box says so and only OK resets.
    void OfferRecovery();
    // Settings that could not be read while a checkpoint header or a result
    // is there: the race is taken as in progress, its newest checkpoint as
    // the latest (in memory), and asked about; false otherwise.
    bool TakeUpUnknownRace();
    // What the start-up's boxes say of a race whose settings could not be read.
    std::string UnknownRaceText() const;
    // The start-up's answer to a race that cannot be recovered when the
    // director keeps it: nothing is cleared, no stint runs, the lanes show
    // the drivers of the position the race goes on from.
    void KeepRaceAsItIs();
    // After a reset, or a race kept as it is: the lane fields emptied, the
    // captions and buttons of no stint running.
    void ShowNoStintRunning();
    // The start-up's recovery from a checkpoint slot, with the restart banner.
    void RecoverRace(int nSlot);
    // The boxes telling that the race in progress cannot be offered (strWhy:
    // the paragraph saying why), with an earlier checkpoint to choose (what
    // the newest of them goes back to), or with none.
    std::string NotOfferedText(const std::string& strWhy, const std::string& strEarlier) const;
    std::string NothingOfferedText(const std::string& strWhy) const;
    // Their opening: the race (number, type, position) and why.
    std::string RaceNotOffered(const std::string& strWhy) const;
    // After a checkpoint is restored or the whole race reset: a US Nationals
    // stage whose heats are not assigned gets them, and the lanes show its
    // drivers.
    void ShowStageDrivers();
    // After the entry dialog or a format's new setup: the lanes take the
    // entries now on them, then the display follows.
    void CompleteSetup(bool bResetAll, bool bClearStint);
    // Every lane's lap time, lap list and best lap emptied (the best lap's
    // colour back to the plain one): they belonged to drivers who left.
    void ClearLaneTimes();

    // ---- best times and track records (lane 0-7)
    void CancelBestTime(int nLane);
    void EraseTrackRecord(int nLane);
    // Asks first; on Yes every record of the class goes.
    void EraseAllTrackRecords();

    // ---- after a stint and at the start
    void AutoSave();
    void AutoPrint();
    void AutoPublish(int nHeat, bool bNotFirstStint);
    void PlayRaceStartAnnouncement();

    // Flags of the tick and the commands.
    bool m_bHeatAndClassButtons = false;
    bool m_bRaceLocked = false;
    // The start-up found the settings unreadable and a race left in the data.
    bool m_bRaceUnknown = false;
    bool m_bWaitingOnOtherTracks = false;
    bool m_bZoneCorrectionBlink = false;
    bool m_bLaneHighlightSweep = false;

public:
    // The total field as at the start of a stint.
    void RefillTotalField(int nLane);

private:
    // The first start: the installation help page and the shipped files
    // copied into the data folder, then PgmSetup/FirstTime set.
    void FirstStart();
    // On the GUI thread, when the check started for title number
    // nTitleNumber has its answer.
    void OnVersionFetched(unsigned nTitleNumber, const std::string& strTitle, int nStatus, const std::string& strBody);

    // A notice for the message area, shown by the next main display set-up
    // (after the stint's display), and whether the missing printer was told.
    std::string m_strPendingNotice;
    bool m_bToldNoPrinter = false;

    IMainDlgSurface& m_surface;
    CEngine& m_engine;
    CMainDlgServices& m_services;
    CMainTick* m_pTick = nullptr;

    // The simulated-laps hint in the message area, and what it covers.
    bool m_bSimulatedLapsHint = false;
    bool m_bMessageShownBeforeHint = false;
    std::string m_strMessageBeforeHint;

    // The version check: its worker, its session (cancelled from this
    // thread), the title number it answers for and whether a newer title
    // waits for a check of its own. Answers in the inbox hold the token
    // weakly and are dropped once the logic is gone.
    std::thread m_versionCheck;
    std::unique_ptr<CHTTP> m_pVersionHttp;
    unsigned m_nTitleNumber = 0;
    bool m_bVersionCheckAgain = false;
    bool m_bVersionCheckStopped = false;
    // Ready once the first start's copies handed to the file-write worker
    // are in place (or failed); invalid when this start made none. What
    // reads them during the start waits for it, not for the rest of the
    // worker's queue.
    std::shared_future<void> m_firstStartCopied;
    std::shared_ptr<int> m_pVersionToken = std::make_shared<int>(0);
};
