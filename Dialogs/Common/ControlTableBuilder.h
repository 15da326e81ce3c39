// Builds the Qt controls of a dialog from its control table: converts the
// rows' dialog units with the dialog font's metrics, sets the captions from
// the dictionary, finds controls by id and applies the control-state codes.
#pragma once

#include "Dialogs/Logic/Common/ControlTable.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <map>
#include <vector>

class CControlTable
{
public:
    // The dialog font: Microsoft Sans Serif (Liberation Sans here), 11 pixels.
    static QFont DialogFont();
    // Base units of a font: x from the average width of the 52 letters, y its cell height.
    static structDialogBaseUnits BaseUnitsOf(const QFont& font);

    // Sets the font on the parent and creates one control per row, in order
    // (which is also the tab order).
    void Build(QWidget* pParent, const std::vector<structControlDef>& arrTable, const QFont& font = DialogFont());

    QWidget* Item(int nId) const;
    template <class T>
    T* ItemAs(int nId) const
    {
        return qobject_cast<T*>(Item(nId));
    }
    const std::vector<structControlDef>& Rows() const { return m_arrRows; }
    const structDialogBaseUnits& BaseUnits() const { return m_units; }
    // Pixels of a rectangle in dialog units.
    QRect MapRect(int x, int y, int cx, int cy) const;

    // 0 hides, 4 shows disabled, 5 shows enabled; other codes do nothing;
    // an unknown id does nothing.
    void SetControlState(int nId, int nCode) const;
    void SetCaption(int nId, const QString& strText) const;
    // Moves a value between a control and the window's data: into the data
    // when bSave, else into the control. Texts go with line edits and plain
    // or rich text fields, 0/1 with check boxes and radios; an unknown id or
    // another kind of control does nothing.
    void ExchangeText(int nId, std::string& strValue, bool bSave) const;
    void ExchangeCheck(int nId, int& nValue, bool bSave) const;

private:
    QWidget* Create(QWidget* pParent, const structControlDef& def) const;

    std::vector<structControlDef> m_arrRows;
    std::map<int, QWidget*> m_controls;
    structDialogBaseUnits m_units;
};

// A caption as a static text or a coloured button shows it: "&&" is one
// ampersand.
QString StaticText(const QString& strCaption);

// A button's caption with a mnemonic (Alt and the marked letter press the
// button): the caption's own "&" marker, else one before its first letter
// or digit.
QString WithMnemonic(const QString& strCaption);

// The control id a table row gave a widget (0 for others).
int ControlId(const QWidget* pWidget);
