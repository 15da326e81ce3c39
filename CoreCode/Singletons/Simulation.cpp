/*
 * Feeds simulated lap passings to the timing link from a worker thread, either with random lap
 * times per lane or by replaying the lap lines of a recorded log file. Settings are read on the
 * caller's side (ReadSettings) and stored under a mutex (HandOver). The feeder copies them
 * (TakeHandOver) at start and whenever bSimRestart is raised, so its own thread reads no settings.
 * Callers publish through atomics which entry drives each lane; the random feeder uses this for
 * the driver skew and skips lanes without a driver. Start stops any running feeder before it
 * launches a new one, and Stop clears bSimRunning and joins the thread.
 */
#include "CoreCode/Singletons/Simulation.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

std::atomic<CSimulation*> CSimulation::s_pInstance{nullptr};

namespace {
std::mutex g_simulationInstanceLock;

// History columns (from 0).
enum {
    // Column indexes of the tab-separated log lines; only these columns are read.
    eColDate = 0,
    eColType = 2,
    eColLane = 7,
    eColFirstConverted = 8,
    eColLapTime = 10,
    eColRaceId = 13,
    eColTimestamp = 14,
};

// A decimal integer: blanks, an optional sign, at least one digit. False
// when the text holds no number or one out of range.
bool ReadInt(std::string_view s, int& nValue)
{
    // Leading blanks and a '+' are skipped here because from_chars accepts neither. Trailing text
    // is ignored, so "12abc" reads as 12, and a value out of int range gives false.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    const char* pBegin = s.data() + i;
    const char* pEnd = s.data() + s.size();
    const std::from_chars_result r = std::from_chars(pBegin, pEnd, nValue);
    return r.ec == std::errc() && r.ptr != pBegin;
}

// Whole milliseconds of a lap time, kept inside the range of an int.
int LapMilliseconds(double dSeconds)
{
    const double dMs = dSeconds * 1000.0;
    // This catches zero, negative and NaN times. Example: 12.3456 s gives 12346 ms.
    if (!(dMs > 0)) return 0;
    if (dMs >= 2147483647.0) return 2147483647;
    return static_cast<int>(dMs + 0.5);
}
}  // namespace

std::string_view SimListElement::Column(int n) const
{
    if (n < 0 || n >= nColumns) return std::string_view();
    // nColumnEnd[n] is where column n ends in strLine, and the next column starts one past it,
    // after the tab. Example: "a\tbc" has ends 1 and 4, so column 1 is "bc".
    const uint32_t nBegin = n == 0 ? 0 : nColumnEnd[n - 1] + 1;
    return std::string_view(strLine).substr(nBegin, nColumnEnd[n] - nBegin);
}

// ---------------------------------------------------------------- life

CSimulation* CSimulation::GetInstance()
{
    // Acquire and release pair up, so a thread that sees the pointer also sees the fully
    // constructed object.
    CSimulation* p = s_pInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> lock(g_simulationInstanceLock);
    p = s_pInstance.load(std::memory_order_acquire);
    if (!p) {
        p = new CSimulation();
        s_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

CSimulation* CSimulation::PeekInstance()
{
    return s_pInstance.load(std::memory_order_acquire);
}

void CSimulation::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_simulationInstanceLock);
    // The pointer is left set here; the destructor clears it after Stop has joined the feeder.
    delete s_pInstance.load(std::memory_order_acquire);
}

