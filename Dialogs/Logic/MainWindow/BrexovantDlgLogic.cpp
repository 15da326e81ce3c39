#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/EngineInbox.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileCopyBatch.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/HTTP.h"
#include "Transfer/KeptPages.h"
#include "Transfer/Publish.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

const char* const g_arrFactorySetups[5] = {"Challenge Cup", "Club race", "Free Practice", "Quick And Dirty",
                                           "Timed Practice"};

namespace {
// The shipped media the program shows from the data folder (the high-score
// list's waving flag).
const char* const kShippedMedia[] = {"WavingFlag.gif"};

// Whether the program folder holds what a first start copies.
bool HasShippedFiles(const std::string& strProgram)
{
    for (const char* pszName : g_arrFactorySetups)
        if (!FileExists(strProgram + "Setups/Factory setups/" + pszName)) return false;
    return FileExists(strProgram + "MultiMedia/Factory/");
}

// What a first start without the shipped files says.
std::string NoShippedFilesText(const std::vector<std::string>& folders, const std::string& strData)
{
    std::string strText = "Brexovant cannot find its own files (factory race setups, web templates, language and "
                          "sounds). It looked in:\n";
    for (const std::string& strFolder : folders) strText += strFolder + "\n";
    return strText + "\nThe program runs without them. Install it whole and start it again: the factory race setups "
                     "are then copied into " + strData + ".";
}

// What a first start says when its copies could not all be made.
std::string FirstStartFailedText(const std::string& strPath, int nError, const std::string& strData)
{
    return "Brexovant could not put its own files (factory race setups, web templates, images) into its data "
           "folder " +
           ToNativePath(strData) + ":\n\n" + ToNativePath(strPath) + "\n" + std::strerror(nError) +
           "\n\nThe program runs without the files that are missing. Make room on the disk or allow writing "
           "there, then start Brexovant again: it copies them at the next start.";
}
}  // namespace

// ---------------------------------------------------------------- logic

CBrexovantDlgLogic::CBrexovantDlgLogic(IMainDlgSurface& surface, CEngine& engine, CMainDlgServices& services)
    : m_surface(surface), m_engine(engine), m_services(services)
{
}

CBrexovantDlgLogic::~CBrexovantDlgLogic()
{
    StopVersionCheck();
}

void CBrexovantDlgLogic::InitDialog()
{
    TRACE_ENTER();
    // A first start's settings, its mark among them, land in one write at the
    // end of the start-up, after its copies are on the disk.
    std::optional<CIniBatch> firstStartSettings;
    if (!g_pSettings->FirstTime.Get()) firstStartSettings.emplace(m_engine.GetIniFileName());
    // Default face of the display fields; an empty setting keeps the shipped face.
    if (!g_pSettings->DefaultFont.Get().empty()) m_surface.SetDefaultFontName(g_pSettings->DefaultFont.Get());
    // Button faces and the message area.
    m_surface.SetButtonColors(IDC_HELP_BUTTON, 0, CLR_MAIN_HELP_FACE);
    m_surface.SetButtonColors(IDC_START, 0, CLR_MAIN_START_FACE);
    m_surface.SetButtonColors(IDC_RESET, 0, CLR_MAIN_RESET_FACE);
    m_surface.SetBkColor(IDC_MESSAGE, CLR_MAIN_MESSAGE);
    m_surface.SetSizing(IDC_MESSAGE, 1, -1);
    m_surface.SetButtonColors(IDC_RACE_HISTORY, 0, CLR_MAIN_HISTORY);
    for (int i = 0; i < MAIN_DLG_LANES; ++i) m_surface.SetButtonColors(MainLaneIds(i).nSimulation, 0, CLR_MAIN_SIMULATION);

    VersionAdjustment_FixMeUp();
    // Shipped web files missing from the data folder are put there at every
    // start, so the publisher and the web-site set-up find them.
    CPublish::CopyShippedFiles(m_engine.GetProgramPath());
    m_services.CreatePublisher();
    m_engine.OpenTimingLink();
    SetProgramTitel();
    InitialStyling();
    EnableZoneCorrection(false);
    TrackTestButtonEnable(false);

    // Race clock: time of day, remaining time or elapsed.
    CWatch* pWatch = CWatch::GetInstance();
    if (m_services.ShowsTimeOfDay()) pWatch->SetDisplayMode(CWatch::eDisplayWallClock);
    else if (g_pSettings->RaceDurationStyle.Get() == 0) pWatch->SetDisplayMode(CWatch::eDisplayRemaining);
    else pWatch->SetDisplayMode(CWatch::eDisplayElapsed);

    m_services.CreateScoreBoard();
    m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());

    // An interrupted race may be resumed from its latest checkpoint, when one
    // of this race is there; the offer says what it goes back to. A latest
    // header that is there but cannot be read is kept as NAME.bad, and the
    // director is told which race could not be offered and chooses an
    // earlier checkpoint or the reset: nothing is cleared before that.
    const bool bInProgress = g_pSettings->RaceInProgress.Get();
    const std::string strDamaged =
        bInProgress ? m_services.SetAsideDamagedSlot(g_pSettings->CheckPointLatest.Get()) : std::string();
    const std::string strResume =
        bInProgress && strDamaged.empty() ? m_services.DescribeResume(g_pSettings->CheckPointLatest.Get()) : std::string();
    int nChosen = 0;
    if (!strDamaged.empty()) {
        if (BxMessageBox(NotOfferedText(strDamaged), MB_OKCANCEL | MB_ICONWARNING) == IDOK &&
            m_services.RunCheckPointDialog(nChosen)) {
            RecoverRace(nChosen);
        } else {
            ResetFunction(true);
            SetupMainDisplay();
        }
    } else if (!strResume.empty() && BxMessageBox(DictionaryText(541) + "\n\n" + strResume, MB_OKCANCEL) == IDOK) {
        RecoverRace(g_pSettings->CheckPointLatest.Get());
    } else {
        ResetFunction(true);
        SetupMainDisplay();
    }

    m_bHeatAndClassButtons = true;
    if (m_engine.bSimulation) {
        SetControlState(IDC_SIM_ON, CONTROL_ENABLED);
        SetControlState(IDC_TRACK, CONTROL_ENABLED);
        SetControlState(IDC_SIM_SETTINGS, CONTROL_ENABLED);
    }
    const std::string strLayout = g_pSettings->Layout.Get();
    if (!strLayout.empty() && strLayout[0] == '2') RepositionButtons();
}

