/*
 * Logic of the US Nationals setup dialog: a layout table, the default stage sizes for a lane
 * count, and the path from settings to edit texts to size labels and back. InitDialog fills
 * missing sizes with defaults and turns the stored sizes into the five texts. CalculateSetup sums
 * those texts into the semi, bump and final labels. OnPreset replaces the texts with SizesForLanes
 * values, and OnOK parses the edits back into the settings. m_strText is the shared state;
 * ReadEdits and WriteEdits move it to and from the edits by position.
 */
#include "Dialogs/Logic/Setup/USNationalsDlgLogic.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"
#include "Platform/Files/IniFile.h"

#include <utility>

namespace {
// The edits in the order of m_strText and structUSNationalsSizes; every loop pairs them by index,
// so the three orders must stay the same.
constexpr int kUSNationalsEdits[5] = {IDC_USN_QTOSEMI, IDC_USN_HEATSTOSEMI, IDC_USN_HEATSTOBUMP, IDC_USN_BUMPTOSEMI,
                                      IDC_USN_SEMITOFINAL};
}  // namespace

const structDlgTemplate& CUSNationalsDlgLogic::Template()
{
    using K = EControlKind;
    // A static local built on the first call; every later call returns the same table, 250 by 150,
    // one row per control with id, kind, position, size, text and style.
    static const structDlgTemplate s_template{
        250, 150,
        {
            {IDC_USN_LABEL_QUICK, K::Label, 8, 6, 80, 10, 793, nullptr, 0},
            {IDC_USN_4LANE, K::PushButton, 90, 4, 48, 14, 0, "4-Lane", 0},
            {IDC_USN_6LANE, K::PushButton, 142, 4, 48, 14, 0, "6-Lane", 0},
            {IDC_USN_8LANE, K::PushButton, 194, 4, 48, 14, 0, "8-Lane", 0},
            {IDC_USN_LABEL_QUAL, K::Label, 8, 28, 50, 10, 794, nullptr, 0},
            {IDC_USN_LABEL_HEATS, K::Label, 8, 50, 50, 10, 788, nullptr, 0},
            {IDC_USN_LABEL_BUMP, K::Label, 8, 72, 50, 10, 789, nullptr, 0},
            {IDC_USN_LABEL_SEMI, K::Label, 150, 40, 40, 10, 790, nullptr, 0},
            {IDC_USN_LABEL_FINAL, K::Label, 150, 86, 40, 10, 791, nullptr, 0},
            // Qualification and heats to the semi, heats to the bump heat,
            // bump heat to the semi, semi to the final.
            {IDC_USN_QTOSEMI, K::Edit, 70, 26, 30, 13, 0, "", 0},
            {IDC_USN_HEATSTOSEMI, K::Edit, 70, 48, 30, 13, 0, "", 0},
            {IDC_USN_HEATSTOBUMP, K::Edit, 70, 70, 30, 13, 0, "", 0},
            {IDC_USN_BUMPTOSEMI, K::Edit, 110, 70, 30, 13, 0, "", 0},
            {IDC_USN_SEMITOFINAL, K::Edit, 190, 62, 30, 13, 0, "", 0},
            {IDC_USN_SEMI_SIZE, K::Label, 194, 40, 30, 10, 0, "", BXS_BOLD},
            {IDC_USN_BUMP_SIZE, K::Label, 74, 88, 30, 10, 0, "", BXS_BOLD},
            {IDC_USN_FINAL_SIZE, K::Label, 194, 86, 30, 10, 0, "", BXS_BOLD},
            {IDOK, K::ColorButton, 30, 122, 56, 18, 43, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 96, 122, 56, 18, 12, nullptr, 0},
            {IDC_USN_HELP, K::ColorButton, 162, 122, 56, 18, 4, nullptr, 0},
        }};
    return s_template;
}

// Fields in the order of the struct. For 8 lanes this gives {4, 9, 8, 3, 8}, and for 4 lanes {2,
// 5, 4, 1, 4}. For 1 lane the bump-heat-to-semi size is -1, which the next InitDialog treats as
// having no value and sets to the default again.
structUSNationalsSizes CUSNationalsDlgLogic::SizesForLanes(long n)
{
    return {n / 2, n + 1, n, n / 2 - 1, n};
}

