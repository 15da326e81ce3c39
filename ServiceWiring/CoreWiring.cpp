#include "ServiceWiring/CoreWiring.h"

#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/RegistryReader.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/ActiveLanes.h"
#include "CoreCode/Lanes/DistanceMath.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceControl/DriveHome.h"
#include "CoreCode/RaceControl/ExternalNotifier.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/RaceControl/LanePowerSave.h"
#include "CoreCode/RaceControl/TrackCall.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/RaceControl/WarmUp.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Singletons/Simulation.h"
#include "CoreCode/Singletons/Statistics.h"
#include "CoreCode/Singletons/Watch.h"
#include "CoreCode/Timing/Digital.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelaySwitch.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkPlugIn.h"
#include "Network/Link/LinkServer.h"
#include "Network/Phones/PhoneServer.h"
#include "Network/Phones/PhoneServerPorts.h"
#include "RaceManagers/Formats/RaceFormats.h"
#include "ServiceWiring/ShutDownStepHook.h"
#include "Transfer/FTPProcessor.h"

CCoreWiring::CCoreWiring(const std::vector<std::string>& vecArgs)
{
    // The program's formats (a factory a test installs serves in their place).
    CProgramFormatsHook::Install(&ProgramRaceFormats());
    // 1-10: folders, trace ring, settings store, lane records.
    m_pEngine = std::make_unique<CEngine>(vecArgs);
    TRACE_ENTER();
    // What lap processing and the formats reach the parts' services by.
    CLapServicesSeam::InstallIfNone(&m_lapServices);
    CTrackCallControlSeam::InstallIfNone(&CTrackCall::Forwarder());
    // The link log takes the link's lines from here on.
    CLinkLog::Install();
    // The link server and client behind the link seams, unless a host put its own there.
    CLinkPlugIn::InstallIfNone();
    // The history log, on this thread and after the dictionary, before the
    // race type below writes its first event; its lap lines go to the phones.
    CHistory::GetInstance()->SetLapLineSink(QueuePhoneLapLine);
    // 11: the race position kept in the settings file.
    m_pEngine->RestoreRaceState();
    // 12: the track records; the announcer, which keeps the language folder
    // as the dictionary's load left the Language setting.
    CTrackRecord::GetInstance();
    TrackRecordStore().Load();
    CDictionary::GetInstance();
    CAnnouncerQueueSeam::InstallIfNone(CAnnouncer::GetInstance());
    // 13: the QR hand-over.
    m_pEngine->StartQrPipe();
    // 14: the personal communication server.
    CPhoneServerHostSeam::Install(this);
    StartStopCommunicationServer(g_pSettings->PersonalCommunicationServerActive.Get());
}

CCoreWiring::~CCoreWiring()
{
    TRACE_ENTER();
    // 1. Flush the settings file.
    if (g_pSettings) g_pSettings->Flush();
    // 2-3. Every thread stops before any service goes: the race clock and the
    // lap-timer link first (the clock's threads may call anything), then the
    // link, the upload queue, the phone server and the QR hand-over.
    m_pEngine->Shutdown();
    StopServiceThreads();
    CLinkPlugIn::RemoveIfInstalled();
    CPhoneServerHostSeam::Remove(this);
    if (m_pPhoneServer) {
        StopPhoneServer(m_pPhoneServer);
        DestroyPhoneServer(m_pPhoneServer);
        m_pPhoneServer = nullptr;
    }
    m_pEngine->StopQrPipe();
    // 4. The services, in their order.
    DestroyServices();
    CLapServicesSeam::Remove(&m_lapServices);
    CProgramFormatsHook::Remove(&ProgramRaceFormats());
    // 5. The engine: the race format, the settings store, the trace ring last.
    m_pEngine.reset();
}

void CCoreWiring::StartStopCommunicationServer(bool bOn)
{
    TRACE_ENTER();
    if (bOn) {
        if (!m_pPhoneServer) {
            const structPhoneServerPorts& ports = PhoneServerPorts();
            m_pPhoneServer = CreatePhoneServer(ports.nWebSocketPort, ports.nHttpPort);
        }
        StartPhoneServer(m_pPhoneServer, CLinkClient::GetLocalAddress());
        g_pSettings->PersonalCommunicationServerActive.Set(true);
    } else {
        if (m_pPhoneServer) StopPhoneServer(m_pPhoneServer);
        g_pSettings->PersonalCommunicationServerActive.Set(false);
    }
}

