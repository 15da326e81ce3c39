// The qualification in three stages: the stage from the entry list, the
// stage's running order and pole, the end of a stage with its sort and
// message, the display between stages and the result page.
#include "RaceManagers/Formats/RaceManagerQ1Q2Q3.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/LogicalColumns.h"
#include "RaceManagers/MainWindowIds.h"
#include "RaceManagers/MainWindowSurface.h"
#include "RaceManagers/ResultPageSink.h"

#include <algorithm>

namespace {
// The command of a scoreboard score row.
constexpr int kScoreRow = 80;

int EntryCount()
{
    return CEntryList::GetInstance()->GetCount();
}

// The entries with a driver among the first nLimit.
int DriversAmongFirst(int nLimit)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nEnd = std::min(nLimit, pEntries->GetCount());
    int nDrivers = 0;
    for (int i = 0; i < nEnd; ++i)
        if (!pEntries->GetDriver(i).empty()) ++nDrivers;
    return nDrivers;
}
}  // namespace

CRaceManagerQ1Q2Q3::~CRaceManagerQ1Q2Q3()
{
    // The format goes (another race type): its message window goes with it.
    if (m_pStageMessage) m_pStageMessage->Close();
}

int CRaceManagerQ1Q2Q3::Stage()
{
    // Written by the format; a value from elsewhere names no stage: Q1.
    const long nStage = g_pSettings->QualStage.Get();
    return nStage >= 1 && nStage <= 3 ? static_cast<int>(nStage) : 1;
}

int CRaceManagerQ1Q2Q3::StageLimit(int nStage)
{
    const long nEntries = EntryCount();
    if (nStage == 2) return static_cast<int>(std::min<long>(g_pSettings->QualMax2.Get(), nEntries));
    if (nStage == 3) return static_cast<int>(std::min<long>(g_pSettings->QualMax3.Get(), nEntries));
    return static_cast<int>(nEntries);
}

void CRaceManagerQ1Q2Q3::DetermineStage()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    // 1. The results of each stage so far.
    m_nEntries = pEntries->GetCount();
    int c[4] = {0, 0, 0, 0};
    for (int i = 0; i < m_nEntries; ++i)
        for (int s = 1; s <= 3; ++s)
            if (!pEntries->GetQualResult(i, s).empty()) ++c[s];

    // 2. The qualification has not begun: a new race.
    if (c[1] == 0 && g_pEngine) {
        g_pEngine->IncrementRaceNumber();
        g_pEngine->bRecordThisHeat = 0;
    }

    // 3.-6. A stage is complete when every driver admitted to it has a
    // result (an entry without a driver never runs).
    m_bAllDone = false;
    m_bNewStage = false;
    long nStage = 3;
    if (c[1] < DriversAmongFirst(m_nEntries)) {
        nStage = 1;
    } else if (c[2] < DriversAmongFirst(StageLimit(2))) {
        nStage = 2;
        m_bNewStage = c[2] == 0;
    } else if (c[3] >= DriversAmongFirst(StageLimit(3))) {
        m_bAllDone = true;
    } else {
        m_bNewStage = c[3] == 0;
    }
    g_pSettings->QualStage.Set(nStage);
}

int CRaceManagerQ1Q2Q3::FindStageDriver(int n)
{
    const int nStage = Stage();
    return SearchDriver(n, nStage, StageLimit(nStage), m_bStageByeRound);
}

int CRaceManagerQ1Q2Q3::PoleStage()
{
    return m_bNewStage ? std::max(0, Stage() - 1) : Stage();
}

int CRaceManagerQ1Q2Q3::FindStagePole()
{
    return FindPoleEntry();
}

void CRaceManagerQ1Q2Q3::ShowStagePole(IMainWindowSurface* pMain)
{
    ShowPole(pMain);
}

long CRaceManagerQ1Q2Q3::StageRunTime()
{
    switch (Stage()) {
    case 2: return g_pSettings->QualTime2.Get();
    case 3: return g_pSettings->QualTime3.Get();
    default: return g_pSettings->QualTime.Get();
    }
}

