/*
 * Shows a CReportList in a QTableView. The model reads cell text, headings and alignment straight
 * from the list, or from an optional row source. The list's reset and cell-change callbacks reset
 * the model or repaint one cell. Column widths flow both ways, between the header and the list,
 * and m_bSyncingWidths keeps a width written one way from echoing back. Key handling makes Tab
 * walk the cells but stop at the ends, and, with keyboard editing on, turns edit keys into
 * EditRequested. Two static helpers insert and read items on a QTreeWidget.
 */
#include "Dialogs/Common/ListCtrlEx.h"

#include "Dialogs/Common/QtString.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include <utility>

namespace {

Qt::Alignment AlignmentOf(int nFormat)
{
    // Only the justification bits of the format count: anything other than right or centre aligns
    // left, and all cells are centred vertically.
    switch (nFormat & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}  // namespace

// The table view's model: reads the report list directly, so a large list
// is never copied into the view.
class CReportListModel : public QAbstractTableModel
{
public:
    CReportListModel(const CReportList& list, QObject* pParent) : QAbstractTableModel(pParent), m_list(list) {}
    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid()) return 0;
        // With a row source set, its row count replaces the list's item count; the columns still
        // come from the list.
        return m_pRows ? m_pRows->GetRowCount() : m_list.GetItemCount();
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list.GetColumnCount();
    }
    QVariant data(const QModelIndex& index, int nRole) const override
    {
        if (!index.isValid()) return {};
        if (nRole == Qt::DisplayRole) {
            // The text comes from the row source when one is set, else from the list; alignment
            // always follows the list's column format.
            if (m_pRows) return ToQString(m_pRows->GetCellText(index.row(), index.column()));
            return ToQString(m_list.ItemTextRef(index.row(), index.column()));
        }
        if (nRole == Qt::TextAlignmentRole) return QVariant(AlignmentOf(m_list.GetColumn(index.column()).nFormat));
        return {};
    }
    QVariant headerData(int nSection, Qt::Orientation eOrientation, int nRole) const override
    {
        // Row headings and out-of-range sections get no data.
        if (eOrientation != Qt::Horizontal || nSection < 0 || nSection >= m_list.GetColumnCount()) return {};
        if (nRole == Qt::DisplayRole) return ToQString(m_list.GetColumn(nSection).strHeading);
        if (nRole == Qt::TextAlignmentRole) return QVariant(AlignmentOf(m_list.GetColumn(nSection).nFormat));
        return {};
    }
    // An empty begin/end pair makes the view re-read every count and cell; the model caches
    // nothing.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    // A one-cell range, so only that cell is repainted.
    void Changed(int nRow, int nColumn) { emit dataChanged(index(nRow, nColumn), index(nRow, nColumn)); }
    void SetRowSource(const IReportRowSource* pRows) { m_pRows = pRows; }

private:
    const CReportList& m_list;
    const IReportRowSource* m_pRows = nullptr;
};

CListCtrlEx::CListCtrlEx(QWidget* pParent) : QTableView(pParent)
{
    // The model keeps a reference to this object's CReportList part; it is parented to this
    // widget, so both live and die together.
    m_pModel = new CReportListModel(*this, this);
    setModel(m_pModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows get a fixed height of one font line plus 4 pixels, e.g. 19 pixels for a 15-pixel line.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int n) { emit HeaderClicked(n); });
    // A column the user widens keeps its width in the list (and on paper).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int n, int, int nNew) {
        // Resizes made by ApplyColumnWidths come back here and are not written back. A user's drag
        // sets the flag while the list stores the width, so any list reset that follows is
        // skipped.
        if (m_bSyncingWidths) return;
        m_bSyncingWidths = true;
        SetColumnWidth(n, nNew);
        m_bSyncingWidths = false;
    });
}

CListCtrlEx::~CListCtrlEx() = default;

int CListCtrlEx::GetStringWidth(const std::string& strText) const
{
    return QFontMetrics(font()).horizontalAdvance(ToQString(strText));
}