void CBrexovantDlgLogic::RecoverRace(int nSlot)
{
    TRACE_ENTER();
    m_services.RestoreCheckPoint(nSlot);
    ShowStageDrivers();
    if (m_engine.GetRaceType() != eRaceTypeTimeSeller)
        for (int i = 0; i < TrackLaneCount(); ++i) RefillTotalField(i);
    SetupMainDisplay();
    m_surface.SetTextColor(IDC_EVENT_TITLE, CLR_MAIN_RESTART);
    m_surface.SetSizing(IDC_EVENT_TITLE, 2, -1);
    m_surface.SetText(IDC_EVENT_TITLE, DictionaryText(542));
}

std::string CBrexovantDlgLogic::NotOfferedText(const std::string& strDamaged) const
{
    // The race as the settings last saved it: its number, type and position.
    const std::string strGap = "   ";
    const std::string strRace = g_pSettings->RaceType.Get() + "\n" + DictionaryText(399) + "=" +
                                std::to_string(g_pSettings->RaceNumber.Get()) + strGap + DictionaryText(197) + "=" +
                                std::to_string(g_pSettings->Round.Get()) + strGap + DictionaryText(190) + "=" +
                                std::to_string(g_pSettings->Heat.Get()) + strGap + DictionaryText(191) + "=" +
                                std::to_string(g_pSettings->Stint.Get());
    return "It appears that you was in the middle of a race, but it cannot be offered for recovery at last lane "
           "change:\n\n" +
           strRace + "\n\nIts latest checkpoint could not be read:\n" + strDamaged +
           "\n\nNo result has been cleared.\nClick on OK to choose an earlier checkpoint of the race.\nClick on "
           "CANCEL to reset Brexovant.";
}

void CBrexovantDlgLogic::VersionAdjustment_FixMeUp()
{
    TRACE_ENTER();
    const std::string strData = m_engine.GetDataPath();
    if (!g_pSettings->FirstTime.Get()) FirstStart();
    // The shipped media the program shows from the data folder (the
    // high-score list's waving flag) are put there when missing.
    {
        std::error_code ec;
        std::filesystem::create_directories(strData + "MultiMedia", ec);
        for (const char* pszName : kShippedMedia)
            CopyFileIfMissing(m_engine.GetProgramPath() + "MultiMedia/" + pszName, strData + "MultiMedia/" + pszName);
    }
    while (g_pSettings->AutoConvertStep.Get() < 2) {
        switch (g_pSettings->AutoConvertStep.Get()) {
        case 0: {
            std::error_code ec;
            std::filesystem::rename(strData + "Results", strData + "WebMirror", ec);  // a failure is no matter
            const std::string strFolder = g_pSettings->FTPAutoFilename.GetFolder();
            if (!strFolder.empty()) {
                g_pSettings->FTPHomePath.Set(strFolder);
                g_pSettings->FTPAutoFilename.Set(g_pSettings->FTPAutoFilename.GetFileName());
                BxMessageBox("Version update: Your ZeruRudado FTP logon data has been restructured.\n"
                             "You might want to have a look at the WEB Publish dialog");
            }
            g_pSettings->AutoConvertStep.Set(1);
            break;
        }
        case 1:
            ResetWindowPlacement(PlacementStore(), m_engine.GetIniFileName(), "WEBPublishDlg");
            g_pSettings->AutoConvertStep.Set(2);
            break;
        default:
            // A negative step from a damaged file starts again from the beginning.
            g_pSettings->AutoConvertStep.Set(0);
            break;
        }
    }
}

void CBrexovantDlgLogic::FirstStart()
{
    TRACE_ENTER();
    const std::string strProgram = m_engine.GetProgramPath();
    const std::string strData = m_engine.GetDataPath();
    // Without the shipped files nothing is copied and the first start stays
    // to be done, by the next start that finds them.
    if (!HasShippedFiles(strProgram)) {
        const std::string strText = NoShippedFilesText(ProgramResourceFolders(), strData);
        TraceLine(strText);
        BxMessageBox(strText, MB_OK | MB_ICONWARNING);
        return;
    }
    m_services.OpenInBrowser(strProgram + "BrexovantHelp/BrexovantHelp_Install.htm");
    // The shipped setups (into the data folder's factory folder, and from
    // there into "Setups/"), web files and templates and the waving flag,
    // made together: each copy whole, all of them put on the disk at once.
    // The first start counts as done only after that, so a start stopped
    // before makes the copies still missing at the next one; what is already
    // there (a club's own setup) stays. An empty file in the way is the
    // stand-in a start without the shipped files left, and is replaced.
    CFileCopyBatch copies(true);
    for (const char* pszName : g_arrFactorySetups) {
        copies.Add(strProgram + "Setups/Factory setups/" + pszName, strData + "Setups/Factory setups/" + pszName);
        copies.Add(strData + "Setups/Factory setups/" + pszName, strData + "Setups/" + pszName);
    }
    CPublish::AddShippedCopies(copies, strProgram);
    for (const char* pszName : kShippedMedia)
        copies.Add(strProgram + "MultiMedia/" + pszName, strData + "MultiMedia/" + pszName);
    // A copy that failed (a full disk, a folder that may not be written)
    // leaves the first start to be done by the next start, and is told.
    if (!copies.Commit()) {
        const std::string strText = FirstStartFailedText(copies.FailedPath(), copies.FailedError(), strData);
        TraceLine(strText);
        BxMessageBox(strText, MB_OK | MB_ICONWARNING);
        return;
    }
    g_pSettings->FirstTime.Set(true);
}