CSimulation::~CSimulation()
{
    TRACE_ENTER();
    // The feeder is joined before the members it uses are destroyed.
    Stop();
    CSimulation* pThis = this;
    // The pointer is cleared only when it still holds this object.
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

structSimulationSettings CSimulation::ReadSettings()
{
    TRACE_ENTER();
    structSimulationSettings s;
    // Without settings, the default values are returned.
    if (!g_pSettings) return s;
    s.nLanes = static_cast<int>(g_pSettings->NumberOfLanes.Get());
    s.nTrackSections = static_cast<int>(g_pSettings->TrackSections.Get());
    s.nStartLinePos = static_cast<int>(g_pSettings->StartLinePos.Get());
    s.bReverseTrackDirection = g_pSettings->ReverseTrackDirection.Get();
    s.nMinTime = static_cast<int>(g_pSettings->MinTime.Get());
    s.nDeltaTime = static_cast<int>(g_pSettings->DeltaTime.Get());
    s.nRoll = static_cast<int>(g_pSettings->Roll.Get());
    s.nDriverSkew = static_cast<int>(g_pSettings->DriverSkew.Get());
    s.nLaneSkew = static_cast<int>(g_pSettings->LaneSkew.Get());
    s.bReplayActive = g_pSettings->ReplayActive.Get();
    s.strReplayFile = g_pSettings->ReplayFile.Get();
    s.strRaceNoSelect = g_pSettings->RaceNoSelect.Get();
    // The language's name is the setting's first word.
    std::string strLanguage = g_pSettings->Language.Get();
    // With no blank, find returns npos and the whole text is kept.
    strLanguage = strLanguage.substr(0, strLanguage.find(' '));
    s.bEnglish = strLanguage == "English";
    return s;
}

void CSimulation::HandOver(const structSimulationSettings& settings)
{
    // The link is looked up on the caller's thread; PeekInstance does not create it.
    CChronzet* pLink = CChronzet::PeekInstance();
    std::lock_guard<std::mutex> lock(m_handOverLock);
    m_handOver = settings;
    m_pHandOverLink = pLink;
}

void CSimulation::TakeHandOver()
{
    std::lock_guard<std::mutex> lock(m_handOverLock);
    // Both values are copied under one lock, so the feeder never mixes two hand-overs.
    m_feed = m_handOver;
    m_pLink = m_pHandOverLink;
}

void CSimulation::Start()
{
    Start(ReadSettings());
}

void CSimulation::Start(const structSimulationSettings& settings)
{
    TRACE_ENTER();
    // Stop joins the old thread. Assigning a new thread to a still joinable std::thread would call
    // std::terminate.
    Stop();  // never two feeders
    HandOver(settings);
    CWatch::GetInstance();  // created here, never on the feeder's thread
    // The flags are set before the thread starts. The random feeder clears bSimRestart at once in
    // BeginRandomLaps.
    bSimRunning = 1;
    bSimRestart = 1;
    m_bFeederAlive = true;
    const bool bReplay = settings.bReplayActive;
    m_thread = std::thread([this, bReplay] {
        NameThisThread("simulation");
        if (bReplay)
            ReplayThread();
        else
            RandomLapThread();
        // This also runs when the feeder ends on its own, as when a replay finishes or its file
        // fails to load.
        m_bFeederAlive = false;
    });
}

void CSimulation::Stop()
{
    TRACE_ENTER();
    bSimRunning = 0;
    if (m_thread.joinable()) m_thread.join();
}

void CSimulation::SetSimRestart()
{
    TRACE_ENTER();
    // Without settings, the previous hand-over stays, but the restart is still raised.
    if (g_pSettings) HandOver(ReadSettings());
    bSimRestart = 1;
}

void CSimulation::SetSimRestart(const structSimulationSettings& settings)
{
    HandOver(settings);
    bSimRestart = 1;
}

void CSimulation::PublishLane(int nLane, int nEntry, bool bNoDriver)
{
    // Lanes out of range are ignored. Each value is read on its own, so relaxed order is enough.
    if (nLane < 0 || nLane >= eLanes) return;
    m_nLaneEntry[nLane].store(nEntry, std::memory_order_relaxed);
    m_bLaneNoDriver[nLane].store(bNoDriver, std::memory_order_relaxed);
}

int CSimulation::GetPublishedEntry(int nLane) const
{
    return nLane >= 0 && nLane < eLanes ? m_nLaneEntry[nLane].load(std::memory_order_relaxed) : -1;
}

bool CSimulation::IsPublishedWithoutDriver(int nLane) const
{
    return nLane >= 0 && nLane < eLanes && m_bLaneNoDriver[nLane].load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------- random laps

int64_t CSimulation::DrawTimer(int64_t nBase)
{
    const int64_t nRandom = RandomSource().Next() % 1000;
    // This adds a jitter from 0 to just under DeltaTime: with DeltaTime 500 and a draw of 640, it
    // adds 320 ms.
    return nBase + nRandom * m_feed.nDeltaTime / 1000;
}

void CSimulation::BeginRandomLaps(uint32_t nSeed)
{
    TRACE_ENTER();
    // The flag is cleared before the hand-over is taken, so a request that arrives meanwhile is
    // handled at the next step and not lost.
    bSimRestart = 0;
    TakeHandOver();
    RandomSource().Seed(nSeed);
    DrawFirstTimers();
}

void CSimulation::DrawFirstTimers()
{
    // The cars start at the start line: the first lap is the part of a lap
    // from there to the finish line.
    const structSimulationSettings& s = m_feed;
    m_nLanes = std::clamp(s.nLanes, 0, static_cast<int>(eLanes));
    double dFraction = 0;
    if (s.nTrackSections > 0) {
        // Forward, the cars run from the start position to the end of the track; reversed, they
        // run back to 0. Example: 20 sections, start at 5: forward 15/20, reversed 5/20. With
        // MinTime 4000 the forward base is 3000 ms.
        const double dFromStart = s.bReverseTrackDirection
                                      ? static_cast<double>(s.nStartLinePos)
                                      : static_cast<double>(s.nTrackSections) - static_cast<double>(s.nStartLinePos);
        dFraction = dFromStart / s.nTrackSections;
    }
    const int64_t nBase = static_cast<int64_t>(s.nMinTime * dFraction);
    for (int i = 0; i < m_nLanes; ++i) m_nTimer[i] = DrawTimer(nBase);
}

std::vector<int> CSimulation::RandomLapStep(uint32_t nElapsedMs)
{
    std::vector<int> vecPassed;
    const int64_t nElapsed = nElapsedMs;
    // 1. New timers when asked, with the settings handed over with the request.
    if (bSimRestart.exchange(0)) {
        TakeHandOver();
        DrawFirstTimers();
    }
    // 2. Roll-out: the cars keep going for Roll ms after the power went off.
    const int64_t nRoll = std::max(1, m_feed.nRoll);
    if (LapServices().GetPowerState() == 1)
        m_nHold = nRoll;
    else
        m_nHold = std::max<int64_t>(0, m_nHold - nElapsed);
    if (m_nHold == 0) return vecPassed;  // the cars stand still
    // 3. Each lane's timer runs down; at 0 the car passes and the next lap is drawn.
    for (int i = 0; i < m_nLanes; ++i) {
        m_nTimer[i] -= nElapsed;
        // A timer may go below zero; the overshoot is dropped because the next lap is drawn fresh.
        if (m_nTimer[i] > 0) continue;
        const int64_t nEntry = m_nLaneEntry[i].load(std::memory_order_relaxed);
        if (!m_bLaneNoDriver[i].load(std::memory_order_relaxed)) {
            vecPassed.push_back(i);
            if (m_pLink) m_pLink->SimulateLaneNow(i);
        }
        // A lane without a driver gets a new timer but reports no passing. Example: MinTime 4000,
        // jitter 200, entry 3 with DriverSkew 50, lane 2 with LaneSkew 20: 4390 ms. An entry of -1
        // lowers the time by one DriverSkew.
        m_nTimer[i] = DrawTimer(m_feed.nMinTime) + nEntry * m_feed.nDriverSkew + int64_t{i} * m_feed.nLaneSkew;
    }
    return vecPassed;
}

int64_t CSimulation::GetLaneTimer(int nLane) const
{
    return nLane >= 0 && nLane < eLanes ? m_nTimer[nLane] : 0;
}

void CSimulation::RandomLapThread()
{
    TRACE_ENTER();
    CWatch* pWatch = CWatch::GetInstance();
    uint32_t nPrevious = pWatch->GetTime();
    // The seed is the watch time, so each run draws different laps.
    BeginRandomLaps(nPrevious);
    while (bSimRunning) {
        std::this_thread::sleep_for(std::chrono::milliseconds(eStepMs));
        // Checked again after the sleep, so no step runs once a stop has been asked for.
        if (!bSimRunning) break;
        const uint32_t nNow = pWatch->GetTime();
        // Unsigned subtraction stays right when the 32-bit watch time wraps.
        const uint32_t nElapsed = nNow - nPrevious;
        nPrevious = nNow;
        RandomLapStep(nElapsed);
    }
}

// ---------------------------------------------------------------- replay

int CSimulation::RaceNoFromText(const std::string& strText)
{
    int n = 0;
    // 0 when there is no number. A race number below 1 makes ParseReplayText take lines of every
    // race.
    return ReadInt(strText, n) ? n : 0;
}

structReplayParse CSimulation::ParseReplayText(std::string_view strText, bool bEnglish, int nRaceNo,
                                               std::vector<SimListElement>& list)
{
    TRACE_ENTER();
    structReplayParse result;
    // English logs get their commas turned into points and other logs their points into commas, in
    // columns 8 onward only.
    const char cFrom = bEnglish ? ',' : '.';
    const char cTo = bEnglish ? '.' : ',';
    std::string_view columns[SimListElement::eMaxColumns];
    // Room for a lap on every line (a lap line holds at least 10 characters),
    // so the list never moves while it grows.
    const size_t nLines = static_cast<size_t>(std::count(strText.begin(), strText.end(), '\n')) + 1;
    // Example: 1000 characters in 30 lines reserves 30 places.
    list.reserve(list.size() + std::min(nLines, strText.size() / 10 + 1));
    size_t nPos = 0;
    int nLine = 0;
    while (nPos < strText.size()) {
        // One line, without its line end.
        size_t nEnd = strText.find('\n', nPos);
        if (nEnd == std::string_view::npos) nEnd = strText.size();
        std::string_view line = strText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        ++nLine;
        // This strips the carriage return of a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Columns at the tabs, at most 16.
        int nColumns = 0;
        bool bTooWide = false;
        size_t nStart = 0;
        for (;;) {
            const size_t nTab = line.find('\t', nStart);
            // The check comes before a column is stored, so a 17th column stops the parse at that
            // line; the laps read before it stay in the list.
            if (nColumns == SimListElement::eMaxColumns) {
                bTooWide = true;
                break;
            }
            columns[nColumns++] = line.substr(nStart, nTab == std::string_view::npos ? std::string_view::npos : nTab - nStart);
            if (nTab == std::string_view::npos) break;
            nStart = nTab + 1;
        }
        if (bTooWide) {
            result.bTooWide = true;
            result.nTooWideLine = nLine;
            break;
        }
        // This clears columns left over from an earlier, wider line.
        for (int i = nColumns; i < SimListElement::eMaxColumns; ++i) columns[i] = std::string_view();

        // A lap line: a date (its first character a digit; a title line in
        // any language starts with a letter), type 0, the chosen race.
        const std::string_view date = columns[eColDate];
        if (date.empty() || date[0] < '0' || date[0] > '9') continue;
        int nType = -1;
        if (!ReadInt(columns[eColType], nType) || nType != 0) continue;
        int nRaceId = 0;
        // An unreadable race id stays 0 and passes only when no race is chosen.
        ReadInt(columns[eColRaceId], nRaceId);
        if (nRaceNo >= 1 && nRaceId != nRaceNo) continue;
        int nLane = 0;
        ReadInt(columns[eColLane], nLane);
        // Lanes 1 to eLanes are accepted; the numbers of other lines are collected for the trace.
        if (nLane < 1 || nLane > CSimulation::eLanes) {
            result.vecBadLaneLines.push_back(nLine);
            continue;
        }

        SimListElement& e = list.emplace_back();
        e.nType = nType;
        e.nLane = nLane;
        e.nRaceId = nRaceId;
        e.nColumns = nColumns;
        e.strLine.reserve(line.size());
        for (int i = 0; i < nColumns; ++i) {
            if (i > 0) e.strLine += '\t';
            const size_t nFirst = e.strLine.size();
            e.strLine += columns[i];
            // Only the copied text of this column is converted.
            if (i >= eColFirstConverted) std::replace(e.strLine.begin() + nFirst, e.strLine.end(), cFrom, cTo);
            e.nColumnEnd[i] = static_cast<uint32_t>(e.strLine.size());
        }
        // Either separator reads as the decimal point.
        e.dTime = CUtil::ConvertCsTimeToNumber(std::string(e.Column(eColTimestamp)));
        e.dLapTime = CUtil::ConvertCsTimeToNumber(std::string(e.Column(eColLapTime)));
    }
    return result;
}

void CSimulation::ShiftReplayTimes(std::vector<SimListElement>& list)
{
    if (list.empty()) return;
    // The moment the first recorded lap began is the start of the replay.
    const double d = list.front().dTime - list.front().dLapTime;
    // The last element keeps its time; ReplayStep and IsReplayDone never reach it.
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i].dTime -= d;
}

bool CSimulation::LoadReplay()
{
    TRACE_ENTER();
    // Each load takes the latest hand-over and replays from the start.
    TakeHandOver();
    m_replayList.clear();
    m_nReplayNext = 0;
    m_nReplayMs = 0;

    // 1. The file.
    CTextFile file;
    std::string strText;
    // An empty path, a failed open and a failed read all give the same message and false.
    if (m_feed.strReplayFile.empty() || !file.Open(ToNativePath(m_feed.strReplayFile), CTextFile::modeRead) ||
        !file.ReadAll(strText)) {
        BxNonModalMessage("Unable to open the specified 'Replay file'\n" + m_feed.strReplayFile);
        return false;
    }
    file.Close();

    // 2. Its lap lines.
    const structReplayParse result =
        ParseReplayText(strText, m_feed.bEnglish, RaceNoFromText(m_feed.strRaceNoSelect), m_replayList);
    for (int nLine : result.vecBadLaneLines)
        TraceLine(CUtil::FormatC("Replay: line %d skipped, its lane is not 1 to 8", nLine));
    if (result.bTooWide) BxNonModalMessage("Logfile line is too wide");

    // 3. Times from the start of the first recorded lap.
    ShiftReplayTimes(m_replayList);
    // True only with at least two lap lines, since the last one is never replayed.
    return m_replayList.size() > 1;
}

std::vector<structSimPassing> CSimulation::ReplayStep(uint32_t nElapsedMs)
{
    std::vector<structSimPassing> vecPassed;
    // The replay clock adds up the elapsed milliseconds. Every lap due by then goes out in one
    // step, in file order.
    m_nReplayMs += nElapsedMs;
    const double dSeconds = static_cast<double>(m_nReplayMs) / 1000.0;
    // Every lap now due, in the order of the file; the last one is not replayed.
    while (m_nReplayNext + 1 < m_replayList.size()) {
        const SimListElement& e = m_replayList[m_nReplayNext];
        if (e.dTime > dSeconds) break;
        // Lanes in the log are numbered from 1 and are passed on from 0.
        const structSimPassing passing{e.nLane - 1, LapMilliseconds(e.dLapTime)};
        vecPassed.push_back(passing);
        // Stamped with the simulator's time of now, so the replayed laps are
        // the recorded time differences.
        if (m_pLink) m_pLink->SimulateLaneAt(passing.nLane, passing.nMilliseconds);
        ++m_nReplayNext;
    }
    return vecPassed;
}

bool CSimulation::IsReplayDone() const
{
    // An empty list also counts as done.
    return m_nReplayNext + 1 >= m_replayList.size();
}

void CSimulation::ReplayThread()
{
    TRACE_ENTER();
    // On failure the thread ends and m_bFeederAlive goes false.
    if (!LoadReplay()) return;
    CWatch* pWatch = CWatch::GetInstance();
    uint32_t nPrevious = pWatch->GetTime();
    while (bSimRunning) {
        const uint32_t nNow = pWatch->GetTime();
        const uint32_t nElapsed = nNow - nPrevious;
        nPrevious = nNow;
        // The step comes before the sleep, so laps due at once go out without delay. The loop also
        // ends by itself when the replay is done.
        ReplayStep(nElapsed);
        if (IsReplayDone()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(eStepMs));
    }
}
