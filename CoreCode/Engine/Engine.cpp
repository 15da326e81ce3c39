/*
 * Builds and tears down the race engine and carries out its race-type, reset, text and track
 * queries on top of the settings store and the entry list. The constructor creates the folders,
 * the trace ring and the settings store, and installs the engine and its two nested adapters into
 * the process seams; the destructor flushes the settings, stops the race threads and removes every
 * seam before it deletes the store. CHost forwards the lap-timer link's calls into the engine, and
 * CContext answers the foundation, formatting and race-clock services. RestoreRaceState relies on
 * the settings store the constructor made, so it comes after construction. Scanned QR texts arrive
 * on a socket thread and are posted to the inbox, so the race format receives them on the GUI
 * thread.
 */
#include "CoreCode/Engine/Engine.h"

#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCall.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/Foundation/Program/DevelopmentLayout.h"
#include "CoreCode/Foundation/Program/StaleFiles.h"
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Foundation/UtilEnvironment.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceModel/LaneRecordsView.h"
#include "CoreCode/RaceModel/LaneServicesHost.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/Digital.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/TimingLinkSeams.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Sockets/QrSocket.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"

#include <cmath>
#include <cstdio>

CEngine* g_pEngine = nullptr;

// What the lap-timer link's threads ask of the engine and its services.
class CEngine::CHost : public IChronzetHost
{
public:
    explicit CHost(CEngine& engine) : m_engine(engine) {}
    void SetSimulation(bool bOn) override { m_engine.bSimulation = bOn ? 1 : 0; }
    // The device's features are known now: the track technology is read
    // from them once, then Decoding tells whether the track is digital.
    bool OnDeviceFeaturesKnown() override
    {
        // The first call creates CDigital, whose constructor asks the link through the lane
        // services host whether it supports decoder modes; later calls keep that first answer.
        CDigital::GetInstance();
        return m_engine.IsDigitalSystem();
    }
    int FindLaneForCar(int nCar) override { return m_engine.FindLaneForCar(nCar); }
    void OnPassingQueued(int nLane, uint32_t nSeq, double dTime, uint32_t nTick) override
    {
        m_engine.OnPassingQueued(nLane, nSeq, dTime, nTick);
    }
    void OnLaneHitQueued() override { m_engine.OnLaneHitQueued(); }
    // The relays' picture of the device is the device's again.
    void OnLapTimerAnswersAgain() override { CPowerRelay::GetInstance()->MatchDevice(); }
    // Powering it restarts it: its lanes go off on the device at once, and
    // the race is held as by the director's pause, which only the
    // director's Start or Resume ends.
    void OnLapTimerRestartsAtPowerOn() override
    {
        CPowerRelay::GetInstance()->MatchDevice(true);
        // Posted, so the track call starts on the GUI thread rather than on the link's thread that
        // made this call.
        WindowHandOff().Post([] { TrackCallControl().TrackCallStart(eTrackCallLapTimer); });
    }

private:
    CEngine& m_engine;
};

