/*
 * Collects each driver's results lane by lane and computes, for a chosen heat, the ranks, bests
 * and efficiencies that the statistics report. AddResult and ImportFromText both feed InsertData,
 * which keeps one record per record name in m_records; in a move-up heat race that name carries
 * the heat, so each heat gets its own record. Calculate copies the heat's records into m_selected
 * and runs its passes on that copy in a fixed order: lap times, results, comments, efficiency,
 * then stints. GetRecord and the three summaries read the outcome of the last Calculate, not
 * m_records. Export writes m_records as tab-separated lines that ImportFromText reads back through
 * InsertData in import mode.
 */
#include "CoreCode/Singletons/Statistics.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/RaceTime.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/RaceModel/LaneRecord.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

// Read without the lock on the fast path of GetInstance; created and deleted only under
// g_statisticsInstanceLock.
std::atomic<CStatistics*> CStatistics::s_pInstance{nullptr};

namespace {
std::mutex g_statisticsInstanceLock;

// The order in which candidates 0..nCount-1 get ranks 1, 2, ...: each round
// takes the first candidate not yet ranked and replaces it only by a later
// one that is strictly better, so of equal values the first keeps the
// better rank (and a value that compares with nothing, such as a NaN read
// from a file, still gets a rank).
template <typename Better>
std::vector<int> RankOrder(int nCount, Better isBetter)
{
    std::vector<int> order;
    order.reserve(nCount);
    std::vector<char> taken(nCount, 0);
    // Selection in O(n²): with smaller better and values {3, 1, 1}, round one picks index 1 (index
    // 2 is equal, not strictly better), round two index 2, round three index 0, giving ranks 3, 1,
    // 2.
    for (int nRank = 0; nRank < nCount; ++nRank) {
        int nChoice = -1;
        for (int i = 0; i < nCount; ++i) {
            if (taken[i]) continue;
            if (nChoice < 0 || isBetter(i, nChoice)) nChoice = i;
        }
        // nChoice is never -1 here, since each round still has a candidate not taken; a count of 0
        // gives an empty order.
        taken[nChoice] = 1;
        order.push_back(nChoice);
    }
    return order;
}

// The first index whose value is strictly better than every earlier one,
// starting from no choice (-1).
template <typename Better>
int FirstBest(int nCount, Better isBetter)
{
    // A count of 0 returns -1.
    int nChoice = -1;
    for (int i = 0; i < nCount; ++i)
        if (nChoice < 0 || isBetter(i, nChoice)) nChoice = i;
    return nChoice;
}

float ParseNumber(const std::string& strText)
{
    // Used for the result, cumulative and carried columns of an import; lap times go through
    // ParseLapTime instead.
    return static_cast<float>(CUtil::ConvertCsTimeToNumber(strText));
}

// A best lap that reads as 0 or less ("---") is no time, never the fastest.
float ParseLapTime(const std::string& strText)
{
    return static_cast<float>(CUtil::ConvertLapTimeText(strText));
}
}  // namespace

CStatistics::CStatistics()
{
    // Starts with no records, all summaries at 0 and no comments.
    Clear();
}

CStatistics* CStatistics::GetInstance()
{
    if (CStatistics* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_statisticsInstanceLock);
    // Checked again under the lock, so a caller that waited here finds the instance made by
    // another and does not create a second.
    if (!s_pInstance.load()) s_pInstance.store(new CStatistics);
    return s_pInstance.load();
}

void CStatistics::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_statisticsInstanceLock);
    // The pointer is cleared before the delete, so a later GetInstance creates a fresh instance.
    delete s_pInstance.exchange(nullptr);
}

