// The entry and qualifying dialog (template 153): the grid of drivers whose
// columns the race format chooses, the counts and keys of the heat
// distribution, and the buttons around them. The logic lives in
// CEntryDlgLogic; this window builds the controls, shows the logic's list
// texts in its grid and forwards clicks.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/EntryList/FieldEditDlg.h"
#include "Dialogs/Logic/EntryList/EntryDialog.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include "Dialogs/Logic/EntryList/EntryDialogFactory.h"

#include <memory>
#include <string>

class CListCtrlEx;

class CEntryDlg : public CResizableDlg, public IEntryDlgSurface
{
    Q_OBJECT
public:
    // The commands reach the main window (null: the buttons that need it do nothing there).
    explicit CEntryDlg(QWidget* pParent = nullptr, IEntryDlgCommands* pCommands = nullptr);
    ~CEntryDlg() override;

    // The format lays out the columns and the rows are filled from the entry list.
    void Setup() { m_pLogic->Setup(); }
    bool OnInitDialog() override;
    // Runs the dialog; IDOK or IDCANCEL.
    int DoModal();

    CEntryDlgLogic& Logic() { return *m_pLogic; }
    CListCtrlEx* List() const { return m_pList; }

    // ---- the control surface
    void SetControlState(int nId, int nCode) override { CResizableDlg::SetControlState(nId, nCode); }
    void SetText(int nId, const std::string& strText) override;
    std::string GetText(int nId) const override;
    void SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace) override;
    void SetWindowTitle(const std::string& strTitle) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetFocus(int nId) override;
    void ResetComboContent(int nId) override;
    void AddComboString(int nId, const std::string& strText) override;
    void SetComboSelection(int nId, int nIndex) override;
    int GetComboSelection(int nId) const override;
    std::string ChooseFile(bool bSave, const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override;
    std::vector<std::string> ChooseCatalogFiles(const std::string& strKey, const std::string& strTitle,
                                                const std::string& strFilter) override;

    void OnHeaderClicked(int nColumn);
    // A click in the grid, or F2, Return or typing on a cell (strTyped: the
    // character typed): the popups walk down the column.
    void OnNMClickList1(int nRow, int nColumn, const QString& strTyped = QString());
    void OnBnClickedOk();
    void OnBnClickedGoqual();
    void OnBnClickedGoRace();

protected:
    // The distribution key's loss of the focus.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    CListCtrlEx* m_pList = nullptr;
    std::unique_ptr<CEntryDlgLogic> m_pLogic;
    bool m_bInitDone = false;
    bool m_bEndAtOnce = false;
    CQtFieldEditPrompt m_fieldEdit{this};

    // Ends with OK once the logic's checks passed, keeping the placement.
    void EndWithOk();
};

// The main window's entry dialogs.
class CQtEntryDialogFactory : public IEntryDialogFactory
{
public:
    explicit CQtEntryDialogFactory(QWidget* pParent) : m_pParent(pParent) {}
    std::unique_ptr<IEntryDialog> CreateEntryDialog(IEntryDlgCommands& commands) override;

private:
    QWidget* m_pParent;
};