// What the foundation, the formatting and the race clock ask of the engine.
class CEngine::CContext : public IAppContext,
                          public IUtilEnvironment,
                          public IWindowHandOff,
                          public ILaneRecordsView,
                          public ILaneServicesHost
{
public:
    explicit CContext(CEngine& engine) : m_engine(engine) {}

    // IAppContext
    std::string GetDataPath() override { return m_engine.m_strDataPath; }
    std::string GetProgramPath() override { return m_engine.m_strProgramPath; }
    std::string GetVersion() override { return CEngine::GetVersion(); }
    std::string GetIniFileName() override { return m_engine.m_strIniFile; }
    std::string GetText(int nNumber) override { return CDictionary::GetInstance()->Get(nNumber); }

    // IUtilEnvironment
    bool ShowTimeWith4Decimals() override { return Settings().ShowTimeWith4Decimals(); }
    int TrackSections() override { return Settings().TrackSections(); }
    double ResultFactor() override { return Settings().ResultFactor(); }
    // eRaceTypeCount is the constructor's "no race type yet" value; until a type is set, callers
    // of the environment see type 0.
    int CurrentRaceType() override { return m_engine.m_nRaceType == eRaceTypeCount ? 0 : m_engine.m_nRaceType; }
    bool IsResultInLaps() override
    {
        std::shared_ptr<CRaceManagerBase> p = m_engine.GetRaceManagerShared();
        // Without a race manager, results count in laps.
        return p ? p->IsResultInLaps() : true;
    }

    // IWindowHandOff
    void Post(std::function<void()> work) override { m_engine.m_inbox.Post(std::move(work)); }

    // ILaneRecordsView
    double GetHeatLaps(int n) override { return InRange(n) ? m_engine.m_lanes[n].dHeatLaps : 0.0; }
    double GetStintLaps(int n) override { return InRange(n) ? m_engine.m_lanes[n].dStintLaps : 0.0; }
    int GetEntry(int n) override { return InRange(n) ? m_engine.m_lanes[n].nEntry : -1; }
    int GetFinishPlace(int n) override { return InRange(n) ? m_engine.m_lanes[n].nFinishPlace : 0; }

    // ILaneServicesHost
    bool SupportsDecoderModes() override
    {
        // False until the lap-timer link exists, so a CDigital created before then offers no
        // decoder mode.
        CChronzet* pLink = CChronzet::PeekInstance();
        return pLink && pLink->SupportsDecoderModes();
    }

private:
    // Only lanes 0-7 pass, so the track-call record at index 8 stays hidden from the lane records
    // view; any other index reads as no laps, entry -1 and no finish place.
    static bool InRange(int n) { return n >= 0 && n < 8; }
    CEngine& m_engine;
    // The settings store's values, its defaults without a store.
    IUtilEnvironment& Settings() { return g_pSettings ? g_pSettings->UtilEnvironment() : m_default; }
    // Answers in place of the store whenever g_pSettings is null, for example after the destructor
    // has deleted it.
    CDefaultUtilEnvironment m_default;
};

// Joins argv[1] onward with single blanks, finds the first "path=" anywhere in that line and takes
// the run of characters above blank that follows. Example: {"prog", "x", "path=races", "y"} gives
// the line "x path=races y" and the folder "races" passed through ToNativePath with "/" appended.
// A folder containing a blank ends at that blank, and "path=" also matches at the end of a longer
// word.
std::string CEngine::DataPathFromArgs(const std::vector<std::string>& vecArgs, const std::string& strDefault)
{
    std::string strLine;
    for (size_t i = 1; i < vecArgs.size(); ++i) strLine += (i > 1 ? " " : "") + vecArgs[i];
    size_t nPos = strLine.find("path=");
    if (nPos == std::string::npos) return strDefault;
    // Skips the five characters of "path=".
    nPos += 5;
    size_t nEnd = nPos;
    while (nEnd < strLine.size() && static_cast<unsigned char>(strLine[nEnd]) > ' ') ++nEnd;
    return ToNativePath(strLine.substr(nPos, nEnd - nPos)) + "/";
}

