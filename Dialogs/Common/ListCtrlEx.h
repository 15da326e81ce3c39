// The report-list window: a table view showing a report list (the list's
// data lives in the core part, CReportList, which this window is), and the
// two tree operations of the dialogs on a tree widget.
//
// Keys: Tab and Shift+Tab walk the cells and leave the list after its last
// cell (before its first) for the dialog's next (previous) control, never
// going round again; Ctrl+Tab and Ctrl+Shift+Tab leave it at once. A list
// whose cells are edited (the entry grid) asks for an edit of the current
// cell on F2, Return or Enter, or when a printable character is typed on it
// (the character starts the new text).
#pragma once

#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Common/ReportRowSource.h"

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
    // The keys that open a cell for editing are taken (EditRequested);
    // off, they do what a list does with them.
    void SetKeyboardEditing(bool bOn) { m_bKeyboardEditing = bOn; }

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
    // The director asked from the keyboard to edit the cell; strTyped is
    // the character typed, empty for F2, Return and Enter.
    void EditRequested(int nRow, int nColumn, const QString& strTyped);

protected:
    void OnListReset() override;
    void OnCellChanged(int nRow, int nColumn) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool focusNextPrevChild(bool bNext) override;

private:
    void ApplyColumnWidths();
    // The next Tab (bNext) or Shift+Tab would go round to the other end.
    bool TabLeavesAt(bool bNext);
    bool m_bKeyboardEditing = false;
    CReportListModel* m_pModel = nullptr;
    bool m_bSyncingWidths = false;
};
