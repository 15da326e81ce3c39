// Dialogs are described by tables of controls: one row per control with its
// id, kind, rectangle in dialog units, caption (dictionary number or text),
// style flags and anchors. This header holds the Qt-free part: the rows,
// dialog-unit conversion from the dialog font's metrics, and the meaning of
// the control-state codes.
#pragma once

#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <initializer_list>
#include <string>
#include <vector>

enum class EControlKind {
    PushButton,        // plain push button
    ColorButton,       // coloured owner-drawn button (OK, Cancel ...)
    Label,             // static text (left, centred or right by style)
    Edit,              // one-line or multi-line edit field
    CheckBox,
    RadioButton,
    GroupBox,
    ComboBox,          // drop-down list
    ExtendedComboBox,  // drop-down list with heading items
    ListBox,
    ListCtrl,          // report-style list with columns
    LargeField,        // big-text display
    Slider,
    Progress,
};

// Style flags of a control row.
enum : unsigned {
    BXS_DISABLED = 0x0001,   // created disabled
    BXS_HIDDEN = 0x0002,     // created hidden
    BXS_MULTILINE = 0x0004,  // edit: several lines; button: "\n" splits the caption, a push button
                             // also breaks it at blanks; label: words wrap
    BXS_READONLY = 0x0008,
    BXS_CENTER = 0x0010,     // text centred
    BXS_RIGHT = 0x0020,      // text right-aligned
    BXS_DEFAULT = 0x0040,    // the dialog's default button
    BXS_PASSWORD = 0x0080,   // edit shows no characters
    BXS_NUMBER = 0x0100,     // edit takes digits only
    BXS_SORT = 0x0200,       // list and combo boxes keep their items sorted
    BXS_VCENTER = 0x0400,    // text centred vertically
    BXS_BOLD = 0x0800,
};

struct structControlDef
{
    int nId = 0;
    EControlKind eKind = EControlKind::Label;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int nTextId = 0;                   // dictionary number; 0: use pszText
    const char* pszText = nullptr;     // literal caption when nTextId is 0
    unsigned nStyle = 0;
    structAnchorPoint tl = NOANCHOR;   // NOANCHOR: not registered with the resizable base
    structAnchorPoint br = NOANCHOR;   // NOANCHOR: the bottom-right corner follows tl
};

// The caption of a row: the dictionary text for its number, else its literal.
std::string ControlCaption(const structControlDef& def);

// A control table is one braced list of rows, in creation order (which is
// also the tab order and the order in which they are drawn). Rows repeated
// for each lane are added to it in the same row form, where they belong in
// that order:
//     AppendRows(table, {{ids.nName, K::LargeField, 17, y + 1, 80, 24, 0, "", BXS_BOLD}});
void AppendRows(std::vector<structControlDef>& arrTable, std::initializer_list<structControlDef> rows);

// Base units of a dialog font: x is the average width of "A".."Z" "a".."z"
// (rounded half up), y the font's cell height.
struct structDialogBaseUnits
{
    int cx = 0;
    int cy = 0;
};
structDialogBaseUnits DialogBaseUnits(int nWidthOf52Letters, int nCellHeight);

// a * b / c rounded half away from zero, computed in 64 bits; -1 when c is 0.
int MulDiv(int a, int b, int c);

// A rectangle in dialog units to pixels: horizontal values × cx / 4,
// vertical values × cy / 8, each edge converted on its own.
structRect MapDialogRect(int x, int y, int cx, int cy, const structDialogBaseUnits& units);

// Control-state codes: 0 hides, 4 shows disabled, 5 shows enabled; any
// other code changes nothing.
enum : int { CONTROL_HIDDEN = 0, CONTROL_DISABLED = 4, CONTROL_ENABLED = 5 };
struct structControlState
{
    bool bApply = false;      // the code is one of the three
    bool bVisible = false;
    bool bSetEnabled = false; // hiding leaves the enabled state alone
    bool bEnabled = false;
};
structControlState DecodeControlState(int nCode);
