#include "RaceManagers/Formats/RaceManagerQueuedPractice.h"

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"

#include <algorithm>

namespace {

const char* const kFiller = "-";
const char* const kFinishedMark = "=> ";

// A scanned text as a name: control characters become blanks, outer blanks go.
std::string CleanScannedName(const std::string& strText)
{
    std::string strName = CUtil::Utf8ToAnsi(strText);
    for (char& c : strName)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return CUtil::Trim(strName, " ");
}

// The scoreboard's rows follow the queue afresh.
void RebuildScoreBoard()
{
    Scoreboard().ResetScoreBoard_2(0);
    Scoreboard().InitScoreBoard();
}
}  // namespace

CRaceManagerQueuedPractice::CRaceManagerQueuedPractice()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->StartQrHelper();
}

void CRaceManagerQueuedPractice::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    pMainDlg = pMain;
    // 2. Periods run by time.
    ForceTimedPracticeDuration(1);
    if (!g_pEngine) return;
    CEngine& engine = *g_pEngine;
    // 3. Buttons; every lane's total shows a finish time.
    const int nLanes = TrackLaneCount();
    if (pMain) {
        SetupPracticeControls(pMain, engine.GetRaceTypeName());
        pMain->SetControlText(IDC_HEADER_TOTAL, DictionaryText(292));
        for (int i = 0; i < nLanes; ++i) pMain->SetFieldSizing(MainLaneIds(i).nTotal, 2, 9);
    }
    // 4. Before the first period the clock shows its length.
    CWatch* pWatch = CWatch::GetInstance();
    const long nIntermission = g_pSettings->Intermission.Get();
    if (!pWatch->IsRunning() && nIntermission > 0) {
        engine.SetRaceState(eRaceStateLaneChangeOver);
        if (pMain) pMain->SetControlText(IDC_RACE_STATE, engine.GetRaceStateText());
        StartPracticePeriodClock(false);
    }
    // 5.
    AdvanceQueue();
}

void CRaceManagerQueuedPractice::AdvanceQueue()
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    CEngine& engine = *g_pEngine;
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nLanes = TrackLaneCount();
    const std::string strDone = DictionaryText(727);
    {
        CEntryList::CScopedLock lock(*pEntries);
        CEntryList::CWriteBatch batch(*pEntries);
        // 1. At least one entry more than lanes.
        while (pEntries->GetCount() < nLanes + 1) pEntries->SetDriver(pEntries->GetCount(), kFiller);
        // 2. The head drove the last period: it is done once that period is over.
        int i = 0;
        if (!pEntries->GetComment(0).empty()) {
            if (m_bPeriodEnded) {
                const std::string strHead = pEntries->GetDriver(0);
                if (strHead != kFiller && strHead.rfind('=', 0) != 0) pEntries->SetDriver(0, kFinishedMark + strHead);
                pEntries->SetComment(0, strDone);
                i = 1;
            } else if (pEntries->GetComment(0) == strDone) {
                i = 1;  // a rebuild in the middle of a period keeps the lanes as they are
            }
        }
        m_bPeriodEnded = false;
        // 3. The highest lane gets the earliest waiting driver.
        const std::string strRunning = DictionaryText(728);
        for (int nLane = nLanes - 1; nLane >= 0; --nLane, ++i) {
            if (pMainDlg) pMainDlg->LetRaceManagerDisplayName(pEntries->GetDriver(i), nLane);
            pEntries->SetComment(i, CUtil::FormatC("%s-%d", strRunning.c_str(), nLane + 1));
            CEngine::structLane& lane = engine.GetLane(nLane);
            lane.nEntry = i;
            lane.nCarId = -1;
        }
    }
    // 4.
    RebuildScoreBoard();
    ShowStandby();
}

void CRaceManagerQueuedPractice::ShowStandby()
{
    TRACE_ENTER();
    if (!pMainDlg) return;
    CEntryList* pEntries = CEntryList::GetInstance();
    // The lanes hold entries 0 to n - 1 until a retired head stands first,
    // then entries 1 to n: the next waiting driver is the one after them.
    const int nLanes = TrackLaneCount();
    const int nNext = pEntries->GetComment(0) == DictionaryText(727) ? nLanes + 1 : nLanes;
    const std::string strName = pEntries->GetDriver(nNext);
    if (strName.empty()) {
        pMainDlg->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlHidden);
        return;
    }
    pMainDlg->SetControlText(IDC_MESSAGE, CUtil::FormatC("%s: %s", DictionaryText(44).c_str(), strName.c_str()));
    pMainDlg->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlEnabled);
}

