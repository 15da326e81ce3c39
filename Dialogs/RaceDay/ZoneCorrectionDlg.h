// The zone-correction dialog ("Zone correction"): each lane the caller named
// with its driver and distance, the distance split into laps and zones to
// edit; OK checks the zones and gives the corrected distance texts, Reset
// empties the zones, Cancel changes nothing.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"

class CZoneCorrectionDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CZoneCorrectionDlg(QWidget* pParent = nullptr);

    // The lanes to correct before the dialog runs; the distances after OK.
    CZoneCorrectionDlgLogic& Logic() { return m_logic; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CTemplateDlgView m_view{*this};
    CZoneCorrectionDlgLogic m_logic;
};
