/*
 * Drives the program setup dialog through a fixed control table and the per-dialog state in
 * m_data, which OnInitDialog fills from the settings and the lap-timer link and OnOk writes back.
 * Most handlers first read the controls into m_data with DataExchange(true), so values typed
 * elsewhere survive, then change m_data and write it back with false. The hardware search reopens
 * the Chronzet link on each candidate port and stores the port setting directly. External-program
 * rows map to settings and finder functions by row index. The space-bar calibration measures
 * key-repeat timing from three captured key events in shared static state.
 */
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Timing/Digital.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"

#include <cstring>

namespace {

struct structProgramRow
{
    // Text number of the row's label, looked up through AppContext().GetText and also used as the
    // label control's text.
    int nLabelText;
    // Member function that FindProgram calls on the CExternalProgram instance to propose a path
    // for the row.
    std::string (CExternalProgram::*pfnFinder)();
};

// Row i here, ProgramSetting(i), m_data.arrPrograms[i] and the control ids IDC_PGM_PROGRAM_*+i all
// stand for the same program, so these orders must stay aligned.
const structProgramRow kPrograms[PGM_PROGRAM_COUNT] = {
    {544, &CExternalProgram::DefaultNotepad},    {545, &CExternalProgram::FindSpreadsheet},
    {546, &CExternalProgram::FindBrowser},       {547, &CExternalProgram::FindHtmlEditor},
    {554, &CExternalProgram::DefaultUserEntry},  {555, &CExternalProgram::DefaultUserStats},
    {605, &CExternalProgram::DefaultVideoPlayer},
};

// The seven "Programs" settings, in row order.
CPersistCString* ProgramSetting(int nProgram)
{
    CPersistCString* arr[PGM_PROGRAM_COUNT] = {&g_pSettings->Notepad,    &g_pSettings->Excel,
                                               &g_pSettings->Browser,    &g_pSettings->HTMLEditor,
                                               &g_pSettings->UserEntry,  &g_pSettings->UserStats,
                                               &g_pSettings->Video};
    // Rebuilt on each call from the global settings; nProgram is not checked here, so callers keep
    // it within 0..PGM_PROGRAM_COUNT-1.
    return arr[nProgram];
}

}  // namespace

structSpacebarCalibration& SpacebarCalibration()
{
    // A single calibration state shared by every dialog instance and kept between openings; the
    // calibration button resets its count, Spacebar fills it and FinishCalibration reads it.
    static structSpacebarCalibration s_calibration;
    return s_calibration;
}

