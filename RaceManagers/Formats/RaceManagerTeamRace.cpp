// The team race: team counts built from the entries at the start of every
// round and kept up to date from the drivers' scoreboard records; the team
// rows on the scoreboard and the result page.
#include "RaceManagers/Formats/RaceManagerTeamRace.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "RaceManagers/LogicalColumns.h"
#include "RaceManagers/RaceSetupValues.h"
#include "RaceManagers/ResultPageSink.h"

#include <algorithm>

namespace {
// Every stored driver and team name and every team lookup passes through Cut with these widths, so
// stored keys and later lookups compare the same truncated text.
constexpr size_t kDriverBytes = 39;
constexpr size_t kTeamBytes = 19;

// At most nBytes of the text, cut on a character boundary.
std::string Cut(const std::string& strText, size_t nBytes)
{
    // Text that already fits is returned whole, which includes the empty string.
    if (strText.size() <= nBytes) return strText;
    // strText[nBytes] is the first byte that would be dropped. A UTF-8 continuation byte there
    // (10xxxxxx) means a character straddles the cut, so n steps back to that character's lead
    // byte. Example: a 20-byte name with a two-byte character at bytes 18-19 and nBytes 19 gives n
    // = 18.
    size_t n = nBytes;
    while (n > 0 && (static_cast<unsigned char>(strText[n]) & 0xC0) == 0x80) --n;
    // If the loop reaches 0, the result is empty.
    return strText.substr(0, n);
}
}  // namespace

CRaceManagerTeamRace::CRaceManagerTeamRace()
{
    // Reserving only sets the starting capacity; all three vectors still grow past ten teams or
    // drivers.
    m_teamCounts.reserve(10);
    m_teamNames.reserve(10);
    m_teamSizes.reserve(10);
}

CRaceManagerTeamRace::~CRaceManagerTeamRace()
{
    ClearTeams();
}

void CRaceManagerTeamRace::ClearTeams()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_teamCounts.clear();
}

void CRaceManagerTeamRace::BuildTeams()
{
    TRACE_ENTER();
    CEntryList* pEntries = CEntryList::GetInstance();
    // Reads at most eMaxEntries entries, even when the list reports more.
    const int nCount = std::min(pEntries->GetCount(), CEntryList::eMaxEntries);
    for (int i = 0; i < nCount; ++i) {
        const std::string strDriver = pEntries->GetDriver(i), strTeam = pEntries->GetComment(i);
        // Entries missing a driver or a team are skipped. Each remaining driver starts with zero
        // laps and score, and a repeated driver and team pair is merged into one record.
        if (!strDriver.empty() && !strTeam.empty()) UpdateTeamCount(strDriver, strTeam, 0, 0);
    }
    // Names and sizes are derived only after every record is in place, so the largest team size
    // used by GetTeamTotals matches the full entry list.
    CountTeams();
}

void CRaceManagerTeamRace::CountTeams()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Names, sizes and the largest size are rebuilt from scratch each time, never patched.
    m_teamNames.clear();
    m_teamSizes.clear();
    m_nLargestTeam = 0;
    for (const auto& p : m_teamCounts) {
        // Teams keep the order in which they first appear among the records. Example: records
        // Ann/Red, Bob/Blue, Cy/Red give names {Red, Blue}, sizes {2, 1} and a largest size of 2.
        const auto it = std::find(m_teamNames.begin(), m_teamNames.end(), p->strTeam);
        if (it == m_teamNames.end()) {
            m_teamNames.push_back(p->strTeam);
            m_teamSizes.push_back(1);
        } else {
            ++m_teamSizes[static_cast<size_t>(it - m_teamNames.begin())];
        }
    }
    for (int32_t n : m_teamSizes) m_nLargestTeam = std::max(m_nLargestTeam, n);
}

