// US Nationals: the stage table, the entry dialog's work for each stage, and
// the heat race's stint and display operations that know about stages.
#include "RaceManagers/Formats/RaceManagerUSNationals.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/EntryGridModel.h"
#include "RaceManagers/LogicalColumns.h"
#include "RaceManagers/RaceTypeOptionDialogs.h"
#include "RaceManagers/StagedEntryGrid.h"

#include <algorithm>
#include <vector>

namespace {

// The stage names (dictionary numbers) of stages 0 to 4.
constexpr int kStageNames[CRaceManagerUSNationals::eStages] = {788, 789, 790, 791, 795};

// The button that assigns heats and lanes: live at the heats, greyed after.
constexpr COLORREF kAssignLiveFace = 0x99FF99;
constexpr COLORREF kAssignGreyText = 0xA4A4A4;
constexpr COLORREF kAssignGreyFace = 0xC8C8C8;

// A stage number as the settings hold it; anything outside 0 to 4 is no stage.
int CurrentStage()
{
    const long nStage = g_pSettings->USNationals_Stage.Get();
    return nStage >= 0 && nStage < CRaceManagerUSNationals::eStages ? static_cast<int>(nStage) : -1;
}

// The grid's stages; null for none (no grid, or one without stages).
IStagedEntryGrid* StagedGrid(IEntryGridModel* pEntry)
{
    return pEntry ? pEntry->GetStagedGrid() : nullptr;
}
}  // namespace

void CRaceManagerUSNationals::ShowRaceConfigDialog(CRaceSetupValues*)
{
    TRACE_ENTER();
    RaceTypeOptionDialogs().ShowUSNationalsDialog();
}

void CRaceManagerUSNationals::StartOfStint()
{
    TRACE_ENTER();
    // The stage follows the round. The checkpoint written as a stage ends
    // holds the next round but still the stage that ended; a race restored
    // from it goes on with the stage of its round. A race done stays done.
    const long nRound = g_pSettings->Round.Get();
    const int nStage = CurrentStage();
    if (nStage >= 0 && nStage != eStageDone && nRound >= 1 && nRound <= eStages && nStage != nRound - 1) {
        TraceLine(CUtil::FormatC("US Nationals: stage %d follows round %ld", static_cast<int>(nRound - 1), nRound));
        g_pSettings->USNationals_Stage.Set(nRound - 1);
    }
    if (g_pSettings->Stint.Get() == 1) {
        CEntryList* pEntries = CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(*pEntries);
        for (int i = 0; i < pEntries->GetCount(); ++i) pEntries->SetTimeRaced(i, std::string());
    }
    CRaceManagerHeatRace::StartOfStint();
}

int CRaceManagerUSNationals::EndOfStint()
{
    TRACE_ENTER();
    const long nRound = g_pSettings->Round.Get();
    const int nCode = CRaceManagerHeatRace::EndOfStint();
    if (nCode == 1) g_pSettings->USNationals_Stage.Set(eStageDone);
    else if (g_pSettings->Round.Get() != nRound) g_pSettings->USNationals_Stage.Set(g_pSettings->Round.Get() - 1);
    return nCode;
}

void CRaceManagerUSNationals::SetupEntryDialog(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    if (!pEntry) return;
    IColManager& cols = pEntry->GetColManager();
    cols.Setup(eReportEntryGridUSNationals, 0);
    pEntry->AddTitle(DictionaryText(59) + " - " + g_pSettings->RacewayName.Get());
    auto AddIfShown = [&](int nLogical, const std::string& strHeading, uint8_t nFormat, int nWidth) {
        if (cols.GetPhysCol(nLogical, true) >= 0) pEntry->AddColumn(nLogical, strHeading, nFormat, nWidth);
    };
    AddIfShown(eEntryDriver, DictionaryText(60), 0, 25);
    AddIfShown(eEntryComment, DictionaryText(627), 0, 0);
    AddIfShown(eEntryQualResult, DictionaryText(61), 0, 20);
    AddIfShown(eEntryQualResult + 1, DictionaryText(61) + " Q1", 0, 20);
    AddIfShown(eEntryQualResult + 2, DictionaryText(61) + " Q2", 0, 20);
    AddIfShown(eEntryQualResult + 3, DictionaryText(61) + " Q3", 0, 0);
    AddIfShown(eEntryTrack, DictionaryText(322), 2, 0);
    AddIfShown(eEntryHeat, DictionaryText(62), 2, 9);
    AddIfShown(eEntryLane, DictionaryText(63), 2, 14);
    // One result column per stage that races, always there.
    for (int nStage = eStageHeats; nStage <= eStageFinal; ++nStage)
        pEntry->AddColumn(eEntryRaceResult + nStage, CUtil::PadRight(GetResultHeadingForRound(nStage), 6), 2, 0);
    AddIfShown(eEntryBestTime, DictionaryText(23), 2, 0);
    AddIfShown(eEntryBestLane, DictionaryText(56), 2, 0);
}

bool CRaceManagerUSNationals::GetRacingRows(int nStage, int nDrivers, long long& nFirst, long long& nLast)
{
    const long long q = g_pSettings->USNationals_QToSemi.Get();
    const long long h = g_pSettings->USNationals_HeatsToSemi.Get();
    const long long b = g_pSettings->USNationals_HeatsToBunpHeat.Get();
    const long long bs = g_pSettings->USNationals_BumpHeatToSemi.Get();
    const long long f = g_pSettings->USNationals_SemiToFinal.Get();
    switch (nStage) {
    case eStageHeats: nFirst = q, nLast = nDrivers - 1LL; return true;
    case eStageBumpHeat: nFirst = q + h, nLast = q + h + b - 1; return true;
    case eStageSemi: nFirst = 0, nLast = q + bs + h - 1; return true;
    case eStageFinal:
    case eStageDone: nFirst = 0, nLast = f - 1; return true;
    default: return false;
    }
}

