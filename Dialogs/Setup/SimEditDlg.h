// The simulator editor: the random-lap values and the replay of one race
// that the lap simulator uses. A small fixed-size window; nothing is written
// until the opener calls CommitChange after OK.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/Setup/SimEditDlgLogic.h"

#include <memory>
#include <string>

class CSimEditDlg : public CTemplateDlg, private ISimEditDlgView
{
    Q_OBJECT
public:
    // Null logic: the one that reaches the settings.
    explicit CSimEditDlg(QWidget* pParent = nullptr, std::unique_ptr<CSimEditDlgLogic> pLogic = nullptr);
    ~CSimEditDlg() override;

    // Writes the values OK took from the controls.
    void CommitChange() { m_pLogic->CommitChange(); }
    const CSimEditDlgLogic& Logic() const { return *m_pLogic; }

    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    // ISimEditDlgView
    void DataExchange(structSimEditData& data, bool bSave) override;
    void SetControlState(int nId, int nCode) override;
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override;

    std::unique_ptr<CSimEditDlgLogic> m_pLogic;
};

// The main window's "*" button: runs the editor modally and writes its
// values when it ended with OK; true then.
bool RunSimEditDialog(QWidget* pParent);
