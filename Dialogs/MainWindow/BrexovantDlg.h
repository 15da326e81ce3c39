// The program's main window: the race-control dialog. It owns the engine,
// builds its controls from the main template, implements the control
// surface that its logic and the race formats write to, asks before the
// program ends and leaves the track power as the relays expect.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"
#include "Dialogs/Logic/MainWindow/MainDlgRaceControlServices.h"
#include "Dialogs/Logic/MainWindow/MainDlgScoreBoardHandlers.h"
#include "Dialogs/Logic/MainWindow/MainDlgSurface.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/MainWindow/HotKeyFilter.h"
#include "Dialogs/MainWindow/MainTickTimer.h"
#include "Dialogs/RaceDay/StartDlg.h"

#include <memory>
#include <string>
#include <vector>

class CCoreWiring;
class CEngine;

class CBrexovantDlg : public CResizableDlg, public IMainDlgSurface
{
    Q_OBJECT
public:
    // The command line goes to the engine ("path=FOLDER"). Without services
    // of its own the window uses the defaults.
    explicit CBrexovantDlg(const std::vector<std::string>& vecArgs = {}, CMainDlgServices* pServices = nullptr,
                           QWidget* pParent = nullptr);
    ~CBrexovantDlg() override;

    bool OnInitDialog() override;
    CBrexovantDlgLogic& Logic() { return *m_pLogic; }
    // The check for a newer published version (on a worker; the notice
    // reaches the title through the tick).
    void CheckForNewVersion();
    // The 50 ms tick and the race commands (Start, Pause, Reset).
    CMainTick& Tick() { return *m_pTick; }
    CEngine& Engine() { return *m_pEngine; }
    // A lap reaches its lane field as it arrives (on from OnInitDialog), or
    // off: at the next tick.
    void TakeLapsOnArrival(bool bOn);
    // Warm-up, hot keys and the lane commands.
    CMainDlgCommands& Commands() { return *m_pCommands; }

    // The Entry / Qualify button: the entry dialog over the entry list.
    void OnButtonEntrylist();
    bool IsEntryDialogOpen() const { return m_bEntryDialogOpen; }
    // The Manual lap correction button: the lap-correction dialog, modal.
    void OnButtonCorrection();

    // The exit question; ends the dialog on Yes.
    void reject() override;
    // The exit as after Yes: the window placement kept, the scoreboard
    // closed, the dialog ended.
    void CloseWithoutQuestion();

    // The race setup dialog, for the own button or a setup received from a
    // linked copy (remote flag and its text); after OK the change is applied.
    void OptionsActualWork(bool bRemote, const std::string& strRemoteSetupText);
    // A race setup received from a linked copy: dropped while a race is in
    // progress or the race setup dialog is open, else applied.
    void OnRemoteRaceSetup(const std::string& strText);
    // A linked copy's entry list: taken unless a race runs or the entry dialog is open.
    void OnRemoteEntrylist(const std::string& strText);
    bool IsRaceSetupOpen() const { return m_bRaceSetupOpen; }
    // The dialogs the race setup dialog opens (null: the program's own).
    void SetRaceSetupOpeners(class IRaceSetupOpeners* pOpeners) { m_pRaceSetupOpeners = pOpeners; }

    // The window's placement in a section of the settings file: restored
    // (any stored size down to the minimum, kept on a monitor) and saved.
    void ReadAndSetWindowConfig(const std::string& strFile, const std::string& strSection);
    void WriteWindowConfig(const std::string& strFile, const std::string& strSection);

    // ---- IMainDlgSurface
    void SetControlState(int nId, int nCode) override { CResizableDlg::SetControlState(nId, nCode); }
    bool IsControlVisible(int nId) const override;
    void SetText(int nId, const std::string& strText) override;
    std::string GetText(int nId) const override;
    void SetTextAnimated(int nId, const std::string& strText) override;
    void SetBkColor(int nId, COLORREF clr) override;
    void SetTextColor(int nId, COLORREF clr) override;
    void SetSizing(int nId, int nRows, int nFitChars) override;
    void SetSmallerSubLines(int nId, bool b) override;
    void SetVerticalCentre(int nId, bool b) override;
    void SetBold(int nId, bool b) override;
    void SetItalic(int nId, bool b) override;
    void SetDefaultFontName(const std::string& strName) override;
    void SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace) override;
    void SetDefaultButtonColors(int nId) override;
    structRect GetControlRect(int nId) const override;
    void MoveControl(int nId, const structRect& rc) override;
    void ShrinkWindowHeight(int nPixels) override;
    int GetListRowCount() const override;
    int GetListColumnCount() const override;
    std::string GetListText(int nRow, int nColumn) const override;
    void SetListText(int nRow, int nColumn, const std::string& strText) override;
    void ClearList() override;
    void AddListColumn(const std::string& strHeading) override;
    void AddListRow() override;
    std::string GetListHeading(int nColumn) const override;
    void SetWindowTitle(const std::string& strTitle) override;
    std::string GetWindowTitle() const override;

private:
    void AddTooltips();
    class CLargeField* Field(int nId) const;

    // The core: the engine and the services around it, for the window's
    // lifetime; m_pEngine is its engine.
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
    class IRaceSetupOpeners* m_pRaceSetupOpeners = nullptr;
    bool m_bRaceSetupOpen = false;
    // Laps are taken in as they arrive (set once the window runs).
    bool m_bTakeLaps = false;
    std::unique_ptr<CMainDlgServices> m_pOwnServices;
    CMainDlgServices* m_pServices = nullptr;
    std::unique_ptr<CBrexovantDlgLogic> m_pLogic;
    // The tick: its timer, the engine's side, the race-control services.
    CMainTickTimer m_tickTimer;
    std::unique_ptr<CEngineRaceControlCore> m_pRaceCore;
    std::unique_ptr<CMainDlgRaceControlServices> m_pRaceServices;
    std::unique_ptr<CMainDlgRaceControlView> m_pTickView;
    std::unique_ptr<CMainTick> m_pTick;
    std::unique_ptr<CMainDlgScoreBoardHandlers> m_pScoreBoardHandlers;
    std::unique_ptr<CMainDlgCommands> m_pCommands;
    std::unique_ptr<CQtHotKeyFilter> m_pHotKeys;
    // The start lights over the event title.
    std::unique_ptr<CQtStartSequence> m_pStartSequence;
    // Splash windows over this window.
    std::unique_ptr<class CQtSplashScreen> m_pSplashScreen;
    bool m_bDestroyed = false;
    // The local entry dialog runs (a linked copy's list waits).
    bool m_bEntryDialogOpen = false;
};
