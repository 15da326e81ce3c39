// The heat race's heats and stints and its three lane rotations: one track,
// several linked tracks each running its own, and one set of virtual lanes
// numbered across all linked tracks.
#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"

#include <algorithm>
#include <deque>

namespace {
// Rotation rows are indexed 1 to kPositions: the lanes first, then the waiting places.
constexpr int kPositions = CRaceManagerHeatRace::ePositions;

// A lane number read from the settings can be written into a rotation row
// only inside it; any other value counts as a lane that is not used.
bool IsRowPosition(long n)
{
    return n >= 1 && n <= kPositions;
}

// Linked tracks where each copy runs its own track: only this track's entries count.
bool CountsOnlyThisTrack()
{
    return IsMultiTrackLinked() && !CLinkRole::GetInstance()->IsVirtualLanes();
}
}  // namespace

int CRaceManagerHeatRace::GetNumberOfRounds()
{
    // The round count is the MaxRound setting, cast to int.
    return static_cast<int>(g_pSettings->MaxRound.Get());
}

bool CRaceManagerHeatRace::IsLaneInUse(int nLane)
{
    // A lane index outside 0 to eLaneCount-1, or no engine, counts as not in use.
    if (nLane < 0 || nLane >= CActiveLanes::eLaneCount || !g_pEngine) return false;
    const CEngine::structLane& lane = g_pEngine->m_lanes[nLane];
    // In use means an entry sits on the lane and it is not marked stop-and-go.
    return lane.nEntry != -1 && !lane.bStopAndGo;
}

bool CRaceManagerHeatRace::IsResultInLaps()
{
    // The result is in laps whenever EveryLaneDrivesTheLaps is false.
    return !EveryLaneDrivesTheLaps();
}

int CRaceManagerHeatRace::CountDriversInHeat(int nHeat, bool bThisTrackOnly)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const long nTrack = g_pSettings->RemoteTrackNumber.Get();
    int nDrivers = 0;
    // An entry counts when its heat number matches and, with bThisTrackOnly, its track number
    // equals RemoteTrackNumber. A heat with no entries gives 0.
    for (int i = 0; i < nCount; ++i) {
        if (pEntries->GetHeatNumber(i) != nHeat) continue;
        if (bThisTrackOnly && pEntries->GetTrackNumber(i) != nTrack) continue;
        ++nDrivers;
    }
    return nDrivers;
}

int CRaceManagerHeatRace::GetDriversInHeat(int nHeat)
{
    // -1 stands for the current Heat setting.
    if (nHeat == -1) nHeat = static_cast<int>(g_pSettings->Heat.Get());
    return CountDriversInHeat(nHeat, CountsOnlyThisTrack());
}

int CRaceManagerHeatRace::GetNumberOfHeats()
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    // The count starts at 1, so an empty list still has one heat. It is the highest heat number,
    // gaps and all: entries only in heats 1 and 4 give 4.
    int nHeats = 1;
    for (int i = 0; i < nCount; ++i) nHeats = std::max(nHeats, pEntries->GetHeatNumber(i));
    return nHeats;
}

int CRaceManagerHeatRace::GetHighestStartingPosition(int nHeat)
{
    if (nHeat == -1) nHeat = static_cast<int>(g_pSettings->Heat.Get());
    // The highest position is taken over the entries of all tracks here.
    return HighestStartingPosition(nHeat, false);
}

int CRaceManagerHeatRace::HighestStartingPosition(int nHeat, bool bThisTrackOnly)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = pEntries->GetCount();
    const long nTrack = g_pSettings->RemoteTrackNumber.Get();
    // -1 is left when no entry belongs to the heat.
    int nHighest = -1;
    for (int i = 0; i < nCount; ++i) {
        if (pEntries->GetHeatNumber(i) != nHeat) continue;
        if (bThisTrackOnly && pEntries->GetTrackNumber(i) != nTrack) continue;
        nHighest = std::max(nHighest, pEntries->GetLaneNumber(i));
    }
    return nHighest;
}

