/*
 * Turns control-table rows into what the window needs. It gives each row's caption and appends
 * rows to a table. It converts dialog units to pixels from the dialog font's metrics, and it
 * decodes control-state codes into flags.
 */
#include "Dialogs/Logic/Common/ControlTable.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <cstdint>

std::string ControlCaption(const structControlDef& def)
{
    // A positive dictionary number wins over the literal; a null literal gives an empty caption.
    if (def.nTextId > 0) return AppContext().GetText(def.nTextId);
    return def.pszText ? std::string(def.pszText) : std::string();
}

void AppendRows(std::vector<structControlDef>& arrTable, std::initializer_list<structControlDef> rows)
{
    arrTable.insert(arrTable.end(), rows);
}

structDialogBaseUnits DialogBaseUnits(int nWidthOf52Letters, int nCellHeight)
{
    structDialogBaseUnits units;
    // Average letter width, rounded half up: 52 letters 338 pixels wide give (13 + 1) / 2 = 7.
    units.cx = (nWidthOf52Letters / 26 + 1) / 2;
    units.cy = nCellHeight;
    return units;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    std::int64_t nProduct = static_cast<std::int64_t>(a) * b;
    std::int64_t nAbs = nProduct < 0 ? -nProduct : nProduct;
    std::int64_t nDiv = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Rounding works on magnitudes and the sign is put back afterwards, so halves round away from
    // zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4.
    std::int64_t nResult = (nAbs + nDiv / 2) / nDiv;
    bool bNegative = (nProduct < 0) != (c < 0);
    return static_cast<int>(bNegative ? -nResult : nResult);
}

structRect MapDialogRect(int x, int y, int cx, int cy, const structDialogBaseUnits& units)
{
    TRACE_ENTER();
    structRect rc;
    rc.left = MulDiv(x, units.cx, 4);
    rc.top = MulDiv(y, units.cy, 8);
    // Right and bottom come from the far edge, not from the width, so adjacent controls keep
    // touching: x 10, cx 5 with units.cx 7 gives left 18 (17.5 rounded) and right 26.
    rc.right = MulDiv(x + cx, units.cx, 4);
    rc.bottom = MulDiv(y + cy, units.cy, 8);
    return rc;
}

structControlState DecodeControlState(int nCode)
{
    structControlState state;
    switch (nCode) {
    case CONTROL_HIDDEN: state = {true, false, false, false}; break;
    case CONTROL_DISABLED: state = {true, true, true, false}; break;
    case CONTROL_ENABLED: state = {true, true, true, true}; break;
    // An unknown code leaves bApply false, so the caller changes nothing.
    default: break;
    }
    return state;
}
