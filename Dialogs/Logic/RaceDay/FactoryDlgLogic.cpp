/*
 * Runs the service tests of the factory window, each inside one button handler that blocks until
 * the test is over. The relay test switches each of the eight lanes on and off through the power
 * relay. The sound test walks the fixed file list, showing each name in the status line before
 * queueing it. The voice test speaks a sentence and queues three files, and the unit test reports
 * its result in a message box. Waiting, speech and the timing link go through virtual members, so
 * a test can replace them without real devices or real delays.
 */
#include "Dialogs/Logic/RaceDay/FactoryDlgLogic.h"

#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Announcer/Speech.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/UnitTest.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "Platform/Devices/AlsaSoundOutput.h"

#include <chrono>
#include <thread>

const structDlgTemplate& FactoryDlgTemplate()
{
    using K = EControlKind;
    // Built once, on first use. The window's size comes first, then each control's id, kind,
    // position, size, text number, literal text and style. The OK and Cancel buttons take their
    // text by number; the other controls carry it literally.
    static const structDlgTemplate s_template{
        220, 150,
        {
            {IDC_FACTORY_RELAY_TEST, K::PushButton, 10, 10, 95, 18, 0, "Relay test", 0},
            {IDC_FACTORY_SOUNDS, K::PushButton, 115, 10, 95, 18, 0, "Test sounds", 0},
            {IDC_FACTORY_VOICE, K::PushButton, 10, 34, 95, 18, 0, "SAPI Voice", 0},
            {IDC_FACTORY_UNIT_TEST, K::PushButton, 115, 34, 95, 18, 0, "Unit Test", 0},
            {IDC_FACTORY_STATUS, K::Label, 10, 62, 200, 12, 0, "", 0},
            {IDC_FACTORY_LANGUAGE, K::Label, 10, 80, 200, 12, 0, "", 0},
            {IDOK, K::ColorButton, 40, 124, 60, 16, TXT_OK, nullptr, BXS_DEFAULT},
            {IDCANCEL, K::ColorButton, 120, 124, 60, 16, TXT_CANCEL, nullptr, 0},
        }};
    return s_template;
}

const std::vector<std::string>& CFactoryDlgLogic::SoundFiles()
{
    // The sound test plays files in exactly this order, so a file left out of the list is never
    // tested. The entries starting with "..\\Common\\" are paths one folder up from the others.
    static const std::vector<std::string> s_files = {
        "Point.wav",
        "Zero.wav", "One.wav", "Two.wav", "Three.wav", "Four.wav", "Five.wav", "Six.wav", "Seven.wav", "Eight.wav",
        "Nine.wav", "Ten.wav", "Eleven.wav", "Twelve.wav", "Thirteen.wav", "FourTeen.wav", "Fifteen.wav",
        "Sixteen.wav", "Seventeen.wav", "Eighteen.wav", "Nineteen.wav", "Twenty.wav",
        "Winner.wav", "Second.wav", "Third.wav", "Fourth.wav",
        "Track1.wav", "Track2.wav", "Track3.wav", "Track4.wav", "Track5.wav", "Track6.wav", "Track7.wav",
        "Track8.wav",
        "BlackTrack.wav", "BlueTrack.wav", "GrayTrack.wav", "GreenTrack.wav", "OrangeTrack.wav", "PinkTrack.wav",
        "PurpleTrack.wav", "RedTrack.wav", "WhiteTrack.wav", "YellowTrack.wav",
        "Warning3Min.wav", "Warning2Min.wav", "Warning1Min30Sec.wav", "Warning1Min.wav", "Warning30Sec.wav",
        "Warning10Sec.wav",
        "HereWeGo.wav", "Start3.wav", "Start2.wav", "Start1.wav", "StartGo.wav", "StartPower.wav", "StartFun.wav",
        "StartReadyGo.wav",
        "EndOfPractice.wav", "EndRace.wav", "EndStint.wav", "Next.wav", "ReturnToStart.wav", "DriveToStart.wav",
        "Trackcall.wav", "TrackRecord.wav", "BestTime.wav", "Distance.wav", "InvalidTime.wav",
        "..\\Common\\Bell.wav", "..\\Common\\BoxingBell.wav", "..\\Common\\Buzzer.wav", "..\\Common\\Cheer.wav",
        "..\\Common\\FanFare.wav", "..\\Common\\GentelmenStartYouEngines.wav", "..\\Common\\KaChing.wav",
        "..\\Common\\Pling.wav", "..\\Common\\PlingPlung.wav", "..\\Common\\Plung.wav", "..\\Common\\Silence.wav",
        "..\\Common\\StartBeep.wav", "..\\Common\\StartBeepGo.wav",
    };
    return s_files;
}