int CRaceManagerHeatRace::GetNumberOfStints(int nHeat)
{
    TRACE_ENTER();
    if (nHeat == -1) nHeat = static_cast<int>(g_pSettings->Heat.Get());
    const int nDrivers = GetDriversInHeat(nHeat);
    if (CLinkRole::GetInstance()->IsVirtualLanes()) {
        // Every driver passes every virtual lane; several waiting drivers
        // leave in pairs, so an odd surplus gets an empty place.
        const int nLanes = CMultiTrackConfiguration::GetInstance()->GetTotalNumberOfLanes();
        // Virtual lanes, e.g. 8 lanes: 11 drivers leave an odd surplus of 3 and get 12 stints; 10
        // drivers get 10; 5 drivers still get 8, one stint per lane.
        const int nStints = nDrivers > nLanes && (nDrivers - nLanes) % 2 == 1 ? nDrivers + 1 : nDrivers;
        return std::max(nStints, nLanes);
    }
    const int nActive = CActiveLanes::GetInstance()->CountActiveLanes();
    // Half track: 4 active lanes and 6 drivers give max(4, 7) / 2 = 3 stints; 2 drivers give 4 / 2
    // = 2. The division rounds down.
    if (g_pSettings->HalfTrackUsed.Get()) return std::max(nActive, nDrivers + 1) / 2;
    const int nWaiting = nDrivers - nActive;
    // A second on-deck lane and an odd number of waiting drivers, at least 3, add one stint. With
    // 4 active lanes, 7 drivers (3 waiting) get 8 stints; 5 drivers (1 waiting) get 5.
    const int nStints = nActive < nDrivers && g_pSettings->OnDeckLane2.Get() > 0 && nWaiting % 2 == 1 && nWaiting >= 3
                            ? nDrivers + 1
                            : nDrivers;
    // There are never fewer stints than active lanes.
    return std::max(nStints, nActive);
}

int CRaceManagerHeatRace::GetEntryOnLane(int nLane, int nHeat, int nStint)
{
    CLinkRole* pRole = CLinkRole::GetInstance();
    // Virtual lanes are checked before track rotation, so a role that reports both uses the
    // virtual rotation.
    if (pRole->IsVirtualLanes()) return RotateVirtualLanes(nLane, nHeat, nStint);
    if (pRole->IsTrackRotation()) return RotateLanesOfTrack(nLane, nHeat, nStint);
    return RotateLanes(nLane, nHeat, nStint);
}

int CRaceManagerHeatRace::RotateLanes(int nLane, int nHeat, int nStint)
{
    if (nLane < 0 || nLane >= CActiveLanes::eLaneCount) return -1;
    // The 0-based lane reads the 1-based row at lane + 1. An out-of-range lane gives -1, and so
    // does an empty place.
    return Rotation(eSingleTrack, nHeat, nStint).position[nLane + 1];
}

int CRaceManagerHeatRace::RotateLanesOfTrack(int nLane, int nHeat, int nStint)
{
    if (nLane < 0 || nLane >= CActiveLanes::eLaneCount) return -1;
    // Same as RotateLanes, but the rotation was computed from this track's entries only.
    return Rotation(eTrackRotation, nHeat, nStint).position[nLane + 1];
}

int CRaceManagerHeatRace::RotateVirtualLanes(int nLane, int nHeat, int nStint)
{
    if (nLane < 0 || nLane >= CActiveLanes::eLaneCount) return -1;
    const structRotationCache& cache = Rotation(eVirtualLanes, nHeat, nStint);
    const long nFirst = CMultiTrackConfiguration::GetInstance()->GetFirstLaneNumber(
        static_cast<int>(g_pSettings->RemoteTrackNumber.Get()));
    // The lane's place in the shared row is this track's first lane number plus the lane: first
    // lane number 5 and lane 2 read position 7. A place outside 1 to kPositions gives -1.
    const long nPosition = nFirst + nLane;
    return IsRowPosition(nPosition) ? cache.position[nPosition] : -1;
}

CRaceManagerHeatRace::structRotationKey CRaceManagerHeatRace::MakeKey(int nHeat, int nStint)
{
    structRotationKey key;
    key.nHeat = nHeat;
    key.nStint = nStint;
    // The change counts make any edit of the entry list or of the linked tracks give a new key, so
    // the cached row is computed again.
    key.nEntryChanges = CEntryList::GetInstance()->GetChangeCount();
    key.nTrackChanges = CMultiTrackConfiguration::GetInstance()->GetChangeCount();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    size_t i = 0;
    key.settings[i++] = g_pSettings->NumberOfLanes.Get();
    key.settings[i++] = g_pSettings->HalfTrackUsed.Get();
    // One slot per lane holds that lane's rotation value.
    for (int nLane = 0; nLane < CActiveLanes::eLaneCount; ++nLane) key.settings[i++] = pActive->GetLaneRotation(nLane);
    key.settings[i++] = g_pSettings->OnDeckLane.Get();
    key.settings[i++] = g_pSettings->OnDeckLane2.Get();
    key.settings[i++] = g_pSettings->OnDeckLaneA.Get();
    key.settings[i++] = g_pSettings->OnDeckLaneB.Get();
    key.settings[i++] = g_pSettings->RemoteTrackNumber.Get();
    // Whether only this track's entries count changes which entries a rotation uses, so it is part
    // of the key too.
    key.settings[i++] = CountsOnlyThisTrack();
    return key;
}