void CUSNationalsDlgLogic::InitDialog(IDialogView& view)
{
    TRACE_ENTER();
    view.SetTitle("US Nationals - Setup");
    // 1. Faces (the captions and labels come with the table).
    view.SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    view.SetButtonFace(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    view.SetButtonFace(IDC_USN_HELP, CLR_PROMPT_HELP_FACE);
    // 2. The first use stores the defaults for this track at once, and so
    // does every later use for each size that holds no value (a reset of the
    // whole race sets the stage alone).
    CProgramSettings& s = *g_pSettings;
    // The defaults follow the lane count stored now, not the count a preset button names.
    const structUSNationalsSizes d = SizesForLanes(s.NumberOfLanes.Get());
    const std::pair<CPersistLong*, long> sizes[5] = {{&s.USNationals_QToSemi, d.nQToSemi},
                                                     {&s.USNationals_HeatsToSemi, d.nHeatsToSemi},
                                                     {&s.USNationals_HeatsToBunpHeat, d.nHeatsToBumpHeat},
                                                     {&s.USNationals_BumpHeatToSemi, d.nBumpHeatToSemi},
                                                     {&s.USNationals_SemiToFinal, d.nSemiToFinal}};
    {
        // The batch's scope ends at the closing brace, so all the default writes are grouped
        // before step 3 reads the values back.
        CIniBatch batch(s.GetIniFile());
        // Stage -1 marks the first use. Setting it to 0 means later openings only refill sizes
        // that are negative.
        const bool bFirstUse = s.USNationals_Stage.Get() == -1;
        if (bFirstUse) s.USNationals_Stage.Set(0);
        for (const auto& [pSize, nDefault] : sizes)
            if (bFirstUse || pSize->Get() < 0) pSize->Set(nDefault);
    }
    // 3. The texts.
    const long values[5] = {s.USNationals_QToSemi.Get(), s.USNationals_HeatsToSemi.Get(),
                            s.USNationals_HeatsToBunpHeat.Get(), s.USNationals_BumpHeatToSemi.Get(),
                            s.USNationals_SemiToFinal.Get()};
    // bSkipRead is true below, so these texts are not replaced by what the edits still hold before
    // they are filled.
    for (int i = 0; i < 5; ++i) m_strText[i] = std::to_string(values[i]);
    // 4.
    CalculateSetup(view, true);
}

void CUSNationalsDlgLogic::ReadEdits(const IDialogView& view)
{
    for (int i = 0; i < 5; ++i) m_strText[i] = view.GetText(kUSNationalsEdits[i]);
}

void CUSNationalsDlgLogic::WriteEdits(IDialogView& view) const
{
    for (int i = 0; i < 5; ++i) view.SetText(kUSNationalsEdits[i], m_strText[i]);
}

// Semi label = texts 0 + 1 + 3 (qualification, heats and bump heat to semi), bump label = text 2,
// final label = text 4. For example, texts "4", "9", "8", "3", "8" show semi 16, bump 8 and final
// 8.
void CUSNationalsDlgLogic::CalculateSetup(IDialogView& view, bool bSkipRead)
{
    if (!bSkipRead) ReadEdits(view);
    // Sums in 64 bits: huge typed values do not overflow.
    const long long nSemi = static_cast<long long>(CUtil::ParseLeadingInt(m_strText[0])) + CUtil::ParseLeadingInt(m_strText[1]) + CUtil::ParseLeadingInt(m_strText[3]);
    view.SetText(IDC_USN_SEMI_SIZE, std::to_string(nSemi));
    view.SetText(IDC_USN_FINAL_SIZE, std::to_string(CUtil::ParseLeadingInt(m_strText[4])));
    view.SetText(IDC_USN_BUMP_SIZE, std::to_string(CUtil::ParseLeadingInt(m_strText[2])));
    WriteEdits(view);
}

void CUSNationalsDlgLogic::OnPreset(IDialogView& view, int nButton)
{
    ReadEdits(view);
    // Any id other than the 4-lane and 6-lane buttons gives 8 lanes.
    const long nLanes = nButton == IDC_USN_4LANE ? 4 : nButton == IDC_USN_6LANE ? 6 : 8;
    const structUSNationalsSizes d = SizesForLanes(nLanes);
    const long values[5] = {d.nQToSemi, d.nHeatsToSemi, d.nHeatsToBumpHeat, d.nBumpHeatToSemi, d.nSemiToFinal};
    // All five texts are replaced, so the values just read from the edits do not survive a preset.
    for (int i = 0; i < 5; ++i) m_strText[i] = std::to_string(values[i]);
    CalculateSetup(view, true);
}

// Text index 2 feeds HeatsToBunpHeat and index 3 feeds BumpHeatToSemi, matching the edit order and
// not the order of these calls. A text without leading digits is stored as 0.
void CUSNationalsDlgLogic::OnOK(const IDialogView& view)
{
    TRACE_ENTER();
    ReadEdits(view);
    CProgramSettings& s = *g_pSettings;
    // The batch lives until the function returns and covers all five writes.
    CIniBatch batch(s.GetIniFile());
    s.USNationals_QToSemi.Set(CUtil::ParseLeadingInt(m_strText[0]));
    s.USNationals_HeatsToSemi.Set(CUtil::ParseLeadingInt(m_strText[1]));
    s.USNationals_BumpHeatToSemi.Set(CUtil::ParseLeadingInt(m_strText[3]));
    s.USNationals_HeatsToBunpHeat.Set(CUtil::ParseLeadingInt(m_strText[2]));
    s.USNationals_SemiToFinal.Set(CUtil::ParseLeadingInt(m_strText[4]));
}

// Program path plus the help page shared with the other race-format dialogs.
std::string CUSNationalsDlgLogic::HelpPage() { return AppContext().GetProgramPath() + kRaceFormatsHelpPage; }