bool CBrexovantDlgLogic::ConfirmExit()
{
    TRACE_ENTER();
    return BxMessageBox(ExitQuestion(), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

std::string CBrexovantDlgLogic::ExitQuestion()
{
    // Pages the web server has not taken yet are named: they are kept on
    // disk and go out at the next start.
    std::string strQuestion = DictionaryText(69);
    CFTPProcessor* pQueue = CFTPProcessor::PeekInstance();
    const std::string strWaiting = CKeptPages::WaitingText(pQueue ? pQueue->WaitingCount() : 0);
    if (!strWaiting.empty()) strQuestion += "\n\n" + strWaiting;
    return strQuestion;
}

void CBrexovantDlgLogic::PostNcDestroy()
{
    TRACE_ENTER();
    if (g_pSettings->ReversedPowerRelay.Get()) m_services.PowerOn(0xFF, 1);
    else m_services.PowerOff(0xFF, 0);
    m_engine.Shutdown();
}

// ---------------------------------------------------------------- display

void CBrexovantDlgLogic::InitialStyling()
{
    TRACE_ENTER();
    for (int nId : {IDC_TITLE_BACKGROUND, IDC_EVENT_TITLE, IDC_HEAT, IDC_CLASS, IDC_RACE_CLOCK, IDC_AMPM, IDC_RACE_STATE})
        m_surface.SetBkColor(nId, CLR_MAIN_TITLE);
    for (int nId : {IDC_HEAT, IDC_CLASS, IDC_RACE_CLOCK, IDC_RACE_STATE}) m_surface.SetSizing(nId, 1, -1);
    m_surface.SetSizing(IDC_AMPM, 2, 2);
    for (int nId : {IDC_HEADER_BACKGROUND, IDC_HEADER_LANE, IDC_HEADER_NAME, IDC_HEADER_POSITION, IDC_HEADER_LAPS,
                    IDC_HEADER_TOTAL, IDC_HEADER_LAPTIME, IDC_HEADER_BEST})
        m_surface.SetBkColor(nId, CLR_MAIN_HEADER);

    const int nLanes = TrackLaneCount();
    CLaneColours* pColours = CLaneColours::GetInstance();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        if (i >= nLanes) {
            for (int nId : {ids.nRow, ids.nNumber, ids.nName, ids.nPosition, ids.nLaps, ids.nTotal, ids.nLapList,
                            ids.nLapTime, ids.nBest, ids.nRecord, ids.nCancelBest, ids.nEraseRecord, ids.nSimulation})
                SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        const COLORREF clrLane = static_cast<COLORREF>(pColours->GetColour(i));
        for (int nId : {ids.nRow, ids.nNumber, ids.nPosition, ids.nName}) m_surface.SetBkColor(nId, clrLane);
        m_surface.SetText(ids.nNumber, CUtil::FormatC("%d", i + 1));
        m_surface.SetItalic(ids.nPosition, true);
        LetRaceManagerDisplayName(std::string(), i);
        for (int nId : {ids.nLaps, ids.nTotal}) {
            m_surface.SetBkColor(nId, CLR_MAIN_REST);
            m_surface.SetSizing(nId, 1, -1);
        }
        m_surface.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
        m_surface.SetTextColor(ids.nLapTime, 0);
        m_surface.SetSizing(ids.nLapTime, 1, -1);
        m_surface.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
        m_surface.SetSizing(ids.nLapList, 2, 0);
        m_surface.SetBold(ids.nLapList, true);
        m_surface.SetSmallerSubLines(ids.nLapList, true);
        SetControlState(ids.nLapList, CONTROL_HIDDEN);
        m_surface.SetBkColor(ids.nBest, CLR_MAIN_TIME);
        m_surface.SetSizing(ids.nBest, bVelocity ? 2 : 1, -1);
        m_surface.SetTextColor(ids.nRecord, 0);
        m_surface.SetBkColor(ids.nRecord, clrLane);
        m_surface.SetSizing(ids.nRecord, 2, 14);
        m_surface.SetBold(ids.nRecord, true);
        m_surface.SetSmallerSubLines(ids.nRecord, true);
        SetControlState(ids.nCancelBest, CONTROL_ENABLED);
        if (m_engine.bSimulation) SetControlState(ids.nSimulation, CONTROL_ENABLED);
        if (pActive->IsLaneInactive(i))
            for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nLapList}) SetControlState(nId, CONTROL_HIDDEN);
    }
    SetControlState(IDC_MESSAGE, CONTROL_HIDDEN);
    m_surface.SetSizing(IDC_EVENT_TITLE, 1, -1);
    m_surface.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    // Fit widths count digits, the widest characters of times and counts.
    // "Lane" is as wide as four of them, so fitted to four it would fill its
    // field to the edge and run into "Name" beside it: it gets one more.
    const struct { int nId, nFit; } arrHeaders[] = {
        {IDC_HEADER_LANE, 5}, {IDC_HEADER_NAME, 12}, {IDC_HEADER_POSITION, 8}, {IDC_HEADER_LAPS, 12},
        {IDC_HEADER_BEST, 11}};
    for (const auto& h : arrHeaders) m_surface.SetSizing(h.nId, 1, h.nFit);
    m_surface.SetSizing(IDC_HEADER_TOTAL, 1, 12);
    m_surface.SetSizing(IDC_HEADER_LAPTIME, 1, 12);
    MainScreenTimeOrTimeListLayout();
}