std::string CStatistics::MakeRecordName(const std::string& strDriver)
{
    // The running race decides when there is one, otherwise the environment; only a move-up heat
    // race changes the name.
    const int nRaceType = RunningRace() ? RunningRace()->GetRaceType() : CUtil::Environment().CurrentRaceType();
    if (nRaceType != eRaceTypeMoveUpHeatRace) return strDriver;
    const int nHeat = RunningRace() ? RunningRace()->GetHeat() : static_cast<int>(g_pSettings->Heat.Get());
    // Driver, dictionary word 190 and heat, so the same driver in heats 1 and 2 becomes two
    // records, "name word-1" and "name word-2".
    return CUtil::FormatC("%s %s-%d", strDriver.c_str(), CDictionary::GetInstance()->Get(190).c_str(), nHeat);
}

void CStatistics::AddResult(const std::string& strName, const std::string& strClass, int nLane, int nHeat,
                            float fResult, float fCumulative, float fCarried, float fBestLap,
                            const std::string& strComment, uint8_t bRecordFlag)
{
    TRACE_ENTER();
    if (strName == "-") return;  // an empty lane
    // Start lane 0 is ignored outside an import: a new record's start lane is then the lane of its
    // first result.
    InsertData(strName, strClass, nLane, nHeat, fResult, fCumulative, fCarried, fBestLap, strComment, bRecordFlag,
               0, false);
}

void CStatistics::InsertData(const std::string& strName, const std::string& strClass, int nLane, int nHeat,
                             float fResult, float fCumulative, float fCarried, float fBestLap,
                             const std::string& strComment, uint8_t bRecordFlag, int nStartLane, bool bImport)
{
    TRACE_ENTER();
    // 1. The lane.
    BX_ASSERT(nLane >= 0, "Negativ nLane");
    BX_ASSERT(nLane < eLanes, "nLane out of bounds");
    // The asserts may not stop the program, so an out-of-range lane is still dropped here.
    if (nLane < 0 || nLane >= eLanes) return;

    // 2. The driver's record, or a new one. An import keeps the stored name.
    const std::string strRecordName = bImport ? strName : MakeRecordName(strName);
    // Matched on the full record name; the first match wins.
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const StructStatRecord& r) { return r.strName == strRecordName; });
    StructStatRecord record;
    if (it != m_records.end()) {
        // An existing record keeps the class, heat and start lane of its first insertion; those
        // arguments are then ignored.
        record = *it;
    } else {
        record.strName = strRecordName;
        record.strClass = strClass;
        record.nHeat = nHeat;
        record.nStartLane = bImport ? nStartLane : nLane;
    }

    // 3. The lane's own result.
    double r = fResult;
    // Outside an import, when lanes do not each drive their own laps, fResult is ignored and the
    // lane's share is the new cumulative minus the highest cumulative so far, both through the
    // distance math.
    if (!bImport && !EveryLaneDrivesTheLaps()) {
        CDistanceMath* pMath = CDistanceMath::GetInstance();
        r = pMath->Subtract(fCumulative, record.fHighestCumulative);
        // The part of the first lap before the start line does not count.
        if ((nLane == record.nStartLane && r >= 1) || g_pSettings->ChallengeMode.Get())
            r = pMath->Subtract(r, RunningRace() ? RunningRace()->GetStartLineFraction() : 0.0);
    }

    // 4. Store.
    record.fLaneResult[nLane] = static_cast<float>(std::max(0.0, r));
    record.fCumulativeResult[nLane] = fCumulative;
    record.fBestLap[nLane] = fBestLap;
    record.bRecordFlag[nLane] = bRecordFlag;
    record.fCarriedValue = fCarried;
    // Updated only after the difference above used the old value; it never falls, so a lower
    // cumulative later does not lower the base for the next lane.
    record.fHighestCumulative = std::max(record.fHighestCumulative, fCumulative);
    // An empty comment keeps the earlier one; bHasComments stays set until Clear.
    if (!strComment.empty()) {
        record.strComment = strComment;
        bHasComments = 1;
    }

    // 5. Back in its place, or appended.
    if (it != m_records.end())
        *it = record;
    else
        m_records.push_back(record);
}

