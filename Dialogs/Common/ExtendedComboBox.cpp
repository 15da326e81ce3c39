/*
 * Implements a combo box whose items carry enable flags kept in m_arrItemFlags beside the model.
 * SyncItemFlags copies the flags into the model items' enabled and selectable bits. It runs after
 * SetItemFlag, on row insertion, before the popup opens and before each key or wheel event, so
 * values written straight into the public vector take effect at those points. The delegate paints
 * disabled items as headings. OnIndexChanged remembers the last enabled choice, and OnActivated
 * returns to it when a disabled item is activated.
 */
#include "Dialogs/Common/ExtendedComboBox.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Logic/Common/ComboMemory.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {
// Draws the items of the drop-down list: headings black on lavender at the
// left edge, enabled items indented under them, selection in highlight colours.
class CExtendedItemDelegate : public QStyledItemDelegate
{
public:
    explicit CExtendedItemDelegate(CExtendedComboBox* pCombo) : QStyledItemDelegate(pCombo), m_pCombo(pCombo) {}

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int nRow = index.row();
        // When the whole combo is disabled, every row is painted as a heading.
        bool bDisabled = !m_pCombo->isEnabled() || !m_pCombo->IsItemEnabled(nRow);
        bool bSelected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        QColor clrBack, clrText;
        if (bDisabled) {
            clrBack = ColorFromRef(CLR_HEADING_ITEM);
            clrText = Qt::black;
        } else if (bSelected) {
            clrBack = pal.color(QPalette::Active, QPalette::Highlight);
            clrText = pal.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            clrBack = pal.color(QPalette::Active, QPalette::Base);
            clrText = pal.color(QPalette::Active, QPalette::Text);
        }
        pPainter->save();
        pPainter->fillRect(option.rect, clrBack);
        pPainter->setPen(clrText);
        pPainter->setFont(option.font);
        // The first row stands at the left edge like the headings.
        int nIndent = (bDisabled || option.rect.top() < option.rect.height()) ? 2 : 20;
        QRect rcText = option.rect.adjusted(nIndent, 0, 0, 0);
        pPainter->drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            pPainter->setPen(QPen(clrText, 1, Qt::DotLine));
            // The dotted frame is shrunk by one pixel at the right and bottom, so it stays inside
            // the row.
            pPainter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A positive selection-field height fixes every row's height; 0 keeps the style's own
        // height.
        if (m_pCombo->SelectionFieldHeight() > 0) size.setHeight(m_pCombo->SelectionFieldHeight());
        return size;
    }

private:
    CExtendedComboBox* m_pCombo;
};
}  // namespace

CExtendedComboBox::CExtendedComboBox(QWidget* pParent) : QComboBox(pParent)
{
    TRACE_ENTER();
    setItemDelegate(new CExtendedItemDelegate(this));
    // The base height is the font's line height plus 2, which the screen scale and the item factor
    // then scale.
    m_nOriginalHeight = QFontMetrics(font()).height() + 2;
    m_dScreenScale = ComboScreenScale(logicalDpiX());
    m_nSelectionHeight = ComboSelectionHeight(m_nOriginalHeight, m_dScreenScale, m_dItemHeightFactor);
    // Starts with 25 zero flags, so the first 25 items are enabled until the owner sets flags.
    m_arrItemFlags.resize(25, 0);
    connect(this, &QComboBox::activated, this, &CExtendedComboBox::OnActivated);
    connect(this, &QComboBox::currentIndexChanged, this, &CExtendedComboBox::OnIndexChanged);
    // New rows get their enabled bits at once, even without an explicit sync.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this]() { SyncItemFlags(); });
}

bool CExtendedComboBox::IsItemEnabled(int nIndex) const { return ComboItemEnabled(m_arrItemFlags, nIndex); }

void CExtendedComboBox::SetItemFlag(int nIndex, int nFlag)
{
    BX_ASSERT(nIndex >= 0, "Invalid item index");
    if (static_cast<size_t>(nIndex) >= m_arrItemFlags.size())
        m_arrItemFlags.resize((static_cast<size_t>(nIndex) / 20 + 1) * 20 + 5, 0);
    m_arrItemFlags[static_cast<size_t>(nIndex)] = nFlag;
    SyncItemFlags();
}

void CExtendedComboBox::SyncItemFlags()
{
    // Disabled model items are skipped by the list's mouse and key handling.
    auto* pModel = qobject_cast<QStandardItemModel*>(model());
    // With a model other than QStandardItemModel the flags only affect painting and OnActivated.
    if (!pModel) return;
    for (int i = 0; i < pModel->rowCount(); ++i) {
        QStandardItem* pItem = pModel->item(i, modelColumn());
        if (!pItem) continue;
        Qt::ItemFlags flags = pItem->flags();
        if (IsItemEnabled(i))
            flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        else
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        pItem->setFlags(flags);
    }
}

void CExtendedComboBox::SetItemHeightScale(double dFactor)
{
    TRACE_ENTER();
    m_dItemHeightFactor = dFactor;
    m_dScreenScale = ComboScreenScale(logicalDpiX());
    m_nSelectionHeight = ComboSelectionHeight(m_nOriginalHeight, m_dScreenScale, m_dItemHeightFactor) + 2;
}

void CExtendedComboBox::showPopup()
{
    // Flags written straight into the vector since the last sync reach the model before the list
    // is shown.
    SyncItemFlags();
    QComboBox::showPopup();
}

void CExtendedComboBox::keyPressEvent(QKeyEvent* pEvent)
{
    SyncItemFlags();
    // Arrow keys and the wheel skip only items whose model bits are already off, hence the sync
    // first.
    QComboBox::keyPressEvent(pEvent);
}

void CExtendedComboBox::wheelEvent(QWheelEvent* pEvent)
{
    SyncItemFlags();
    QComboBox::wheelEvent(pEvent);
}

void CExtendedComboBox::OnIndexChanged(int nIndex)
{
    // Only enabled indices are recorded, so the record always names a choice that can be returned
    // to.
    if (IsItemEnabled(nIndex)) {
        m_strLastValidText = itemText(nIndex);
        m_nLastValidIndex = nIndex;
    }
}

void CExtendedComboBox::OnActivated(int nIndex)
{
    // A heading chosen in spite of everything: the previous selection comes
    // back, and the owner hears of a selection change.
    if (IsItemEnabled(nIndex)) return;
    TRACE_ENTER();
    // Changing the index fires currentIndexChanged, which is how the owner hears of the change.
    // With no earlier valid index, an editable combo gets its last valid text back.
    setCurrentIndex(m_nLastValidIndex);
    if (m_nLastValidIndex < 0) setEditText(m_strLastValidText);
}

int SelectComboString(QComboBox& combo, const QString& strText)
{
    int nFound = -1;
    // Empty text leaves nFound at -1, which clears the selection. Against "Apple" and "Abacus",
    // "ab" finds index 1.
    if (!strText.isEmpty())
        for (int i = 0; i < combo.count() && nFound < 0; ++i)
            if (combo.itemText(i).startsWith(strText, Qt::CaseInsensitive)) nFound = i;
    // Blocking signals keeps currentIndexChanged from firing, so a CExtendedComboBox does not
    // record this selection as its last valid one.
    const QSignalBlocker blocker(&combo);
    combo.setCurrentIndex(nFound);
    return nFound;
}
