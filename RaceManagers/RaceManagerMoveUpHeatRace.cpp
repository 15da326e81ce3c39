// The move-up heat race: small heats of the seeding size; after each heat
// its best drivers move up into the next heat, onto the lanes kept free for
// them. Every heat is a round of its own with one result per heat.
#include "RaceManagerHeatRaceVariants.h"

#include "ActiveLanes.h"
#include "Engine.h"
#include "EntryList.h"
#include "ProgramSettings.h"
#include "RaceSetupValues.h"
#include "RaceTypeOptionDialogs.h"
#include "TraceLog.h"
#include "Util.h"

#include <algorithm>

namespace {
// The format the engine runs (this one when it has none).
CRaceManagerBase& Current(CRaceManagerBase& self)
{
    CRaceManagerBase* p = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    return p ? *p : self;
}

float ResultOfRound(int nEntry, int nRound)
{
    return static_cast<float>(CUtil::ConvertCsTimeToNumber(CEntryList::GetInstance()->GetRaceResult(nEntry, nRound)));
}
}  // namespace

void CRaceManagerMoveUpHeatRace::ShowRaceConfigDialog(CRaceSetupValues* pSetup)
{
    TRACE_ENTER();
    if (!pSetup) return;
    std::string strSeeding = pSetup->strPromotingSeeding, strAdvancing = pSetup->strPromotingAdvancing;
    if (!RaceTypeOptionDialogs().ShowMoveUpDialog(strSeeding, strAdvancing)) return;
    pSetup->strPromotingSeeding = strSeeding;
    pSetup->strPromotingAdvancing = strAdvancing;
}

void CRaceManagerMoveUpHeatRace::ClearMovedUp()
{
    m_movedDrivers.clear();
    m_movedHeats.clear();
    m_movedLanes.clear();
}

void CRaceManagerMoveUpHeatRace::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // 1. Each heat is a round of its own.
    g_pSettings->MaxRound.Set(GetNumberOfHeats());
    // 2. Between heats the winners of the heat last driven move up.
    if (!g_pSettings->StintBeforeHeat.Get()) {
        const int nHeat = static_cast<int>(g_pSettings->Heat.Get());
        const int nDriven = g_pEngine ? g_pEngine->GetHeat() : nHeat;
        if (nHeat < 2 || nHeat == nDriven)
            ClearMovedUp();
        else
            Promote(nDriven, nHeat);
    }
    // 3. The heat race's display.
    CRaceManagerHeatRace::SetupMainDisplay(pMain);
}

int CRaceManagerMoveUpHeatRace::PickBest(int nHeat)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const bool bLaps = Current(*this).IsResultInLaps();
    int nBest = -1;
    float fBest = 0.0f;
    for (int i = 0; i < nCount; ++i) {
        if (pEntries->GetHeatNumber(i) != nHeat) continue;
        const float f = ResultOfRound(i, nHeat);
        if (bLaps) {
            // Most laps; nobody without any.
            if (f > 0.0f && (nBest == -1 || f > fBest)) nBest = i, fBest = f;
        } else if (nBest == -1 || f < fBest) {
            // The lowest finish time.
            nBest = i, fBest = f;
        }
    }
    return nBest;
}

int CRaceManagerMoveUpHeatRace::FirstFreeLane(int nHeat, int nMoving)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const int nLanes = static_cast<int>(std::clamp<long>(g_pSettings->NumberOfLanes.Get(), 0, 8));
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    for (int nLane = 1; nLane <= nLanes; ++nLane) {
        if (pActive->IsLaneInactive(nLane - 1)) continue;
        bool bTaken = false;
        for (int i = 0; i < nCount && !bTaken; ++i)
            bTaken = i != nMoving && pEntries->GetHeatNumber(i) == nHeat && pEntries->GetLaneNumber(i) == nLane;
        if (!bTaken) return nLane;
    }
    // Every lane is taken: a waiting position behind them.
    int nLast = nLanes;
    for (int i = 0; i < nCount; ++i)
        if (i != nMoving && pEntries->GetHeatNumber(i) == nHeat) nLast = std::max(nLast, pEntries->GetLaneNumber(i));
    return nLast + 1;
}

void CRaceManagerMoveUpHeatRace::Promote(int nFromHeat, int nToHeat)
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    CEntryList::CWriteBatch batch(*pEntries);
    // 1. Undo the last promotion: its drivers go back where they came from
    // and leave their lanes free.
    std::vector<int> freed;
    for (size_t k = 0; k < m_movedDrivers.size(); ++k) {
        const int e = pEntries->FindByDriver(m_movedDrivers[k]);
        if (e < 0) continue;
        freed.push_back(pEntries->GetLaneNumber(e));
        pEntries->SetHeatNumber(e, m_movedHeats[k]);
        pEntries->SetLaneNumber(e, m_movedLanes[k]);
    }
    // 2.
    ClearMovedUp();
    // 3. The best of heat a, one by one, onto the free lanes of heat b.
    const long nAdvancing = std::clamp<long>(g_pSettings->PromotingAdvancing.Get(), 0, CEntryList::eMaxEntries);
    for (long r = 0; r < nAdvancing; ++r) {
        const int e = PickBest(nFromHeat);
        if (e < 0) break;
        m_movedDrivers.push_back(pEntries->GetDriver(e));
        m_movedHeats.push_back(static_cast<uint16_t>(pEntries->GetHeatNumber(e)));
        m_movedLanes.push_back(static_cast<uint16_t>(pEntries->GetLaneNumber(e)));
        pEntries->SetHeatNumber(e, nToHeat);
        // A driver beyond the lanes the last promotion freed takes the
        // first free lane, as in a first promotion (the lane he had in his
        // old heat does not count as taken).
        if (static_cast<size_t>(r) >= freed.size()) freed.push_back(FirstFreeLane(nToHeat, e));
        pEntries->SetLaneNumber(e, freed[static_cast<size_t>(r)]);
    }
}

void CRaceManagerMoveUpHeatRace::StartOfStint()
{
    TRACE_ENTER();
    if (g_pSettings->Stint.Get() == 1) {
        // Promoted drivers start the new heat without its past.
        CEntryList* pEntries = CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(*pEntries);
        const int nCount = pEntries->GetCount();
        for (int i = 0; i < nCount; ++i) pEntries->SetTimeRaced(i, std::string());
    }
    ClearMovedUp();
    CRaceManagerHeatRace::StartOfStint();
}

int CRaceManagerMoveUpHeatRace::EndOfStint()
{
    TRACE_ENTER();
    const int nCode = CRaceManagerHeatRace::EndOfStint();
    g_pSettings->Round.Set(g_pSettings->Heat.Get());
    return nCode;
}

void CRaceManagerMoveUpHeatRace::CalcHeatDistribution(int nDrivers, int nMaxPerHeat, std::vector<uint16_t>& heatSizes,
                                                      std::vector<uint8_t>& heatFlags)
{
    TRACE_ENTER();
    heatSizes.clear();
    heatFlags.clear();
    // A seeding below 1 would never end: it counts as 1.
    const int nSeeding = static_cast<int>(std::clamp<long>(g_pSettings->PromotingSeeding.Get(), 1, 65535));
    while (nDrivers > 0) {
        int nHeatSize = nDrivers;
        if (nDrivers > nMaxPerHeat && nDrivers > nSeeding) nHeatSize = nSeeding;
        heatSizes.push_back(static_cast<uint16_t>(std::min(nHeatSize, 65535)));
        heatFlags.push_back(0);
        nDrivers -= nHeatSize;
    }
}