bool CStatistics::Calculate(int nHeat)
{
    TRACE_ENTER();
    // 1. The records of the heat.
    m_selected.clear();
    for (const StructStatRecord& r : m_records)
        if (nHeat == 0 || r.nHeat == nHeat) m_selected.push_back(r);

    // 2. The computed columns start empty.
    for (StructStatRecord& r : m_selected) {
        // Only these ranks are reset here; efficiency and stint ranks are reset inside their own
        // passes.
        std::fill(std::begin(r.nLapTimeLaneRank), std::end(r.nLapTimeLaneRank), 0);
        std::fill(std::begin(r.nDriverLapTimeRank), std::end(r.nDriverLapTimeRank), 0);
        std::fill(std::begin(r.nResultLaneRank), std::end(r.nResultLaneRank), 0);
        std::fill(std::begin(r.nDriverResultRank), std::end(r.nDriverResultRank), 0);
        r.nCommentRank = 0;
    }
    std::fill(std::begin(m_lapTime.fLaneBest), std::end(m_lapTime.fLaneBest), 0.0f);
    // -1 means no best lane or driver found.
    m_lapTime.nBestLane = m_lapTime.nBestDriver = -1;
    m_result.nBestLane = m_result.nBestDriver = -1;

    // 3. Nothing to calculate.
    if (m_selected.empty()) return false;

    // 4. The passes, in their order.
    const int nLanes = TrackLaneCount();
    const int nStyle = static_cast<int>(g_pSettings->RaceDurationStyle.Get());
    // Style 3 stores times as lane results, so there the smaller result and stint total rank
    // first.
    RankLapTimes(nLanes);
    RankResults(nLanes, nStyle == 3);
    RankComments();
    CalculateEfficiency(nLanes, nStyle);
    RankStints(nStyle == 3);
    return true;
}

void CStatistics::RankLapTimes(int nLanes)
{
    TRACE_ENTER();
    const int nCount = GetCount();
    for (StructStatRecord& rec : m_selected) {
        const std::vector<int> order =
            RankOrder(nLanes, [&](int a, int b) { return rec.fBestLap[a] < rec.fBestLap[b]; });
        for (int i = 0; i < nLanes; ++i) rec.nLapTimeLaneRank[order[i]] = i + 1;
        // The first-ranked lane's time, which is the no-time value when the driver has no lap
        // anywhere.
        if (nLanes > 0) rec.fBestLapOverall = rec.fBestLap[order[0]];
    }
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        const std::vector<int> order = RankOrder(
            nCount, [&](int a, int b) { return m_selected[a].fBestLap[nLane] < m_selected[b].fBestLap[nLane]; });
        for (int i = 0; i < nCount; ++i) m_selected[order[i]].nDriverLapTimeRank[nLane] = i + 1;
        // m_selected is never empty here, since Calculate returns before the passes otherwise, so
        // order[0] exists.
        m_lapTime.fLaneBest[nLane] = m_selected[order[0]].fBestLap[nLane];
    }
    // The best lane and driver need a lap below the no-time value.
    float fBest = NO_TIME_F;
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        // Strict comparison: of equal bests the lower lane wins, and the index stays -1 when no
        // lane has a lap below the no-time value.
        if (m_lapTime.fLaneBest[nLane] < fBest) {
            fBest = m_lapTime.fLaneBest[nLane];
            m_lapTime.nBestLane = nLane;
        }
    }
    fBest = NO_TIME_F;
    for (int i = 0; i < nCount; ++i) {
        if (m_selected[i].fBestLapOverall < fBest) {
            fBest = m_selected[i].fBestLapOverall;
            m_lapTime.nBestDriver = i;
        }
    }
}

