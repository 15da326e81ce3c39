/*
 * Turns a dialog's control table into Qt widgets and then serves them by id. Build puts the font
 * on the parent and derives base units from it. For each row it has Create make the widget, tags
 * it with the id through the bxId property and object name, places it with MapRect and records it
 * in the id map. Item, ItemAs, SetCaption, SetControlState and the Exchange methods read that map,
 * so they find nothing before Build has run. ControlId reads the same property back from any
 * widget, and StaticText and WithMnemonic rewrite ampersand markers in captions.
 */
#include "Dialogs/Common/ControlTableBuilder.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/WrapButton.h"
#include "Include/LargeField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTextEdit>

QString StaticText(const QString& strCaption)
{
    QString strOut = strCaption;
    // Each "&&" pair becomes one ampersand, so "Save && Exit" shows "Save & Exit"; a lone "&"
    // stays as it is.
    return strOut.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString WithMnemonic(const QString& strCaption)
{
    // A lone "&" is an existing marker and the caption comes back unchanged; "&&" pairs are
    // stepped over, and an "&" in the last position is never examined.
    for (qsizetype i = 0; i + 1 < strCaption.size(); ++i) {
        if (strCaption[i] != '&') continue;
        if (strCaption[i + 1] != '&') return strCaption;
        ++i;  // "&&" is one ampersand
    }
    // Without a marker, "&" goes before the first letter or digit, so "  1. Print" becomes "  &1.
    // Print"; a caption with neither comes back unchanged.
    for (qsizetype i = 0; i < strCaption.size(); ++i)
        if (strCaption[i].isLetterOrNumber()) return strCaption.left(i) + '&' + strCaption.mid(i);
    return strCaption;
}

QFont CControlTable::DialogFont()
{
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    // Sized in pixels rather than points, so its size does not follow the screen's resolution.
    font.setPixelSize(11);
    return font;
}

structDialogBaseUnits CControlTable::BaseUnitsOf(const QFont& font)
{
    // Whole-pixel metrics, as the classic text metrics give them (ascent
    // and descent each rounded up).
    QFontMetrics fm(font);
    // The advance of all 52 letters in one run is passed on with ascent plus descent as the cell
    // height.
    int nWidth = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits(nWidth, fm.ascent() + fm.descent());
}

QRect CControlTable::MapRect(int x, int y, int cx, int cy) const
{
    // Converts with m_units from the latest Build, then turns the edges into QRect's position and
    // size.
    structRect rc = MapDialogRect(x, y, cx, cy, m_units);
    return QRect(rc.left, rc.top, rc.Width(), rc.Height());
}

void CControlTable::Build(QWidget* pParent, const std::vector<structControlDef>& arrTable, const QFont& font)
{
    TRACE_ENTER();
    BX_ASSERT(pParent != nullptr, "pParent is NULL");
    // Set before any child exists, so the children inherit it and match the units computed from
    // the same font.
    pParent->setFont(font);
    m_units = BaseUnitsOf(font);
    for (const structControlDef& def : arrTable) {
        // Create returns a widget for every row, falling back to a plain QWidget, so no null check
        // is needed here.
        QWidget* pControl = Create(pParent, def);
        // ControlId reads this property back; the object name becomes, for example, "ctl1001" for
        // id 1001.
        pControl->setProperty("bxId", def.nId);
        pControl->setObjectName(QStringLiteral("ctl%1").arg(def.nId));
        QRect rc = MapRect(def.x, def.y, def.cx, def.cy);
        // A combo box's height in the table includes its drop-down list;
        // the control itself is as high as its selection field.
        if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) rc.setHeight(pCombo->sizeHint().height());
        pControl->setGeometry(rc);
        if (def.nStyle & BXS_DISABLED) pControl->setEnabled(false);
        if (def.nStyle & BXS_HIDDEN) pControl->setVisible(false);
        // Lowered to the bottom of its siblings, so controls created before it inside its frame
        // stay visible.
        if (def.eKind == EControlKind::GroupBox) pControl->lower();
        m_arrRows.push_back(def);
        // Every row is kept in order, but rows with id 0 cannot be found by Item, and a repeated
        // id maps to the widget created last.
        if (def.nId != 0) m_controls[def.nId] = pControl;
    }
}