void CRaceManagerUSNationals::SetFreezeStatus(IStagedEntryGrid& grid)
{
    TRACE_ENTER();
    const int nDrivers = grid.GetNumberOfDriversWithoutGhosts();
    long long nFirst = 0, nLast = 0;
    const bool bStage = GetRacingRows(CurrentStage(), nDrivers, nFirst, nLast);
    grid.ResetFreezeOnWholeList();
    if (!bStage) return;
    // The bounds are clipped to the last real driver; the rows before the
    // first and after the last racing row sit this stage out.
    const long long nFirstRow = std::min<long long>(nFirst, nDrivers - 1);
    const long long nLastRow = std::min<long long>(nLast, nDrivers - 1);
    for (int nRow = 0; nRow < nDrivers; ++nRow)
        if (nRow < nFirstRow || nRow > nLastRow) grid.SetFreeze(nRow, true);
}

void CRaceManagerUSNationals::SelectStage(IEntryGridModel& grid, IStagedEntryGrid& stages, int nStage, bool bAssign)
{
    TRACE_ENTER();
    if (nStage < 0 || nStage >= eStages) {
        TraceLine(CUtil::FormatC("US Nationals: stage %d is no stage, the grid stays as it is", nStage));
        return;
    }
    // 1.-2.
    g_pSettings->USNationals_Stage.Set(nStage);
    g_pSettings->Round.Set(nStage + 1);
    stages.SetHeatLabel();
    // 3. The order of the stage before: the heats go by the qualification;
    // the bump heat and the semi reorder only the rows that raced the stage
    // before; the final and after go by the stage before over all rows.
    const bool bHeats = nStage == eStageHeats;
    const int nLogical = bHeats ? eEntryQualResult : eEntryRaceResult + nStage - 1;
    const bool bDescending = bHeats ? g_pSettings->QualMode.Get() == 1 : IsResultInLaps();
    const int nPhysical = grid.GetColManager().GetPhysCol(nLogical, true);
    if (nPhysical >= 0) {
        if (nStage == eStageBumpHeat || nStage == eStageSemi) stages.SortOnNonFrozenColumn(nPhysical, bDescending);
        else stages.SortOnColumn(nPhysical, bDescending);
    }
    if (bHeats) stages.SetAssignButton(true, 0, kAssignLiveFace);
    else stages.SetAssignButton(false, kAssignGreyText, kAssignGreyFace);
    // 4.
    SetFreezeStatus(stages);
    // 5. The rows that race get their heats and lanes.
    if (bAssign) {
        stages.FindHeatDistribution();
        stages.OnBnClickedAssignHeatAndLanes();
    }
}

void CRaceManagerUSNationals::InitEntryDialog(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    IStagedEntryGrid* pStages = StagedGrid(pEntry);
    if (!pStages) return;
    std::vector<std::string> vecNames;
    for (int nName : kStageNames) vecNames.push_back(DictionaryText(nName));
    const int nStage = CurrentStage();
    pStages->ShowStageChoice(vecNames, nStage);
    SetFreezeStatus(*pStages);
    pStages->FindHeatDistribution();
    pStages->DisableUnstagedControls();
    // Each stage's order builds on the one before: replay them all, and
    // assign heats and lanes for the current one only.
    for (int s = 0; s <= nStage; ++s) SelectStage(*pEntry, *pStages, s, s == nStage);
}

void CRaceManagerUSNationals::UpdateEntryDialog(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    if (IStagedEntryGrid* pStages = StagedGrid(pEntry)) SelectStage(*pEntry, *pStages, pStages->GetChosenStage(), true);
}

void CRaceManagerUSNationals::AssignHeatsAndLanes(IEntryGridModel* pEntry)
{
    TRACE_ENTER();
    IStagedEntryGrid* pStages = StagedGrid(pEntry);
    if (!pStages) {
        CRaceManagerHeatRace::AssignHeatsAndLanes(pEntry);
        return;
    }
    SetFreezeStatus(*pStages);
    AssignHeatsAndLanesLeavingOut(pEntry, [pStages](int nRow) { return pStages->IsFrozen(nRow); });
}

std::string CRaceManagerUSNationals::GetStatusText()
{
    return CUtil::FormatC("%d/%d [%d/%d %s: %s]", PositionSetting(g_pSettings->Stint.Get()), GetNumberOfStints(-1),
                          PositionSetting(g_pSettings->Heat.Get()), GetNumberOfHeats(), "Nats",
                          GetResultHeadingForRound(PositionSetting(g_pSettings->USNationals_Stage.Get())).c_str());
}

int CRaceManagerUSNationals::GetResultSortColumn()
{
    const int nRound = g_pEngine ? g_pEngine->GetRound() : PositionSetting(g_pSettings->Round.Get());
    return nRound + 8;
}

std::string CRaceManagerUSNationals::GetResultHeadingForRound(int nIndex)
{
    if (nIndex < 0 || nIndex >= eStages) return "????";
    return DictionaryText(kStageNames[nIndex]);
}

void CRaceManagerUSNationals::OnActivate()
{
    g_pSettings->MaxRound.Set(4);
}

void CRaceManagerUSNationals::OnDeactivate()
{
    // The race setup writes the next format's max round before the switch;
    // only the 4 of this format goes back to 1.
    if (g_pSettings->MaxRound.Get() == 4) g_pSettings->MaxRound.Set(1);
}