void CStatistics::RankResults(int nLanes, bool bSmallestBest)
{
    TRACE_ENTER();
    // In style 3, lane results 29.8 and 30.1 rank 29.8 first; otherwise 12.0 ranks before 11.5.
    const auto better = [bSmallestBest](float a, float b) { return bSmallestBest ? a < b : a > b; };
    const int nCount = GetCount();
    for (StructStatRecord& rec : m_selected) {
        const std::vector<int> order =
            RankOrder(nLanes, [&](int a, int b) { return better(rec.fLaneResult[a], rec.fLaneResult[b]); });
        for (int i = 0; i < nLanes; ++i) rec.nResultLaneRank[order[i]] = i + 1;
        // The result of the driver's first-ranked lane.
        if (nLanes > 0) rec.fBestResult = rec.fLaneResult[order[0]];
    }
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        const std::vector<int> order = RankOrder(nCount, [&](int a, int b) {
            return better(m_selected[a].fLaneResult[nLane], m_selected[b].fLaneResult[nLane]);
        });
        for (int i = 0; i < nCount; ++i) m_selected[order[i]].nDriverResultRank[nLane] = i + 1;
        m_result.fLaneBest[nLane] = m_selected[order[0]].fLaneResult[nLane];
    }
    // Of equal bests the first lane or driver wins, with no threshold, so unlike the lap times an
    // index is found whenever the count is above 0.
    m_result.nBestLane = FirstBest(nLanes, [&](int a, int b) { return better(m_result.fLaneBest[a], m_result.fLaneBest[b]); });
    m_result.nBestDriver =
        FirstBest(nCount, [&](int a, int b) { return better(m_selected[a].fBestResult, m_selected[b].fBestResult); });
}

void CStatistics::RankComments()
{
    TRACE_ENTER();
    // Without any comment every nCommentRank stays 0, as set by Calculate.
    if (!bHasComments) return;
    const long nQualMode = g_pSettings->QualMode.Get();
    // Comments compare as bytes, not as numbers: ascending, "10.2" ranks before "9.5" because '1'
    // sorts before '9', while " 9.50" from the %5.2f format of ZoneCorrection ranks before
    // "10.20"; an empty comment sorts first.
    const bool bDescending = nQualMode == 1 || nQualMode == 4;
    const std::vector<int> order = RankOrder(GetCount(), [&](int a, int b) {
        const int n = m_selected[a].strComment.compare(m_selected[b].strComment);
        return bDescending ? n > 0 : n < 0;
    });
    for (int i = 0; i < GetCount(); ++i) m_selected[order[i]].nCommentRank = i + 1;
}