void CBrexovantDlgLogic::HintSimulatedLaps()
{
    if (!m_engine.bSimulation || CSimulation::GetInstance()->bSimRunning.load()) return;
    if (!m_bSimulatedLapsHint) {
        m_strMessageBeforeHint = m_surface.GetText(IDC_MESSAGE);
        m_bMessageShownBeforeHint = m_surface.IsControlVisible(IDC_MESSAGE);
        m_bSimulatedLapsHint = true;
    }
    // The button's caption as the window shows it, on one line.
    std::string strButton = DictionaryText(48);
    std::replace(strButton.begin(), strButton.end(), '\n', ' ');
    m_surface.SetText(IDC_MESSAGE, DictionaryText(680) + ": '" + strButton + "' starts the simulated laps");
    SetControlState(IDC_MESSAGE, CONTROL_ENABLED);
}

void CBrexovantDlgLogic::EndSimulatedLapsHint()
{
    if (!m_bSimulatedLapsHint) return;
    m_bSimulatedLapsHint = false;
    m_surface.SetText(IDC_MESSAGE, m_strMessageBeforeHint);
    SetControlState(IDC_MESSAGE, m_bMessageShownBeforeHint ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::SetupMainDisplay()
{
    TRACE_ENTER();
    m_bSimulatedLapsHint = false;
    DisplayTrackRecords();
    SetControlState(IDC_MESSAGE, CONTROL_HIDDEN);
    m_surface.SetText(IDC_MESSAGE, std::string());
    m_surface.SetSizing(IDC_MESSAGE, 1, -1);
    m_surface.SetText(IDC_RACE_STATE, m_engine.GetRaceStateText());
    MainScreenTimeOrTimeListLayout();
    m_services.FormatSetupMainDisplay(Engine(), *this);
    if (m_strPendingNotice.empty()) return;
    // A notice goes above what the format shows there, a row for each line.
    const std::string strShown = m_surface.IsControlVisible(IDC_MESSAGE) ? m_surface.GetText(IDC_MESSAGE) : std::string();
    const std::string strText = strShown.empty() ? m_strPendingNotice : m_strPendingNotice + "\n" + strShown;
    m_surface.SetSizing(IDC_MESSAGE, 1 + static_cast<int>(std::count(strText.begin(), strText.end(), '\n')), -1);
    m_surface.SetText(IDC_MESSAGE, strText);
    SetControlState(IDC_MESSAGE, CONTROL_ENABLED);
    m_strPendingNotice.clear();
}

void CBrexovantDlgLogic::ApplyRaceSetup(int nChangeImpact)
{
    TRACE_ENTER();
    SetProgramTitel();
    // Only the class changed: its field and the records kept per class.
    if (nChangeImpact == 2) {
        m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());
        TrackRecordStore().Load();
        DisplayTrackRecords();
    }
    // The best-lap fields take a second row for the speed.
    const bool bVelocity = g_pSettings->ShowVelocity.Get();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) m_surface.SetSizing(MainLaneIds(i).nBest, bVelocity ? 2 : 1, -1);
    // The race itself changed: the format, a fresh race and its display.
    if (nChangeImpact == 1) {
        m_engine.SetRaceTypeByName(g_pSettings->RaceType.Get());
        m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());
        TrackRecordStore().Load();
        DisplayTrackRecords();
        ResetFunction(true);
        SetupMainDisplay();
    }
    // Always: the status line, the lane fields of the lanes in use and the
    // scoreboard's headings follow the setup.
    m_surface.SetText(IDC_HEAT, m_services.FormatStatusText());
    m_surface.SetText(IDC_HEADER_BEST, DictionaryText(23));
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bList = m_services.UsesTimeListLayout();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        if (pActive->IsLaneInactive(i)) {
            for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nBest, ids.nLapList})
                SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        for (int nId : {ids.nLaps, ids.nBest}) SetControlState(nId, CONTROL_ENABLED);
        SetControlState(ids.nLapList, bList ? CONTROL_ENABLED : CONTROL_HIDDEN);
        SetControlState(ids.nTotal, bList ? CONTROL_HIDDEN : CONTROL_ENABLED);
        SetControlState(ids.nLapTime, bList ? CONTROL_HIDDEN : CONTROL_ENABLED);
    }
    Scoreboard().UpdateAllScoreBoardHeadings();
}

void CBrexovantDlgLogic::LetRaceManagerDisplayName(const std::string& strName, int nLane)
{
    const int nEntry = nLane >= 0 && nLane < MAIN_DLG_LANES ? m_engine.GetLane(nLane).nEntry : -1;
    DisplayName(nLane, m_services.GetDisplayName(nEntry, strName));
}

