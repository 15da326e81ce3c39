// The option window of the US Nationals format: its stages' field sizes,
// with presets for 4, 6 and 8 lanes, over CUSNationalsDlgLogic; OK stores
// them at once.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/Setup/USNationalsDlgLogic.h"

class CRaceTypeUSNationalsDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CRaceTypeUSNationalsDlg(QWidget* pParent = nullptr);
    CUSNationalsDlgLogic& Logic() { return m_logic; }
    void accept() override;

protected:
    bool OnInitDialog() override;
    // Each edit recalculates the field sizes when it loses the focus.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CUSNationalsDlgLogic m_logic;
    CTemplateDlgView m_view{*this};
};
