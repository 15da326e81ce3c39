// The report-list window: a table view showing a report list (the list's
// data lives in the core part, CReportList, which this window is), and the
// two tree operations of the dialogs on a tree widget.
#pragma once

#include "Dialogs/Logic/Common/ReportList.h"

#include <QTableView>

#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class CReportListModel;

// A tree item and the tree it belongs to.
struct structTreeCursor
{
    QTreeWidgetItem* pItem = nullptr;
    QTreeWidget* pTree = nullptr;
};

class CListCtrlEx : public QTableView, public CReportList
{
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* pParent = nullptr);
    ~CListCtrlEx() override;

    int GetStringWidth(const std::string& strText) const override;
    void SetGridLines(bool bOn) { setShowGrid(bOn); }
    void SetFullRowSelect(bool bOn);
    // Shows the source's rows in place of the list's own (null: the list's);
    // RowSourceChanged after the source's rows changed or moved.
    void SetRowSource(const IReportRowSource* pSource);
    void RowSourceChanged();

    // Inserts a tree item under pParent (null: at the top) after pAfter
    // (null: as the last), with the image as its image and selected image
    // unless -1; returns the cursor of the new item.
    static structTreeCursor TreeInsert(QTreeWidget& tree, QTreeWidgetItem* pParent, QTreeWidgetItem* pAfter,
                                       int nImage, const std::string& strText);
    // The item's image (-1: none).
    static int TreeImage(const structTreeCursor& cursor);

signals:
    // The user clicked the heading of the column.
    void HeaderClicked(int nColumn);

protected:
    void OnListReset() override;
    void OnCellChanged(int nRow, int nColumn) override;

private:
    void ApplyColumnWidths();
    CReportListModel* m_pModel = nullptr;
    bool m_bSyncingWidths = false;
};
