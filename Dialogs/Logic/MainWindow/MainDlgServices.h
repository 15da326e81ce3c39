// What the main window's logic needs of services that other parts of the
// program provide: the race format's display operations, the engine's lap
// operations, checkpoints, track records, the scoreboard, the publisher, the
// power relays, the browser and the version check. The defaults reach the
// current race format and the engine; an operation whose service does not
// exist yet does nothing. Tests override what they watch.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEngine;
class CPublish;
class CScoreBoardDlgLogic;
class CZoneCorrectionDlgLogic;
class IMainWindowSurface;
class IScoreBoardMainDlg;

// One lane's first-place track record as the main window shows it.
struct structMainTrackRecord
{
    std::string strDate;      // empty: no record
    std::string strTimeText;
    std::string strName;
    double dTime = 0;
};

// The main list printed at once on the default printer.
struct structMainListPrint
{
    std::vector<std::string> arrHeadings;
    std::vector<std::vector<std::string>> arrRows;
    bool bLandscape = true;
    int nTitleFontSize = 20;  // title and footer
    int nListFontSize = 16;
    std::string strTopLeft, strTopRight, strBottomLeft, strBottomRight;
    std::string strSubTitle, strTitle;
};

class CMainDlgServices
{
public:
    CMainDlgServices();
    virtual ~CMainDlgServices();

    // ---- the race format (operations and traits of the current format)
    virtual bool HasLivePositions();
    virtual bool UsesTimeListLayout();
    virtual bool ShowsTimeOfDay();
    virtual std::string GetDisplayName(int nEntry, const std::string& strName);
    // The format's main display (the base one unless the format has its own).
    virtual void FormatSetupMainDisplay(CEngine& engine, IMainWindowSurface& surface);
    virtual void FormatResetScoreBoard();
    // Bit 1 all, bit 2 the heat, bit 4 a checkpoint.
    virtual int GetResetChoices();
    virtual bool PublishesResults();
    virtual bool SuppressesHotKeys();
    virtual bool IsHeatRace();
    // The format's status line (stint, heat, format name); empty without one.
    virtual std::string FormatStatusText();

    // ---- engine operations of lap processing and stints
    // Pauses the lanes; true when they were paused (power state 1 to 3).
    virtual bool PauseLanes();
    // The power state is 1 (racing) or 3 (track call during a race).
    virtual bool IsPowerOnState();
    virtual void UpdateLanePositions();
    virtual double EstimateSectionsAtPowerOff(int nLane);
    // New simulated lap timers at the simulation feeder's next round.
    virtual void SetSimRestart();
    // The Sim On button's action (switches a running simulation off or on):
    // the window hands its button's action over; none without a window.
    virtual void SimulationButton()
    {
        if (m_fnSimulationButton) m_fnSimulationButton();
    }
    void SetSimulationButton(std::function<void()> fn) { m_fnSimulationButton = std::move(fn); }

    // ---- power relays: every lane of the mask on or off, with the state to keep
    virtual void PowerOn(unsigned nMask, int nState);
    virtual void PowerOff(unsigned nMask, int nState);