CEngine::CEngine(const std::vector<std::string>& vecArgs)
{
    // 1-3: lane records, the engine pointer, the folders.
    g_pEngine = this;
    CRaceStateSeam::Install(this);
    m_pContext = std::make_unique<CContext>(*this);
    m_strProgramPath = ProgramResourcePath();
    // The hook is optional; without one bDebugLayout stays 0.
    if (const CDevelopmentLayoutHook::Function& fnLayout = CDevelopmentLayoutHook::Get())
        bDebugLayout = fnLayout() ? 1 : 0;
    m_strDataPath = DataPathFromArgs(vecArgs, CDefaultAppContext::DefaultDataPath());
    // The data folder has to exist before the settings file inside it is created below.
    CreateFolders(m_strDataPath);
    CAppContextSeam::Install(m_pContext.get());
    // 7-8: the settings file, the trace ring.
    m_strIniFile = m_strDataPath + "Brexovant.ini";
    // Makes sure the settings file exists before the settings store is built on it further down.
    CTextFile::EnsureFileExists(m_strIniFile);
    CTraceLog::CreateInstance();
    // InstallIfNone leaves a fatal-report writer that is already installed in place.
    CFatalReportHook::InstallIfNone(&CErrorReport::FatalReportWriter());
    TRACE_ENTER();
    // What a killed run left half written goes before anything is read.
    RemoveStaleProgramFiles(m_strDataPath);
    // 9: the settings store.
    g_pSettings = new CProgramSettings(m_strIniFile);
    CUtilEnvironmentSeam::Install(m_pContext.get());
    CWindowHandOffSeam::Install(m_pContext.get());
    m_pGuiCalls = std::make_unique<CGuiThreadCallQueue>();
    CGuiThreadCallSeam::Install(m_pGuiCalls.get());
    CLaneRecordsViewSeam::Install(m_pContext.get());
    CLaneServicesHostSeam::Install(m_pContext.get());
    m_pHost = std::make_unique<CHost>(*this);
    CChronzetHostSeam::Install(m_pHost.get());
    // From here on the race clock's alarms reach the current format; the destructor disconnects
    // them again.
    ConnectRaceManagerAlarms(true);
    // 10: base race manager, counters, lane records.
    m_pRaceManager = std::make_unique<CRaceManagerBase>();
    // No race type yet: the first SetRaceType with any valid type differs from this value and
    // therefore replaces the base manager.
    m_nRaceType = eRaceTypeCount;
    m_nRound = 1;
    // Seconds since the epoch.
    m_nStartTime = static_cast<int64_t>(std::time(nullptr));
    // All nine records start cleared, the track-call channel included.
    ResetLaneRecords();
}

void CEngine::RestoreRaceState()
{
    TRACE_ENTER();
    // 11: the race position kept in the settings file.
    g_pSettings->LoadRaceSetup(m_strIniFile);
    CRaceStateReceiverSeam::Install(this);
    // The flag brackets only the push, so a SetRaceType reached from inside it sees
    // IsRestoringRaceType true, and any later call sees false.
    m_bRestoringRaceType = true;
    g_pSettings->PushRaceStateToEngine(*this);
    m_bRestoringRaceType = false;
}

CEngine::~CEngine()
{
    TRACE_ENTER();
    // Whoever made the services around the engine has ended them by now (the
    // core's wiring); what is left is the engine's own.
    if (g_pSettings) g_pSettings->Flush();
    // The race threads stop before any of the seams they call through is removed below.
    Shutdown();
    StopQrPipe();
    ConnectRaceManagerAlarms(false);
    CWindowHandOffSeam::Remove(m_pContext.get());
    CGuiThreadCallSeam::Remove(m_pGuiCalls.get());
    CLaneRecordsViewSeam::Remove(m_pContext.get());
    CLaneServicesHostSeam::Remove(m_pContext.get());
    CChronzetHostSeam::Remove(m_pHost.get());
    CUtilEnvironmentSeam::Remove(m_pContext.get());
    CRaceStateReceiverSeam::Remove(this);
    // 5. The race manager and the settings store.
    if (m_pRaceManager) m_pRaceManager->OnDeactivate();
    m_pRaceManager.reset();
    delete g_pSettings;
    g_pSettings = nullptr;
    CTraceLog::DestroyInstance();
    CFatalReportHook::Remove(&CErrorReport::FatalReportWriter());
    CAppContextSeam::Remove(m_pContext.get());
    CRaceStateSeam::Remove(this);
    // Clears the global only while it still names this engine, so another engine's pointer is left
    // alone.
    if (g_pEngine == this) g_pEngine = nullptr;
}

void CEngine::StopRaceThreads()
{
    TRACE_ENTER();
    // The race clock's threads switch power through the link and call the
    // race format: they stop first, while all of them still exist.
    if (CWatch* pWatch = CWatch::PeekInstance()) pWatch->StopTimer();
    // The simulation feeder injects into the link: it ends before the link closes.
    if (CSimulation* pSimulation = CSimulation::PeekInstance()) pSimulation->Stop();
    // PeekInstance throughout: nothing is created only to be stopped.
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->Close();
}