void CFactoryDlgLogic::InitDialog()
{
    TRACE_ENTER();
    m_view.SetTitle(FACTORY_DLG_CAPTION);
    m_view.SetText(IDC_FACTORY_LANGUAGE, g_pSettings->Language.Get());
}

void CFactoryDlgLogic::OnBnClickedButtonRelayTest()
{
    TRACE_ENTER();
    // Must come before the relay is fetched, so the link the relays depend on already exists.
    EnsureTimingLink();
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    pRelay->PowerOff(255, ePowerKeepState);
    // Each lane takes 1 s (500 ms on, 500 ms off), so the test keeps the window busy for about 8
    // s.
    for (int i = 0; i < 8; ++i) {
        pRelay->LaneOn(i, false);
        Wait(500);
        pRelay->LaneOff(i);
        Wait(500);
    }
}

void CFactoryDlgLogic::OnBnClickedButtonSounds()
{
    TRACE_ENTER();
    for (const std::string& strFile : SoundFiles()) {
        // The name is shown before its sound is queued, so a silent or missing file leaves its own
        // name on screen.
        m_view.SetText(IDC_FACTORY_STATUS, strFile);
        Wait(100);
        AnnouncerQueue().Add(strFile);
        // Without this wait the sounds would overlap. With a queue that is not a CAnnouncer only
        // the fixed 100 ms and 400 ms pauses separate the files.
        WaitAnnouncerIdle();
        Wait(400);
    }
    m_view.SetText(IDC_FACTORY_STATUS, "...");
}

void CFactoryDlgLogic::OnBnClickedButtonvoice()
{
    TRACE_ENTER();
    // Speak returns only when the sentence is over. The three files are then queued without
    // waiting, so the handler returns while they play.
    Speak("1 2 3 this is a test");
    for (const char* pszFile : {"one.wav", "two.wav", "three.wav"}) AnnouncerQueue().Add(pszFile);
}

void CFactoryDlgLogic::OnBnClickedButtonUnitTest()
{
    TRACE_ENTER();
    CUnitTest test;
    BxMessageBox("Result of Unit test: " + test.Run(), MB_OK);
}

// Called only for the side effect of getting the instance; the returned pointer is dropped.
void CFactoryDlgLogic::EnsureTimingLink() { CChronzet::GetInstance(); }

void CFactoryDlgLogic::Wait(int nMilliseconds)
{
    // Sleeps the calling thread, which is the one running the handler, so the window stays
    // unresponsive for the whole wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

void CFactoryDlgLogic::WaitAnnouncerIdle()
{
    // Only a queue that really is a CAnnouncer can be waited on; any other queue returns at once.
    if (auto* pAnnouncer = dynamic_cast<CAnnouncer*>(&AnnouncerQueue())) pAnnouncer->WaitIdle();
}

void CFactoryDlgLogic::Speak(const std::string& strText)
{
    // Each call builds its own output and voice, and both end when Speak returns.
    CAlsaSoundOutput sound;
    CSpeech voice(sound);
    voice.Speak(strText);
}
