// The US Nationals option dialog behind its window: reads and writes the
// sizes of the format's stages in section "Options" itself. No input is
// rejected: a text without leading digits counts as 0.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>

enum : int {
    IDD_RACETYPE_USNATIONALS = 260,
    IDC_USN_QTOSEMI = 1720,
    IDC_USN_HEATSTOSEMI = 1721,
    IDC_USN_HEATSTOBUMP = 1722,
    IDC_USN_BUMPTOSEMI = 1723,
    IDC_USN_SEMITOFINAL = 1724,
    IDC_USN_SEMI_SIZE = 1725,
    IDC_USN_FINAL_SIZE = 1726,
    IDC_USN_BUMP_SIZE = 1727,
    IDC_USN_4LANE = 1728,
    IDC_USN_6LANE = 1729,
    IDC_USN_8LANE = 1730,
    IDC_USN_HELP = 1731,
    IDC_USN_LABEL_QUICK = 1732,
    IDC_USN_LABEL_QUAL = 1733,
    IDC_USN_LABEL_HEATS = 1734,
    IDC_USN_LABEL_BUMP = 1735,
    IDC_USN_LABEL_SEMI = 1736,
    IDC_USN_LABEL_FINAL = 1737,
};

// The five stage sizes of US Nationals, in the order of the dialog's edits.
struct structUSNationalsSizes
{
    long nQToSemi = 0;
    long nHeatsToSemi = 0;
    long nHeatsToBumpHeat = 0;
    long nBumpHeatToSemi = 0;
    long nSemiToFinal = 0;
    bool operator==(const structUSNationalsSizes&) const = default;
};

class CUSNationalsDlgLogic
{
public:
    static const structDlgTemplate& Template();
    // The sizes for a track of nLanes lanes (the first-use defaults and the
    // quick set-up presets), integer division toward zero.
    static structUSNationalsSizes SizesForLanes(long nLanes);

    // Opening: on first use (stage -1) stores stage 0 and the defaults for
    // NumberOfLanes at once, in one batch; then texts, faces and the sizes.
    void InitDialog(IDialogView& view);
    // The field-size labels from the texts (read from the edits first
    // unless bSkipRead); the texts are written back to the edits.
    void CalculateSetup(IDialogView& view, bool bSkipRead);
    // A quick set-up button (IDC_USN_4LANE .. IDC_USN_8LANE).
    void OnPreset(IDialogView& view, int nButton);
    // OK: the edits' leading integers stored in one batch.
    void OnOK(const IDialogView& view);
    static std::string HelpPage();

    // The five texts as the edits show them.
    std::string m_strText[5];

private:
    void ReadEdits(const IDialogView& view);
    void WriteEdits(IDialogView& view) const;
};
