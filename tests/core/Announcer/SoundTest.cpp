// The real sound layers: ALSA playback (to the "null" device), libsndfile,
// the espeak-ng voice, the shipped sound files and the engine's announcer.
#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/Announcer/Speech.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Records/HistoryLog.h"
#include "EngineTestBed.h"
#include "Platform/Devices/AlsaSoundOutput.h"
#include "Platform/Devices/SoundOutput.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Processes/ServiceModule.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace SoundTests {

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string LanguageFolder() { return SourceDir() + "/Resources/Language/"; }
std::string SharedSound(const std::string& strName) { return LanguageFolder() + "Common/" + strName; }

// Records what the voice hands the layer: the samples and the volume then.
class CRecordingSound : public ISoundOutput
{
public:
    bool PlayFile(const std::string&, const std::atomic<bool>*) override { return false; }
    bool PlaySamples(const std::vector<int16_t>& samples, int nRate, const std::atomic<bool>*) override
    {
        m_samples = samples;
        m_nRate = nRate;
        m_nVolumeWhilePlaying = m_nVolume;
        return true;
    }
    bool PlaySilence(int, const std::atomic<bool>*) override { return true; }
    uint32_t GetVolume() override { return m_nVolume; }
    void SetVolume(uint32_t nVolume) override { m_nVolume = nVolume; }

    std::vector<int16_t> m_samples;
    int m_nRate = 0;
    uint32_t m_nVolume = 0;
    uint32_t m_nVolumeWhilePlaying = 0;
};

class CEventLog : public IHistoryLog
{
public:
    void WriteEvent(const std::string& strText, double) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(strText);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events.size();
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// The rows of the sound table: folder and file name.
std::vector<std::pair<std::string, std::string>> SoundTableRows()
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream in(SourceDir() + "/tools/SoundTable.txt");
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine[0] == '#') continue;
        std::istringstream fields(strLine);
        std::string strFolder, strName;
        std::getline(fields, strFolder, '|');
        std::getline(fields, strName, '|');
        rows.emplace_back(strFolder, strName);
    }
    return rows;
}
}  // namespace

TEST(Sound, RealLayerPlaysToTheNullDeviceAndFailsAtOnceWithoutFileOrDevice)
{
    // A generated file decodes as the tool wrote it.
    std::vector<int16_t> samples;
    int nRate = 0, nChannels = 0;
    ASSERT_TRUE(ReadSoundFile(SharedSound("Bell.wav"), samples, nRate, nChannels));
    EXPECT_EQ(nRate, 22050);
    EXPECT_EQ(nChannels, 1);
    EXPECT_GT(samples.size(), 22050u);

    CAlsaSoundOutput null("null");
    EXPECT_TRUE(null.PlayFile(SharedSound("Bell.wav")));
    EXPECT_TRUE(null.PlaySamples(samples, nRate));
    EXPECT_TRUE(null.PlaySilence(1000));

    const auto start = Clock::now();
    EXPECT_FALSE(null.PlayFile(SharedSound("NoSuchSound.wav")));
    EXPECT_FALSE(null.PlayFile(SourceDir() + "/tools/SoundTable.txt"));  // not a sound
    CAlsaSoundOutput unknown("brexovant_no_such_device");
    EXPECT_FALSE(unknown.PlayFile(SharedSound("Bell.wav")));
    EXPECT_FALSE(unknown.PlaySilence(5000));
    EXPECT_LT(Clock::now() - start, 2500ms);  // not at once, the silence alone takes 5 s

    // An announcer on a device that is not there goes through its items at
    // once; its keep-awake thread tells the director once (not the race
    // history) and ends.
    CEventLog history;
    CScopedService<CHistoryLogSeam> historyLogInstalled(&history);
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    {
        CAnnouncer announcer(LanguageFolder() + "English - Brexovant Team/",
                             std::make_shared<CAlsaSoundOutput>("brexovant_no_such_device"), nullptr);
        for (const char* psz : {"Missing.wav", "..\\Common\\Bell.wav", "Ten.wav"}) announcer.Add(psz);
        const auto begin = Clock::now();
        announcer.WaitIdle();
        EXPECT_LT(Clock::now() - begin, 2s);
        EXPECT_TRUE(WaitUntil([&] { return prompt.Count() > 0; }));
    }
    EXPECT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(history.Count(), 0u);
}