int CRaceManagerQueuedPractice::EndOfStint()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    {
        CEntryList::CScopedLock lock(*pEntries);
        CEntryList::CWriteBatch batch(*pEntries);
        // Each lane's best lap of the period goes to its driver.
        if (g_pEngine) {
            const int nLanes = TrackLaneCount();
            for (int nLane = 0; nLane < nLanes; ++nLane) {
                const CEngine::structLane& lane = g_pEngine->GetLane(nLane);
                if (lane.nEntry >= 0) pEntries->SetBestTime(lane.nEntry, CUtil::FormatLapTime(lane.dBestLap));
            }
        }
        // The driver retired at the last display has driven his last period.
        if (pEntries->GetCount() > 0 && pEntries->GetComment(0) == DictionaryText(727)) pEntries->RemoveAt(0);
    }
    m_bPeriodEnded = true;
    return 0;
}

void CRaceManagerQueuedPractice::AfterEndOfStint(IMainWindowSurface* pMain)
{
    StartPracticeIntermission(pMain);
}

double CRaceManagerQueuedPractice::StartRaceClock()
{
    return StartTimedPracticePeriod();
}

void CRaceManagerQueuedPractice::AnnounceEndOfStint()
{
    AnnouncerQueue().Add("EndOfPractice.wav");
}

bool CRaceManagerQueuedPractice::FillScoreboardRecord(int, structScoreboardRecord* pRecord)
{
    if (!pRecord || pRecord->eCmd != eCMD_SCOREBOARD_DATA) return true;
    pRecord->dScore = 0;
    if (pRecord->strDriver.empty()) {
        pRecord->strDriver = PracticeLaneName(pRecord->nLane);
        pRecord->strComment.clear();
    }
    return true;
}

void CRaceManagerQueuedPractice::OnQRCodeScanned(const std::string& strText)
{
    TRACE_ENTER();
    AddToQueue(strText);
}

bool CRaceManagerQueuedPractice::AddToQueue(const std::string& strText)
{
    TRACE_ENTER();
    // 1. The scanned text is outside input: never one of the queue's own marks.
    const std::string strName = CleanScannedName(strText);
    if (strName.empty() || strName == kFiller || strName.rfind(kFinishedMark, 0) == 0) {
        AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
        return false;
    }
    CEntryList* pEntries = CEntryList::GetInstance();
    {
        CEntryList::CScopedLock lock(*pEntries);
        // 2. Waiting or driving already; a driver who is done may join again.
        const std::string strDone = DictionaryText(727);
        const int nCount = pEntries->GetCount();
        bool bRefused = nCount >= CEntryList::eMaxEntries;  // no room left in the list
        for (int i = 0; i < nCount && !bRefused; ++i)
            bRefused = pEntries->GetDriver(i) == strName && pEntries->GetComment(i) != strDone;
        if (bRefused) {
            AnnouncerQueue().Add("..\\Common\\Buzzer.wav");
            return false;
        }
        // 3.
        AnnouncerQueue().Add("..\\Common\\Bell.wav");
        CEntryList::CWriteBatch batch(*pEntries);
        pEntries->SetDriver(nCount, strName);
        pEntries->SetLane(nCount, "1");
        pEntries->SetComment(nCount, std::string());
    }
    // 4.
    RebuildScoreBoard();
    ShowStandby();
    return true;
}

bool CRaceManagerQueuedPractice::SendsLaneRecords() { return true; }
bool CRaceManagerQueuedPractice::IsPractice() { return true; }
bool CRaceManagerQueuedPractice::SortsScoreboard() { return false; }
bool CRaceManagerQueuedPractice::IsResultInLaps() { return false; }
bool CRaceManagerQueuedPractice::ResetsToFreePractice() { return true; }
bool CRaceManagerQueuedPractice::KeepsEntryAndResultEnabled() { return true; }
bool CRaceManagerQueuedPractice::RanksByBestLapTime() { return true; }
bool CRaceManagerQueuedPractice::UsesTimeListLayout() { return true; }
bool CRaceManagerQueuedPractice::SuppressesHotKeys() { return true; }
