// The main window's services as the windowed program gives them: the
// scoreboard window around the board, and the dialogs the main window's
// commands run (reset, checkpoint chooser, time seller, zone correction,
// track test), each modal over the active window.
#pragma once

#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Results/ScoreBoardDlg.h"

#include <memory>
#include <string>

class CQtMainDlgServices : public CMainDlgServices
{
public:
    explicit CQtMainDlgServices(IScoreBoardWindowOpener* pOpener = nullptr) : m_pOpener(pOpener) {}
    ~CQtMainDlgServices() override;
    void CreateScoreBoard() override;
    void CloseScoreBoard() override;
    // The reset dialog (CResetDlg) with the heat and stint choices of the mask.
    int RunResetDialog(int nChoices, int& nSlot) override;
    // The checkpoint chooser (CCheckPointDlg).
    bool RunCheckPointDialog(int nToldSlot, int& nSlot) override;
    // The time-seller dialog (CTimeSellerDlg).
    void RunTimeSellerDialog() override;
    // The zone-correction dialog (CZoneCorrectionDlg).
    bool RunZoneCorrectionDialog(CZoneCorrectionDlgLogic& logic) override;
    // The track-test dialog (CTrackTestDlg).
    bool RunTrackTestDialog(std::string& strMinLapTime) override;
    CScoreBoardDlg* GetScoreBoardDlg() const { return m_pDlg.get(); }
    // The main window the scoreboard belongs to: the window manager keeps the
    // scoreboard in front of it (not owned; null: none).
    void SetOwnerWindow(QWidget* pOwner) { m_pOwner = pOwner; }

private:
    // Once the main window is on the screen, the scoreboard is put in front
    // of it.
    void WatchOwnerShown();

    IScoreBoardWindowOpener* m_pOpener;
    QWidget* m_pOwner = nullptr;
    std::unique_ptr<CScoreBoardDlg> m_pDlg;
};