const CRaceManagerHeatRace::structRotationCache& CRaceManagerHeatRace::Rotation(ERotationMode eMode, int nHeat,
                                                                                 int nStint)
{
    // Each mode keeps one computed row only; asking for another heat or stint in the same mode
    // recomputes and overwrites it.
    structRotationCache& cache = m_cache[eMode];
    const structRotationKey key = MakeKey(nHeat, nStint);
    // On a hit the member itself is returned; a reference a caller holds changes when the next
    // call for this mode recomputes.
    if (cache.bValid && cache.key == key) return cache;
    TRACE_ENTER();
    if (eMode == eVirtualLanes)
        ComputeVirtualRotation(cache, nHeat, nStint);
    else
        ComputeLaneRotation(cache, nHeat, nStint, eMode == eTrackRotation);
    // The key is stored only after the row is complete.
    cache.key = key;
    cache.bValid = true;
    return cache;
}

void CRaceManagerHeatRace::ComputeLaneRotation(structRotationCache& cache, int nHeat, int nStint, bool bThisTrackOnly)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    CActiveLanes* pActive = CActiveLanes::GetInstance();
    std::array<int, kPositions + 1>& pos = cache.position;

    const int n = TrackLaneCount();
    const int nActive = pActive->CountActiveLanes();
    const int nDrivers = bThisTrackOnly ? CountDriversInHeat(nHeat, true) : GetDriversInHeat(nHeat);
    // Waiting drivers are those beyond the active lanes; none when the lanes hold everyone.
    int nWaiting = nDrivers > nActive ? nDrivers - nActive : 0;
    const long nTrack = g_pSettings->RemoteTrackNumber.Get();

    // Starting positions: the first entry of the heat (and track) in list
    // order whose Lane is the position.
    pos.fill(-1);
    const int nCount = pEntries->GetCount();
    // Starting positions above the heat's highest Lane are not read; the cap keeps the index
    // inside the row.
    const int nHighest = std::min(HighestStartingPosition(nHeat, bThisTrackOnly), kPositions - 1);
    for (int i = 0; i < nCount; ++i) {
        if (pEntries->GetHeatNumber(i) != nHeat) continue;
        if (bThisTrackOnly && pEntries->GetTrackNumber(i) != nTrack) continue;
        const int p = pEntries->GetLaneNumber(i);
        // When two entries share a Lane, the first in list order takes it and the later one is
        // left out of the rotation.
        if (p >= 1 && p <= nHighest && pos[p] == -1) pos[p] = i;
    }

    const bool bHalf = g_pSettings->HalfTrackUsed.Get();
    const long nOnDeck2 = g_pSettings->OnDeckLane2.Get();
    long rotation[CActiveLanes::eLaneCount];
    for (int k = 0; k < CActiveLanes::eLaneCount; ++k) rotation[k] = pActive->GetLaneRotation(k);
    std::array<int, kPositions + 1> row;
    std::deque<int> queue;
    // The row is replayed from the starting positions on every call: stint 1 takes no step, stint
    // s takes s - 1 steps. This replay is why the result is cached.
    for (int s = 1; s < nStint; ++s) {
        // Every driver on a lane moves to the lane's rotation value.
        row.fill(-1);
        for (int k = 0; k < n; ++k)
            if (IsRowPosition(rotation[k])) row[rotation[k]] = pos[k + 1];
        if (nDrivers > nActive) {
            queue.clear();
            // The queue holds the waiting places in order, read before this step writes them back.
            for (int p = n + 1; p <= n + nWaiting && p <= kPositions; ++p) queue.push_back(pos[p]);
            // Two on-deck lanes take the waiting drivers in pairs.
            if ((bHalf || (nOnDeck2 > 0 && nWaiting >= 2)) && nWaiting % 2 == 1) {
                ++nWaiting;
                queue.push_back(-1);
            }
            // On deck: the driver rotated onto the lane goes to the end of the
            // queue, the head of the queue takes the lane.
            auto exchange = [&](long nLaneOnDeck) {
                // An on-deck lane outside the row, or an empty queue, leaves the row unchanged.
                if (!IsRowPosition(nLaneOnDeck) || queue.empty()) return;
                queue.push_back(row[nLaneOnDeck]);
                row[nLaneOnDeck] = queue.front();
                queue.pop_front();
            };
            if (bHalf) {
                exchange(g_pSettings->OnDeckLaneA.Get());
                exchange(g_pSettings->OnDeckLaneB.Get());
            } else {
                exchange(g_pSettings->OnDeckLane.Get());
                // The second on-deck lane exchanges only when at least two drivers wait, matching
                // the condition of the padding above.
                if (nOnDeck2 > 0 && nWaiting >= 2) exchange(nOnDeck2);
            }
            // The queue is written back over the waiting places in order; places the queue cannot
            // fill get -1.
            for (int p = n + 1; p <= n + nWaiting && p <= kPositions; ++p) {
                pos[p] = queue.empty() ? -1 : queue.front();
                if (!queue.empty()) queue.pop_front();
            }
        }
        // pos now holds the positions of stint s + 1.
        for (int p = 1; p <= n; ++p) pos[p] = row[p];
    }
}