void CRaceManagerQ1Q2Q3::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    // 1. Where the qualification stands.
    DetermineStage();

    // 2. Between stages, or over.
    if (m_bAllDone || m_bNewStage) {
        ShowEndDisplay(pMain, m_bAllDone ? DictionaryText(45) : CUtil::FormatC("%s Q%d", DictionaryText(781).c_str(), Stage() - 1));
        if (pMain) pMain->SetControlState(IDC_START, IMainWindowSurface::eControlDisabled);
    }

    // 3. Always.
    if (pMain) {
        pMain->SetControlText(IDC_HEADER_TOTAL, DictionaryText(41));
        pMain->SetControlText(IDC_RESET, DictionaryText(30));
        ShowStagePole(pMain);
        pMain->SetControlText(IDC_START, DictionaryText(42));
        pMain->SetControlState(IDC_START, m_bAllDone ? IMainWindowSurface::eControlDisabled
                                                     : IMainWindowSurface::eControlEnabled);
    }

    // 4. The next stage waits for the end-of-stage message.
    if (!m_bWaitForMessage) SetupStage(pMain);
}

void CRaceManagerQ1Q2Q3::SetupStage(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    const int nStage = Stage();
    // 1. The next driver of the stage.
    if (!m_bAllDone) ShowNextDriver(pMain, GetStatusText());

    // 2. A new stage: no pole yet, and the best times of its drivers start afresh.
    if (m_bNewStage) {
        if (pMain) {
            pMain->SetControlText(IDC_MESSAGE, std::string());
            pMain->SetControlState(IDC_MESSAGE, IMainWindowSurface::eControlHidden);
        }
        CEntryList* pEntries = CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(*pEntries);
        const int nEnd = std::min(StageLimit(nStage), pEntries->GetCount());
        for (int i = 0; i < nEnd; ++i) pEntries->SetBestTime(i, std::string());
    }

    // 3. The scoreboard starts afresh; Start is offered while someone is
    // left to run.
    ResetScoreBoard();
    m_bDisableStart = true;
    const bool bSomeoneToRun = !m_bAllDone && FindStageDriver(0) >= 0;
    if (pMain)
        pMain->SetControlState(IDC_START, bSomeoneToRun ? IMainWindowSurface::eControlEnabled
                                                       : IMainWindowSurface::eControlDisabled);
}

void CRaceManagerQ1Q2Q3::OnTimerTick(IMainWindowSurface* pMain)
{
    if (!m_bWaitForMessage) return;
    if (m_pStageMessage && m_pStageMessage->IsClosed()) {
        // The director dismissed the message: the next stage.
        m_bWaitForMessage = false;
        SetupStage(pMain);
    } else if (m_bDisableStart) {
        m_bDisableStart = false;
        if (pMain) pMain->SetControlState(IDC_START, IMainWindowSurface::eControlDisabled);
    }
}

void CRaceManagerQ1Q2Q3::StartOfStint()
{
    TRACE_ENTER();
    if (!g_pEngine) return;
    // The race number went up when the stage was determined.
    m_bAllDone = false;
    m_bNewStage = false;
    PrepareLanes();
}

int CRaceManagerQ1Q2Q3::EndOfStint()
{
    TRACE_ENTER();
    int nNext = -1;
    if (!StoreRunAndTakeNext(nNext)) return 0;
    if (nNext >= 0) return 0;

    // The stage is over: its drivers sorted by their result of the stage
    // (the list is written through as a whole), and the message.
    const int nStage = Stage();
    CEntryList* pEntries = CEntryList::GetInstance();
    int nMessage = 786;
    switch (nStage) {
    case 1:
        pEntries->SortByQualResult(1, CEntryList::eMaxEntries);  // the first stage sorts the whole list
        nMessage = 784;
        break;
    case 2:
        pEntries->SortByQualResult(2, static_cast<int>(g_pSettings->QualMax2.Get()));
        nMessage = 785;
        break;
    default:
        pEntries->SortByQualResult(3, static_cast<int>(g_pSettings->QualMax3.Get()));
        break;
    }
    if (nStage < 3) {
        m_bWaitForMessage = true;
        m_bDisableStart = true;
    }
    if (m_pStageMessage) m_pStageMessage->Close();
    m_pStageMessage = UserPrompt().ShowMessageWindow(DictionaryText(nMessage));
    // 2: the main dialog completes the setup again; 1: the race is over.
    return nStage < 3 ? 2 : 1;
}

