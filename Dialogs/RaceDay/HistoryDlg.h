// The history viewer: one day's history file as a resizable table whose
// rows sort on a heading click where the column allows it (a file's rows are
// read from one copy of its text as they are shown); OK keeps the
// window's placement, Help opens the viewer's help page.
#pragma once

#include "CoreCode/Records/HistoryViewer.h"
#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/RaceDay/HistoryCellStore.h"

#include <string>
#include <vector>

class CListCtrlEx;

enum : int {
    IDD_HISTORY_DLG = 157,
    IDC_HISTORY_HELP = 9,
    IDC_HISTORY_LIST = 1105,
};

// The viewer's control table (template 157).
const std::vector<structControlDef>& HistoryDlgControlTable();

class CHistoryDlg : public CResizableDlg, public IHistoryViewer
{
    Q_OBJECT
public:
    explicit CHistoryDlg(QWidget* pParent = nullptr);
    ~CHistoryDlg() override;

    void AddTitle(const std::string& strTitle) override { m_cells.AddTitle(strTitle); }
    void AddColumn(int nColumn, const std::string& strHeading, int nFlags, int nWidth) override
    {
        m_cells.AddColumn(nColumn, strHeading, nFlags, nWidth);
    }
    void AddItem(int nRow, int nColumn, const std::string& strText) override
    {
        m_cells.AddItem(nRow, nColumn, strText);
    }
    // The list shows the table's rows as they scroll into view.
    void AddRows(std::unique_ptr<CHistoryFileTable> pRows) override { m_cells.AddRows(std::move(pRows)); }
    int DoModal() override;

    bool OnInitDialog() override;
    void OnBnClickedOk();
    void OnBnClickedHelp();
    void OnHeaderClicked(int nColumn);
    void SortOnColumn(int nColumn, bool bDescending);

    CListCtrlEx* List() const { return m_pList; }

private:
    CHistoryCellStore m_cells;
    CListCtrlEx* m_pList = nullptr;
    bool m_bInitDone = false;
};
