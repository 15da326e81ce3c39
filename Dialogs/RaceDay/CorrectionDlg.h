// The lap-correction dialog ("Lap Correction"): per lane in use a field to add
// a lap, one to subtract a lap, one to clear the counter and a stop-and-go
// toggle with the lane's remaining penalty. Every click goes to the main
// window's lane commands. While it is active and not minimised the main
// window's hot keys work here too.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/RaceDay/CorrectionDlgLogic.h"

class CQtHotKeyFilter;

class CCorrectionDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    // The filter (may be null) takes the dialog as one of its owners while it exists.
    CCorrectionDlg(CBrexovantDlgLogic& main, CMainDlgCommands& commands, CQtHotKeyFilter* pHotKeys,
                   QWidget* pParent = nullptr);
    ~CCorrectionDlg() override;

    CCorrectionDlgLogic& Logic() { return m_logic; }
    // Moves the window off the main window's lane rows and counters (screen
    // rectangles), on the screen (CorrectionDlgPlacement).
    void PlaceOffLanes(const QRect& rcRows, const QRect& rcCounters);

protected:
    bool OnInitDialog() override;
    void changeEvent(QEvent* pEvent) override;

private:
    CTemplateDlgView m_view{*this};
    CCorrectionDlgLogic m_logic;
    CQtHotKeyFilter* m_pHotKeys;
};