void CEngine::Shutdown()
{
    TRACE_ENTER();
    // A thread waiting for the GUI thread is released before it is joined.
    if (m_pGuiCalls) m_pGuiCalls->Shutdown();
    StopRaceThreads();
    m_bShutDown = true;
}

void CEngine::OpenTimingLink()
{
    TRACE_ENTER();
    // GetInstance creates the link on first use, and the link is opened on the engine's own lane
    // record array.
    CChronzet* pLink = CChronzet::GetInstance();
    pLink->Open(m_lanes, false);
    // The setting is multiplied by 1000 and rounded to a whole number before it is sent, e.g. 0.35
    // becomes 350.
    pLink->SetBlindTime(static_cast<int>(std::lround(g_pSettings->BlindTime.Get() * 1000.0)));
    // 255 sets all eight lane bits, so every lane goes off.
    CPowerRelay::GetInstance()->PowerOff(255, ePowerOff);
}

bool CEngine::TimerSupportsLapRaces()
{
    CChronzet* pLink = CChronzet::PeekInstance();
    // Without a link the answer is true, so lap races stay available before the link opens.
    return pLink ? pLink->SupportsLapRaces() : true;
}

std::string CEngine::GetLanguageName()
{
    std::string s = g_pSettings->Language.Get();
    // Keeps the text before the first blank, e.g. "Deutsch (German)" gives "Deutsch"; a name
    // without a blank comes back whole, because npos takes the rest.
    return s.substr(0, s.find(' '));
}

std::string CEngine::GetEventTitle()
{
    std::string strEvent = g_pSettings->Event.Get();
    // An event name wins; otherwise dictionary text 680 framed by asterisks when COM_A reads
    // "(None)", else the raceway name.
    if (!strEvent.empty()) return strEvent;
    if (g_pSettings->COM_A.Get() == "(None)") return "*** " + CDictionary::GetInstance()->Get(680) + " ***";
    return g_pSettings->RacewayName.Get();
}

std::string CEngine::SplitCaption(const std::string& strText, int nLimit, int& nLines)
{
    // A slash forces the breaks: each '/' becomes a newline and nLines counts the parts, so
    // "Lap/Time/Best" gives three lines, whatever nLimit is.
    if (strText.find('/') != std::string::npos) {
        std::string s;
        nLines = 1;
        for (char c : strText) {
            if (c == '/') {
                s += '\n';
                ++nLines;
            } else s += c;
        }
        return s;
    }
    // Without a slash, a text longer than nLimit breaks once at its first blank, with the second
    // line indented by one blank: "Best Lap" with limit 5 gives "Best\n Lap" and 2 lines. A longer
    // text with no blank stays on one line.
    size_t nBlank = strText.find(' ');
    if (static_cast<int>(strText.size()) > nLimit && nBlank != std::string::npos) {
        nLines = 2;
        return strText.substr(0, nBlank) + "\n " + strText.substr(nBlank + 1);
    }
    nLines = 1;
    return strText;
}

CRaceManagerBase* CEngine::CreateRaceManager(int nType)
{
    // A factory of a test's own first, then the program's formats; without
    // either the base behaviour, as before the first race type is set.
    if (const CRaceFormatFactoryHook::Function& factory = CRaceFormatFactoryHook::Get()) return factory(nType);
    if (const CProgramFormatsHook::Function& formats = CProgramFormatsHook::Get()) return formats(nType);
    // The caller owns the result; SetRaceType wraps it in a shared pointer.
    return new CRaceManagerBase();
}

