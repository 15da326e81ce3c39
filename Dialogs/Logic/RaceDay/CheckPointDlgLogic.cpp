#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"

const structDlgTemplate& CheckPointDlgTemplate()
{
    using K = EControlKind;
    static const structDlgTemplate s_template{
        280, 118,
        {
            {IDC_CHECKPOINT_INSTRUCTION, K::Label, 10, 8, 260, 30, TXT_CHECKPOINT_INSTRUCTION, nullptr, BXS_MULTILINE},
            {IDC_COMBO_CHECKPOINTS, K::ComboBox, 10, 44, 260, 100, 0, "", 0},
            {IDC_CHECKPOINT_MESSAGE, K::Label, 10, 64, 260, 20, 0, "", BXS_MULTILINE},
            {IDOK, K::ColorButton, 40, 94, 50, 14, TXT_OK, nullptr, BXS_DEFAULT},
            {IDC_CHECKPOINT_HELP, K::ColorButton, 115, 94, 50, 14, TXT_HELP, nullptr, 0},
            {IDCANCEL, K::ColorButton, 190, 94, 50, 14, TXT_CANCEL, nullptr, 0},
        }};
    return s_template;
}

std::vector<int> CCheckPointDlgLogic::WalkOrder(int nLatest)
{
    // Backwards ten times from the latest; after 1 comes 10. A latest of 0
    // (nothing saved yet) starts at 0 and goes on with 10; a latest outside
    // the ring is taken as 0.
    int nSlot = nLatest >= 0 && nLatest <= CCheckPoint::eSlots ? nLatest : 0;
    std::vector<int> order;
    for (int i = 0; i < CCheckPoint::eSlots; ++i) {
        order.push_back(nSlot);
        nSlot = nSlot <= 1 ? CCheckPoint::eSlots : nSlot - 1;
    }
    return order;
}

void CCheckPointDlgLogic::FindAvailableCheckpoints(ICheckPointDlgView& view)
{
    TRACE_ENTER();
    view.ResetSlotList();
    m_slots.clear();
    // A header that is there but cannot be read, or a file that is not the
    // one the save wrote, is kept as NAME.bad and its slot not offered; all of
    // them are named in one box.
    // A damaged record goes aside alone, and its slot is still offered (its
    // files checked by their kind): told apart from the slots not offered.
    // A slot refused with nothing to set aside (its record gone, a file its
    // record names missing) is named with why, as the start-up names it,
    // unless the start-up's box has just named it.
    std::string strDamaged, strRecordAside;
    for (int nSlot : WalkOrder(g_pSettings->CheckPointLatest.Get())) {
        if (nSlot < 1) continue;
        const std::string strSetAside = SetAsideDamagedSlot(nSlot);
        const std::string strDescription = GetDescription(nSlot);
        if (!strSetAside.empty()) (strDescription.empty() ? strDamaged : strRecordAside) += "\n\n" + strSetAside;
        else if (strDescription.empty() && nSlot != m_nToldSlot)
            if (const std::string strWhy = WhyRefused(nSlot); !strWhy.empty()) strDamaged += "\n\n" + strWhy;
        if (strDescription.empty()) continue;
        view.AddSlotText(strDescription);
        m_slots.push_back(nSlot);
    }
    std::string strBox;
    if (!strDamaged.empty())
        strBox = "These checkpoints cannot be offered: a file of theirs is missing, could not be read or is not the "
                 "one saved." +
                 strDamaged;
    if (!strRecordAside.empty())
        strBox += std::string(strBox.empty() ? "" : "\n\n") +
                  "The record of these checkpoints' files is damaged and is set aside; they are offered, their files "
                  "checked by their kind:" +
                  strRecordAside;
    if (!strBox.empty()) BxMessageBox(strBox, MB_OK | MB_ICONWARNING);
    if (!m_slots.empty()) {
        view.SelectSlotItem(0);
        m_nSelectedSlot = m_slots.front();
        return;
    }
    m_strMessage = AppContext().GetText(TXT_NO_CHECKPOINTS);
    view.SetMessageText(m_strMessage);
    view.SetControlState(IDC_COMBO_CHECKPOINTS, CONTROL_DISABLED);
    view.SetControlState(IDOK, CONTROL_HIDDEN);
}

void CCheckPointDlgLogic::OnSelChange(int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_slots.size())) m_nSelectedSlot = m_slots[static_cast<size_t>(nIndex)];
}

void CCheckPointDlgLogic::OnHelp()
{
    TRACE_ENTER();
    OpenInBrowser(AppContext().GetProgramPath() + CHECKPOINT_HELP_PAGE);
}

std::string CCheckPointDlgLogic::GetDescription(int nSlot)
{
    return CCheckPoint::GetInstance()->GetDescription(nSlot);
}

std::string CCheckPointDlgLogic::SetAsideDamagedSlot(int nSlot)
{
    return CCheckPoint::GetInstance()->SetAsideDamagedSlot(nSlot);
}

std::string CCheckPointDlgLogic::WhyRefused(int nSlot) { return CCheckPoint::GetInstance()->WhyRefused(nSlot); }

void CCheckPointDlgLogic::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}
