// The option window of the move-up heat race: the seeding and the advancing
// (RaceTypeTextsDlg.h).
#pragma once

#include "Dialogs/Setup/RaceTypeTextsDlg.h"

class RaceTypeMoveUpDlg : public CRaceTypeTextsDlg
{
    Q_OBJECT
public:
    explicit RaceTypeMoveUpDlg(QWidget* pParent = nullptr)
        : CRaceTypeTextsDlg(CRaceTypeTextsDlgLogic::EFormat::MoveUp, pParent)
    {
    }
};