bool CEngine::SetRaceType(int nType)
{
    TRACE_ENTER();
    // An unknown number is free practice.
    if (nType < 0 || nType >= eRaceTypeCount) nType = eRaceTypeFreePractice;
    // Choosing the current type again returns false and keeps the running format; so does an
    // out-of-range number while free practice runs.
    if (nType == m_nRaceType) return false;
    // Holds the new format now; after the swap below it holds the outgoing one.
    std::shared_ptr<CRaceManagerBase> pOld(CreateRaceManager(nType));
    {
        // Only the pointer swap runs under m_managerLock; activation and deactivation run outside
        // it.
        std::lock_guard<std::mutex> guard(m_managerLock);
        m_pRaceManager.swap(pOld);
    }
    // The new format is activated before the old one is deactivated.
    m_pRaceManager->OnActivate();
    if (pOld) pOld->OnDeactivate();
    pOld.reset();  // the clock's alarm caller may still hold it until its alarm call returns
    m_nRaceType = nType;
    const std::string strName = CUtil::RaceTypeToEnglish(nType);
    // The settings keep the English name, which SetRaceTypeByName maps back to the number.
    g_pSettings->RaceType.Set(strName);
    if (m_pRaceManager->StoresLastTypeOfRace()) g_pSettings->LastTypeOfRace.Set(strName);
    // When the format has adjusted the settings, the user sees dictionary text 350.
    if (m_pRaceManager->AdjustSettingsForRaceType()) BxMessageBox(CDictionary::GetInstance()->Get(350));
    HistoryLog().WriteEvent(CUtil::FormatC("New RaceType(%d)=%s", nType, strName.c_str()), 0);
    return true;
}

void CEngine::SetRaceTypeByName(const std::string& strEnglishName)
{
    SetRaceType(CUtil::RaceTypeFromEnglish(strEnglishName));
}

std::string CEngine::GetRaceTypeName()
{
    return CUtil::RaceTypeToText(m_nRaceType);
}

std::string CEngine::GetRaceTypeAndDurationXlateText()
{
    TRACE_ENTER();
    CDictionary* pDict = CDictionary::GetInstance();
    // Qualifying takes QualTime; every other race type takes StintTime.
    const int nSeconds = m_nRaceType == eRaceTypeQualifying ? g_pSettings->QualTime.Get() : g_pSettings->StintTime.Get();
    std::string strDuration;
    switch (g_pSettings->RaceDurationStyle.Get()) {
    case 0:
        // Style 0 shows whole minutes when the seconds divide by 60 (300 gives "5" with text 287),
        // otherwise the seconds with text 645; styles 1-3 show the number with text 19.
        if (nSeconds % 60 == 0) strDuration = CUtil::FormatC("%d %s", nSeconds / 60, pDict->Get(287).c_str());
        else strDuration = CUtil::FormatC("%d %s", nSeconds, pDict->Get(645).c_str());
        break;
    case 1:
    case 2:
    case 3:
        strDuration = CUtil::FormatC("%d %s", nSeconds, pDict->Get(19).c_str());
        break;
    default:
        BX_ASSERT(false, "Undefined duration style");
    }
    // E.g. the type name followed by " (5 ...)" with the unit text from the dictionary.
    return GetRaceTypeName() + " (" + strDuration + ")";
}

int CEngine::RaceStateTextNumber(int nState)
{
    switch (nState) {
    case eRaceStateRacing: return 167;
    case eRaceStateRunOut: return 168;
    case eRaceStateLineUp: return 569;
    case eRaceStateIntermission: return 169;
    // Both manual states share text 170; any state not listed gives 0, which GetRaceStateText
    // turns into an empty string.
    case eRaceStateManual:
    case eRaceStateManualAfterQualWarmUp: return 170;
    case eRaceStateWarmUp: return 171;
    case eRaceStateLaneChange: return 174;
    default: return 0;
    }
}

std::string CEngine::GetRaceStateText()
{
    const int n = RaceStateTextNumber(m_nRaceState);
    return n ? CDictionary::GetInstance()->Get(n) : std::string();
}

void CEngine::IncrementRaceNumber()
{
    g_pSettings->RaceNumber.Set(g_pSettings->RaceNumber.Get() + 1);
}

