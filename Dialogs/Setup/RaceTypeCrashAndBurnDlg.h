// The option window of the Crash & Burn format: the calls per stint and
// their duration (RaceTypeTextsDlg.h).
#pragma once

#include "Dialogs/Setup/RaceTypeTextsDlg.h"

class CRaceTypeCrashAndBurnDlg : public CRaceTypeTextsDlg
{
    Q_OBJECT
public:
    explicit CRaceTypeCrashAndBurnDlg(QWidget* pParent = nullptr)
        : CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat::CrashAndBurn, pParent)
    {
    }
};