void CStatistics::CalculateEfficiency(int nLanes, int nStyle)
{
    TRACE_ENTER();
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    const double dStintTime = static_cast<double>(g_pSettings->StintTime.Get());
    const bool bPoints = CLinkRole::GetInstance()->IsConvertToPoints();
    // The first-lap fraction counts only in style 3, where StintTime is used as a lap count.
    const double dFirstLap = nStyle == 3 ? pMath->GetFirstLapFraction() : 0.0;
    const int nCount = GetCount();

    for (StructStatRecord& rec : m_selected) {
        double dIdealSum = 0, dTimeSum = 0;
        for (int nLane = 0; nLane < nLanes; ++nLane) {
            const double B = rec.fBestLap[nLane];
            const double dResult = rec.fLaneResult[nLane];
            double dEfficiency;
            if (nStyle == 3) {
                // The time for the stint's laps at the best lap.
                const double dIdeal = (dFirstLap + dStintTime - 1) * B;
                // A zero time, a lane not raced, gives 0 % and stays out of both sums.
                dEfficiency = dResult == 0 ? 0.0 : dIdeal / dResult * 100;
                if (dResult != 0) {
                    dTimeSum += dResult;
                    dIdealSum += dIdeal;
                }
            } else {
                // The laps possible in the stint at the best lap.
                double dIdeal = B == 0 ? 99999.9 : dStintTime / B;
                // With points the ideal goes through the same result factor as the results, so
                // both sides are in points.
                if (bPoints) dIdeal = CUtil::ApplyResultFactor(dIdeal);
                dEfficiency = dIdeal == 0 ? 0.0 : pMath->SectionsToLapFraction(dResult) / dIdeal * 100;
                if (dResult != 0) dIdealSum += dIdeal;
            }
            rec.fLaneEfficiency[nLane] = static_cast<float>(std::min(dEfficiency, 100.0));
        }
        double dTotal = 0;
        if (dIdealSum != 0)
            dTotal = nStyle == 3 ? dIdealSum / dTimeSum * 100 : rec.fHighestCumulative / dIdealSum * 100;
        rec.fTotalEfficiency = static_cast<float>(std::min(dTotal, 100.0));
        // -1 marks a lane not yet ranked for the per-driver loop below; the per-lane driver ranks
        // overwrite theirs next.
        std::fill(std::begin(rec.nEfficiencyLaneRank), std::end(rec.nEfficiencyLaneRank), -1);
        std::fill(std::begin(rec.nDriverEfficiencyRank), std::end(rec.nDriverEfficiencyRank), -1);
    }

    // Per lane: the drivers, largest first.
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        const std::vector<int> order = RankOrder(nCount, [&](int a, int b) {
            return m_selected[a].fLaneEfficiency[nLane] > m_selected[b].fLaneEfficiency[nLane];
        });
        for (int i = 0; i < nCount; ++i) m_selected[order[i]].nDriverEfficiencyRank[nLane] = i + 1;
        // Largest efficiency wins; of equal values the earlier driver ranks first.
        m_efficiency.fLaneBest[nLane] = m_selected[order[0]].fLaneEfficiency[nLane];
    }
    // Per driver: the lanes, largest first; a lane is taken only above the
    // best of the round, which starts at 0; with none above 0 the rank lands
    // on lane 1.
    for (StructStatRecord& rec : m_selected) {
        // Efficiencies {80, 0, 90} rank lane 2 first and lane 0 second; in round three no unranked
        // lane is above 0, so lane 1 gets rank 3.
        for (int nRank = 1; nRank <= nLanes; ++nRank) {
            float fBest = 0;
            int nBestLane = 1;
            for (int nLane = 0; nLane < nLanes; ++nLane) {
                if (rec.nEfficiencyLaneRank[nLane] == -1 && rec.fLaneEfficiency[nLane] > fBest) {
                    fBest = rec.fLaneEfficiency[nLane];
                    nBestLane = nLane;
                }
            }
            rec.nEfficiencyLaneRank[nBestLane] = nRank;
            if (nRank == 1) rec.fBestEfficiency = rec.fLaneEfficiency[nBestLane];
        }
    }
    // Largest wins; of equal values the lower lane or earlier driver is taken.
    m_efficiency.nBestLane =
        FirstBest(nLanes, [&](int a, int b) { return m_efficiency.fLaneBest[a] > m_efficiency.fLaneBest[b]; });
    m_efficiency.nBestDriver = FirstBest(
        nCount, [&](int a, int b) { return m_selected[a].fTotalEfficiency > m_selected[b].fTotalEfficiency; });
}

