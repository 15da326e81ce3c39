/*
 * Builds the reset dialog's five buttons and turns a button press into one stored result. The
 * caller sets the permissions and the checkpoint chooser before the dialog runs, then reads the
 * result and the chosen slot afterwards.
 */
#include "Dialogs/Logic/RaceDay/ResetDlgLogic.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

const structDlgTemplate& ResetDlgTemplate()
{
    using K = EControlKind;
    // Five multiline buttons, with texts given by text number. The "no reset" button is the
    // default one.
    static const structDlgTemplate s_template{
        200, 196,
        {
            {IDC_RESET_NONE, K::ColorButton, 10, 8, 180, 30, 707, nullptr, BXS_MULTILINE | BXS_DEFAULT},
            {IDC_RESET_STINT, K::ColorButton, 10, 44, 180, 30, 708, nullptr, BXS_MULTILINE},
            {IDC_RESET_HEAT, K::ColorButton, 10, 80, 180, 30, 709, nullptr, BXS_MULTILINE},
            {IDC_RESET_ALL, K::ColorButton, 10, 116, 180, 30, 710, nullptr, BXS_MULTILINE},
            {IDC_RESET_CHECKPOINT, K::ColorButton, 10, 156, 180, 30, 773, nullptr, BXS_MULTILINE},
        }};
    return s_template;
}

void CResetDlgLogic::InitDialog(IDialogView& view)
{
    TRACE_ENTER();
    view.SetButtonFace(IDC_RESET_NONE, RGB(255, 204, 204));
    view.SetButtonFace(IDC_RESET_STINT, RGB(102, 255, 102));
    view.SetButtonFace(IDC_RESET_HEAT, RGB(153, 255, 153));
    view.SetButtonFace(IDC_RESET_ALL, RGB(204, 255, 204));
    view.SetButtonFace(IDC_RESET_CHECKPOINT, RGB(255, 255, 40));
    // The permission flags are read here only once; OnButton checks them again on every press.
    if (!m_bHeatResetAllowed) view.SetControlState(IDC_RESET_HEAT, CONTROL_DISABLED);
    if (!m_bStintResetAllowed) view.SetControlState(IDC_RESET_STINT, CONTROL_DISABLED);
}

bool CResetDlgLogic::OnButton(int nId)
{
    TRACE_ENTER();
    switch (nId) {
    case IDC_RESET_NONE: m_nResult = RESET_NONE; return true;
    case IDC_RESET_ALL: m_nResult = RESET_ALL; return true;
    // A button shown disabled cannot be pressed; one that is asked for anyway does nothing.
    case IDC_RESET_HEAT:
        if (!m_bHeatResetAllowed) return false;
        m_nResult = RESET_HEAT;
        return true;
    case IDC_RESET_STINT:
        if (!m_bStintResetAllowed) return false;
        m_nResult = RESET_STINT;
        return true;
    case IDC_RESET_CHECKPOINT: {
        // Stays 0 if the chooser returns true without setting the slot.
        int nSlot = 0;
        // Without a chooser, or when it is cancelled, the dialog stays open and the earlier result
        // and slot are kept.
        if (!m_fnChooseCheckPoint || !m_fnChooseCheckPoint(nSlot)) return false;
        m_nChosenCheckPoint = nSlot;
        m_nResult = RESET_CHECKPOINT;
        return true;
    }
    // Unknown ids leave the stored result unchanged.
    default: return false;
    }
}