void CCoreWiring::StopServiceThreads()
{
    TRACE_ENTER();
    CEngine::StopRaceThreads();
    if (CLinkClient* pClient = CLinkClient::PeekInstance()) pClient->Stop();
    if (CLinkServer* pServer = CLinkServer::PeekInstance()) pServer->Stop();
    // The upload queue's worker is joined here (never created at shut-down).
    if (CFTPProcessor* pUploads = CFTPProcessor::PeekInstance()) pUploads->Stop();
}

namespace {
template <class TService>
bool Exists()
{
    return TService::PeekInstance() != nullptr;
}
}  // namespace

const std::vector<CCoreWiring::structShutDownStep>& CCoreWiring::ShutDownSteps()
{
    // The threads that reach other services were stopped before the first
    // step (StopServiceThreads). Three threads still run when the steps begin,
    // each its own service's, joined inside its own step: the announcer's
    // player (and its keep-awake thread), the history log's sync thread and
    // the lap-timer link's command thread. So what a step may still need is
    // what its service's destructor, and those three threads, touch: said
    // beside it, and as the step's reason (szWhy), which the wiring's test
    // prints when a step fails. The settings store and the trace ring, which
    // any step may use, stay with the engine, which goes after all of them.
    //
    // A step that needed a service deleted before it would make that service
    // again (GetInstance) or lose what it had to do; the wiring's test
    // (EachShutDownStepDeletesItsServiceAndBringsNoneBack) looks after every
    // step that none came back. Of the orders below, the test holds one: the
    // history log before the dictionary, whose text its end event writes
    // (swapped, the dictionary comes back). The others are kept as caution:
    // with every other thread stopped no swap of them shows, but each names
    // what its service's destructor may reach, should that change.
    static const std::vector<structShutDownStep> s_steps = {
        // The announcer first: its player may still be saying what the others
        // queued (it is joined here, reading the settings and the language
        // folder, which stay); its seam goes with it, so nothing after this
        // can queue for it.
        {"announcer",
         [] {
             CAnnouncerQueueSeam::Remove(CAnnouncer::PeekInstance());
             CAnnouncer::DestroyInstance();
         },
         Exists<CAnnouncer>, "first: its player, still running, says what the others queued"},
        // The link's two sides before what their stop and their messages
        // reach: the chat log, the message queue, the link role and start
        // sync, the link log (all further down).
        {"link client", CLinkClient::DestroyInstance, Exists<CLinkClient>,
         "before the chat log, message queue, link role, start sync and link log its stop reaches"},
        {"link server", CLinkServer::DestroyInstance, Exists<CLinkServer>,
         "before the chat log, message queue, link role, start sync and link log its stop reaches"},
        // Plain state, nothing to do on the way out.
        {"conversions", CUtil::DestroyInstance, Exists<CUtil>},
        {"entry list", CEntryList::DestroyInstance, Exists<CEntryList>},
        {"other programs", CExternalProgram::DestroyInstance, Exists<CExternalProgram>},
        // The history log writes its end event as it closes, a text of the
        // dictionary ("*** End ***"): it goes before the dictionary.
        {"history log", CHistory::DestroyInstance, Exists<CHistory>,
         "before the dictionary: its end event is a text of it (its sync thread is joined here)"},
        {"lane colours", CLaneColours::DestroyInstance, Exists<CLaneColours>},
        {"lanes in use", CActiveLanes::DestroyInstance, Exists<CActiveLanes>},
        // After every step that says a text on its way out.
        {"dictionary", CDictionary::DestroyInstance, Exists<CDictionary>,
         "after every step that says a text on its way out"},
        // The lap-timer link ends its command thread (a stop queued to the
        // thread itself: the device is sent nothing) and joins it; its reader
        // (stopped) wrote to the history log and read the race clock, both
        // gone or going after it.
        {"lap-timer link", CChronzet::DestroyInstance, Exists<CChronzet>,
         "its command thread, still running, is ended and joined here"},
        {"digital cars", CDigital::DestroyInstance, Exists<CDigital>},
        {"linked tracks", CMultiTrackConfiguration::DestroyInstance, Exists<CMultiTrackConfiguration>},
        {"prediction", CPrediction::DestroyInstance, Exists<CPrediction>},
        {"registry reader", CRegistryReader::DestroyInstance, Exists<CRegistryReader>},
        // After the link's sides, which post into it.
        {"link message queue", CLinkOutbox::DestroyInstance, Exists<CLinkOutbox>,
         "after the link's sides, which post into it"},
        {"checkpoints", CCheckPoint::DestroyInstance, Exists<CCheckPoint>},
        {"statistics", CStatistics::DestroyInstance, Exists<CStatistics>},
        {"lane countdowns", CLaneCountdown::DestroyInstance, Exists<CLaneCountdown>},
        // What the link's sides read, after them.
        {"link role", CLinkRole::DestroyInstance, Exists<CLinkRole>, "after the link's sides, which read it"},
        {"start sync", CSyncState::DestroyInstance, Exists<CSyncState>, "after the link's sides, which read it"},
        {"track records", CTrackRecord::DestroyInstance, Exists<CTrackRecord>},
        {"input checks", CInputValidator::DestroyInstance, Exists<CInputValidator>},
        // The link's logs after the link (a stop's last line goes there).
        {"chat log", CChatLog::DestroyInstance, Exists<CChatLog>, "after the link, whose stop writes its last line"},
        {"link log", CLinkLog::DestroyInstance, Exists<CLinkLog>, "after the link, whose stop writes its last line"},
        // The race clock (its worker and alarm caller joined again, should
        // they still run) before what they call at an end or an alarm: the
        // track call, the power relays (the format goes with the engine).
        {"race clock", CWatch::DestroyInstance, Exists<CWatch>,
         "before the track call and the power relays its worker and alarm caller call"},
        {"distances", CDistanceMath::DestroyInstance, Exists<CDistanceMath>},
        {"upload queue", CFTPProcessor::DestroyInstance, Exists<CFTPProcessor>},
        {"speeds", CSpeedDisplay::DestroyInstance, Exists<CSpeedDisplay>},
        // The track call leaves its seam before it goes: the seam's form
        // reaches the call through GetInstance, and the power relays (next)
        // hand it lanes when a call ends.
        {"track call",
         [] {
             CTrackCallControlSeam::Remove(&CTrackCall::Forwarder());
             CTrackCall::DestroyInstance();
         },
         Exists<CTrackCall>, "out of its seam before it and the power relays go; after the race clock"},
        {"power relays", CPowerRelay::DestroyInstance, Exists<CPowerRelay>,
         "after the race clock and the track call, which switch them"},
        // The simulation fed the lap-timer link (its feeder stopped with the
        // threads).
        {"simulation", CSimulation::DestroyInstance, Exists<CSimulation>},
        // The race-control helpers, which switch power only while a race runs.
        {"drive home", CDriveHome::DestroyInstance, Exists<CDriveHome>},
        {"warm-up", CWarmUp::DestroyInstance, Exists<CWarmUp>},
        {"power save", CLanePowerSave::DestroyInstance, Exists<CLanePowerSave>},
        {"companion notices", CExternalNotifier::DestroyInstance, Exists<CExternalNotifier>},
        // Last, whatever a host put behind the power switch in the relays' place.
        {"power switch seam", CPowerRelaySwitchSeam::RemoveInstalled,
         [] { return CPowerRelaySwitchSeam::Peek() != nullptr; }},
    };
    return s_steps;
}

void CCoreWiring::DestroyServices()
{
    TRACE_ENTER();
    for (const structShutDownStep& step : ShutDownSteps()) {
        step.fnDelete();
        if (const CShutDownStepHook::Function& fnAfter = CShutDownStepHook::Get()) fnAfter(step.szService);
    }
}
