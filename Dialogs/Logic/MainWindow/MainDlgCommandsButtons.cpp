// The main window's other buttons: the zone correction, the bye round, the
// track power test, the simulation controls, help, the race history page and
// the maker's social-network page.
#include "Dialogs/Logic/MainWindow/MainDlgCommands.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceControl/LanePowerSave.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "Platform/Files/PathUtil.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/Publish.h"

#include <atomic>

namespace {
// The simulated track-call switch; the next press sends this state.
std::atomic<bool> s_bSimulatedTrackSwitch{false};
}  // namespace

// ---------------------------------------------------------------- zone correction

void CMainDlgCommands::OnBnClickedButtonZoneCorrection()
{
    TRACE_ENTER();
    CRaceManagerBase* pFormat = m_engine.GetRaceManager();
    if (!pFormat) return;
    CZoneCorrectionDlgLogic dlg;
    m_logic.m_bZoneCorrectionBlink = false;
    m_surface.SetDefaultButtonColors(IDC_ZONE_CORRECTION);
    // The lanes the format wants corrected, each with the driver who drove
    // the stint that ended: the end of a stint has already moved the race on
    // to the next heat or driver, and the correction goes to who drove.
    double arrOld[MAIN_DLG_LANES] = {};
    for (int i = 0; i < TrackLaneCount(); ++i) {
        if (!pFormat->NeedsZoneCorrection(i)) continue;
        const CEngine::structLane& lane = m_engine.GetLane(i);
        if (lane.nPreviousEntry < 0) continue;
        arrOld[i] = lane.dStintLaps;
        dlg.SetLane(i, m_engine.GetDriverName(lane.nPreviousEntry), CUtil::FormatLaps(arrOld[i], true));
    }
    if (!m_dlgServices.RunZoneCorrectionDialog(dlg)) return;

    // Each lane whose distance was edited (compared as shown, so an
    // untouched text never counts as a change).
    bool bChanged = false;
    for (int i = 0; i < TrackLaneCount(); ++i) {
        if (!dlg.IsActive(i)) continue;
        const double dNew = CUtil::ConvertCsTimeToNumber(dlg.GetDistance(i));
        if (CUtil::FormatLaps(dNew, true) == CUtil::FormatLaps(arrOld[i], true)) continue;
        if (SingleZoneCorrection(i, arrOld[i], dNew)) bChanged = true;
    }
    if (bChanged) {
        if (pFormat->UsesCheckPoints()) CCheckPoint::GetInstance()->Save();
        // The heat and stint that ended, as the engine keeps them until the
        // next start.
        const int nHeat = m_engine.GetHeat();
        if (m_dlgServices.PublishesResults() && pFormat->GetNumberOfStints(nHeat) == m_engine.GetStint()) {
            if (g_pSettings->AutoPublishInRace.Get()) m_dlgServices.PublishResultPage(nHeat, true);
            m_dlgServices.PublishResultPage(0, true);
            m_dlgServices.OpenUserStats();
        }
    }
    m_logic.SetupMainDisplay();
}

bool CMainDlgCommands::SingleZoneCorrection(int nLane, double dOld, double dNew)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return false;
    CRaceManagerBase* pFormat = m_engine.GetRaceManager();
    CEngine::structLane& lane = m_engine.GetLane(nLane);
    const int nEntry = lane.nPreviousEntry;
    if (nEntry < 0 || !pFormat) return false;
    const std::string strDriver = m_engine.GetDriverName(nEntry);
    m_services.WriteHistoryEvent(CUtil::FormatC("ZoneCor: Lane=%d From=%s To=%s Driver=%s", nLane + 1,
                                                CUtil::FormatLaps(dOld, true).c_str(),
                                                CUtil::FormatLaps(dNew, true).c_str(), strDriver.c_str()),
                                 0);
    const structMainLaneIds& ids = MainLaneIds(nLane);
    lane.dStintLaps = dNew;
    m_surface.SetText(ids.nLaps, CUtil::FormatLaps(dNew, false));
    bool bOut = false;
    const double dResult = pFormat->CorrectEntryResult(nEntry, dOld, dNew, &bOut);
    lane.dDistance = dResult;
    lane.dHeatLaps = CDistanceMath::GetInstance()->Subtract(lane.dDistance, lane.dCarriedDistance);
    if (bOut) {
        lane.dCarriedDistance = lane.dDistance;
        CEntryList::GetInstance()->SetOffsetLapsValue(nEntry, lane.dDistance);
    }
    m_logic.RefillTotalField(nLane);
    m_logic.DisplayPositions(true);
    if (pFormat->SendsLaneRecords()) m_services.SendLaneRecord(nLane, false);
    const long nRaceType = m_engine.GetRaceType();
    CStatistics::GetInstance()->ZoneCorrection(strDriver, nLane, dOld, dNew, nRaceType == 4 || nRaceType == 15);
    return true;
}

