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
#include "Network/ChatLog.h"
#include "Network/LinkClient.h"
#include "Network/LinkLog.h"
#include "Network/LinkPlugIn.h"
#include "Network/LinkServer.h"
#include "Network/PhoneServer.h"
#include "Network/PhoneServerPorts.h"
#include "RaceManagers/Formats/RaceFormats.h"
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
    // lap-timer link first (the clock's worker may call anything), then the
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

void CCoreWiring::DestroyServices()
{
    TRACE_ENTER();
    // The announcer leaves both seams before it goes.
    CAnnouncerQueueSeam::Remove(CAnnouncer::PeekInstance());
    CAnnouncer::DestroyInstance();
    CLinkClient::DestroyInstance();
    CLinkServer::DestroyInstance();
    CUtil::DestroyInstance();
    CEntryList::DestroyInstance();
    CExternalProgram::DestroyInstance();
    CHistory::DestroyInstance();
    CLaneColours::DestroyInstance();
    CActiveLanes::DestroyInstance();
    CDictionary::DestroyInstance();
    CChronzet::DestroyInstance();
    CDigital::DestroyInstance();
    CMultiTrackConfiguration::DestroyInstance();
    CPrediction::DestroyInstance();
    CRegistryReader::DestroyInstance();
    CLinkOutbox::DestroyInstance();
    CCheckPoint::DestroyInstance();
    CStatistics::DestroyInstance();
    CLaneCountdown::DestroyInstance();
    CLinkRole::DestroyInstance();
    CSyncState::DestroyInstance();
    CTrackRecord::DestroyInstance();
    CInputValidator::DestroyInstance();
    CChatLog::DestroyInstance();
    CLinkLog::DestroyInstance();
    CWatch::DestroyInstance();
    CDistanceMath::DestroyInstance();
    CFTPProcessor::DestroyInstance();
    CSpeedDisplay::DestroyInstance();
    CTrackCallControlSeam::Remove(&CTrackCall::Forwarder());
    CTrackCall::DestroyInstance();
    CPowerRelay::DestroyInstance();
    CSimulation::DestroyInstance();
    CDriveHome::DestroyInstance();
    CWarmUp::DestroyInstance();
    CLanePowerSave::DestroyInstance();
    CExternalNotifier::DestroyInstance();
    CPowerRelaySwitchSeam::RemoveInstalled();
}