void CRaceManagerHeatRace::ComputeVirtualRotation(structRotationCache& cache, int nHeat, int nStint)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    std::array<int, kPositions + 1>& pos = cache.position;

    const int nLanes = CMultiTrackConfiguration::GetInstance()->GetTotalNumberOfLanes();
    int nDrivers = GetDriversInHeat(nHeat);
    int nWaiting = nDrivers > nLanes ? nDrivers - nLanes : 0;
    // With more than one waiting and an odd driver count, one empty place is added: 8 lanes and 11
    // drivers give 4 waiting and 12 places.
    if (nWaiting > 1 && nDrivers % 2 == 1) {
        ++nWaiting;
        ++nDrivers;
    }
    // The row holds no more places than a rotation has.
    const int M = std::min(std::max(nDrivers, nLanes), kPositions);
    const int L = std::min(nLanes, kPositions);

    // Starting positions: position p holds the entry at list position p - 1
    // when it belongs to the heat.
    pos.fill(-1);
    // Unlike the lane rotation, a starting position follows the list position and not the Lane:
    // position p holds entry p - 1 only when that entry is in the heat, otherwise it stays empty.
    for (int p = 1; p <= M; ++p)
        if (p - 1 < pEntries->GetCount() && pEntries->GetHeatNumber(p - 1) == nHeat) pos[p] = p - 1;

    // The serpentine: odd positions move up two, even ones down two. Every
    // step fills a row that starts empty, so a place nobody moves to stays
    // empty and no driver stands in two places.
    std::array<int, kPositions + 1> row;
    for (int s = 1; s < nStint; ++s) {
        row.fill(-1);
        for (int j = 1; j <= M; ++j) {
            int t;
            if (nWaiting == 0) {
                // No one waits: odd places move up two, but no higher than L; even places move
                // down two, but no lower than 1. With L = 8, position 7 goes to 8, position 2 to
                // 1, position 4 to 2.
                t = j % 2 == 1 ? std::min(j + 2, L) : std::max(j - 2, 1);
            } else if (nWaiting == 1) {
                // One waits, e.g. M = 9 and L = 8: position 7 goes to 8, position 9 wraps to 1,
                // position 2 goes to the waiting place 9.
                if (j % 2 == 1)
                    t = j + 2 > M ? 1 : (j + 2 > L ? L : j + 2);
                else
                    t = j - 2 < 1 ? M : j - 2;
            } else {
                if (j % 2 == 1) {
                    // Several wait, e.g. M = 12 and L = 8: position 7 goes to waiting place 9,
                    // position 11 goes to lane 8, position 2 goes to 12, and position 10, which
                    // would land on 8, goes to 1.
                    t = j + 2 > L && j + 2 > M ? L : j + 2;
                } else {
                    t = j - 2 < 1 ? M : j - 2;
                    if (t == L) t = 1;
                }
            }
            // A target outside 1 to M is dropped, so that driver gets no place in the next row.
            if (t >= 1 && t <= M) row[t] = pos[j];
        }
        for (int p = 1; p <= M; ++p) pos[p] = row[p];
    }
}