std::string CRaceManagerQ1Q2Q3::GetStatusText()
{
    const int nStage = Stage();
    return CUtil::FormatC("%d/%d Q%d", FindStageDriver(0) + 1, StageLimit(nStage), nStage);
}

int CRaceManagerQ1Q2Q3::GetNumberOfStints(int)
{
    switch (Stage()) {
    case 3: return static_cast<int>(g_pSettings->QualMax3.Get());
    case 2: return static_cast<int>(g_pSettings->QualMax2.Get());
    default: return EntryCount();
    }
}

std::string CRaceManagerQ1Q2Q3::GetHtmlRowTag(int nRow)
{
    // The rows that reached Q2 but not Q3 stand out in a bluish grey.
    const bool bQ2Only = nRow >= g_pSettings->QualMax3.Get() && nRow < g_pSettings->QualMax2.Get();
    const bool bOdd = nRow % 2 != 0;
    const char* pszColour = bQ2Only ? (bOdd ? "#777788" : "#9999AA") : (bOdd ? "#777777" : "#999999");
    return CUtil::FormatC("<tr bgColor=\"%s\">\r\n", pszColour);
}

bool CRaceManagerQ1Q2Q3::FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord)
{
    if (!pRecord || pRecord->eCmd != kScoreRow) return true;
    const int nStage = Stage();
    if (nStage == 2 && nEntry >= g_pSettings->QualMax2.Get()) return false;
    if (nStage == 3 && nEntry >= g_pSettings->QualMax3.Get()) return false;
    return CRaceManagerQualifying::FillScoreboardRecord(nEntry, pRecord);
}

std::string CRaceManagerQ1Q2Q3::GetEndOfRaceText()
{
    return CUtil::FormatC("** %s Q%d **", DictionaryText(781).c_str(), Stage());
}

void CRaceManagerQ1Q2Q3::BuildResultPage(IResultPageSink* pResult)
{
    TRACE_ENTER();
    if (!pResult || pResult->IsFilled()) return;
    pResult->AddTitle(DictionaryText(779));
    pResult->GetColManager().Setup(eReportResultPageQ1Q2Q3, 0);
    const std::string strQualify = CUtil::TrimRight(DictionaryText(51), " ");
    pResult->AddColumn(0, DictionaryText(49), 2, 0);
    pResult->AddColumn(1, DictionaryText(50), 0, 35);
    pResult->AddColumn(2, DictionaryText(627), 0, 0);
    pResult->AddColumn(3, strQualify, 0, 0);
    for (int s = 1; s <= 3; ++s) pResult->AddColumn(3 + s, strQualify + CUtil::FormatC(" Q%d", s), 0, 22);

    // One row per driver, in the order of the entry list.
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    int nRow = 0;
    for (int i = 0; i < nCount; ++i) {
        const std::string strDriver = pEntries->GetDriver(i);
        if (strDriver.empty()) continue;
        pResult->AddItem(nRow, 0, CUtil::FormatC("%3d", i + 1));
        pResult->AddItem(nRow, 1, strDriver);
        pResult->AddItem(nRow, 2, pEntries->GetComment(i));
        for (int s = 0; s <= 3; ++s) pResult->AddItem(nRow, 3 + s, pEntries->GetQualResult(i, s));
        ++nRow;
    }
    AddTeamRowsToResult(pResult);
}
