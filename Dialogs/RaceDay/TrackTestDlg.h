// The track test: lane buttons in the lane colours that switch a lane's
// power on and off, All for every lane, and the minimum lap time with its
// arrows. Its logic (CTrackTestDlgLogic) does the work; OK stays open while
// the minimum lap time is not valid.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/RaceDay/TrackTestDlgLogic.h"

class CEngine;

class CTrackTestDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CTrackTestDlg(CEngine& engine, QWidget* pParent = nullptr);

    CTrackTestDlgLogic& Logic() { return m_logic; }
    // The minimum lap time field into the logic (true) or from it (false).
    void UpdateData(bool bSave);

    void OnBnClickedButtonTrackX(int n);
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void ShowLaneColours();
    CTrackTestDlgLogic m_logic;
};
