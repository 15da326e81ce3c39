// The option dialogs of three race formats behind their windows: Crash &
// Burn (track calls per stint and their duration) and the move-up heat race
// (drivers seeded into each heat and advancing from it) edit two texts the
// race setup dialog hands them; US Nationals reads and writes the sizes of
// its stages in section "Options" itself. No input is rejected: a text
// without leading digits counts as 0.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>
#include <utility>
#include <vector>

enum : int {
    IDD_RACETYPE_CRASHANDBURN = 227,
    IDD_RACETYPE_MOVEUP = 193,
    IDD_RACETYPE_USNATIONALS = 260,
    // Crash & Burn and move-up share the ids of their two edits and buttons.
    IDC_RTO_FIRST = 1700,   // calls per stint / seeding
    IDC_RTO_SECOND = 1701,  // duration / advancing
    IDC_RTO_HELP = 1702,
    IDC_RTO_LABEL_FIRST = 1703,
    IDC_RTO_LABEL_SECOND = 1704,
    IDC_RTO_LABEL_INFO = 1705,  // Crash & Burn's explanation
    // The move-up diagram's labels that carry texts.
    IDC_RTO_LABEL_QUAL = 1706,
    IDC_RTO_LABEL_HEAT = 1707,
    IDC_RTO_LABEL_NEXTHEAT = 1708,
    // US Nationals.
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

// The page all three dialogs' Help opens (below the program folder).
extern const char kRaceFormatsHelpPage[];

// Crash & Burn or move-up: two texts in, the same two texts out after OK.
class CRaceTypeTextsDlgLogic
{
public:
    enum class EFormat { CrashAndBurn, MoveUp };
    explicit CRaceTypeTextsDlgLogic(EFormat eFormat) : m_eFormat(eFormat) {}

    const structDlgTemplate& Template() const;
    // Caption (the format's name), labels, faces, then the two texts.
    void InitDialog(IDialogView& view) const;
    // The control ids with their tooltip texts.
    std::vector<std::pair<int, std::string>> Tooltips() const;
    // The control that takes the focus when the dialog opens (0: the window's choice).
    int InitialFocus() const;
    // OK: the edits into the texts, unchecked.
    void OnOK(const IDialogView& view);
    std::string HelpPage() const;

    std::string m_strFirst;   // calls per stint / seeding
    std::string m_strSecond;  // duration / advancing

private:
    EFormat m_eFormat;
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