CEngine::structLane& CEngine::GetLane(int nLane)
{
    // Accepts 0-8, index 8 being the track-call channel.
    BX_ASSERT(nLane >= 0 && nLane < eLaneRecords, "nLane out of bounds");
    return m_lanes[nLane];
}

void CEngine::ResetLaneRecords()
{
    TRACE_ENTER();
    // Covers all nine records, unlike ResetHeat, which touches only the configured lanes; entry
    // and car id go to -1, best and recent laps to NO_TIME, and the resend countdown restarts at
    // 200.
    for (structLane& r : m_lanes) {
        r.dDetectionTime = r.dPreviousDetection = 0;
        r.nDetectionStamp = r.nPreviousStamp = 0;
        r.cKind = 0;
        r.dLastLap = 0;
        r.bLapSeen = r.bTimingStarted = r.bTimingStartedBefore = 0;
        r.bPowerChanged = r.bDistanceChanged = r.bNewBest = r.bMarksChanged = 0;
        r.dBestLap = r.dSecondBestLap = r.dReferenceLap = NO_TIME;
        for (double& d : r.dRecentLaps) d = NO_TIME;
        r.lstTexts.clear();
        r.dStintLaps = r.dHeatLaps = r.dDistance = r.dCarriedDistance = 0;
        r.nPosition = 0;
        r.dOffsetPoints = 0;
        r.dLastPassing = 0;
        r.nEntry = r.nPreviousEntry = -1;
        r.nTimeRaced = 0;
        r.nFinishPlace = 0;
        r.dTotalRaceTime = r.dTrackCallTime = r.dPoints = r.dStintPoints = 0;
        r.nAuxCounter = 0;
        r.nResendCountdown = 200;
        r.nCarId = -1;
        r.bNewTrackRecord = 0;
        r.dRollCredit = 0;
        r.bPassedUnpowered = 0;
    }
}

void CEngine::ResetHeat()
{
    TRACE_ENTER();
    // The whole track off, once: not again when it is off already (the
    // program's start switched it off as it opened the lap timer), nor by the
    // clock that switched it on.
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    if (!pRelay->IsTrackOff()) pRelay->PowerOff(255, ePowerOff);
    CWatch* pWatch = CWatch::GetInstance();
    pWatch->StopAfterPowerOff();
    m_nRaceState = eRaceStateNone;
    // Drops the end the window took up for the previous stint.
    m_stintEnd = structStintEnd();
    // The lanes start afresh: a passing from before the reset is no lap of
    // the race after it, however late the window takes it up.
    m_stintStart.StartAt(pWatch->GetTime());
    m_lapRaceEnd.Clear();
    // Only configured lanes, at most eight, are reset; each lane's distance restarts from its
    // carried distance, so laps from earlier heats still count, and the entry's result for the
    // current round is rewritten from that value.
    const int nLanes = g_pSettings->NumberOfLanes.Get();
    for (int i = 0; i < nLanes && i < 8; ++i) {
        structLane& r = m_lanes[i];
        r.dDistance = r.dCarriedDistance;
        r.nPosition = 0;
        r.dStintLaps = r.dHeatLaps = 0;
        r.dDetectionTime = r.dPreviousDetection = 0;
        r.nDetectionStamp = r.nPreviousStamp = 0;
        r.dBestLap = r.dSecondBestLap = r.dReferenceLap = NO_TIME;
        for (double& d : r.dRecentLaps) d = NO_TIME;
        r.nFinishPlace = 0;
        r.lstTexts.clear();
        r.bNewTrackRecord = 0;
        r.dTrackCallTime = 0;
        r.dTotalRaceTime = 0;
        r.dPoints = r.dStintPoints = 0;
        CEntryList::GetInstance()->SetRaceResult(r.nEntry, CUtil::FormatLaps(r.dCarriedDistance, false),
                                                 g_pSettings->Round.Get());
    }
    // Only the stored Stint is set here; m_nStint changes in ResetRace(true).
    g_pSettings->Stint.Set(1);
}

