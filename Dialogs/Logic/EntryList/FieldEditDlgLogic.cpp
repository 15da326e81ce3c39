/*
 * Supplies the field edit popup with its control table, the lane buttons' colours and texts, its
 * title and the remembered names or comments. The logic holds the structFieldEditRequest by
 * reference, so the request must outlive it. The window reads the request's offered and taken
 * flags through LaneButton and IsSitoutShown.
 */
#include "Dialogs/Logic/EntryList/FieldEditDlgLogic.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"

// Index k here is the button index used by LaneButton and the table's loop, so this order decides
// which id gets which lane.
const int g_arrFieldEditLaneIds[structFieldEditRequest::eLaneFlags] = {
    IDC_FE_LANE1, IDC_FE_LANE2, IDC_FE_LANE3, IDC_FE_LANE4, IDC_FE_LANE5, IDC_FE_LANE6, IDC_FE_LANE7, IDC_FE_LANE8,
    IDC_FE_RR1,   IDC_FE_RR2,   IDC_FE_RR3,   IDC_FE_RR4,   IDC_FE_RR5,   IDC_FE_RR6,   IDC_FE_RR7,   IDC_FE_RR8};

const std::vector<structControlDef>& FieldEditDlgControlTable()
{
    using K = EControlKind;
    // An immediately invoked lambda, so the loop can append the lane buttons before the static is
    // set.
    static const std::vector<structControlDef> table = [] {
        std::vector<structControlDef> t = {
            {IDC_FE_ROW, K::LargeField, 7, 7, 40, 22, 0, "", 0},
            {IDC_FE_DRIVER, K::Label, 52, 7, 180, 10, 0, "", 0},
            {IDC_FE_PROMPT, K::Label, 52, 19, 180, 10, 180, nullptr, 0},
            {IDC_FE_EDIT, K::Edit, 7, 34, 180, 14, 0, "", 0},
            {IDC_FE_COMBO, K::ComboBox, 7, 34, 180, 120, 0, nullptr, 0},
            {IDC_FE_MEM_PLUS, K::PushButton, 191, 34, 20, 14, 0, "M+", 0},
            {IDC_FE_MEM_MINUS, K::PushButton, 213, 34, 20, 14, 0, "M-", 0},
            {IDC_FE_TIP, K::Label, 7, 50, 226, 9, 715, nullptr, 0},
            {IDC_FE_ENTER, K::PushButton, 7, 62, 42, 16, 0, "Enter", BXS_DEFAULT},
            {IDC_FE_SKIP, K::PushButton, 53, 62, 42, 16, 0, "Skip", 0},
            {IDC_FE_CLEAR, K::PushButton, 99, 62, 30, 16, 0, "C", 0},
            {IDC_FE_CLEAR_ENTER, K::PushButton, 133, 62, 30, 16, 0, "Ce", 0},
            {IDC_FE_HELP, K::ColorButton, 167, 62, 14, 16, 0, "?", 0},
            {IDC_FE_SITOUT, K::Label, 7, 122, 60, 9, 562, nullptr, 0},
            {IDC_FE_ESC_HINT, K::Label, 7, 134, 226, 9, 181, nullptr, 0},
        };
        // Lanes 1..8 in one row, the round-robin places below them.
        for (int k = 0; k < structFieldEditRequest::eLaneFlags; ++k) {
            // Eight columns 28 units apart for 26-wide buttons: k = 10 gives x = 7 + 2 * 28 = 63
            // on the second row, y = 104.
            const int x = 7 + (k % 8) * 28;
            const int y = k < 8 ? 84 : 104;
            AppendRows(t, {{g_arrFieldEditLaneIds[k], K::LargeField, x, y, 26, 16, 0, "", 0}});
        }
        return t;
    }();
    return table;
}

structLaneButton CFieldEditDlgLogic::LaneButton(int k) const
{
    structLaneButton button;
    // An index out of range or not offered returns the default: hidden, empty text, face 0.
    if (k < 0 || k >= structFieldEditRequest::eLaneFlags || !m_request.arrOffered[k]) return button;
    button.bShown = true;
    const bool bFree = !m_request.arrTaken[k];
    if (k < 8) {
        button.clrFace = static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(k));
        // A taken button keeps its face colour but shows no text; k = 2 when free shows " 3 ".
        if (bFree) button.strText = CUtil::FormatC(" %d ", k + 1);
    } else {
        button.clrFace = RGB(200, 200, 200);
        // Round-robin places are grey and numbered from 1: k = 9 shows "#2".
        if (bFree) button.strText = CUtil::FormatC("#%d", k - 7);
    }
    return button;
}

bool CFieldEditDlgLogic::IsSitoutShown() const
{
    // Only places 8 to 15 count; free physical lanes never show the sitout label.
    for (int k = 8; k < structFieldEditRequest::eLaneFlags; ++k)
        if (m_request.arrOffered[k] && !m_request.arrTaken[k]) return true;
    return false;
}

std::string CFieldEditDlgLogic::LaneButtonText(int k)
{
    if (k < 8) return CUtil::FormatC("%d (%s)", k + 1, CLaneColours::GetInstance()->GetColourLabel(k).c_str());
    // Places are numbered after the physical lanes: with 4 lanes, k = 8 stores "5" and k = 9
    // stores "6".
    return CUtil::FormatC("%d", static_cast<int>(g_pSettings->NumberOfLanes.Get()) + k - 7);
}

std::string CFieldEditDlgLogic::WindowTitle() const
{
    // Headings are padded with blanks to their column's width.
    const std::string strColumn = CUtil::Trim(m_request.strColumn);
    const std::string strList = AppContext().GetText(1);
    // A heading that is all blanks gives only the list's name.
    return strColumn.empty() ? strList : strList + " - " + strColumn;
}

IComboMemoryList& CFieldEditDlgLogic::MemoryList()
{
    // Created on the first call only. The comment column gets the DriverComment setting and any
    // other column gets DriverName, and that choice stays for the logic's life.
    if (!m_pMemory)
        m_pMemory = std::make_unique<CPersistComboMemoryList>(m_request.bIsComment ? g_pSettings->DriverComment
                                                                                   : g_pSettings->DriverName);
    return *m_pMemory;
}