QWidget* CControlTable::Create(QWidget* pParent, const structControlDef& def) const
{
    QString strCaption = QString::fromStdString(ControlCaption(def));
    unsigned nStyle = def.nStyle;
    // Centre wins when both centre and right are set. Only labels and single-line edits use this
    // alignment.
    Qt::Alignment eAlign = (nStyle & BXS_CENTER) ? Qt::AlignHCenter : (nStyle & BXS_RIGHT) ? Qt::AlignRight
                                                                                          : Qt::AlignLeft;
    switch (def.eKind) {
    case EControlKind::PushButton: {
        auto* p = (nStyle & BXS_MULTILINE) ? new CWrapButton(strCaption, pParent) : new QPushButton(strCaption, pParent);
        // An auto-default button becomes the one Enter presses while it has focus; the row's
        // default style picks the one that does so otherwise.
        p->setAutoDefault(true);
        p->setDefault(nStyle & BXS_DEFAULT);
        return p;
    }
    case EControlKind::ColorButton: {
        auto* p = new CColorButton(pParent);
        p->setText(strCaption);
        p->setDefault(nStyle & BXS_DEFAULT);
        p->SetMultiLine(nStyle & BXS_MULTILINE);
        return p;
    }
    case EControlKind::Label: {
        auto* p = new QLabel(StaticText(strCaption), pParent);
        // Text stands at the top unless the vertical-centre style is set.
        p->setAlignment(eAlign | ((nStyle & BXS_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop));
        p->setWordWrap(nStyle & BXS_MULTILINE);
        if (nStyle & BXS_BOLD) {
            // Copies the parent's font, so the bold label keeps the dialog's family and size.
            QFont font = pParent->font();
            font.setBold(true);
            p->setFont(font);
        }
        return p;
    }
    case EControlKind::Edit: {
        if (nStyle & BXS_MULTILINE) {
            // A multi-line edit takes only the read-only style; alignment, password and number
            // styles apply to single-line edits alone.
            auto* p = new QPlainTextEdit(strCaption, pParent);
            p->setReadOnly(nStyle & BXS_READONLY);
            return p;
        }
        auto* p = new QLineEdit(strCaption, pParent);
        p->setAlignment(eAlign);
        p->setReadOnly(nStyle & BXS_READONLY);
        if (nStyle & BXS_PASSWORD) p->setEchoMode(QLineEdit::Password);
        // Only the digits 0 to 9 are accepted, empty text included; a sign or decimal point is
        // rejected.
        if (nStyle & BXS_NUMBER) p->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), p));
        return p;
    }
    case EControlKind::CheckBox: return new QCheckBox(strCaption, pParent);
    case EControlKind::RadioButton: return new QRadioButton(strCaption, pParent);
    case EControlKind::GroupBox: return new QGroupBox(strCaption, pParent);
    case EControlKind::ComboBox: {
        auto* p = new QComboBox(pParent);
        // This policy affects only entries a user types into an editable combo; items added by
        // code are still appended.
        if (nStyle & BXS_SORT) p->setInsertPolicy(QComboBox::InsertAlphabetically);
        return p;
    }
    case EControlKind::ExtendedComboBox: return new CExtendedComboBox(pParent);
    case EControlKind::ListBox: {
        auto* p = new QListWidget(pParent);
        p->setSortingEnabled(nStyle & BXS_SORT);
        return p;
    }
    case EControlKind::ListCtrl: {
        auto* p = new CListCtrlEx(pParent);
        p->SetFullRowSelect(true);
        // Row height is the font's line height plus 4, so a font 14 pixels high gives rows of 18.
        p->verticalHeader()->setDefaultSectionSize(QFontMetrics(pParent->font()).height() + 4);
        return p;
    }
    case EControlKind::LargeField: {
        auto* p = new CLargeField(pParent);
        p->SetText(strCaption);
        p->SetBold(nStyle & BXS_BOLD);
        p->SetVerticalCentre(nStyle & BXS_VCENTER);
        return p;
    }
    case EControlKind::Slider: return new QSlider(Qt::Horizontal, pParent);
    case EControlKind::Progress: {
        auto* p = new QProgressBar(pParent);
        p->setTextVisible(false);
        return p;
    }
    }
    // A kind the switch does not handle gets an empty widget, so Build can still place and
    // register it.
    return new QWidget(pParent);
}

QWidget* CControlTable::Item(int nId) const
{
    auto it = m_controls.find(nId);
    // Null for an unknown id, including any lookup made before Build.
    return it == m_controls.end() ? nullptr : it->second;
}

void CControlTable::SetControlState(int nId, int nCode) const
{
    TRACE_ENTER();
    QWidget* pControl = Item(nId);
    if (!pControl) return;
    structControlState state = DecodeControlState(nCode);
    if (!state.bApply) return;
    // Visibility is set whenever the decoded state applies, but the enabled state changes only
    // when the state asks for it.
    pControl->setVisible(state.bVisible);
    if (state.bSetEnabled) pControl->setEnabled(state.bEnabled);
}

void CControlTable::SetCaption(int nId, const QString& strText) const
{
    QWidget* pControl = Item(nId);
    // Every QAbstractButton subclass takes the text as given, whereas labels get "&&" collapsed.
    // Other kinds, such as combos and lists, ignore the call.
    if (auto* p = qobject_cast<QAbstractButton*>(pControl)) p->setText(strText);
    else if (auto* p = qobject_cast<QLabel*>(pControl)) p->setText(StaticText(strText));
    else if (auto* p = qobject_cast<QGroupBox*>(pControl)) p->setTitle(strText);
    else if (auto* p = qobject_cast<QLineEdit*>(pControl)) p->setText(strText);
    else if (auto* p = qobject_cast<CLargeField*>(pControl)) p->SetText(strText);
}

void CControlTable::ExchangeText(int nId, std::string& strValue, bool bSave) const
{
    QWidget* pControl = Item(nId);
    if (auto* p = qobject_cast<QLineEdit*>(pControl)) {
        if (bSave) strValue = p->text().toStdString();
        else p->setText(QString::fromStdString(strValue));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(pControl)) {
        if (bSave) strValue = p->toPlainText().toStdString();
        else p->setPlainText(QString::fromStdString(strValue));
    } else if (auto* p = qobject_cast<QTextEdit*>(pControl)) {
        if (bSave) strValue = p->toPlainText().toStdString();
        else p->setPlainText(QString::fromStdString(strValue));
    }
}

void CControlTable::ExchangeCheck(int nId, int& nValue, bool bSave) const
{
    auto* p = qobject_cast<QAbstractButton*>(Item(nId));
    if (!p) return;
    // Saving writes exactly 0 or 1; loading treats any non-zero value as checked, so 2 checks the
    // box.
    if (bSave) nValue = p->isChecked() ? 1 : 0;
    else p->setChecked(nValue != 0);
}

// A null widget, or one without the property, gives 0.
int ControlId(const QWidget* pWidget) { return pWidget ? pWidget->property("bxId").toInt() : 0; }