TEST(Sound, VolumeScalesEachChannel)
{
    struct Case
    {
        uint32_t nVolume;
        int16_t in[2];
        int16_t out[2];
    };
    const Case cases[] = {
        {0xFFFFFFFF, {32767, -32768}, {32767, -32768}},
        {0x0000FFFF, {32767, -32768}, {32767, 0}},
        {0x80000000, {1000, -32768}, {0, -16384}},
        {0x40004000, {-20000, 20000}, {-5000, 5000}},
    };
    for (const Case& c : cases) {
        int16_t frame[2] = {c.in[0], c.in[1]};
        ApplySoundVolume(frame, 1, c.nVolume);
        EXPECT_NEAR(frame[0], c.out[0], 1) << std::hex << c.nVolume;
        EXPECT_NEAR(frame[1], c.out[1], 1) << std::hex << c.nVolume;
    }
    EXPECT_EQ(CSpeech::BoostedVolume(0x40002000), 0x90004800u);
    EXPECT_EQ(CSpeech::BoostedVolume(0xA0001000), 0xFFFF2400u);
    EXPECT_EQ(CSpeech::BoostedVolume(0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST(Sound, SpeechSynthesisesPlausibleSamplesWithTheVolumeRaisedAndRestored)
{
    CRecordingSound sound;
    sound.SetVolume(0x40002000);
    CSpeech speech(sound);
    speech.Speak("Lane 1, 12.345");
    EXPECT_EQ(sound.m_nRate, 22050);
    const double dSeconds = static_cast<double>(sound.m_samples.size()) / sound.m_nRate;
    EXPECT_GT(dSeconds, 1.2);
    EXPECT_LT(dSeconds, 4.0);
    double dSum = 0;
    for (int16_t s : sound.m_samples) dSum += static_cast<double>(s) * s;
    const double dRms = std::sqrt(dSum / static_cast<double>(sound.m_samples.size())) / 32768.0;
    EXPECT_GT(dRms, 0.03);
    EXPECT_LT(dRms, 0.4);
    EXPECT_EQ(sound.m_nVolumeWhilePlaying, 0x90004800u);
    EXPECT_EQ(sound.GetVolume(), 0x40002000u);

    // Speaking an empty text plays nothing and still puts the volume back.
    sound.m_samples.clear();
    speech.Speak("");
    EXPECT_TRUE(sound.m_samples.empty());
    EXPECT_EQ(sound.GetVolume(), 0x40002000u);
}

TEST(Sound, MissingVoiceDataEndsTheProgram)
{
    // A fresh process, whose speech library was never set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRecordingSound sound;
    // The error report has nowhere to go (the process ends before any
    // clean-up could remove a folder made for it).
    CTestAppContext context("/proc/self/brexovant-nowhere/");
    // A folder without any voice data; the box goes to standard error.
    EXPECT_EXIT(
        {
            CScopedService<CAppContextSeam> appContextInstalled(&context);
            CUserPromptSeam::RemoveInstalled();
            ::setenv("ESPEAK_DATA_PATH", (SourceDir() + "/tools").c_str(), 1);
            CSpeech speech(sound);
        },
        testing::ExitedWithCode(8), "CSpeech::CSpeech - Speech runtime missing");
}

// A broken install, the speech module missing: the fatal box and the error
// report name the module, where it was looked for and the mend.
TEST(Sound, AMissingSpeechModuleIsNamedInTheFatalBoxAndTheReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CRecordingSound sound;
    // The copy of this test that meets the missing module (a fresh process,
    // which runs the test again from its start) writes its report into this
    // test's data folder: it finds the folder's name in its environment.
    const CFolderSharedWithDeathTest data("BREXOVANT_TEST_MODULE_DATA");
    const std::string strData = data.Path();
    CTestAppContext context(strData);
    // No module is in this folder (there is no folder).
    const std::string strModules = strData + "modules/";
    const std::string strModuleLine = "The program's module libbrexovant_speech.so could not be loaded (looked in " +
                                      strModules + "): it is in none of them. Install the program again.";
    // The box goes to standard error.
    EXPECT_EXIT(
        {
            CScopedService<CAppContextSeam> appContextInstalled(&context);
            CUserPromptSeam::RemoveInstalled();
            CScopedHook<CFatalReportHook> reportInstalled(CErrorReport::FatalReportWriter());
            CScopedHook<CServiceModuleFoldersHook> foldersInstalled(
                [&] { return std::vector<std::string>{strModules}; });
            CSpeech speech(sound);
        },
        testing::ExitedWithCode(8),
        "A critical programming error has been detected!.*\nError: CSpeech::CSpeech - Speech runtime missing\n"
        "The program's module libbrexovant_speech\\.so could not be loaded \\(looked in [^)]*\\): it is in none "
        "of them\\. Install the program again\\.\n.*An error report has been created:");
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(strData))
        if (entry.path().filename().string().rfind("ErrorReport_", 0) == 0) reports.push_back(entry.path().string());
    ASSERT_EQ(reports.size(), 1u);
    const std::string strReport = ReadBytes(reports[0]);
    EXPECT_NE(strReport.find("\nError: CSpeech::CSpeech - Speech runtime missing\n" + strModuleLine + "\n"),
              std::string::npos)
        << strReport;
}

// A broken install, the sound module missing while the device is the usual
// one: the box that says the announcements are silent names the module and
// its mend, not the device, which is not at fault.
TEST(Sound, AMissingSoundModuleIsNamedInTheSilentSoundBoxWithItsMend)
{
    // A fresh process, whose sound module was never looked for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No module is in this folder (there is no folder).
    const std::string strModules = "/proc/self/brexovant-nowhere/modules/";
    EXPECT_EXIT(
        {
            CRecordingPrompt prompt;
            CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
            CScopedHook<CServiceModuleFoldersHook> foldersInstalled(
                [&] { return std::vector<std::string>{strModules}; });
            {
                CAnnouncer announcer(LanguageFolder() + "English - Brexovant Team/",
                                     std::make_shared<CAlsaSoundOutput>("default"), nullptr);
                WaitUntil([&] { return prompt.Count() > 0; });
            }
            const std::string strBox = prompt.Count() == 1 ? prompt.Calls().front().strText : "(no box)";
            std::fprintf(stderr, "box: %s\n", strBox.c_str());
            std::exit(strBox.find("The sound device") == std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "box: The program's module libbrexovant_sound\\.so could not be loaded \\(looked in [^)]*\\): it is in "
        "none of them\\. Install the program again\\.\nAnnouncements and speech are silent\\.");
}

TEST(Sound, EveryNamedSoundFileIsMade)
{
    // Every file the program names: the service test's list and the one
    // more the race formats queue.
    const std::vector<std::string> named = {
        "Point.wav", "Zero.wav", "One.wav", "Two.wav", "Three.wav", "Four.wav", "Five.wav", "Six.wav", "Seven.wav",
        "Eight.wav", "Nine.wav", "Ten.wav", "Eleven.wav", "Twelve.wav", "Thirteen.wav", "FourTeen.wav",
        "Fifteen.wav", "Sixteen.wav", "Seventeen.wav", "Eighteen.wav", "Nineteen.wav", "Twenty.wav", "Winner.wav",
        "Second.wav", "Third.wav", "Fourth.wav", "Track1.wav", "Track2.wav", "Track3.wav", "Track4.wav",
        "Track5.wav", "Track6.wav", "Track7.wav", "Track8.wav", "BlackTrack.wav", "BlueTrack.wav", "GrayTrack.wav",
        "GreenTrack.wav", "OrangeTrack.wav", "PinkTrack.wav", "PurpleTrack.wav", "RedTrack.wav", "WhiteTrack.wav",
        "YellowTrack.wav", "Warning3Min.wav", "Warning2Min.wav", "Warning1Min30Sec.wav", "Warning1Min.wav",
        "Warning30Sec.wav", "Warning10Sec.wav", "HereWeGo.wav", "Start3.wav", "Start2.wav", "Start1.wav",
        "StartGo.wav", "StartPower.wav", "StartFun.wav", "StartReadyGo.wav", "EndOfPractice.wav", "EndRace.wav",
        "EndStint.wav", "Next.wav", "ReturnToStart.wav", "DriveToStart.wav", "Trackcall.wav", "TrackRecord.wav",
        "BestTime.wav", "Distance.wav", "InvalidTime.wav", "..\\Common\\Bell.wav", "..\\Common\\BoxingBell.wav",
        "..\\Common\\Buzzer.wav", "..\\Common\\Cheer.wav", "..\\Common\\FanFare.wav",
        "..\\Common\\GentelmenStartYouEngines.wav", "..\\Common\\KaChing.wav", "..\\Common\\Pling.wav",
        "..\\Common\\PlingPlung.wav", "..\\Common\\Plung.wav", "..\\Common\\Silence.wav",
        "..\\Common\\StartBeep.wav", "..\\Common\\StartBeepGo.wav", "DriveToEnd.wav"};
    ASSERT_EQ(named.size(), 83u);

    // The table makes each of them, spelled as named...
    const std::string kLanguage = "English - Brexovant Team";
    std::set<std::string> tabled;
    for (const auto& [strFolder, strName] : SoundTableRows())
        tabled.insert(strFolder == kLanguage ? strName : "..\\" + strFolder + "\\" + strName);
    for (const std::string& s : named) EXPECT_TRUE(tabled.count(s)) << s << " is not in the sound table";

    // ...every row of the table is a sound file in the built folder...
    for (const auto& [strFolder, strName] : SoundTableRows()) {
        std::vector<int16_t> samples;
        int nRate = 0, nChannels = 0;
        EXPECT_TRUE(ReadSoundFile(LanguageFolder() + strFolder + "/" + strName, samples, nRate, nChannels) &&
                    !samples.empty())
            << strFolder << "/" << strName;
    }

    // ...and the announcer finds each name the program queues, also those
    // spelled in another case.
    CAnnouncer announcer(LanguageFolder() + kLanguage + "/", std::make_shared<CRecordingSound>(), nullptr);
    for (const std::string& s : std::vector<std::string>{"Fourteen.wav", "one.wav", "two.wav", "three.wav"}) {
        const std::string strPath = announcer.SoundFilePath(s);
        EXPECT_TRUE(FileExists(strPath)) << s;
    }
}

TEST(Sound, EngineInstallsTheAnnouncerAndTakesItOutBeforeDeletingIt)
{
    // The main window not shown yet: the announcer's player waits (until a
    // caller waits for its sounds), so what reached it is still in its ring.
    CProgramStartLatch notShown;
    CScopedService<CProgramStartSeam> programStartInstalled(&notShown);
    CEngineTestBed bed(false);
    CEngine& engine = bed.MakeEngine();
    CAnnouncer* pAnnouncer = CAnnouncer::PeekInstance();
    ASSERT_NE(pAnnouncer, nullptr);
    EXPECT_EQ(&AnnouncerQueue(), static_cast<IAnnouncerQueue*>(pAnnouncer));
    EXPECT_EQ(pAnnouncer->GetLanguageFolder(), engine.GetProgramPath() + "Language/English - Brexovant Team/");
    // The lap services reach it: a lap time is said and waited for.
    EXPECT_TRUE(pAnnouncer->IsIdle());
    LapServices().AnnounceNumber(12.345f, 3);
    LapServices().AnnounceLane(0);
    EXPECT_FALSE(pAnnouncer->IsIdle());
    LapServices().WaitAnnouncerIdle();
    EXPECT_TRUE(pAnnouncer->IsIdle());
    bed.DestroyEngine();
    EXPECT_EQ(CAnnouncer::PeekInstance(), nullptr);
    EXPECT_NE(dynamic_cast<CNullAnnouncerQueue*>(&AnnouncerQueue()), nullptr);

    // A queue installed before the engine stays in place.
    CNullAnnouncerQueue mine;
    CScopedService<CAnnouncerQueueSeam> announcerQueueInstalled(&mine);
    bed.MakeEngine();
    EXPECT_EQ(&AnnouncerQueue(), &mine);
    EXPECT_NE(CAnnouncer::PeekInstance(), nullptr);
    bed.DestroyEngine();
    EXPECT_EQ(&AnnouncerQueue(), &mine);
}

}  // namespace SoundTests
