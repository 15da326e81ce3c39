// The move-up heat race: small heats of the seeding size; after each heat
// its best drivers move up into the next heat, onto the lanes kept free for
// them. Every heat is a round of its own with one result per heat.
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Platform/Files/IniFile.h"
#include "RaceManagers/RaceSetupValues.h"
#include "RaceManagers/RaceTypeOptionDialogs.h"

#include <algorithm>
#include <cstdio>

namespace {

float ResultOfRound(int nEntry, int nRound)
{
    return static_cast<float>(CUtil::ConvertCsTimeToNumber(CEntryList::GetInstance()->GetRaceResult(nEntry, nRound)));
}

const char kPromotionSection[] = "MoveUp";
}  // namespace

std::vector<CRaceManagerMoveUpHeatRace::structPromotion> CRaceManagerMoveUpHeatRace::LoadPromotions()
{
    std::vector<structPromotion> promotions;
    const std::string strFile = AppContext().GetIniFileName();
    const int nCount = std::clamp(GetPrivateProfileInt(kPromotionSection, "Count", 0, strFile), 0,
                                  static_cast<int>(CEntryList::eMaxEntries) * 16);
    for (int i = 0; i < nCount; ++i) {
        // "from-heat from-lane to-heat to-lane driver"; a line that does not
        // read so is skipped.
        const std::string strLine =
            GetPrivateProfileString(kPromotionSection, CUtil::FormatC("Moved%03d", i), "", strFile);
        structPromotion p;
        int nUsed = 0;
        if (std::sscanf(strLine.c_str(), "%d %d %d %d%n", &p.nFromHeat, &p.nFromLane, &p.nToHeat, &p.nToLane,
                        &nUsed) != 4 ||
            static_cast<size_t>(nUsed) >= strLine.size() || strLine[static_cast<size_t>(nUsed)] != ' ')
            continue;
        p.strDriver = strLine.substr(static_cast<size_t>(nUsed) + 1);
        promotions.push_back(p);
    }
    return promotions;
}

void CRaceManagerMoveUpHeatRace::SavePromotions(const std::vector<structPromotion>& promotions)
{
    const std::string strFile = AppContext().GetIniFileName();
    CIniBatch batch(strFile);
    WritePrivateProfileString(kPromotionSection, nullptr, nullptr, strFile);
    if (promotions.empty()) return;
    WritePrivateProfileInt(kPromotionSection, "Count", static_cast<int>(promotions.size()), strFile);
    for (size_t i = 0; i < promotions.size(); ++i) {
        const structPromotion& p = promotions[i];
        // In quotes, so that blanks at the end of a name survive.
        WritePrivateProfileString(kPromotionSection, CUtil::FormatC("Moved%03d", static_cast<int>(i)),
                                  CUtil::FormatC("'%d %d %d %d %s'", p.nFromHeat, p.nFromLane, p.nToHeat,
                                                 p.nToLane, p.strDriver.c_str()),
                                  strFile);
    }
}

void CRaceManagerMoveUpHeatRace::AfterRaceReset()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    const std::vector<structPromotion> promotions = LoadPromotions();
    {
        CEntryList::CWriteBatch batch(*pEntries);
        // The last move first, so a driver moved twice ends where he began.
        for (auto it = promotions.rbegin(); it != promotions.rend(); ++it) {
            const int e = pEntries->FindByDriver(it->strDriver);
            // A driver placed anew since (by hand) is left where he is.
            if (e < 0 || pEntries->GetHeatNumber(e) != it->nToHeat || pEntries->GetLaneNumber(e) != it->nToLane)
                continue;
            pEntries->SetHeatNumber(e, it->nFromHeat);
            pEntries->SetLaneNumber(e, it->nFromLane);
        }
    }
    SavePromotions({});
    ClearMovedUp();
}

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
    const bool bLaps = RunningFormat().IsResultInLaps();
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
    const int nLanes = TrackLaneCount();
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
    // and leave their lanes free; the race's record forgets it.
    std::vector<structPromotion> promotions = LoadPromotions();
    promotions.resize(promotions.size() - std::min(promotions.size(), m_movedDrivers.size()));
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
        promotions.push_back({m_movedDrivers.back(), m_movedHeats.back(), m_movedLanes.back(), nToHeat,
                              pEntries->GetLaneNumber(e)});
    }
    SavePromotions(promotions);
}

void CRaceManagerMoveUpHeatRace::StartOfStint()
{
    TRACE_ENTER();
    // A new race: the moves of the last one are forgotten.
    if (g_pSettings->Heat.Get() == 1 && g_pSettings->Stint.Get() == 1) SavePromotions({});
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