void CBrexovantDlgLogic::DisplayName(int nLane, const std::string& strText)
{
    BX_ASSERT(nLane >= 0 && nLane < MAIN_DLG_LANES, "nLane out of bounds");
    const int nId = MainLaneIds(nLane).nName;
    int nLines = 1;
    const std::string strSplit = CEngine::SplitCaption(strText, 11, nLines);
    m_surface.SetSizing(nId, nLines < 1 ? 1 : nLines, -1);
    m_surface.SetVerticalCentre(nId, nLines <= 1);
    m_surface.SetBold(nId, true);
    m_surface.SetText(nId, strSplit);
}

void CBrexovantDlgLogic::ShowLapTime(int nLane, double dSeconds)
{
    BX_ASSERT(nLane >= 0 && nLane < MAIN_DLG_LANES, "nLane out of bounds");
    const structMainLaneIds& ids = MainLaneIds(nLane);
    const std::string strTime = CUtil::FormatLapTime(dSeconds);
    m_surface.SetText(ids.nLapTime, strTime);
    if (!m_services.UsesTimeListLayout()) return;

    const structRect rc = m_surface.GetControlRect(ids.nLapList);
    const int w = rc.Width(), h = rc.Height();
    int nPerRow = 1;
    size_t nMax = 1;
    if (w > 8 * h) {
        m_surface.SetSmallerSubLines(ids.nLapList, false);
        m_surface.SetSizing(ids.nLapList, 1, 0);
        if (h > 0) nPerRow = 25 * w / (60 * h);
        if (nPerRow < 1) nPerRow = 1;
        nMax = static_cast<size_t>(nPerRow);
    } else {
        m_surface.SetSmallerSubLines(ids.nLapList, true);
        m_surface.SetSizing(ids.nLapList, 2, -1);
        if (h > 0) nPerRow = 25 * w / (33 * h);
        if (nPerRow < 1) nPerRow = 1;
        nMax = 2 * static_cast<size_t>(nPerRow);
    }
    std::list<std::string>& lst = m_engine.GetLane(nLane).lstTexts;
    lst.push_front(strTime);
    while (lst.size() > nMax) lst.pop_back();
    std::string strShown;
    int n = 0;
    for (const std::string& s : lst) {
        if (n > 0) strShown += n == nPerRow ? "\n " : "  ";
        strShown += s;
        ++n;
    }
    m_surface.SetText(ids.nLapList, strShown);
}

bool CBrexovantDlgLogic::DisplayPositions(bool bForce)
{
    bool bChanged = false;
    const bool bLive = m_services.HasLivePositions();
    if (bLive && bForce) m_services.UpdateLanePositions();
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        std::string strText;
        if (bLive) {
            const int nPos = m_engine.GetLane(i).nPosition;
            if (nPos <= 0) strText.clear();
            else if (nPos > 8) strText = "-";
            else strText = CUtil::FormatC("%d'", nPos);
        }
        const int nId = MainLaneIds(i).nPosition;
        if (m_surface.GetText(nId) != strText) {
            m_surface.SetText(nId, strText);
            bChanged = true;
        }
    }
    return bChanged;
}

void CBrexovantDlgLogic::DisplayTrackRecords()
{
    TRACE_ENTER();
    CLaneColours* pColours = CLaneColours::GetInstance();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        const bool bNew = (m_engine.nNewTrackRecordMask >> i) & 1;
        m_surface.SetBkColor(ids.nRecord, bNew ? CLR_MAIN_NEW_RECORD : static_cast<COLORREF>(pColours->GetColour(i)));
        m_surface.SetSizing(ids.nRecord, 2, 17);
        const structMainTrackRecord rec = m_services.GetFirstTrackRecord(i);
        m_surface.SetText(ids.nRecord,
                          rec.strDate.empty() ? std::string() : rec.strTimeText + " - " + rec.strDate + "\n" + rec.strName);
        const bool bInvalid = (m_engine.nInvalidLapMask >> i) & 1;
        for (int nId : {ids.nLapTime, ids.nLapList}) {
            m_surface.SetBkColor(nId, bInvalid ? CLR_MAIN_INVALID : CLR_MAIN_TIME);
            m_surface.SetTextColor(nId, 0);
        }
    }
}

void CBrexovantDlgLogic::CalculateAndShowDistance(bool bStore)
{
    if (g_pSettings->TrackSections.Get() < 2) return;
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    const double dMaxFraction = m_engine.GetLastSectionFraction();
    const bool bChallenge = g_pSettings->ChallengeMode.Get();
    for (int i = 0; i < TrackLaneCount(); ++i) {
        CEngine::structLane& lane = m_engine.GetLane(i);
        const double dEst = m_services.EstimateSectionsAtPowerOff(i);
        const double dStint = std::floor(lane.dStintLaps) + dEst;
        double dHeat;
        if (!bChallenge) {
            dHeat = std::floor(lane.dHeatLaps) + dEst;
        } else {
            const double v = (lane.dHeatLaps - std::floor(lane.dHeatLaps)) + dEst;
            if (v - dMaxFraction > static_cast<double>(0.005f))
                dHeat = std::floor(lane.dHeatLaps + 1) + v - (1.0 / m_engine.GetSectionDivisor() + dMaxFraction);
            else
                dHeat = std::floor(lane.dHeatLaps) + v;
        }
        const double dDistance = pMath->Add(dHeat, lane.dCarriedDistance);
        if (bStore) {
            lane.dStintLaps = dStint;
            lane.dHeatLaps = dHeat;
            lane.dDistance = dDistance;
        }
        const structMainLaneIds& ids = MainLaneIds(i);
        m_surface.SetText(ids.nLaps, CUtil::FormatLaps(dStint, false));
        if (m_engine.GetRaceType() == eRaceTypeTimeSeller) continue;
        if (EveryLaneDrivesTheLaps())
            m_surface.SetText(ids.nTotal, lane.bCounting && lane.nFinishPlace > 0 ? CUtil::FormatRaceTime(lane.dStintRaceTime)
                                                                                  : std::string());
        else
            m_surface.SetText(ids.nTotal, CUtil::FormatLaps(dDistance, false));
    }
}

