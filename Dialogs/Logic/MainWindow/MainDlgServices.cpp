/*
 * Implements the main window's service defaults by forwarding each call to a program-wide
 * singleton, the global engine or the running race manager. When the engine or race manager is
 * absent, it answers with a neutral value instead: false, 0, an empty string, the given name, or 1
 * for reset choices. The object keeps only the scoreboard and publisher it owns, the scoreboard's
 * main-window handlers and the hooks the window sets. CreateScoreBoard gives the engine a raw
 * pointer to the owned board, and CloseScoreBoard withdraws it before destroying the board.
 */
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"
#include "Dialogs/Logic/Results/ResultDlgOpener.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/Publish.h"

#include <chrono>
#include <thread>

CMainDlgServices::CMainDlgServices() = default;

// Members would be destroyed without touching the engine. Closing the scoreboard explicitly first
// clears the engine's pointer to it, and only then is the publisher dropped.
CMainDlgServices::~CMainDlgServices()
{
    CloseScoreBoard();
    DeletePublisher();
}

// Each trait asks RunningRaceManager() twice: once to test for a running format and once to query
// it. Without a format the answer is false.
bool CMainDlgServices::HasLivePositions() { return RunningRaceManager() && RunningRaceManager()->HasLivePositions(); }
bool CMainDlgServices::UsesTimeListLayout() { return RunningRaceManager() && RunningRaceManager()->UsesTimeListLayout(); }
bool CMainDlgServices::ShowsTimeOfDay() { return RunningRaceManager() && RunningRaceManager()->ShowsTimeOfDay(); }

std::string CMainDlgServices::GetDisplayName(int nEntry, const std::string& strName)
{
    // Without a running format the entry's name comes back unchanged.
    return RunningRaceManager() ? RunningRaceManager()->GetDisplayName(nEntry, strName) : strName;
}

void CMainDlgServices::FormatSetupMainDisplay(CEngine& engine, IMainWindowSurface& surface)
{
    // Unlike the traits, this uses the race manager of the engine passed in rather than
    // RunningRaceManager(). It does nothing when that engine has none.
    if (CRaceManagerBase* pFormat = engine.GetRaceManager()) pFormat->SetupMainDisplay(&surface);
}

void CMainDlgServices::FormatResetScoreBoard()
{
    if (RunningRaceManager()) RunningRaceManager()->ResetScoreBoard();
}

std::string CMainDlgServices::FormatStatusText() { return RunningRaceManager() ? RunningRaceManager()->GetStatusText() : std::string(); }

void CMainDlgServices::UpdateLanePositions()
{
    if (g_pEngine) g_pEngine->UpdateLanePositions();
}

double CMainDlgServices::EstimateSectionsAtPowerOff(int nLane)
{
    // Without an engine the estimate is 0.0 sections.
    return g_pEngine ? g_pEngine->EstimateSectionsAtPowerOff(nLane) : 0.0;
}

void CMainDlgServices::OpenInBrowser(const std::string& strPath) { CExternalProgram::GetInstance()->OpenInBrowser(strPath); }
void CMainDlgServices::OpenFacebookPage() { CExternalProgram::GetInstance()->OpenFacebookPage(); }

void CMainDlgServices::RestoreCheckPoint(int nSlot) { CCheckPoint::GetInstance()->Restore(nSlot); }
std::string CMainDlgServices::DescribeResume(int nSlot) { return CCheckPoint::GetInstance()->DescribeResume(nSlot); }
void CMainDlgServices::SetAsideCheckPoints() { CCheckPoint::GetInstance()->SetAsidePreviousRace(); }
std::string CMainDlgServices::SetAsideDamagedSlot(int nSlot)
{
    return CCheckPoint::GetInstance()->SetAsideDamagedSlot(nSlot);
}
std::string CMainDlgServices::WhyNotOffered(int nSlot) { return CCheckPoint::GetInstance()->WhyNotOffered(nSlot); }
int CMainDlgServices::NewestOfferedCheckPoint()
{
    // Slots come in the order CCheckPointDlgLogic::WalkOrder gives for the stored latest slot.
    // Slots below 1 are skipped, and the first slot with a description wins. If every slot lacks a
    // description, the result is 0.
    for (int nSlot : CCheckPointDlgLogic::WalkOrder(static_cast<int>(g_pSettings->CheckPointLatest.Get())))
        if (nSlot >= 1 && !CCheckPoint::GetInstance()->GetDescription(nSlot).empty()) return nSlot;
    return 0;
}