void CRaceManagerTeamRace::UpdateTeamCount(const std::string& strDriver, const std::string& strTeam, double dLaps,
                                           double dScore)
{
    // Both names are cut before the lock is taken, so matching uses the same widths as
    // GetTeamTotals and FillScoreboardRecord.
    const std::string strD = Cut(strDriver, kDriverBytes), strT = Cut(strTeam, kTeamBytes);
    std::lock_guard<std::mutex> guard(m_lock);
    // A known driver and team pair takes the latest laps and score, replacing what was there, so
    // repeated scoreboard records never add up twice. The same driver under another team becomes a
    // separate record.
    for (const auto& p : m_teamCounts) {
        if (p->strDriver == strD && p->strTeam == strT) {
            p->dLaps = dLaps;
            p->dScore = dScore;
            return;
        }
    }
    // A pair not yet seen is appended, even after CountTeams has run.
    auto p = std::make_unique<teamCountStruct>();
    p->strDriver = strD;
    p->strTeam = strT;
    p->dLaps = dLaps;
    p->dScore = dScore;
    m_teamCounts.push_back(std::move(p));
}

std::pair<double, double> CRaceManagerTeamRace::GetTeamTotals(const std::string& strTeam)
{
    CDistanceMath* pMath = CDistanceMath::GetInstance();
    const std::string strT = Cut(strTeam, kTeamBytes);
    // Sums start at zero, so a team with no records returns {0, 0}.
    double dLaps = 0.0, dScore = 0.0;
    int n = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& p : m_teamCounts) {
        if (p->strTeam != strT) continue;
        dLaps = pMath->Add(dLaps, p->dLaps);
        dScore = pMath->Add(dScore, p->dScore);
        // Only members with non-zero laps count toward the average, so a member who has not driven
        // does not dilute it. Example: two of three members drove, and the score is 10 as a lap
        // fraction. With a largest team of 4, the scaled score is 10 / 2 * 4 = 20.
        if (p->dLaps != 0.0) ++n;
    }
    // A smaller team scores as if it were as large as the largest.
    if (n > 0) dScore = pMath->LapFractionToSections(pMath->SectionsToLapFraction(dScore) / n * m_nLargestTeam);
    // When no member has laps, the score is the plain sum, left unscaled.
    return {dLaps, dScore};
}

bool CRaceManagerTeamRace::CheckTeams()
{
    CEntryList* pEntries = CEntryList::GetInstance();
    const int nCount = std::min(pEntries->GetCount(), CEntryList::eMaxEntries);
    for (int i = 0; i < nCount; ++i) {
        // The first entry with a driver but no team stops the check. An entry with a team but no
        // driver passes.
        if (!pEntries->GetDriver(i).empty() && pEntries->GetComment(i).empty()) {
            BxMessageBox(DictionaryText(637));
            return false;
        }
    }
    return true;
}

std::vector<std::string> CRaceManagerTeamRace::GetTeamNames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy, so callers can loop over the names while calling GetTeamTotals, which takes
    // the same mutex again.
    return m_teamNames;
}

std::vector<int32_t> CRaceManagerTeamRace::GetTeamSizes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_teamSizes;
}

int32_t CRaceManagerTeamRace::GetLargestTeamSize()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nLargestTeam;
}

void CRaceManagerTeamRace::SetupMainDisplay(IMainWindowSurface* pMain)
{
    TRACE_ENTER();
    // 1.-2. The heat race's display; every driver needs a team.
    CRaceManagerHeatRace::SetupMainDisplay(pMain);
    CheckTeams();
    // 3. A new round: the teams head the scoreboard.
    if (g_pEngine && g_pEngine->m_pScoreboard && g_pSettings->Heat.Get() == 1 && g_pSettings->Stint.Get() == 1) {
        // At heat 1, stint 1, the previous round's laps and scores are dropped, and the teams are
        // rebuilt from the entry list before any team rows go out.
        ClearTeams();
        BuildTeams();
        PostStartingTeamRows();
    }
}

void CRaceManagerTeamRace::PostStartingTeamRows()
{
    // Every team row carries the current heat, converted by PositionSetting.
    const int nHeat = PositionSetting(g_pSettings->Heat.Get());
    for (const std::string& strTeam : GetTeamNames()) {
        structScoreboardRecord record;
        record.nLength = structScoreboardRecord::eSize;
        record.nOrigin = 0;
        record.eCmd = 80;
        record.nHeat = nHeat;
        // The team name travels in the driver field, cut to the driver width.
        record.strDriver = Cut(strTeam, kDriverBytes);
        record.dScore = 100000.0;
        CLinkOutbox::GetInstance()->PostScoreboardRecord(record);
    }
}

