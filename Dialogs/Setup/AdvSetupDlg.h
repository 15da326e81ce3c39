// The advanced race setup window over CAdvSetupDlgLogic; the race setup
// dialog's "Advanced setup" button runs it over a copy of its working values.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Setup/AdvSetupDlgLogic.h"

class CAdvSetupDlg : public CResizableDlg, private IAdvSetupDlgView
{
    Q_OBJECT
public:
    explicit CAdvSetupDlg(QWidget* pParent = nullptr);

    CAdvSetupDlgLogic& Logic() { return m_logic; }
    bool OnInitDialog() override;
    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

private:
    void OnBnClickedOk();

    // IAdvSetupDlgView
    void SetText(int nId, const std::string& strText) override;
    std::string GetText(int nId) const override;
    void SetCheck(int nId, int nCheck) override;
    int GetCheck(int nId) const override;
    void SetControlState(int nId, int nCode) override;
    void SetListItems(int nId, const std::vector<std::string>& arrItems) override;
    void SelectString(int nId, const std::string& strText) override;
    void SetButtonFace(int nId, COLORREF clrFace) override;
    void SetButtonIcon(int nId, int nIcon) override { CResizableDlg::SetButtonIcon(nId, nIcon); }
    void SetToolTip(int nId, const std::string& strText) override;
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override;
    void CommitEditing() override;

    CAdvSetupDlgLogic m_logic;
    bool m_bInitDone = false;
};