void CListCtrlEx::SetFullRowSelect(bool bOn)
{
    setSelectionBehavior(bOn ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void CListCtrlEx::SetRowSource(const IReportRowSource* pSource)
{
    m_pModel->SetRowSource(pSource);
    RowSourceChanged();
}

void CListCtrlEx::RowSourceChanged()
{
    // A reset forgets the header's widths: they are put back from the list.
    m_pModel->Reset();
    ApplyColumnWidths();
}

void CListCtrlEx::OnListReset()
{
    // A reset that arrives while widths are being synced is ignored, so the header is not reset in
    // the middle of its own resize.
    if (m_bSyncingWidths) return;
    m_pModel->Reset();
    ApplyColumnWidths();
}

void CListCtrlEx::OnCellChanged(int nRow, int nColumn) { m_pModel->Changed(nRow, nColumn); }

void CListCtrlEx::ApplyColumnWidths()
{
    m_bSyncingWidths = true;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int nWidth = GetColumn(c).nWidth;
        // A width of 0 hides the column; a negative width leaves it shown at its current header
        // width.
        setColumnHidden(c, nWidth == 0);
        if (nWidth > 0) horizontalHeader()->resizeSection(c, nWidth);
    }
    m_bSyncingWidths = false;
}

bool CListCtrlEx::TabLeavesAt(bool bNext)
{
    const QModelIndex current = currentIndex();
    // With no current cell, the table's own focus step handles Tab.
    if (!current.isValid()) return false;
    const QModelIndex step = moveCursor(bNext ? MoveNext : MovePrevious, Qt::NoModifier);
    // No step, or a step that stays put, counts as leaving the cells.
    if (!step.isValid() || step == current) return true;
    // The table's own step goes from the last cell round to the first (and back).
    auto place = [this](const QModelIndex& index) {
        return std::make_pair(verticalHeader()->visualIndex(index.row()),
                              horizontalHeader()->visualIndex(index.column()));
    };
    // Places compare as (visual row, visual column) pairs in order. E.g. in a 3x2 table, Tab from
    // (2,1) steps to (0,0), which comes before it, so Tab leaves.
    return bNext ? place(step) < place(current) : place(current) < place(step);
}

bool CListCtrlEx::focusNextPrevChild(bool bNext)
{
    // Tab and Shift+Tab come here: inside the cells the table moves its
    // cursor; at the end the focus goes on to the dialog's controls.
    if (tabKeyNavigation() && !TabLeavesAt(bNext)) return QTableView::focusNextPrevChild(bNext);
    // QWidget's step bypasses the table's cell walk and moves focus among the dialog's widgets.
    return QWidget::focusNextPrevChild(bNext);
}

void CListCtrlEx::keyPressEvent(QKeyEvent* pEvent)
{
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    const int nKey = pEvent->key();
    // Ctrl+Tab leaves the cells at once (the table would walk them).
    if ((nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        // Backtab, or Tab with Shift, means backwards.
        const bool bNext = nKey == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(bNext);
        pEvent->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    // Only keys without Ctrl, Alt or Meta start an edit, so shortcuts pass on to the table.
    if (m_bKeyboardEditing && current.isValid() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Taken here, Return does not reach the dialog's default button.
        if (nKey == Qt::Key_F2 || nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
            pEvent->accept();
            emit EditRequested(current.row(), current.column(), QString());
            return;
        }
        const QString strText = pEvent->text();
        // Only a printable first character starts an edit; control characters such as Escape fall
        // through to the table.
        if (!strText.isEmpty() && strText.at(0).isPrint()) {
            pEvent->accept();
            emit EditRequested(current.row(), current.column(), strText);
            return;
        }
    }
    QTableView::keyPressEvent(pEvent);
}

structTreeCursor CListCtrlEx::TreeInsert(QTreeWidget& tree, QTreeWidgetItem* pParent, QTreeWidgetItem* pAfter,
                                         int nImage, const std::string& strText)
{
    // The same number is stored in both roles, and -1 is stored as it is.
    auto* pItem = new QTreeWidgetItem(QStringList{ToQString(strText)});
    pItem->setData(0, Qt::UserRole, nImage);
    pItem->setData(0, Qt::UserRole + 1, nImage);  // the selected image
    if (pParent) {
        // A pAfter that is not a child of pParent gives -1 and appends the item, just as a null
        // pAfter does.
        const int nAt = pAfter ? pParent->indexOfChild(pAfter) : -1;
        pParent->insertChild(nAt < 0 ? pParent->childCount() : nAt + 1, pItem);
    } else {
        const int nAt = pAfter ? tree.indexOfTopLevelItem(pAfter) : -1;
        tree.insertTopLevelItem(nAt < 0 ? tree.topLevelItemCount() : nAt + 1, pItem);
    }
    return {pItem, &tree};
}

int CListCtrlEx::TreeImage(const structTreeCursor& cursor)
{
    // A null item, or an item with no stored image, reads as -1.
    if (!cursor.pItem) return -1;
    const QVariant v = cursor.pItem->data(0, Qt::UserRole);
    return v.isValid() ? v.toInt() : -1;
}