void CRaceManagerTeamRace::StartOfStint()
{
    TRACE_ENTER();
    CRaceManagerHeatRace::StartOfStint();
    // The team totals restart with every round.
    if (g_pSettings->Stint.Get() == 1 && g_pSettings->Heat.Get() == 1) {
        // Runs under the same heat 1, stint 1 condition as SetupMainDisplay but does not need a
        // scoreboard, so the totals start from zero each round even without one.
        ClearTeams();
        BuildTeams();
    }
}

void CRaceManagerTeamRace::AddTeamRowsToResult(IResultPageSink* pResult)
{
    TRACE_ENTER();
    if (!pResult) return;
    // Team rows are appended after the rows already on the page.
    int nRow = pResult->GetCount();
    for (const std::string& strTeam : GetTeamNames()) {
        // Only the laps reach the result page; the scaled score is dropped here.
        const double dLaps = GetTeamTotals(strTeam).first;
        pResult->AddItem(nRow, eResultPos, "-");
        pResult->AddItem(nRow, eResultDriver, strTeam);
        pResult->AddItem(nRow, eResultComment, std::string());
        pResult->AddItem(nRow, eResultRaceResult, CUtil::FormatLaps(dLaps, false));
        ++nRow;
    }
}

std::string CRaceManagerTeamRace::GetDisplayName(int nEntry, const std::string& strDriver)
{
    if (strDriver.empty()) return strDriver;
    CEntryList* pEntries = CEntryList::GetInstance();
    // An entry number outside the list leaves the given name unchanged.
    if (nEntry < 0 || nEntry >= pEntries->GetCount()) return strDriver;
    // Both parts come from the entry list, not from strDriver. Example: driver "Ann" with comment
    // "Red" shows as "Ann /  Red".
    return pEntries->GetDriver(nEntry) + " /  " + pEntries->GetComment(nEntry);
}

bool CRaceManagerTeamRace::FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord)
{
    // A null record is reported as handled, and nothing is posted.
    if (!pRecord) return true;
    // 1. The driver's own score.
    if (pRecord->nLane > 0) CRaceManagerHeatRace::FillScoreboardRecord(nEntry, pRecord);
    // 2.-3. Only a driver's row of a team counts, and moves the team's row.
    if (pRecord->eCmd != 80 || pRecord->strComment.empty()) return true;
    // The driver's latest total laps and score replace the stored ones before the team totals are
    // read, so the team row already includes this record.
    UpdateTeamCount(pRecord->strDriver, pRecord->strComment, pRecord->dTotalLaps, pRecord->dScore);
    const std::pair<double, double> totals = GetTeamTotals(pRecord->strComment);
    // The team row copies the driver's record, so its other fields stay those of the driver's
    // record. Only name, comment, laps and score are replaced.
    structScoreboardRecord team = *pRecord;
    // Here the team name is cut to the team width, unlike the starting rows, which use the driver
    // width.
    team.strDriver = Cut(pRecord->strComment, kTeamBytes);
    team.strComment.clear();
    team.dTotalLaps = totals.first;
    team.dScore = totals.second;
    CLinkOutbox::GetInstance()->PostScoreboardRecord(team);
    // 4. The driver's record goes too.
    return true;
}

bool CRaceManagerTeamRace::ValidateSetup(CRaceSetupValues* pSetup, std::string& strWarnings, bool bOption)
{
    TRACE_ENTER();
    // A race by laps is refused before the heat race's own checks run. A null setup goes straight
    // to those checks.
    if (pSetup && pSetup->bRaceByLaps) {
        BxMessageBox(DictionaryText(638));
        return false;
    }
    return CRaceManagerHeatRace::ValidateSetup(pSetup, strWarnings, bOption);
}