std::string CMainDlgServices::NameRefusedEarlierCheckPoints(int nLatest)
{
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    std::string strText;
    // Skips slots below 1, the latest slot itself and every slot that has a description, since
    // those are offered.
    for (int nSlot : CCheckPointDlgLogic::WalkOrder(nLatest)) {
        if (nSlot < 1 || nSlot == nLatest || !pCheckPoint->GetDescription(nSlot).empty()) continue;
        // Setting a damaged slot aside can change files on disk, so building this text has side
        // effects. WhyRefused is asked only when nothing was set aside.
        std::string strWhy = pCheckPoint->SetAsideDamagedSlot(nSlot);
        if (strWhy.empty()) strWhy = pCheckPoint->WhyRefused(nSlot);
        // Reasons are joined with newlines and no leading newline. For example, reasons "A" then
        // "B" give "A\nB".
        if (!strWhy.empty()) strText += (strText.empty() ? "" : "\n") + strWhy;
    }
    return strText;
}

int CMainDlgServices::NewestHeaderCheckPoint() { return CCheckPoint::GetInstance()->NewestHeaderSlot(); }

bool CMainDlgServices::HoldsRaceResults()
{
    CEntryList* pList = CEntryList::GetInstance();
    // The entry list stays locked for the whole scan, so no entry changes between rows. An empty
    // list returns false.
    CEntryList::CScopedLock lock(*pList);
    for (int i = 0; i < pList->GetCount(); ++i) {
        // Rounds run from 1 through eRounds inclusive. The first non-empty result ends the scan.
        for (int nRound = 1; nRound <= CEntryList::eRounds; ++nRound)
            if (!pList->GetRaceResult(i, nRound).empty()) return true;
        if (!pList->GetBestTime(i).empty() || !pList->GetBestLane(i).empty() || !pList->GetOffsetLaps(i).empty() ||
            !pList->GetTimeRaced(i).empty())
            return true;
    }
    return false;
}

// Without an engine nothing is paused and the answer is false.
bool CMainDlgServices::PauseLanes() { return g_pEngine && g_pEngine->PauseLanes(); }

void CMainDlgServices::SetSimRestart()
{
    CSimulation::GetInstance()->SetSimRestart();
}

bool CMainDlgServices::IsPowerOnState()
{
    const int nState = CPowerRelay::GetInstance()->GetState();
    // Exactly two relay states count as powered on; every other state returns false.
    return nState == ePowerRacing || nState == ePowerTrackCallRace;
}

void CMainDlgServices::PowerOn(unsigned nMask, int nState)
{
    // The mask is cast to 8 bits, so higher bits are dropped. For example, 0x1FF becomes 0xFF.
    CPowerRelay::GetInstance()->PowerOn(static_cast<uint8_t>(nMask), nState);
}

void CMainDlgServices::PowerOff(unsigned nMask, int nState)
{
    CPowerRelay::GetInstance()->PowerOff(static_cast<uint8_t>(nMask), nState);
}

structMainTrackRecord CMainDlgServices::GetFirstTrackRecord(int nLane)
{
    ITrackRecordStore& records = TrackRecordStore();
    // Index 0 is the first-place record. The braces fill date, time text, name and time in the
    // struct's field order.
    return {records.GetDate(nLane, 0), records.GetTimeText(nLane, 0), records.GetName(nLane, 0),
            records.GetTime(nLane, 0)};
}

void CMainDlgServices::CreatePublisher()
{
    TRACE_ENTER();
    // Builds the publisher only once; later calls keep the existing one.
    if (!m_pPublisher) m_pPublisher = std::make_unique<CPublish>();
}

void CMainDlgServices::DeletePublisher() { m_pPublisher.reset(); }

void CMainDlgServices::CreateScoreBoard()
{
    TRACE_ENTER();
    // Does nothing without an engine or when a board already exists.
    if (!g_pEngine || m_pScoreBoard) return;
    // The board receives whatever handlers are stored now, so SetScoreBoardMainDlg should come
    // first. Otherwise the board gets null until the handlers are set.
    m_pScoreBoard = std::make_unique<CScoreBoardDlgLogic>(*g_pEngine, m_pScoreBoardMainDlg);
    // The engine holds a non-owning pointer; ownership stays in m_pScoreBoard.
    g_pEngine->m_pScoreboard = m_pScoreBoard.get();
}