    // ---- checkpoints, track records, scoreboard, publisher
    // Restores the checkpoint of the slot (0: the latest).
    virtual void RestoreCheckPoint(int nSlot);
    // What a resume from the slot goes back to (empty: nothing to resume).
    virtual std::string DescribeResume(int nSlot);
    // A new race begins: the checkpoints of the race before are no longer offered.
    virtual void SetAsideCheckPoints();
    // What keeps the slot from being offered (CCheckPoint::SetAsideDamagedSlot):
    // kept as NAME.bad, and the text naming it and why (empty: nothing refused).
    virtual std::string SetAsideDamagedSlot(int nSlot);
    // Why the slot is not offered (CCheckPoint::WhyNotOffered; empty: it is).
    virtual std::string WhyNotOffered(int nSlot);
    // The slot the checkpoint chooser lists first (the newest offered from
    // the latest backwards), 0 when it lists none.
    virtual int NewestOfferedCheckPoint();
    // The earlier slots of the race (from the latest backwards, without it)
    // that are not offered, each named with why: their damaged files set
    // aside (CCheckPoint::SetAsideDamagedSlot), or why they are refused with
    // nothing to set aside (WhyRefused); empty when none is.
    virtual std::string NameRefusedEarlierCheckPoints(int nLatest);
    // The slot saved last by its header (CCheckPoint::NewestHeaderSlot), 0
    // when no slot has a header: the latest when the setting is not known.
    virtual int NewestHeaderCheckPoint();
    // The entry list holds something a reset of the whole race clears (a
    // race result, best lap, lap offset or time raced).
    virtual bool HoldsRaceResults();
    // The checkpoint chooser, modal: true with the chosen slot. nToldSlot:
    // a slot whose refusal the director has just been told, not named again
    // (0: none). The window runs the chooser; without a window nothing is
    // chosen.
    virtual bool RunCheckPointDialog(int /*nToldSlot*/, int& /*nSlot*/) { return false; }
    virtual structMainTrackRecord GetFirstTrackRecord(int nLane);
    // The scoreboard: made at start-up and handed to the engine; the engine's
    // pointer is cleared before it goes; a reset posts the removal of this
    // copy's rows.
    virtual void CreateScoreBoard();
    virtual void CloseScoreBoard();
    virtual void ResetScoreBoard();
    // The main window's handlers and fields the scoreboard reaches (set
    // before CreateScoreBoard; null: none).
    void SetScoreBoardMainDlg(IScoreBoardMainDlg* pMainDlg);
    CScoreBoardDlgLogic* GetScoreBoard() { return m_pScoreBoard.get(); }
    // The publisher: built at start-up (it prepares the web folders and
    // copies missing templates), deleted by the main window's shut-down
    // before the engine goes.
    virtual void CreatePublisher();
    void DeletePublisher();
    // The reset dialog offering the choices of the mask; returns the choice
    // (1 all, 2 heat, 4 latest checkpoint, 5 the checkpoint of nSlot) or 0
    // when declined. The window runs the reset dialog; without a window
    // everything is reset.
    virtual int RunResetDialog(int /*nChoices*/, int& /*nSlot*/) { return 1; }
    // The race setup dialog, modal, with the race-locked flag, the remote
    // flag and a linked copy's setup text; true on OK, with the change code
    // (0 the display only, 1 the race itself, 2 the class). The window hands
    // its dialog over; without a window the setup is cancelled.
    virtual bool RunRaceSetupDialog(bool bRaceLocked, bool bRemote, const std::string& strText, int& nChangeImpact)
    {
        nChangeImpact = 0;
        return m_fnRaceSetupDialog && m_fnRaceSetupDialog(bRaceLocked, bRemote, strText, nChangeImpact);
    }
    void SetRaceSetupDialog(std::function<bool(bool, bool, const std::string&, int&)> fn)
    {
        m_fnRaceSetupDialog = std::move(fn);
    }
    // The time seller's dialog (race type 13), modal.
    virtual void RunTimeSellerDialog() {}
    // The zone-correction dialog over the lanes the logic holds; true on OK.
    virtual bool RunZoneCorrectionDialog(CZoneCorrectionDlgLogic& /*logic*/) { return false; }
    // The track-test dialog with the minimum lap time text (in and out); true on OK.
    virtual bool RunTrackTestDialog(std::string& /*strMinLapTime*/) { return false; }
    // Prints the list at once on the default printer, without a dialog,
    // through the list printer; false when nothing was printed (no printer).
    virtual bool PrintListDirect(const structMainListPrint& print);
    // The web pages of the publisher: the track records and a heat's result,
    // each through the result dialog's unattended run.
    virtual void PublishTrackRecordPage();
    virtual void PublishResultPage(int nHeat, bool bNotFirstStint);
    // The user statistics program given the current scoreboard file.
    virtual void OpenUserStats();
    // The lane's prediction at the end of the race.
    virtual double FinalPrediction(int nLane);
    virtual void RemapPredictionByNames();
    virtual bool IsConvertToPoints();

    // ---- outside programs
    virtual void OpenInBrowser(const std::string& strPath);
    // The maker's page on the social network.
    virtual void OpenFacebookPage();
    // The maker's web server ("host[:port]") asked for the published
    // version each time the title is set; empty (the default): no check.
    // The program sets its build-time host.
    void SetVersionCheckHost(const std::string& strHost) { m_strVersionCheckHost = strHost; }
    const std::string& VersionCheckHost() const { return m_strVersionCheckHost; }
    // Waits between the two presses of the Sim On button at a reset.
    virtual void Pause100ms();

private:
    IScoreBoardMainDlg* m_pScoreBoardMainDlg = nullptr;
    std::function<void()> m_fnSimulationButton;
    std::function<bool(bool, bool, const std::string&, int&)> m_fnRaceSetupDialog;
    std::string m_strVersionCheckHost;
    std::unique_ptr<CScoreBoardDlgLogic> m_pScoreBoard;
    std::unique_ptr<CPublish> m_pPublisher;
};