void CEngine::ResetRace(bool bAll)
{
    TRACE_ENTER();
    // Every race reset begins with a heat reset, so the track goes off and the clock stops first.
    ResetHeat();
    if (bAll) {
        // A full reset then zeroes the distances ResetHeat restored, in all nine records, together
        // with the offset points.
        for (structLane& r : m_lanes) r.dDistance = r.dCarriedDistance = r.dOffsetPoints = 0;
        g_pSettings->Round.Set(1);
        g_pSettings->Heat.Set(1);
        g_pSettings->Stint.Set(1);
        m_nRound = m_nHeat = m_nStint = 1;
        g_pSettings->QualStage.Set(1);
        g_pSettings->USNationals_Stage.Set(0);
    }
    CEntryList* pList = CEntryList::GetInstance();
    {
        // The batch groups every entry write below: for each entry, results of rounds 1-16, best
        // time and best lane, plus offset laps and time raced on a full reset.
        CEntryList::CWriteBatch batch(*pList);
        for (int i = 0; i < pList->GetCount(); ++i) {
            for (int nRound = 1; nRound <= 16; ++nRound) pList->SetRaceResult(i, std::string(), nRound);
            pList->SetBestTime(i, std::string());
            pList->SetBestLane(i, std::string());
            if (bAll) {
                pList->SetOffsetLaps(i, std::string());
                pList->SetTimeRaced(i, std::string());
            }
        }
    }
    m_nStintState = 0;
    // Only a full reset tells the format, and only after the entry list has been cleared.
    if (bAll && m_pRaceManager) m_pRaceManager->AfterRaceReset();
}

int CEngine::GetEntryOnLane(int nLane)
{
    // Asks the current format with the stored heat and stint, not m_nHeat and m_nStint.
    return m_pRaceManager->GetEntryOnLane(nLane, g_pSettings->Heat.Get(), g_pSettings->Stint.Get());
}

std::string CEngine::GetDriverName(int nEntry)
{
    return CEntryList::GetInstance()->GetDriver(nEntry);
}

std::string CEngine::GetEntryComment(int nEntry)
{
    return CEntryList::GetInstance()->GetComment(nEntry);
}

int CEngine::GetCarNumber(int nEntry)
{
    const std::string strCar = CEntryList::GetInstance()->GetCarID(nEntry);
    // An empty car id gives -1; otherwise atoi reads the leading digits, so "12A" gives 12 and a
    // text without leading digits gives 0.
    if (strCar.empty()) return -1;
    return std::atoi(strCar.c_str());
}

double CEngine::GetQualificationTime(int nEntry, int nStage)
{
    return CUtil::ConvertCsTimeToNumber(CEntryList::GetInstance()->GetQualResult(nEntry, nStage));
}

std::string CEngine::GetDriverOnLaneInHeat(int nLane, int nHeat, int nStint)
{
    const int nEntry = m_pRaceManager->GetEntryOnLane(nLane, nHeat, nStint);
    // A negative entry, meaning no driver on that lane, gives an empty name.
    return nEntry < 0 ? std::string() : CEntryList::GetInstance()->GetDriver(nEntry);
}

std::string CEngine::GetDriverOnLane(int nLane)
{
    return GetDriverOnLaneInHeat(nLane, g_pSettings->Heat.Get(), g_pSettings->Stint.Get());
}

int CEngine::GetSectionDivisor()
{
    return CDistanceMath::SectionDivisor(g_pSettings->TrackSections.Get());
}

double CEngine::GetLastSectionFraction()
{
    return CDistanceMath::LastSectionFraction(g_pSettings->TrackSections.Get());
}

bool CEngine::IsDigitalSystem()
{
    // Before the link has opened nothing is known of the device.
    const CDigital* pDigital = CDigital::PeekInstance();
    // All three must hold: the instance exists, the device offered decoder modes, and Decoding is
    // one of the three digital names.
    return pDigital && pDigital->bDecoderModes && CDigital::IsDigitalDecoding(g_pSettings->Decoding.Get());
}

