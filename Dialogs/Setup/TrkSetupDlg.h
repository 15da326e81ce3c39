// The track setup dialog: the raceway's name, track length, sections and
// start line, lanes and lane colours, the normal and half-track lane
// rotations with their on-deck lanes, the power relays, the remote track
// call and the track-call roll time. Lane colours are written as they are
// chosen (Cancel puts the old ones back); everything else on OK.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Setup/TrkSetupDlgLogic.h"

#include <memory>

class QComboBox;

// Runs the dialog modally; true when it ended with OK and a value changed
// that the running program cannot adopt (a restart is needed).
bool RunTrackSetupDialog(QWidget* pParent);

class CTrkSetupDlg : public CResizableDlg, private ITrkSetupDlgView
{
    Q_OBJECT
public:
    // Null logic: the one that works on the program's settings.
    explicit CTrkSetupDlg(QWidget* pParent = nullptr, std::unique_ptr<CTrkSetupDlgLogic> pLogic = nullptr);
    ~CTrkSetupDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // Fills and shows the dialog unless that was done already.
    void InitOnce();
    bool IsRestartNeeded() const { return m_pLogic->IsRestartNeeded(); }
    CTrkSetupDlgLogic& Logic() { return *m_pLogic; }

    bool OnInitDialog() override;
    // The members from the controls, and back.
    void ReadControls();
    void WriteControls();

public slots:
    void reject() override;

private:
    void OnBnClickedOk();
    void OnEnChangeEditMaxLanes();
    void OnBnClickedDoNotUseRollTime();
    void OnDeltaposSpin2(int nDelta);
    void OnRotationButton(ERotationButton eButton);
    void OnReducedLanes(EReducedLanes ePreset);
    void OnCbnSelchangeCombolanecolor(int nLane);
    QComboBox* Combo(int nId) const;
    // Fills the lists of every lane and the on-deck lists.
    void FillLists();

    // ITrkSetupDlgView
    void SetControlState(int nId, int nCode) override;
    void SetFocusTo(int nId) override;
    std::optional<long> ChooseCustomColour(long nCurrent) override;
    void ShowLaneColours() override;

    std::unique_ptr<CTrkSetupDlgLogic> m_pLogic;
    bool m_bInitDone = false;
};
