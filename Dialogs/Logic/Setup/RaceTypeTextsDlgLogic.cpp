/*
 * Backs the Crash & Burn and move-up option dialogs with one class whose format, fixed at
 * construction, picks the template, caption, tooltips and initial focus. The window builds itself
 * from Template, then calls InitDialog to put the two held texts into the edits. On OK it calls
 * OnOK, which copies the edits back into m_strFirst and m_strSecond without any check. Both
 * templates are function-local statics, so each is built once and shared by every instance of the
 * class.
 */
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"

// Relative to the program folder; HelpPage joins the two by plain string concatenation.
const char kRaceFormatsHelpPage[] = "BrexovantHelp/BrexovantHelp_RaceFormats.htm";

namespace {
// The race formats' numbers whose names are the captions.
constexpr int kFormatMoveUp = 7;
constexpr int kFormatCrashAndBurn = 11;
}  // namespace

const structDlgTemplate& CRaceTypeTextsDlgLogic::Template() const
{
    using K = EControlKind;
    // Each row gives id, kind, x, y, width, height, dictionary text id (0 when the literal text is
    // used) and literal text; the leading pair sets the client size. Both layouts use the same ids
    // for the two edits, OK and Help, so InitDialog and OnOK work unchanged on either.
    static const structDlgTemplate s_crashAndBurn{
        236, 118,
        {
            {IDC_RTO_LABEL_INFO, K::Label, 8, 6, 220, 34, 625, nullptr, BXS_MULTILINE},
            {IDC_RTO_LABEL_FIRST, K::Label, 8, 46, 170, 10, 623, nullptr, 0},
            {IDC_RTO_FIRST, K::Edit, 184, 44, 44, 13, 0, "", 0},
            {IDC_RTO_LABEL_SECOND, K::Label, 8, 66, 170, 10, 624, nullptr, 0},
            {IDC_RTO_SECOND, K::Edit, 184, 64, 44, 13, 0, "", 0},
            {IDOK, K::ColorButton, 60, 92, 56, 18, 43, nullptr, BXS_DEFAULT},
            {IDC_RTO_HELP, K::ColorButton, 124, 92, 56, 18, 4, nullptr, 0},
        }};
    // The move-up diagram: qualification seeds into heats A..F, the first
    // drivers of each heat advance into the next one.
    static const structDlgTemplate s_moveUp{
        236, 150,
        {
            {IDC_RTO_LABEL_QUAL, K::Label, 8, 6, 70, 10, 110, nullptr, 0},
            {IDC_RTO_LABEL_HEAT, K::Label, 90, 6, 50, 10, 190, nullptr, 0},
            {IDC_RTO_LABEL_NEXTHEAT, K::Label, 160, 6, 70, 10, 479, nullptr, 0},
            {1710, K::Label, 8, 20, 70, 10, 0, "1 .. n ==>", 0},
            {1711, K::Label, 90, 20, 20, 10, 0, "A", 0},
            {1712, K::Label, 90, 32, 20, 10, 0, "B", 0},
            {1713, K::Label, 90, 44, 20, 10, 0, "C", 0},
            {1714, K::Label, 90, 56, 20, 10, 0, "D", 0},
            {1715, K::Label, 90, 68, 20, 10, 0, "E", 0},
            {1716, K::Label, 90, 80, 20, 10, 0, "F", 0},
            {1717, K::Label, 112, 32, 40, 10, 0, "==>", 0},
            {1718, K::Label, 160, 32, 70, 10, 0, "1' [CDEF]", 0},
            {1719, K::Label, 160, 44, 70, 10, 0, "2' [CDEF]", 0},
            {IDC_RTO_LABEL_FIRST, K::Label, 8, 98, 80, 10, 475, nullptr, 0},
            {IDC_RTO_FIRST, K::Edit, 90, 96, 40, 13, 0, "", 0},
            {IDC_RTO_LABEL_SECOND, K::Label, 8, 114, 80, 10, 476, nullptr, 0},
            {IDC_RTO_SECOND, K::Edit, 90, 112, 40, 13, 0, "", 0},
            {IDOK, K::ColorButton, 60, 128, 56, 18, 43, nullptr, BXS_DEFAULT},
            {IDC_RTO_HELP, K::ColorButton, 124, 128, 56, 18, 4, nullptr, 0},
        }};
    // Any format other than CrashAndBurn gets the move-up layout.
    return m_eFormat == EFormat::CrashAndBurn ? s_crashAndBurn : s_moveUp;
}

void CRaceTypeTextsDlgLogic::InitDialog(IDialogView& view) const
{
    TRACE_ENTER();
    // 1. The caption is the format's name.
    const bool bCrash = m_eFormat == EFormat::CrashAndBurn;
    // The caption comes from the race-format names rather than a dialog text, so it is whatever
    // RaceTypeToText returns for 11 or 7.
    view.SetTitle(CUtil::RaceTypeToText(bCrash ? kFormatCrashAndBurn : kFormatMoveUp));
    // 2. Faces (the labels' and buttons' captions come with the format's table).
    view.SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    view.SetButtonFace(IDC_RTO_HELP, CLR_PROMPT_HELP_FACE);
    // 3. The texts.
    view.SetText(IDC_RTO_FIRST, m_strFirst);
    // The texts are shown as held; the constructor leaves both empty, so the caller sets
    // m_strFirst and m_strSecond before the dialog opens.
    view.SetText(IDC_RTO_SECOND, m_strSecond);
}

std::vector<std::pair<int, std::string>> CRaceTypeTextsDlgLogic::Tooltips() const
{
    // Only the two edits get tooltips; the labels and buttons get none.
    if (m_eFormat == EFormat::CrashAndBurn) return {{IDC_RTO_FIRST, DictionaryText(621)}, {IDC_RTO_SECOND, DictionaryText(622)}};
    return {{IDC_RTO_FIRST, DictionaryText(477)}, {IDC_RTO_SECOND, DictionaryText(478)}};
}

// Move-up puts the cursor in the first edit; Crash & Burn returns 0 and leaves the focus to the
// window.
int CRaceTypeTextsDlgLogic::InitialFocus() const { return m_eFormat == EFormat::MoveUp ? IDC_RTO_FIRST : 0; }

// Nothing is parsed here, so an empty or non-numeric entry is stored exactly as typed.
void CRaceTypeTextsDlgLogic::OnOK(const IDialogView& view)
{
    m_strFirst = view.GetText(IDC_RTO_FIRST);
    m_strSecond = view.GetText(IDC_RTO_SECOND);
}

// Built on each call from the current program path.
std::string CRaceTypeTextsDlgLogic::HelpPage() const { return AppContext().GetProgramPath() + kRaceFormatsHelpPage; }