void CEngine::UpdateDigitalSystem()
{
    if (CChronzet* pLink = CChronzet::PeekInstance()) pLink->SetDigitalSystem(IsDigitalSystem());
}

int CEngine::GetStartLinePos()
{
    const int nPos = g_pSettings->StartLinePos.Get();
    // In the reversed direction the position counts from the other end: 10 sections with
    // StartLinePos 3 give 7.
    return g_pSettings->ReverseTrackDirection.Get() ? g_pSettings->TrackSections.Get() - nPos : nPos;
}

std::string CEngine::GetStartLineSectionText()
{
    // The sections after the start line: 10 sections with position 3 show "7", or "3" in the
    // reversed direction.
    return CUtil::FormatC("%d", g_pSettings->TrackSections.Get() - GetStartLinePos());
}

double CEngine::GetStartLineFraction()
{
    return static_cast<double>(GetStartLinePos()) / GetSectionDivisor();
}

int CEngine::GetNumberOfUnusedLanes()
{
    const bool bHalf = g_pSettings->HalfTrackUsed.Get();
    const int nLanes = g_pSettings->NumberOfLanes.Get();
    int nUnused = 0;
    // Counts configured lanes, at most eight, whose rotation entry is 0, using the half-track
    // table when HalfTrackUsed is set.
    for (int i = 0; i < nLanes && i < 8; ++i)
        if ((bHalf ? g_pSettings->LaneRotationHalf[i].Get() : g_pSettings->LaneRotation[i].Get()) == 0) ++nUnused;
    return nUnused;
}

bool CEngine::IsQualModeMultiRound()
{
    const int n = g_pSettings->QualMode.Get();
    return n == 2 || n == 3;
}

bool CEngine::IsPredictionShown()
{
    // Both prediction settings must be on and the duration style must be 0; even then only race
    // types 5-9, 11, 12 and 14 show it.
    if (!g_pSettings->Prediction.Get() || !g_pSettings->PredictionOnMain.Get()) return false;
    if (g_pSettings->RaceDurationStyle.Get() != 0) return false;
    switch (m_nRaceType) {
    case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 14: return true;
    default: return false;
    }
}

void CEngine::StartQrPipe()
{
    TRACE_ENTER();
    m_pQrServer = std::make_unique<CQrSocketServer>();
    // Texts go through the inbox, so the race format sees them on the GUI thread.
    bool bOk = m_pQrServer->Start(CQrSocketServer::SocketPath(m_strDataPath), [this](const std::string& strText) {
        std::string strUtf8 = CUtil::Utf8ToAnsi(strText);
        m_inbox.Post([this, strUtf8]() {
            m_heldQrTexts.push_back(strUtf8);
            HandOverQrTexts();
        });
    });
    if (!bOk) m_pQrServer.reset();  // scanning is silently unavailable
}

void CEngine::StopQrPipe()
{
    // With no server (a failed start or an earlier stop) this does nothing; otherwise the server
    // stops before its object is released.
    if (m_pQrServer) m_pQrServer->Stop();
    m_pQrServer.reset();
}

void CEngine::HandOverQrTexts()
{
    if (bEntryDialogOpen) {
        // Asked again on the next tick, once, however many texts wait.
        if (!m_bQrRetryPosted) {
            // At most one retry waits in the inbox; the flag clears when that retry runs, so a
            // later check may post again.
            m_bQrRetryPosted = true;
            m_inbox.Post([this]() {
                m_bQrRetryPosted = false;
                HandOverQrTexts();
            });
        }
        return;
    }
    // Oldest text first, each taken off the queue before it is handed over.
    while (!m_heldQrTexts.empty()) {
        const std::string strText = m_heldQrTexts.front();
        m_heldQrTexts.pop_front();
        // The local shared copy keeps the format alive while it handles the text, even if handling
        // it replaces the format.
        std::shared_ptr<CRaceManagerBase> pFormat = m_pRaceManager;
        if (pFormat) pFormat->OnQRCodeScanned(strText);
    }
}