void CStatistics::RankStints(bool bSmallestBest)
{
    TRACE_ENTER();
    CActiveLanes* pLanes = CActiveLanes::GetInstance();
    // Active lanes, halved when half the track is used, then kept within 0 to eLanes.
    int nStints = pLanes->CountActiveLanes();
    if (g_pSettings->HalfTrackUsed.Get()) nStints /= 2;
    nStints = std::clamp(nStints, 0, static_cast<int>(eLanes));

    // 1. Each driver's lanes along the lane rotation from his start lane.
    for (StructStatRecord& rec : m_selected) {
        std::fill(std::begin(rec.nStintRank), std::end(rec.nStintRank), 0);
        int nLane = rec.nStartLane;
        for (int s = 0; s < nStints; ++s) {
            // GetLaneRotation returns a lane counting from 1, hence the -1; the first stint is the
            // start lane itself.
            if (s > 0) nLane = static_cast<int>(pLanes->GetLaneRotation(nLane)) - 1;
            // A rotation leading off the lanes aborts the whole calculation with CStatisticsError.
            if (nLane < 0 || nLane >= eLanes) throw CStatisticsError("Stats calc exception");
            rec.nStintLane[s] = nLane;
        }
    }

    // 2. After each stint, the drivers by their total on that stint's lane.
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    const int nCount = GetCount();
    std::vector<double> values(nCount);
    for (int s = 0; s < nStints; ++s) {
        for (int i = 0; i < nCount; ++i) {
            const StructStatRecord& rec = m_selected[i];
            const int nLane = rec.nStintLane[s];
            // Guards a stint lane still at its -1 default.
            if (nLane < 0) throw CStatisticsError("Calculation error.");
            // Style 3 ranks the lane's cumulative time, smallest first; otherwise cumulative plus
            // carried value through the distance math, largest first.
            values[i] = bSmallestBest ? static_cast<double>(rec.fCumulativeResult[nLane])
                                      : pMath->Add(rec.fCumulativeResult[nLane], rec.fCarriedValue);
        }
        const std::vector<int> order = RankOrder(
            nCount, [&](int a, int b) { return bSmallestBest ? values[a] < values[b] : values[a] > values[b]; });
        for (int i = 0; i < nCount; ++i) m_selected[order[i]].nStintRank[s] = i + 1;
    }
}

// A copy from the last Calculate, not from m_records; a bad index throws.
StructStatRecord CStatistics::GetRecord(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        throw CStatisticsError(CUtil::FormatC("Statistics record %d does not exist.", nIndex));
    return m_selected[nIndex];
}

// Clears m_records but not m_selected, which keeps the last calculation until the next Calculate.
void CStatistics::Clear()
{
    TRACE_ENTER();
    m_records.clear();
    for (StructStatSummary* p : {&m_lapTime, &m_result, &m_efficiency}) {
        std::fill(std::begin(p->fLaneBest), std::end(p->fLaneBest), 0.0f);
        // 0 here, unlike the -1 that Calculate sets for none.
        p->nBestLane = p->nBestDriver = 0;
    }
    bHasComments = 0;
}

bool CStatistics::ExportText(const std::string& strPath)
{
    TRACE_ENTER();
    return WriteTextFile(strPath, GetExportText(), false);
}

// Every record of every heat, one line per track lane with 11 tab-separated fields and CRLF, in
// the column order ImportFromText reads; %f prints six decimals.
std::string CStatistics::GetExportText() const
{
    const int nLanes = TrackLaneCount();
    std::string strText;
    strText.reserve(m_records.size() * nLanes * 96);
    for (const StructStatRecord& r : m_records) {
        for (int nLane = 0; nLane < nLanes; ++nLane) {
            strText += CUtil::FormatC("%s\t%s\t%d\t%d\t%d\t%f\t%f\t%f\t%f\t%s\t%d\r\n", r.strName.c_str(),
                                      r.strClass.c_str(), nLane, r.nHeat, r.nStartLane, r.fLaneResult[nLane],
                                      r.fCumulativeResult[nLane], r.fCarriedValue, r.fBestLap[nLane],
                                      r.strComment.c_str(), r.bRecordFlag[nLane]);
        }
    }
    return strText;
}

bool CStatistics::ImportText(const std::string& strPath)
{
    TRACE_ENTER();
    // A file that cannot be read leaves the records as they are.
    CTextFile file;
    std::string strText;
    if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strText)) return false;
    file.Close();
    // ImportFromText starts with Clear, so a readable file replaces every record.
    ImportFromText(strText);
    return true;
}