void CMainDlgServices::SetScoreBoardMainDlg(IScoreBoardMainDlg* pMainDlg)
{
    m_pScoreBoardMainDlg = pMainDlg;
    // Handlers set after creation also reach the existing board. They are stored as well for a
    // board created later.
    if (m_pScoreBoard) m_pScoreBoard->SetMainDlg(pMainDlg);
}

void CMainDlgServices::CloseScoreBoard()
{
    // Without a board this does nothing, so closing twice (for example, again in the destructor)
    // is allowed.
    if (!m_pScoreBoard) return;
    // Nobody reaches the board once it is going.
    if (g_pEngine && g_pEngine->m_pScoreboard == m_pScoreBoard.get()) g_pEngine->m_pScoreboard = nullptr;
    m_pScoreBoard.reset();
}

void CMainDlgServices::ResetScoreBoard()
{
    TRACE_ENTER();
    Scoreboard().ResetScoreBoard_2(0);
}

// Blocks the calling thread for the full 100 ms.
void CMainDlgServices::Pause100ms() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

void CMainDlgServices::PublishTrackRecordPage() { ResultDlgOpener().OnBnClickedButtonTrackRecordExecute(true, true); }

void CMainDlgServices::PublishResultPage(int nHeat, bool bNotFirstStint)
{
    ResultDlgOpener().OnButtonResultExecute(nHeat, true, bNotFirstStint);
}

// Without a running format the result is 1, so only the reset of everything is offered.
int CMainDlgServices::GetResetChoices() { return RunningRaceManager() ? RunningRaceManager()->GetResetChoices() : 1; }
bool CMainDlgServices::PublishesResults() { return RunningRaceManager() && RunningRaceManager()->PublishesResults(); }
bool CMainDlgServices::SuppressesHotKeys() { return RunningRaceManager() && RunningRaceManager()->SuppressesHotKeys(); }
bool CMainDlgServices::IsHeatRace() { return RunningRaceManager() && RunningRaceManager()->IsHeatRace(); }

void CMainDlgServices::OpenUserStats()
{
    CExternalProgram::GetInstance()->OpenUserStats(CCheckPoint::GetInstance()->GetScoreBoardPath());
}

bool CMainDlgServices::PrintListDirect(const structMainListPrint& print)
{
    TRACE_ENTER();
    CReportList list;
    // One column per heading, placed at the heading's index.
    for (size_t c = 0; c < print.arrHeadings.size(); ++c)
        list.InsertColumnAutoWidth(print.arrHeadings[c], static_cast<int>(c));
    for (const std::vector<std::string>& arrRow : print.arrRows) {
        // Each row is added at the end with its first cell as the item text; an empty row gets an
        // empty first cell.
        const int nRow = list.InsertItem(list.GetItemCount(), arrRow.empty() ? std::string() : arrRow[0]);
        // Cells past the first go to the columns of the same index. Cells beyond the headings'
        // count are still written at those indexes.
        for (size_t c = 1; c < arrRow.size(); ++c) list.SetItemText(nRow, static_cast<int>(c), arrRow[c]);
    }
    CPrintListLayout settings;
    settings.SetLandscape(print.bLandscape);
    settings.SetTitleFontSize(print.nTitleFontSize);
    // The footer uses the title's font size; the struct has no separate footer size.
    settings.SetFooterFontSize(print.nTitleFontSize);
    settings.SetListFontSize(print.nListFontSize);
    // Corners are numbered 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    settings.SetCornerText(0, print.strTopLeft);
    settings.SetCornerText(1, print.strTopRight);
    settings.SetCornerText(2, print.strBottomLeft);
    settings.SetCornerText(3, print.strBottomRight);
    settings.SetSubTitle(print.strSubTitle);
    return ListPrinting().PrintDirect(settings, list, print.strTitle, true);
}

// Asks the prediction for the lane with the flag set to true, which gives the end-of-race value
// this service reports.
double CMainDlgServices::FinalPrediction(int nLane) { return CPrediction::GetInstance()->CalcDynamic(nLane, true); }
void CMainDlgServices::RemapPredictionByNames() { CPrediction::GetInstance()->RemapByNames(); }
bool CMainDlgServices::IsConvertToPoints() { return CLinkRole::GetInstance()->IsConvertToPoints(); }