void CBrexovantDlgLogic::ClearPredictionOnMain()
{
    if (!m_engine.IsPredictionShown()) return;
    for (int i = 0; i < MAIN_DLG_LANES; ++i) m_surface.SetText(MainLaneIds(i).nRecord, std::string());
}

void CBrexovantDlgLogic::MainScreenTimeOrTimeListLayout()
{
    TRACE_ENTER();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    const bool bList = m_services.UsesTimeListLayout();
    if (bList) {
        m_surface.SetText(IDC_HEADER_TOTAL, DictionaryText(21));
        m_surface.SetText(IDC_HEADER_LAPTIME, std::string());
    } else {
        m_surface.SetText(IDC_HEADER_LAPTIME, DictionaryText(21));
        m_surface.SetText(IDC_HEADER_TOTAL, DictionaryText(EveryLaneDrivesTheLaps() ? 292 : 20));
    }
    for (int i = 0; i < TrackLaneCount(); ++i) {
        if (pActive->IsLaneInactive(i)) continue;
        const structMainLaneIds& ids = MainLaneIds(i);
        if (bList) {
            m_surface.SetBkColor(ids.nLapList, CLR_MAIN_TIME);
            m_surface.SetTextColor(ids.nLapList, 0);
            m_surface.SetText(ids.nLapList, "---");
            SetControlState(ids.nLapList, CONTROL_ENABLED);
            SetControlState(ids.nTotal, CONTROL_HIDDEN);
            SetControlState(ids.nLapTime, CONTROL_HIDDEN);
        } else {
            m_surface.SetBkColor(ids.nLapTime, CLR_MAIN_TIME);
            m_surface.SetTextColor(ids.nLapTime, 0);
            m_surface.SetSizing(ids.nLapTime, 1, -1);
            SetControlState(ids.nLapTime, CONTROL_ENABLED);
            SetControlState(ids.nTotal, CONTROL_ENABLED);
            SetControlState(ids.nLapList, CONTROL_HIDDEN);
        }
    }
}