const std::vector<structControlDef>& PgmSetupDlgControlTable()
{
    using K = EControlKind;
    // Built once by the lambda on the first call; later calls return the same vector.
    static const std::vector<structControlDef> table = [] {
        std::vector<structControlDef> t = {
            // Program information.
            {IDC_PGM_GROUP_INFO, K::GroupBox, 7, 4, 198, 74, 221, nullptr, 0},
            {IDC_PGM_VERSION, K::Label, 14, 16, 184, 9, 0, "", 0},
            {IDC_PGM_BASE_FOLDER, K::Label, 14, 28, 184, 20, 0, "", BXS_MULTILINE},
            {IDC_PGM_CONTACT, K::Label, 14, 50, 184, 24, 0, "Race management and lap timing for slot-car clubs.",
             BXS_MULTILINE},
            // External connections.
            {IDC_PGM_GROUP_CONNECT, K::GroupBox, 7, 82, 198, 92, 222, nullptr, 0},
            {IDC_PGM_PORT_LABEL, K::Label, 14, 94, 118, 18, 223, nullptr, BXS_MULTILINE},
            {IDC_COMBO_PORT, K::ExtendedComboBox, 136, 93, 62, 100, 0, nullptr, 0},
            {IDC_BUTTON_SEARCH_HW, K::PushButton, 136, 109, 62, 13, 308, nullptr, 0},
            {IDC_PGM_BOOT_LABEL, K::Label, 14, 118, 118, 9, 225, nullptr, 0},
            {IDC_PGM_BOOT_TEXT, K::Edit, 14, 128, 184, 12, 0, "", BXS_READONLY},
            {IDC_PGM_DECODING_LABEL, K::Label, 14, 148, 40, 9, 0, "Decoding", 0},
            {IDC_COMBO_DECODING, K::ExtendedComboBox, 56, 146, 80, 100, 0, nullptr, 0},
            {IDC_CHECK_COM_LOCK, K::CheckBox, 142, 147, 58, 10, 716, nullptr, 0},
            // Other.
            {IDC_PGM_GROUP_OTHER, K::GroupBox, 7, 178, 198, 118, 229, nullptr, 0},
            {IDC_PGM_LANGUAGE_LABEL, K::Label, 14, 192, 40, 9, 230, nullptr, 0},
            {IDC_EDIT_LANGUAGE, K::Edit, 56, 190, 90, 12, 0, "", BXS_READONLY},
            {IDC_BUTTON_CHANGE_LANGUAGE, K::PushButton, 150, 189, 48, 13, 307, nullptr, 0},
            {IDC_PGM_LANGUAGE_HINT, K::Label, 14, 205, 184, 18, 540, nullptr, BXS_MULTILINE},
            {IDC_CHECK_12HOUR_CLOCK, K::CheckBox, 14, 224, 86, 10, 551, nullptr, 0},
            {IDC_CHECK_4DECIMALS, K::CheckBox, 101, 224, 102, 10, 759, nullptr, 0},
            {IDC_CHECK_US_MEASURES, K::CheckBox, 14, 237, 184, 10, 674, nullptr, 0},
            {IDC_PGM_LAYOUT_LABEL, K::Label, 14, 254, 72, 9, 587, nullptr, 0},
            {IDC_COMBO_LAYOUT, K::ExtendedComboBox, 90, 252, 108, 100, 0, nullptr, 0},
            {IDC_BUTTON_SPACEBAR_CALIBRATION, K::PushButton, 14, 270, 80, 14, 582, nullptr, 0},
            {IDC_SPACEBAR_INFO, K::Label, 98, 268, 100, 24, 0, "", BXS_MULTILINE},
            // External programs: one row each.
            {IDC_PGM_GROUP_PROGRAMS, K::GroupBox, 212, 4, 201, 262, 543, nullptr, 0},
        };
        for (int i = 0; i < PGM_PROGRAM_COUNT; ++i) {
            // Rows are 35 units apart: row 0 sits at y 16 and row 6 at y 226, whose buttons end at
            // y 249, inside the group box that ends at 266.
            const int y = 16 + i * 35;
            AppendRows(t, {
                {IDC_PGM_PROGRAM_LABEL + i, K::Label, 219, y, 150, 9, kPrograms[i].nLabelText, nullptr, 0},
                {IDC_PGM_PROGRAM_EDIT + i, K::Edit, 219, y + 11, 132, 12, 0, "", 0},
                {IDC_PGM_PROGRAM_SEARCH + i, K::PushButton, 354, y + 10, 36, 13, 308, nullptr, 0},
                {IDC_PGM_PROGRAM_PICK + i, K::PushButton, 393, y + 10, 14, 13, 0, "...", 0},
            });
        }
        // The OK, Cancel and help buttons come last, after all program rows.
        AppendRows(t, {
            {IDOK, K::ColorButton, 222, 276, 56, 16, TXT_OK, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 286, 276, 56, 16, TXT_CANCEL, nullptr, 0},
            {IDC_PGM_HELP, K::ColorButton, 350, 276, 56, 16, 4, nullptr, 0},
        });
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------- rules

bool CPgmSetupDlgLogic::BootTextMatches(const std::string& strBootText)
{
    const size_t nMark = std::strlen(PGMSETUP_BOOT_MARK);
    // A prefix test: the boot text must begin with the mark, and a text shorter than the mark
    // never matches.
    return strBootText.size() >= nMark && strBootText.compare(0, nMark, PGMSETUP_BOOT_MARK) == 0;
}

std::string CPgmSetupDlgLogic::LanguageFromPath(const std::string& strPath)
{
    // The folder of the file (the text before its last '/'), then that
    // folder's own name.
    return NameOf(FolderOfWithoutSlash(strPath));
}

int CPgmSetupDlgLogic::LayoutIndex(const std::string& strStored, const std::vector<std::string>& arrItems)
{
    // A stored text beginning with '1' or '2' picks the first or second entry when the list has
    // one. Otherwise the first entry beginning with the stored text wins, so an empty stored text
    // picks the first entry; no match gives -1.
    if (!strStored.empty() && strStored[0] == '1' && arrItems.size() > 0) return 0;
    if (!strStored.empty() && strStored[0] == '2' && arrItems.size() > 1) return 1;
    for (size_t i = 0; i < arrItems.size(); ++i)
        if (arrItems[i].compare(0, strStored.size(), strStored) == 0) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> CPgmSetupDlgLogic::DecoderTexts()
{
    std::vector<std::string> arr;
    const CDigital* pDigital = CDigital::GetInstance();
    // With no decoder modes the list is empty, and ShowDecoderList then hides the combo box and
    // its label.
    if (!pDigital->bDecoderModes) return arr;
    // "Analog" always leads the list; each other mode follows only when the device reports it.
    arr.push_back("Analog");
    if (pDigital->bAnalogInverted) arr.push_back("Analog Inverted");
    if (pDigital->bSSD) arr.push_back("SSD");
    if (pDigital->bCarreraDigital) arr.push_back("Carrera Digital");
    if (pDigital->bMAGRacing) arr.push_back("MAG-Racing");
    return arr;
}

int CPgmSetupDlgLogic::ProgramLabelText(int nProgram) { return kPrograms[nProgram].nLabelText; }

// ---------------------------------------------------------------- opening and OK

void CPgmSetupDlgLogic::PopulateDialogData()
{
    TRACE_ENTER();
    m_data.strPort = g_pSettings->COM_A.Get();
    // Kept so AcceptDialogData can see a port change even when the hardware search has already
    // written the new port into COM_A.
    m_strPortAtOpening = m_data.strPort;
    // Booleans become 0 or 1 ints, the form the check boxes exchange.
    m_data.bComLock = g_pSettings->ComLock.Get() ? 1 : 0;
    m_data.strLanguage = g_pSettings->Language.Get();
    m_data.b12HourClock = g_pSettings->Key12HourClock.Get() ? 1 : 0;
    m_data.bFourDecimals = g_pSettings->ShowTimeWith4Decimals.Get() ? 1 : 0;
    m_data.bUSMeasures = g_pSettings->USMessures.Get() ? 1 : 0;
    m_data.strDecoding = g_pSettings->Decoding.Get();
    m_data.strLayout = g_pSettings->Layout.Get();
    // The boot text comes from the link, not from the settings.
    m_data.strBootText = CChronzet::GetInstance()->GetBootText();
    for (int i = 0; i < PGM_PROGRAM_COUNT; ++i) m_data.arrPrograms[static_cast<size_t>(i)] = ProgramSetting(i)->Get();
}

void CPgmSetupDlgLogic::OnInitDialog(IPgmSetupDlgView& view)
{
    TRACE_ENTER();
    // 1. The members and the information lines.
    PopulateDialogData();
    view.SetText(IDC_PGM_BASE_FOLDER, "Base Folder: " + AppContext().GetDataPath());
    view.SetText(IDC_PGM_VERSION, "Brexovant " + AppContext().GetVersion());
    // 2. The ports present to choose from; the decoder list, as the device allows.
    view.SetListItems(IDC_COMBO_PORT, CChronzet::PortChoices());
    ShowDecoderList(view);
    // 3. Four decimals only with a timer that counts 10000 ticks a second.
    view.SetControlState(IDC_CHECK_4DECIMALS,
                         CChronzet::GetInstance()->HasHighResolution() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    // 4. The layout list; the stored layout chooses its entry.
    const std::vector<std::string> arrLayouts = {AppContext().GetText(TXT_PGM_LAYOUT_CLASSIC), AppContext().GetText(TXT_PGM_LAYOUT_FILL)};
    view.SetListItems(IDC_COMBO_LAYOUT, arrLayouts);
    const int nLayout = LayoutIndex(m_data.strLayout, arrLayouts);
    // The stored text is replaced by the list's own entry text so the exchange selects that entry;
    // with -1 the stored text stays as it was.
    if (nLayout >= 0) m_data.strLayout = arrLayouts[static_cast<size_t>(nLayout)];
    // 5. The members onto the controls.
    view.DataExchange(m_data, false);
}

void CPgmSetupDlgLogic::ShowDecoderList(IPgmSetupDlgView& view)
{
    const std::vector<std::string> arrDecoders = DecoderTexts();
    view.SetListItems(IDC_COMBO_DECODING, arrDecoders);
    const int nState = arrDecoders.empty() ? CONTROL_HIDDEN : CONTROL_ENABLED;
    view.SetControlState(IDC_COMBO_DECODING, nState);
    view.SetControlState(IDC_PGM_DECODING_LABEL, nState);
}

void CPgmSetupDlgLogic::AcceptDialogData()
{
    TRACE_ENTER();
    // Cleared on each call, so the flag reflects only this OK.
    m_bRestartNeeded = false;
    {
        // The braces end the batch object's scope before Flush runs.
        CIniBatch batch(g_pSettings->GetIniFile());
        g_pSettings->COM_A.Set(m_data.strPort);
        // Compared with the port at opening rather than with Set's result, because the hardware
        // search stores ports into COM_A itself.
        if (m_data.strPort != m_strPortAtOpening) m_bRestartNeeded = true;
        // The language, the four-decimals choice, the decoding and the layout mark a restart
        // whenever their Set returns true.
        if (g_pSettings->Language.Set(m_data.strLanguage)) m_bRestartNeeded = true;
        g_pSettings->ComLock.Set(m_data.bComLock != 0);
        g_pSettings->Key12HourClock.Set(m_data.b12HourClock != 0);
        if (g_pSettings->ShowTimeWith4Decimals.Set(m_data.bFourDecimals != 0)) m_bRestartNeeded = true;
        g_pSettings->USMessures.Set(m_data.bUSMeasures != 0);
        if (g_pSettings->Decoding.Set(m_data.strDecoding)) m_bRestartNeeded = true;
        if (g_pSettings->Layout.Set(m_data.strLayout)) m_bRestartNeeded = true;
        for (int i = 0; i < PGM_PROGRAM_COUNT; ++i) ProgramSetting(i)->Set(m_data.arrPrograms[static_cast<size_t>(i)]);
    }
    g_pSettings->Flush();
}

void CPgmSetupDlgLogic::OnOk(IPgmSetupDlgView& view)
{
    TRACE_ENTER();
    // Capture stops before the controls are read, so a calibration still running receives no more
    // keys.
    view.StopKeyCapture();
    view.DataExchange(m_data, true);
    AcceptDialogData();
}

void CPgmSetupDlgLogic::OnHelp()
{
    TRACE_ENTER();
    OpenInBrowser(AppContext().GetProgramPath() + PGMSETUP_HELP_PAGE);
}

// ---------------------------------------------------------------- the lap-timer search

void CPgmSetupDlgLogic::OnBnClickedButtonSearchHW(IPgmSetupDlgView& view)
{
    TRACE_ENTER();
    // What was typed in the other fields stays.
    view.DataExchange(m_data, true);
    CChronzet* pLink = CChronzet::GetInstance();
    // Closed before the search so that each candidate port can be opened in turn.
    pLink->Close();
    // The setting as it was before the search, put back when no port matches.
    const std::string strSetting = g_pSettings->COM_A.Get();
    std::vector<std::string> arrTried;
    std::vector<CChronzet::structConnectFailure> arrFailures;
    bool bFound = false;
    for (const std::string& strPort : CChronzet::CandidatePorts(PGMSETUP_SEARCH_PORTS)) {
        arrTried.push_back(strPort);
        // The port is stored before it is tried, so a start-up after a
        // crash here tries it again.
        g_pSettings->COM_A.Set(strPort);
        // Only a port the link opened on is kept: a boot text left by a
        // failed open would leave the link closed.
        if (!pLink->Open(LaneRecords(), true)) {
            // The reasons from every port that would not open are gathered for the final message.
            const auto& arrWhy = pLink->ConnectFailures();
            arrFailures.insert(arrFailures.end(), arrWhy.begin(), arrWhy.end());
            continue;
        }
        const std::string strBoot = pLink->GetBootText();
        // A port that opens but whose boot text lacks the mark is passed over, and the next
        // candidate is tried.
        if (!BootTextMatches(strBoot)) continue;
        m_data.strPort = strPort;
        m_data.strBootText = strBoot;
        // The decoder modes are those of the device found now.
        CDigital::GetInstance()->Refresh();
        ShowDecoderList(view);
        bFound = true;
        // COM_A keeps the found port; on OK, AcceptDialogData sees that it differs from the port
        // at opening and asks for a restart.
        break;
    }
    if (!bFound) {
        // Nothing found changes nothing: the setting stays as it was, the
        // link goes back to its port (or to the simulator when that port
        // cannot be opened either, as at start-up), and the user is told.
        g_pSettings->COM_A.Set(strSetting);
        if (!pLink->Open(LaneRecords(), true)) pLink->Connect(CChronzet::SIMULATOR_PORT);
        MatchLapTimerPower();
        m_data.strBootText = pLink->GetBootText();
        CDigital::GetInstance()->Refresh();
        ShowDecoderList(view);
        view.DataExchange(m_data, false);
        CChronzet::WriteFailuresToStderr(arrFailures);
        BxMessageBox(NothingFoundText(arrTried, arrFailures));
        return;
    }
    MatchLapTimerPower();
    view.DataExchange(m_data, false);
}

void CPgmSetupDlgLogic::MatchLapTimerPower()
{
    // The device opened now holds whatever its relays came up with: its
    // power is made what the race holds, as after any return of the lap timer.
    CPowerRelay::GetInstance()->MatchDevice();
}

std::string CPgmSetupDlgLogic::NothingFoundText(const std::vector<std::string>& arrTried,
                                                const std::vector<CChronzet::structConnectFailure>& arrFailures)
{
    std::string strText = AppContext().GetText(334);  // "- No Chronzet found -"
    // One line for each tried port, in the order they were tried.
    for (const std::string& strPort : arrTried) strText += "\n" + CChronzet::PortDescription(strPort);
    // Why the ports that would not open failed, and the mend, as at start-up.
    const std::string strReasons = CChronzet::FailureLines(arrFailures);
    // The reasons are added only when there are some, which also keeps size() - 1 from wrapping on
    // an empty text; their last character is left off.
    if (!strReasons.empty()) strText += "\n\n" + strReasons.substr(0, strReasons.size() - 1);
    return strText;
}

// Null when no engine exists; the link's Open receives it as it is.
structLane* CPgmSetupDlgLogic::LaneRecords() { return g_pEngine ? g_pEngine->m_lanes : nullptr; }

// ---------------------------------------------------------------- language and programs

void CPgmSetupDlgLogic::OnBnClickedButtonChangeLanguage(IPgmSetupDlgView& view)
{
    TRACE_ENTER();
    // The controls are read first so that other edits survive the write-back below.
    view.DataExchange(m_data, true);
    const std::string strPath = view.ChooseFile("Language", AppContext().GetText(TXT_PGM_LANGUAGE_TITLE), "All Files (*.txt)|*.txt||");
    // Cancel gives an empty path and leaves everything unchanged.
    if (strPath.empty()) return;
    // The dictionary is loaded at the next start (the restart-needed flag).
    m_data.strLanguage = LanguageFromPath(strPath);
    view.DataExchange(m_data, false);
}

void CPgmSetupDlgLogic::OnBnClickedButtonSearchProgram(IPgmSetupDlgView& view, int nProgram)
{
    TRACE_ENTER();
    // Out-of-range rows are ignored, which keeps kPrograms, ProgramSetting and arrPrograms within
    // their arrays.
    if (nProgram < 0 || nProgram >= PGM_PROGRAM_COUNT) return;
    view.DataExchange(m_data, true);
    m_data.arrPrograms[static_cast<size_t>(nProgram)] = FindProgram(nProgram);
    view.DataExchange(m_data, false);
}

void CPgmSetupDlgLogic::OnBnClickedButtonPickProgram(IPgmSetupDlgView& view, int nProgram)
{
    TRACE_ENTER();
    if (nProgram < 0 || nProgram >= PGM_PROGRAM_COUNT) return;
    view.DataExchange(m_data, true);
    // The dialog title is the "select" text, a space, then the row's label text.
    const std::string strTitle = AppContext().GetText(TXT_PGM_SELECT) + " " + AppContext().GetText(ProgramLabelText(nProgram));
    const std::string strPath = view.ChooseFile("ProgramSelection", strTitle, "Program|*|All Files (*.*)|*.*||");
    if (strPath.empty()) return;
    // The folder is remembered only for a chosen file, under the same key that ChooseFile used.
    RememberFileDialogFolder(strPath, "ProgramSelection");
    m_data.arrPrograms[static_cast<size_t>(nProgram)] = strPath;
    view.DataExchange(m_data, false);
}

std::string CPgmSetupDlgLogic::FindProgram(int nProgram)
{
    // Calls the row's member function pointer on the CExternalProgram instance.
    return (CExternalProgram::GetInstance()->*kPrograms[nProgram].pfnFinder)();
}

void CPgmSetupDlgLogic::OpenInBrowser(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}

// ---------------------------------------------------------------- the space-bar calibration

void CPgmSetupDlgLogic::OnBnClickedButtonSpacebarCalibration(IPgmSetupDlgView& view)
{
    TRACE_ENTER();
    // Restarts the count while nPrevious keeps the time of the last earlier event, so the first
    // interval it yields is not stored.
    SpacebarCalibration().nEvents = 0;
    view.StartKeyCapture();
    view.SetText(IDC_SPACEBAR_INFO, AppContext().GetText(TXT_PGM_SPACEBAR_PRESS));
    view.SetFocusTo(IDC_EDIT_LANGUAGE);
}

void CPgmSetupDlgLogic::Spacebar(IPgmSetupDlgView& view, uint32_t nNow)
{
    structSpacebarCalibration& c = SpacebarCalibration();
    // The first interval reaches back to an older event; the second is the
    // auto-repeat delay, the third the repeat interval.
    const int nInterval = static_cast<int>(nNow - c.nPrevious);
    c.nPrevious = nNow;
    // After three events only nPrevious is updated.
    if (c.nEvents >= 3) return;
    c.nIntervals[c.nEvents++] = nInterval;
    // Example: after an older event, presses at 1000, 1500 and 1533 store a delay of 500 and a
    // repeat of 33.
    if (c.nEvents < 3) return;
    view.StopKeyCapture();
    g_pSettings->SpacebarDelay.Set(c.nIntervals[1]);
    g_pSettings->SpacebarRepeat.Set(c.nIntervals[2]);
    view.SetText(IDC_SPACEBAR_INFO, AppContext().GetText(TXT_PGM_SPACEBAR_RELEASE));
    view.ScheduleCalibrationDone(PGMSETUP_CALIBRATION_DONE_MS);
}

void CPgmSetupDlgLogic::FinishCalibration(IPgmSetupDlgView& view)
{
    const structSpacebarCalibration& c = SpacebarCalibration();
    // Shows the same two intervals that Spacebar stored in the settings.
    view.SetText(IDC_SPACEBAR_INFO, CUtil::FormatC("Done: Delay=%d Repeat=%d", c.nIntervals[1], c.nIntervals[2]));
}
