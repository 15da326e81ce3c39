// The race setup dialog (template 129, "Brexovant - Race setup"): the
// window over CSetupDlgLogic. Every control scales with the window; the
// placement is kept in section "OptionsDlg" when the dialog ends with OK.
// The spin controls are two small arrow buttons beside their edit, since
// the edits keep texts of their own form.
#pragma once

#include "Dialogs/Common/ComboFillTarget.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Dialogs/Setup/QtRaceSetupOpeners.h"

#include <map>
#include <memory>
#include <string>

class QTimer;

class CSetupDlg : public CResizableDlg, private ISetupDlgView
{
    Q_OBJECT
public:
    // Over the live settings store; null openers: the program's own; null
    // logic: the standard one.
    CSetupDlg(CProgramSettings& live, IRaceSetupOpeners* pOpeners = nullptr, QWidget* pParent = nullptr,
              std::unique_ptr<CSetupDlgLogic> pLogic = nullptr);
    ~CSetupDlg() override;

    // The opener's inputs (m_bRaceRunning, m_bRemoteSetup,
    // m_strRemoteSetupText) and output (m_nChangeImpact) live in the logic.
    CSetupDlgLogic& Logic() { return *m_pLogic; }

    bool OnInitDialog() override;
    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // Escape and the close box act as Cancel.
    void reject() override;

private:
    void Connect();
    QComboBox* Combo(int nId) const;

    // ISetupDlgView
    void SetControlState(int nId, int nCode) override;
    bool IsControlEnabled(int nId) const override;
    bool IsControlVisible(int nId) const override;
    void SetItemText(int nId, const std::string& strText) override;
    std::string GetItemText(int nId) const override;
    bool IsChecked(int nId) const override;
    void SetCheck(int nId, bool bChecked) override;
    void ResetList(int nId) override;
    void AddListItem(int nId, const std::string& strText, bool bHeading) override;
    int SelectListString(int nId, const std::string& strText) override;
    IComboFillTarget& FillTarget(int nId) override;
    void SetButtonIcon(int nId, int nIcon) override;
    void SetButtonFace(int nId, COLORREF clrFace) override;
    void SetTooltip(int nId, const std::string& strText) override;
    void SetFocusTo(int nId) override;
    void StartTimer(int nTimerId, int nMs) override;
    void KillTimer(int nTimerId) override;
    void LoadPlacement() override;
    void SavePlacement() override;
    void EndDialog(int nResult) override;
    void* ParentWindow() override { return this; }

    CQtRaceSetupOpeners m_ownOpeners;
    std::unique_ptr<CSetupDlgLogic> m_pLogic;
    std::map<int, std::unique_ptr<CComboFillTarget>> m_fillTargets;
    QTimer* m_pRandomTimer = nullptr;
    bool m_bInitDone = false;
    int m_nEndedWith = 0;  // ended while opening (a received setup)
};

// The main window's race setup: runs the dialog modally over the live
// settings; IDOK or IDCANCEL, and the change impact after OK.
int RunRaceSetupDialog(QWidget* pParent, bool bRaceRunning, bool bRemoteSetup, const std::string& strRemoteSetupText,
                       int& nChangeImpact, IRaceSetupOpeners* pOpeners = nullptr);
