// The reset dialog: five buttons, each storing its choice and ending the
// dialog with it; the checkpoint button first runs the checkpoint chooser
// and ends only when a checkpoint was chosen. Escape and the close box end
// it with the stored result left at "do not reset".
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Common/TemplateDlgView.h"
#include "Dialogs/Logic/RaceDay/ResetDlgLogic.h"

class CResetDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    explicit CResetDlg(QWidget* pParent = nullptr);

    // Runs the dialog modally; its end value is the stored result.
    int RunModal();
    CResetDlgLogic& Logic() { return m_logic; }
    int GetResult() const { return m_logic.GetResult(); }
    int GetChosenCheckPoint() const { return m_logic.GetChosenCheckPoint(); }

protected:
    bool OnInitDialog() override;

private:
    void OnButton(int nId);

    CTemplateDlgView m_view{*this};
    CResetDlgLogic m_logic;
};
