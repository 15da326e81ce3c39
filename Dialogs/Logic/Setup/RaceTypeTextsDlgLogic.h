// The option dialog of two race formats behind its window: Crash & Burn
// (track calls per stint and their duration) and the move-up heat race
// (drivers seeded into each heat and advancing from it) edit two texts the
// race setup dialog hands them. No input is rejected.
#pragma once

#include "Dialogs/Logic/Common/DialogView.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>
#include <utility>
#include <vector>

enum : int {
    IDD_RACETYPE_CRASHANDBURN = 227,
    IDD_RACETYPE_MOVEUP = 193,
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
};

// The page the race formats' option dialogs' Help opens (below the program folder).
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
