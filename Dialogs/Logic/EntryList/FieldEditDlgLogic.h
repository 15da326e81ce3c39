// The field edit popup without its window (template 192): which controls a
// cell's column shows, the lane buttons' texts and colours, and the text each
// button produces. The window runs one popup per cell for the entry dialog.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ComboMemoryList.h"
#include "Dialogs/Logic/Common/ControlTable.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include <memory>
#include <vector>
#include <string>

enum : int {
    IDD_FIELD_EDIT = 192,
    FIELD_EDIT_WIDTH = 240,
    FIELD_EDIT_HEIGHT = 148,
    IDC_FE_LANE1 = 1106,
    IDC_FE_LANE2 = 1107,
    IDC_FE_RR1 = 1108,
    IDC_FE_RR2 = 1109,
    IDC_FE_LANE3 = 1114,
    IDC_FE_LANE4 = 1115,
    IDC_FE_EDIT = 1116,
    IDC_FE_LANE5 = 1117,
    IDC_FE_LANE6 = 1118,
    IDC_FE_LANE7 = 1119,
    IDC_FE_LANE8 = 1120,
    IDC_FE_RR3 = 1121,
    IDC_FE_RR4 = 1122,
    IDC_FE_RR5 = 1123,
    IDC_FE_RR6 = 1124,
    IDC_FE_RR7 = 1125,
    IDC_FE_RR8 = 1126,
    IDC_FE_PROMPT = 1215,
    IDC_FE_ESC_HINT = 1222,
    IDC_FE_SITOUT = 1223,
    IDC_FE_CLEAR = 1226,
    IDC_FE_SKIP = 1227,
    IDC_FE_CLEAR_ENTER = 1228,
    IDC_FE_MEM_PLUS = 1229,
    IDC_FE_MEM_MINUS = 1230,
    IDC_FE_ENTER = 1231,
    IDC_FE_DRIVER = 1233,
    IDC_FE_COMBO = 1269,
    IDC_FE_ROW = 1338,
    IDC_FE_HELP = 1468,
    IDC_FE_TIP = 1477,
};

// The ids of the 16 lane buttons: lanes 1..8, then round-robin places #1..#8.
extern const int g_arrFieldEditLaneIds[structFieldEditRequest::eLaneFlags];

// The popup's control table (template 192).
const std::vector<structControlDef>& FieldEditDlgControlTable();

struct structLaneButton
{
    bool bShown = false;
    std::string strText;  // blank when taken (the button still stores its lane)
    COLORREF clrFace = 0;
};

class CFieldEditDlgLogic
{
public:
    explicit CFieldEditDlgLogic(const structFieldEditRequest& request) : m_request(request) {}

    bool IsDropDown() const { return m_request.bDropDown; }
    // Button k: 0..7 lanes 1..8, 8..15 round-robin places #1..#8.
    structLaneButton LaneButton(int k) const;
    // Shown when a free round-robin place is shown.
    bool IsSitoutShown() const;
    // The "?" about name formatting: for the Driver column only.
    bool IsHelpShown() const { return m_request.bIsDriver; }
    // The text a lane button stores: "%d (%s)" of the lane and its colour
    // name, or the lane number after the physical lanes for a place.
    static std::string LaneButtonText(int k);
    // The window's title: the entry list's name and the heading of the
    // column edited ("Entries - Driver").
    std::string WindowTitle() const;
    // The remembered names or comments of the column.
    IComboMemoryList& MemoryList();

private:
    const structFieldEditRequest& m_request;
    std::unique_ptr<IComboMemoryList> m_pMemory;
};
