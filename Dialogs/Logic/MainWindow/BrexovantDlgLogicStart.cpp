// The main window's start-up and the race it takes up: the offer of an
// interrupted race from its latest checkpoint, with its recovery or the
// reset, the reset of the heat or of the whole race (the Reset command's
// too), and the restart from a checkpoint.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"
#include "Platform/Files/IniFile.h"
#include "Transfer/Publish.h"

#include <optional>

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
    for (int i = 0; i < MAIN_DLG_LANES; ++i)
        m_surface.SetButtonColors(MainLaneIds(i).nSimulation, 0, CLR_MAIN_SIMULATION);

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

    // The scoreboard reads its templates, which a first start's copies may
    // still be putting in place behind the window (the shipped files and
    // the publisher's templates missing are put back after them, in order):
    // it waits for those copies, the window's other work done meanwhile.
    if (m_firstStartCopied.valid()) m_firstStartCopied.wait();
    m_services.CreateScoreBoard();
    m_surface.SetText(IDC_CLASS, g_pSettings->RaceClass.Get());

    // An interrupted race is offered from its latest checkpoint; one that
    // cannot be offered is told with what can (OfferRecovery). Settings that
    // could not be read do not tell whether a race is in progress: one that
    // the checkpoints or the entry list's results tell of is asked about.
    if (g_pSettings->RaceInProgress.Get() || TakeUpUnknownRace()) {
        OfferRecovery();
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

bool CBrexovantDlgLogic::TakeUpUnknownRace()
{
    TRACE_ENTER();
    m_bRaceUnknown = false;
    if (IniGetFault(g_pSettings->GetIniFile()).nReadError == 0) return false;
    // What could not be read is not known, and never taken for "no race":
    // a checkpoint header or a result that a reset would clear is a race
    // that may be in progress. The newest checkpoint stands for the latest
    // the settings would name. Both are known to this run only: the file
    // that could not be read is never written.
    const int nNewest = m_services.NewestHeaderCheckPoint();
    if (nNewest == 0 && !m_services.HoldsRaceResults()) return false;
    m_bRaceUnknown = true;
    g_pSettings->RaceInProgress.Set(true);
    g_pSettings->CheckPointLatest.Set(nNewest);
    return true;
}

std::string CBrexovantDlgLogic::UnknownRaceText() const
{
    return "The settings file " + g_pSettings->GetIniFile() +
           " could not be read, so the race in progress and its latest checkpoint are not known: the race is taken "
           "from its newest checkpoint and its entry list.";
}

void CBrexovantDlgLogic::OfferRecovery()
{
    TRACE_ENTER();
    // The latest slot's damaged files are kept as NAME.bad first; the offer
    // says what it goes back to. A latest slot that cannot be offered, for
    // whatever reason, is told, and the director chooses an earlier
    // checkpoint or the reset: nothing is cleared before that. When no
    // checkpoint at all can be offered, the box says so and the director
    // keeps the entry list and its results as they are or resets the race.
    // Only a button whose words say that it resets clears results: Escape
    // and the window's close button keep the race as it is at every box
    // (KeepRaceAsItIs), and the chooser's Cancel goes back to its box.
    const int nLatest = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const std::string strSetAside = m_services.SetAsideDamagedSlot(nLatest);
    const std::string strResume = m_services.DescribeResume(nLatest);
    if (!strResume.empty()) {
        // Still offered with something set aside: its damaged record, the
        // files then judged by their kind as the race is recovered.
        const std::string strAside = strSetAside.empty() ? std::string()
                                                         : "\n\nThe checkpoint's record of its files is damaged and is "
                                                           "set aside; the files are checked by their kind:\n" +
                                                               strSetAside;
        const std::string strUnknown = m_bRaceUnknown ? "\n\n" + UnknownRaceText() : std::string();
        const int nAnswer =
            BxMessageBox(DictionaryText(541) + "\n\n" + strResume + strAside + strUnknown, MB_OKCANCEL | MB_CLOSEKEEPS);
        if (nAnswer == IDOK) {
            RecoverRace(nLatest);
            return;
        }
        if (nAnswer != IDCANCEL) {
            KeepRaceAsItIs();
            return;
        }
    } else {
        const std::string strWhy = !strSetAside.empty() ? strSetAside : m_services.WhyNotOffered(nLatest);
        bool bNoneOffered = true;
        bool bChooserRan = false;
        // The director knows what is lost before choosing: the position the
        // newest checkpoint offered goes back to (looked at again after the
        // chooser, which may have refused slots). The chooser does not name
        // the latest slot again.
        for (int nEarlier; (nEarlier = m_services.NewestOfferedCheckPoint()) > 0;) {
            const std::string strText = NotOfferedText(strWhy, m_services.DescribeResume(nEarlier));
            const int nAnswer = BxMessageBox(strText, MB_OKCANCEL | MB_ICONWARNING | MB_CLOSEKEEPS);
            if (nAnswer == IDCANCEL) {
                bNoneOffered = false;
                break;
            }
            if (nAnswer != IDOK) {
                KeepRaceAsItIs();
                return;
            }
            int nChosen = 0;
            bChooserRan = true;
            if (m_services.RunCheckPointDialog(nLatest, nChosen)) {
                RecoverRace(nChosen);
                return;
            }
        }
        // Nothing to recover from: Cancel (and Escape) keep the race's
        // entry list and results; only OK resets. The earlier checkpoints
        // refused are named with the latest (the chooser names them when
        // it runs).
        std::string strAllWhy = strWhy;
        if (bNoneOffered && !bChooserRan)
            if (const std::string strEarlier = m_services.NameRefusedEarlierCheckPoints(nLatest); !strEarlier.empty())
                strAllWhy += "\n\nThe earlier checkpoints cannot be used either:\n" + strEarlier;
        if (bNoneOffered &&
            BxMessageBox(NothingOfferedText(strAllWhy), MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
            KeepRaceAsItIs();
            return;
        }
    }
    ResetFunction(true);
    SetupMainDisplay();
}

void CBrexovantDlgLogic::KeepRaceAsItIs()
{
    TRACE_ENTER();
    // Nothing is cleared or set aside: the entry list and its results, the
    // race's position and its checkpoints stay as they are, and the race
    // stays in progress, so the next start asks again. The window shows no
    // stint running; the lanes show the drivers of the position the race
    // goes on from, with their results.
    ShowNoStintRunning();
    CompleteSetup(false, false);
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

std::string CBrexovantDlgLogic::RaceNotOffered(const std::string& strWhy) const
{
    // The race as the settings last saved it: its number, type and position
    // (not known when they could not be read).
    const std::string strGap = "   ";
    const std::string strRace = g_pSettings->RaceType.Get() + "\n" + DictionaryText(399) + "=" +
                                std::to_string(g_pSettings->RaceNumber.Get()) + strGap + DictionaryText(197) + "=" +
                                std::to_string(g_pSettings->Round.Get()) + strGap + DictionaryText(190) + "=" +
                                std::to_string(g_pSettings->Heat.Get()) + strGap + DictionaryText(191) + "=" +
                                std::to_string(g_pSettings->Stint.Get());
    return "It appears that you was in the middle of a race, but it cannot be offered for recovery at last lane "
           "change:\n\n" +
           (m_bRaceUnknown ? UnknownRaceText() : strRace) + "\n\nIts latest checkpoint cannot be used:\n" + strWhy;
}

std::string CBrexovantDlgLogic::NotOfferedText(const std::string& strWhy, const std::string& strEarlier) const
{
    return RaceNotOffered(strWhy) + "\n\nThe newest checkpoint that can be offered goes back to:\n" + strEarlier +
           "\nWhat was raced after it is not in it.\n\nNo result has been cleared.\n"
           "Click on OK to choose an earlier checkpoint of the race.\nClick on CANCEL to reset Brexovant.";
}

std::string CBrexovantDlgLogic::NothingOfferedText(const std::string& strWhy) const
{
    return RaceNotOffered(strWhy) +
           "\n\nNo earlier checkpoint of the race can be offered either, so it cannot be recovered.\n\nNo result "
           "has been cleared.\nClick on OK to reset Brexovant: every result of the race is cleared.\nClick on CANCEL "
           "to keep the entry list and its results as they are; the race is not resumed.";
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
    ShowNoStintRunning();
    return true;
}

void CBrexovantDlgLogic::ShowNoStintRunning()
{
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
}

void CBrexovantDlgLogic::RefillTotalField(int nLane)
{
    const CEngine::structLane& lane = m_engine.GetLane(nLane);
    const int nId = MainLaneIds(nLane).nTotal;
    if (EveryLaneDrivesTheLaps())
        m_surface.SetText(nId, lane.nFinishPlace > 0 ? CUtil::FormatRaceTime(lane.dStintRaceTime) : std::string());
    else m_surface.SetText(nId, CUtil::FormatLaps(lane.dDistance, false));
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
