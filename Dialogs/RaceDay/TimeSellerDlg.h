// The time-seller dialog: lanes to tick, a time to enter or pick, OK sells.
// Its logic (CTimeSellerDlgLogic) does the work; the window moves the
// fields in and out and keeps itself open when the time cannot be read.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"

class CEngine;

class CTimeSellerDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CTimeSellerDlg(CEngine& engine, QWidget* pParent = nullptr);

    CTimeSellerDlgLogic& Logic() { return m_logic; }
    // The fields into the logic (true) or from it (false).
    void UpdateData(bool bSave);

    void OnBnClickedCheckSellAll();
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CEngine& m_engine;
    CTimeSellerDlgLogic m_logic;
};