void CStatistics::ImportFromText(const std::string& strText)
{
    TRACE_ENTER();
    enum { eCells = 11 };
    // Import replaces, never merges.
    Clear();
    std::vector<std::string> cells;
    int nLine = 0;
    const auto insertLine = [&]() {
        ++nLine;
        // A line of only "\r" also counts as empty, since '\r' is dropped before it reaches a
        // cell.
        if (cells.size() == 1 && cells[0].empty()) return;  // an empty line
        // Missing cells become empty and cells past the eleventh are dropped.
        cells.resize(eCells);
        // A name never opens with a zero-width no-break space: at the start
        // of the file it reads as the text's byte-order mark, and the same
        // driver would come back as two.
        while (cells[0].rfind("\xEF\xBB\xBF", 0) == 0) cells[0].erase(0, 3);
        const int nLane = CUtil::ParseLeadingInt(cells[2]);
        const int nStartLane = CUtil::ParseLeadingInt(cells[4]);
        if (nLane < 0 || nLane >= eLanes || nStartLane < 0 || nStartLane >= eLanes) {
            TraceLine(CUtil::FormatC("Statistics import: line %d left out (lane %d, start lane %d)", nLine, nLane,
                                     nStartLane));
            return;
        }
        // Import mode keeps the stored name and start lane and takes the result as written; only a
        // flag of exactly 1 sets the record flag.
        InsertData(cells[0], cells[1], nLane, CUtil::ParseLeadingInt(cells[3]), ParseNumber(cells[5]), ParseNumber(cells[6]),
                   ParseNumber(cells[7]), ParseLapTime(cells[8]), cells[9], CUtil::ParseLeadingInt(cells[10]) == 1 ? 1 : 0,
                   nStartLane, true);
    };

    cells.emplace_back();
    for (const char c : strText) {
        // '\r' and ';' are dropped anywhere, so a ';' inside a name or comment is lost.
        if (c == '\r' || c == ';') continue;
        if (c == '\n') {
            insertLine();
            // The next line starts with one empty cell.
            cells.assign(1, std::string());
        } else if (c == '\t') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    // A last line without a line feed counts when its last cell is not empty.
    if (!cells.back().empty()) insertLine();
}

void CStatistics::ZoneCorrection(const std::string& strDriver, int nLane, double dOld, double dNew,
                                 bool bCommentMode)
{
    TRACE_ENTER();
    BX_ASSERT(nLane < eLanes, "Invalid nLane");
    // An out-of-range lane is ignored after the assert.
    if (nLane < 0 || nLane >= eLanes) return;
    const std::string strName = MakeRecordName(strDriver);
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const StructStatRecord& r) { return r.strName == strName; });
    // A driver without a record is left alone.
    if (it == m_records.end()) return;
    StructStatRecord& rec = *it;

    // With points the shift is the difference of the converted values, e.g. old and new values
    // whose points are 4 and 6 add 2.
    if (CLinkRole::GetInstance()->IsConvertToPoints()) {
        const double d = CUtil::ApplyResultFactor(dNew) - CUtil::ApplyResultFactor(dOld);
        if (bCommentMode) {
            // Comment mode rewrites the comment as a number with two decimals, whatever text it
            // held before.
            rec.strComment = CUtil::FormatC("%5.2f", CUtil::ConvertCsTimeToNumber(rec.strComment) + d);
        } else {
            rec.fLaneResult[nLane] = static_cast<float>(rec.fLaneResult[nLane] + d);
            rec.fCumulativeResult[nLane] = static_cast<float>(rec.fCumulativeResult[nLane] + d);
            rec.fHighestCumulative = static_cast<float>(rec.fHighestCumulative + d);
        }
        return;
    }
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    // Adds the new value and takes away the old one through the distance math, so a result moves
    // by the correction just as its cumulative and highest cumulative do.
    const auto shift = [&](double dValue) { return pMath->Subtract(pMath->Add(dValue, dNew), dOld); };
    if (bCommentMode) {
        rec.strComment = CUtil::FormatC("%5.2f", shift(CUtil::ConvertCsTimeToNumber(rec.strComment)));
    } else {
        rec.fLaneResult[nLane] = static_cast<float>(shift(rec.fLaneResult[nLane]));
        rec.fCumulativeResult[nLane] = static_cast<float>(shift(rec.fCumulativeResult[nLane]));
        rec.fHighestCumulative = static_cast<float>(shift(rec.fHighestCumulative));
    }
}