void CMainDlgCommands::OnBnClickedButtonbyeround()
{
    TRACE_ENTER();
    if (CRaceManagerBase* pFormat = m_engine.GetRaceManager()) pFormat->ByeRound(&m_logic);
}

// ---------------------------------------------------------------- track power test

void CMainDlgCommands::OnBnClickedButtonTrackTest()
{
    TRACE_ENTER();
    CLanePowerSave& power = *CLanePowerSave::GetInstance();
    power.Save();
    CChronzet* pChronzet = CChronzet::GetInstance();
    if (pChronzet && pChronzet->HasPowerMask() && g_pSettings->IndividualPowerRelay.Get()) {
        std::string strMinLapTime = CUtil::FormatC("%0.2f", g_pSettings->MinLapTime.Get());
        if (m_dlgServices.RunTrackTestDialog(strMinLapTime))
            g_pSettings->MinLapTime.Set(CUtil::ConvertCsTimeToNumber(strMinLapTime));
    } else {
        power.PowerOn(0xFF);
        BxMessageBox(DictionaryText(70));
    }
    power.Restore();
}

// ---------------------------------------------------------------- simulation

void CMainDlgCommands::OnBnClickedButtonSimTest()
{
    TRACE_ENTER();
    CSimulation* pSim = CSimulation::GetInstance();
    if (pSim->bSimRunning.load()) {
        pSim->Stop();
        m_surface.SetText(IDC_SIM_ON, DictionaryText(48));
        m_surface.SetDefaultButtonColors(IDC_SIM_ON);
    } else {
        pSim->Start();
        m_logic.EndSimulatedLapsHint();
        m_surface.SetText(IDC_SIM_ON, DictionaryText(250));
        m_surface.SetBkColor(IDC_SIM_ON, CLR_MAIN_GLOW);
    }
}

void CMainDlgCommands::OnBnClickedButtonSimTrack()
{
    TRACE_ENTER();
    const bool bState = s_bSimulatedTrackSwitch.load();
    if (CChronzet* pChronzet = CChronzet::GetInstance()) pChronzet->SimulatePower(bState);
    s_bSimulatedTrackSwitch.store(!bState);
}

void CMainDlgCommands::OnButtonSim(int nLane)
{
    if (nLane < 0 || nLane >= MAIN_DLG_LANES) return;
    if (CChronzet* pChronzet = CChronzet::GetInstance()) pChronzet->SimulateLaneNow(nLane);
}

// ---------------------------------------------------------------- help, history, social page

void CMainDlgCommands::OnBnClickedButtonhelp()
{
    TRACE_ENTER();
    m_dlgServices.OpenInBrowser(m_engine.GetProgramPath() + "BrexovantHelp/BrexovantHelp_Main.htm");
}

void CMainDlgCommands::OnBnClickedButtonRaceHistory()
{
    TRACE_ENTER();
    // The result set comes from the setup, which a linked copy may send: the
    // page must stay a plain name inside the web mirror.
    const std::string strName = "BrexovantResultLink" + g_pSettings->ResultSet.Get() + ".htm";
    if (PlainFileName(strName) != strName) {
        TraceLine("Race history: result set refused, not a plain file name: " + strName);
        return;
    }
    EnsureFileFromFactory(CPublish::GetWebMirrorFolderName(), strName, "MultiMedia/Factory/",
                          "BrexovantResultLink.htm");
    m_dlgServices.OpenInBrowser(CPublish::GetLocalWebMirrorPath() + strName);
}

void CMainDlgCommands::OnBnClickedButtonFacebook()
{
    TRACE_ENTER();
    m_dlgServices.OpenFacebookPage();
}
