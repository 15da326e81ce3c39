// The checkpoint-restore dialog: lists the slots that can be resumed, newest
// first; OK ends it with the chosen slot (GetSelectedSlot), Cancel with none.
// The reset dialog runs it modally.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"

#include <memory>
#include <string>

class CCheckPointDlg : public CTemplateDlg, private ICheckPointDlgView
{
    Q_OBJECT
public:
    // Null logic: the one that reads the checkpoint slots.
    explicit CCheckPointDlg(QWidget* pParent = nullptr, std::unique_ptr<CCheckPointDlgLogic> pLogic = nullptr);
    ~CCheckPointDlg() override;

    int GetSelectedSlot() const { return m_pLogic->GetSelectedSlot(); }
    const CCheckPointDlgLogic& Logic() const { return *m_pLogic; }

protected:
    bool OnInitDialog() override;

private:
    void OnCbnSelchangeComboCheckpoints(int nIndex);
    void OnBnClickedButtonHelp();

    // ICheckPointDlgView
    void ResetSlotList() override;
    void AddSlotText(const std::string& strText) override;
    void SelectSlotItem(int nIndex) override;
    void SetMessageText(const std::string& strText) override;
    void SetControlState(int nId, int nCode) override;

    std::unique_ptr<CCheckPointDlgLogic> m_pLogic;
};