void CBrexovantDlgLogic::ShowBestTimeCancelButton(bool bShow)
{
    for (int i = 0; i < MAIN_DLG_LANES; ++i)
        SetControlState(MainLaneIds(i).nCancelBest, bShow && i < TrackLaneCount() ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::GoStart()
{
    if (m_pTick) m_pTick->GoStart();
}

void CBrexovantDlgLogic::EnableZoneCorrection(bool bShow)
{
    if (bShow) {
        SetControlState(IDC_ZONE_CORRECTION, CONTROL_ENABLED);
        m_bZoneCorrectionBlink = true;
        m_surface.SetButtonColors(IDC_ZONE_CORRECTION, 0, CLR_MAIN_ZONE_FACE);
    } else {
        SetControlState(IDC_ZONE_CORRECTION, CONTROL_HIDDEN);
        m_surface.SetDefaultButtonColors(IDC_ZONE_CORRECTION);
    }
}

void CBrexovantDlgLogic::TrackTestButtonEnable(bool bEnable)
{
    SetControlState(IDC_TRACK_TEST, bEnable ? CONTROL_ENABLED : CONTROL_HIDDEN);
}

void CBrexovantDlgLogic::SetProgramTitel()
{
    TRACE_ENTER();
    ++m_nTitleNumber;
    m_surface.SetWindowTitle(DictionaryText(742) + " " + CEngine::GetVersion() + " - " + g_pSettings->RacewayName.Get());
    CheckForNewVersion();
}

void CBrexovantDlgLogic::CheckForNewVersion()
{
    TRACE_ENTER();
    const std::string strHost = m_services.VersionCheckHost();
    if (strHost.empty() || m_bVersionCheckStopped) return;
    if (m_versionCheck.joinable()) {
        // This title's check follows when the running one ends.
        m_bVersionCheckAgain = true;
        return;
    }
    m_bVersionCheckAgain = false;
    m_pVersionHttp = std::make_unique<CHTTP>();
    // The worker has its own copies and the session; it only posts its answer.
    CHTTP* pHttp = m_pVersionHttp.get();
    CEngineInbox* pInbox = &m_engine.Inbox();
    std::weak_ptr<int> token = m_pVersionToken;
    const unsigned nTitleNumber = m_nTitleNumber;
    std::string strTitle = m_surface.GetWindowTitle();
    m_versionCheck = std::thread([this, pHttp, pInbox, token, nTitleNumber, strHost, strTitle = std::move(strTitle)] {
        // Asked once the main window stands (the web library is opened then).
        ProgramStart().WaitUntilShown([pHttp] { return pHttp->IsCancelled(); });
        std::string strBody;
        const int nStatus = pHttp->GetWebFile(strBody, strHost, "BrexovantVersion.htm");
        if (pHttp->IsCancelled()) return;
        pInbox->Post([this, token, nTitleNumber, strTitle, nStatus, strBody = std::move(strBody)] {
            if (token.lock()) OnVersionFetched(nTitleNumber, strTitle, nStatus, strBody);
        });
    });
}

void CBrexovantDlgLogic::OnVersionFetched(unsigned nTitleNumber, const std::string& strTitle, int nStatus,
                                          const std::string& strBody)
{
    TRACE_ENTER();
    // The worker posted this as its last step.
    if (m_versionCheck.joinable()) m_versionCheck.join();
    m_pVersionHttp.reset();
    // An answer for an older title is stale; the notice goes only onto the
    // title the check was started for.
    std::string strVersion;
    if (nStatus == 200 && nTitleNumber == m_nTitleNumber && m_surface.GetWindowTitle() == strTitle &&
        ExtractPublishedVersion(strBody, strVersion) && IsNewerVersion(strVersion, CEngine::GetVersion()))
        m_surface.SetWindowTitle(strTitle + DictionaryText(423) + " (" + strVersion + ")");
    if (m_bVersionCheckAgain) CheckForNewVersion();
}

void CBrexovantDlgLogic::StopVersionCheck()
{
    TRACE_ENTER();
    m_bVersionCheckStopped = true;
    m_bVersionCheckAgain = false;
    if (m_pVersionHttp) m_pVersionHttp->Cancel();
    ProgramStart().Nudge();
    if (m_versionCheck.joinable()) m_versionCheck.join();
    m_pVersionHttp.reset();
}

bool CBrexovantDlgLogic::ExtractPublishedVersion(const std::string& strBody, std::string& strVersion)
{
    static const std::string s_strMarker = "BrexovantVersion=";
    strVersion.clear();
    const size_t nPos = strBody.find(s_strMarker);
    if (nPos == std::string::npos) return false;
    const size_t nStart = nPos + s_strMarker.size();
    size_t nEnd = nStart;
    while (nEnd < strBody.size() && static_cast<signed char>(strBody[nEnd]) > 32) ++nEnd;
    strVersion = strBody.substr(nStart, nEnd - nStart);
    return true;
}

bool CBrexovantDlgLogic::IsNewerVersion(const std::string& strPublished, const std::string& strOwn)
{
    // One part's value: its leading digits, however many, compared without
    // overflow as digit strings with the leading zeros dropped.
    auto partValue = [](const std::string& strText, size_t& nPos) {
        const size_t nEnd = strText.find('.', nPos);
        const std::string strPart = strText.substr(nPos, nEnd == std::string::npos ? std::string::npos : nEnd - nPos);
        nPos = nEnd == std::string::npos ? strText.size() + 1 : nEnd + 1;
        size_t nDigits = 0;
        while (nDigits < strPart.size() && strPart[nDigits] >= '0' && strPart[nDigits] <= '9') ++nDigits;
        std::string strValue = strPart.substr(0, nDigits);
        const size_t nFirst = strValue.find_first_not_of('0');
        return nFirst == std::string::npos ? std::string() : strValue.substr(nFirst);
    };
    size_t nPublished = 0, nOwn = 0;
    while (nPublished <= strPublished.size() || nOwn <= strOwn.size()) {
        const std::string a = nPublished <= strPublished.size() ? partValue(strPublished, nPublished) : std::string();
        const std::string b = nOwn <= strOwn.size() ? partValue(strOwn, nOwn) : std::string();
        if (a.size() != b.size()) return a.size() > b.size();
        if (a != b) return a > b;
    }
    return false;
}

void CBrexovantDlgLogic::RepositionButtons()
{
    TRACE_ENTER();
    const int nLanes = TrackLaneCount();
    if (nLanes >= MAIN_DLG_LANES) return;
    const int nPitch = m_surface.GetControlRect(MainLaneIds(1).nRow).top - m_surface.GetControlRect(MainLaneIds(0).nRow).top - 1;
    const int nOffset = (MAIN_DLG_LANES - nLanes) * nPitch;
    for (int nId : MainBottomBarIds()) {
        structRect rc = m_surface.GetControlRect(nId);
        rc.top -= nOffset;
        rc.bottom -= nOffset;
        m_surface.MoveControl(nId, rc);
    }
    m_surface.ShrinkWindowHeight(nOffset);
}

void CBrexovantDlgLogic::SortOnColumn(int nColumn, bool bAscending)
{
    TRACE_ENTER();
    const int nRows = m_surface.GetListRowCount();
    if (nColumn < 0 || nColumn >= m_surface.GetListColumnCount()) return;
    bool bSwapped = true;
    while (bSwapped) {
        bSwapped = false;
        for (int nRow = 0; nRow + 1 < nRows; ++nRow) {
            const double dUpper = ConvertCsTimeToNumber(m_surface.GetListText(nRow, nColumn));
            const double dLower = ConvertCsTimeToNumber(m_surface.GetListText(nRow + 1, nColumn));
            if (bAscending ? dUpper > dLower : dLower > dUpper) {
                SwapRows(nRow, nRow + 1);
                bSwapped = true;
            }
        }
    }
}

void CBrexovantDlgLogic::SwapRows(int nRow1, int nRow2)
{
    for (int nColumn = 0; nColumn < m_surface.GetListColumnCount(); ++nColumn) {
        const std::string strText = m_surface.GetListText(nRow1, nColumn);
        m_surface.SetListText(nRow1, nColumn, m_surface.GetListText(nRow2, nColumn));
        m_surface.SetListText(nRow2, nColumn, strText);
    }
}

// ---------------------------------------------------------------- commands

void CBrexovantDlgLogic::OnButtonStop2(bool bShow)
{
    TRACE_ENTER();
    if (!m_services.PauseLanes()) return;
    SetControlState(IDC_PAUSE, CONTROL_ENABLED);
    SetControlState(IDC_START, CONTROL_ENABLED);
    if (bShow) {
        m_surface.SetTextColor(IDC_EVENT_TITLE, CLR_MAIN_RED_FLAG);
        m_surface.SetText(IDC_EVENT_TITLE, DictionaryText(36));
    } else {
        m_surface.SetTextColor(IDC_EVENT_TITLE, 0);
        m_surface.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    }
}

void CBrexovantDlgLogic::SetRaceLocked(bool bLocked)
{
    if (m_bRaceLocked == bLocked) return;
    m_bRaceLocked = bLocked;
    m_bHeatAndClassButtons = !bLocked;
    for (int nId : {IDC_ENTRY, IDC_RESULT}) SetControlState(nId, bLocked ? CONTROL_DISABLED : CONTROL_ENABLED);
}

bool CBrexovantDlgLogic::ResetFunction(bool bAll)
{
    TRACE_ENTER();
    if (!bAll) {
        int nSlot = 0;
        // The whole race can always be reset; the heat and the checkpoints
        // as the format allows. The race waits for the answer.
        int nChoice = 0;
        {
            const CMainTick::CHold hold(m_pTick);
            nChoice = m_services.RunResetDialog(1 | (m_services.GetResetChoices() & (2 | 4)), nSlot);
        }
        switch (nChoice) {
        case 1: bAll = true; break;
        case 2: break;
        case 4: CheckPointRestart(0); return true;
        case 5: CheckPointRestart(nSlot); return true;
        default: return false;
        }
    }
    if (m_services.IsPowerOnState()) {
        m_services.PauseLanes();
        if (m_engine.bSimulation) {
            m_services.SimulationButton();
            m_services.Pause100ms();
            m_services.SimulationButton();
        }
    }
    m_services.SetSimRestart();
    m_surface.SetSizing(IDC_EVENT_TITLE, 1, -1);
    if (bAll) {
        g_pSettings->RaceInProgress.Set(false);
        m_engine.ResetRace(true);
        m_services.SetAsideCheckPoints();
        m_services.ResetScoreBoard();
        // A new US Nationals begins with its first stage's drivers.
        ShowStageDrivers();
    } else {
        m_engine.ResetHeat();
        for (int i = 0; i < TrackLaneCount(); ++i) Scoreboard().SendLaneRecord(i, false);
    }
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        for (int nId : {ids.nLaps, ids.nTotal, ids.nLapTime, ids.nLapList, ids.nBest, ids.nPosition, ids.nRecord})
            m_surface.SetText(nId, std::string());
        m_surface.SetBkColor(ids.nBest, CLR_MAIN_TIME);
    }
    m_engine.nNewTrackRecordMask = 0;
    m_surface.SetText(IDC_WARMUP, DictionaryText(29));
    m_surface.SetText(IDC_WARMUP_SOUND, DictionaryText(426));
    m_surface.SetText(IDC_PAUSE, DictionaryText(28));
    for (int nId : {IDC_START, IDC_PAUSE, IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT}) SetControlState(nId, CONTROL_ENABLED);
    m_bHeatAndClassButtons = true;
    m_bRaceLocked = false;
    TrackTestButtonEnable(false);
    EnableZoneCorrection(false);
    m_surface.SetTextColor(IDC_EVENT_TITLE, 0);
    m_surface.SetText(IDC_EVENT_TITLE, m_engine.GetEventTitle());
    if (m_bWaitingOnOtherTracks) {
        m_bWaitingOnOtherTracks = false;
        CSyncState::GetInstance()->Reset();
    }
    return true;
}

void CBrexovantDlgLogic::RefillTotalField(int nLane)
{
    const CEngine::structLane& lane = m_engine.GetLane(nLane);
    const int nId = MainLaneIds(nLane).nTotal;
    if (EveryLaneDrivesTheLaps())
        m_surface.SetText(nId, lane.nFinishPlace > 0 ? CUtil::FormatRaceTime(lane.dStintRaceTime) : std::string());
    else
        m_surface.SetText(nId, CUtil::FormatLaps(lane.dDistance, false));
}

void CBrexovantDlgLogic::CheckPointRestart(int nSlot)
{
    TRACE_ENTER();
    m_services.RestoreCheckPoint(nSlot);
    for (int i = 0; i < TrackLaneCount(); ++i) {
        RefillTotalField(i);
        m_surface.SetText(MainLaneIds(i).nLaps, std::string());
    }
    ClearLaneTimes();
    m_surface.SetText(IDC_PAUSE, DictionaryText(28));
    ShowStageDrivers();
}

void CBrexovantDlgLogic::ClearLaneTimes()
{
    for (int i = 0; i < TrackLaneCount(); ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        for (int nId : {ids.nLapTime, ids.nLapList}) m_surface.SetText(nId, std::string());
        m_surface.SetBkColor(ids.nBest, CLR_MAIN_TIME);
        m_surface.SetText(ids.nBest, std::string());
    }
}

void CBrexovantDlgLogic::ShowStageDrivers()
{
    // The checkpoint written as a US Nationals stage ends holds the stage
    // before's heats, and a reset of the whole race leaves those of the stage
    // that ran last: the stage's own drivers are assigned and shown.
    if (AssignStageHeats(m_engine, true)) CompleteSetup(false, true);
}
