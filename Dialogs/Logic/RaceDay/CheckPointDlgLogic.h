// The checkpoint-restore dialog without its window: its template, the walk
// over the ten slots that fills the slot list, the selection and the help
// page. The window (CCheckPointDlg) shows what the logic tells its view.
#pragma once

#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>
#include <vector>

enum : int {
    IDD_CHECKPOINT_DLG = 259,
    IDC_CHECKPOINT_HELP = 1106,
    IDC_COMBO_CHECKPOINTS = 1269,
    IDC_CHECKPOINT_INSTRUCTION = 1531,
    IDC_CHECKPOINT_MESSAGE = 1533,
};

enum : int {
    TXT_HELP = 4,
    TXT_CHECKPOINT_INSTRUCTION = 774,
    TXT_NO_CHECKPOINTS = 775,
};

// The window's caption.
inline constexpr const char* CHECKPOINT_DLG_CAPTION = "Check-Point restore";
// The help page, inside the program folder.
inline constexpr const char* CHECKPOINT_HELP_PAGE = "BrexovantHelp/BrexovantHelp_Main.htm";

const structDlgTemplate& CheckPointDlgTemplate();

// What the logic shows: the slot list, the message text and control states.
class ICheckPointDlgView
{
public:
    virtual ~ICheckPointDlgView() = default;
    virtual void ResetSlotList() = 0;
    virtual void AddSlotText(const std::string& strText) = 0;
    virtual void SelectSlotItem(int nIndex) = 0;
    virtual void SetMessageText(const std::string& strText) = 0;
    // Control-state codes: 0 hides, 4 shows disabled, 5 shows enabled.
    virtual void SetControlState(int nId, int nCode) = 0;
};

class CCheckPointDlgLogic
{
public:
    virtual ~CCheckPointDlgLogic() = default;

    // Fills the slot list from the newest slot backwards; selects the newest
    // usable one, or says that there is none (list disabled, no OK). Files
    // that cannot be used are kept as NAME.bad, and they and the slots
    // refused for them are named in one box.
    void FindAvailableCheckpoints(ICheckPointDlgView& view);
    // A slot whose refusal the director has just been told (the start-up's
    // box): the walk does not name it again.
    void SetToldSlot(int nSlot) { m_nToldSlot = nSlot; }
    // The chosen entry of the list.
    void OnSelChange(int nIndex);
    // The help button.
    void OnHelp();

    int GetSelectedSlot() const { return m_nSelectedSlot; }
    const std::vector<int>& GetSlots() const { return m_slots; }
    const std::string& GetMessageText() const { return m_strMessage; }

    // The slots in the order the walk visits them, from the latest.
    static std::vector<int> WalkOrder(int nLatest);

protected:
    // The description of a slot (empty: not offered).
    virtual std::string GetDescription(int nSlot);
    // The slot's files that keep it from being offered, set aside: the text
    // naming them.
    virtual std::string SetAsideDamagedSlot(int nSlot);
    // Why a slot with its header is refused with nothing set aside (its
    // record gone, a file its record names missing); empty when it is not.
    virtual std::string WhyRefused(int nSlot);
    virtual void OpenInBrowser(const std::string& strPath);

private:
    std::vector<int> m_slots;
    int m_nSelectedSlot = 0;
    int m_nToldSlot = 0;
    std::string m_strMessage;
};
