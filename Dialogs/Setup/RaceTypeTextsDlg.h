// The option window of the Crash & Burn and move-up formats (their texts,
// CRaceTypeTextsDlgLogic): two edits, OK and Help; no Cancel button, so
// Escape and the close box cancel. Each format has its own class of it
// (RaceTypeCrashAndBurnDlg.h, RaceTypeMoveUpDlg.h).
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"

class CRaceTypeTextsDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat eFormat, QWidget* pParent);
    CRaceTypeTextsDlgLogic& Logic() { return m_logic; }
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CRaceTypeTextsDlgLogic m_logic;
    CTemplateDlgView m_view{*this};
};
