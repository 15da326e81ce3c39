// The announcer over a fake sound layer and a fake voice: order, idleness,
// threads, the item rule, lane names and numbers, the keep-awake thread.
#include "CoreCode/Announcer/Announcer.h"

#include "CoreCode/Announcer/Speaker.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Records/HistoryLog.h"
#include "LaneTestFixture.h"
#include "Platform/Files/PathUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace AnnouncerTests {

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Plays by sleeping a set time and records what it plays; counts how many
// plays overlap. Items named "Hold.wav" block until Release().
class CFakeSound : public ISoundOutput
{
public:
    // m_play is how long each play lasts after its begin is logged; with the default of 0 ms an
    // item ends as soon as it begins, and only "Hold.wav" can keep the player busy.
    explicit CFakeSound(std::chrono::milliseconds play = 0ms) : m_play(play) {}

    // Logs the path exactly as the announcer passed it and reports success whether or not the file
    // exists. The player is held only when the last part of the path is exactly "Hold.wav", and
    // the stop flag is ignored.
    bool PlayFile(const std::string& strPath, const std::atomic<bool>*) override
    {
        Play("file " + strPath, std::filesystem::path(strPath).filename() == "Hold.wav");
        return true;
    }
    bool PlaySamples(const std::vector<int16_t>&, int, const std::atomic<bool>*) override { return true; }
    // Counts every silence block and returns at once without sleeping. Setting m_bFailSilence
    // makes each block fail, so the announcer sees a device that cannot play on its first try.
    bool PlaySilence(int, const std::atomic<bool>*) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nSilences;
        return !m_bFailSilence;
    }
    // Reports the highest value, and SetVolume keeps nothing, so a volume change by the announcer
    // leaves no trace in this layer.
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
    void SetVolume(uint32_t) override {}

    // Every play, file or speech, passes through here. m_nMaxPlaying keeps the peak of m_nPlaying,
    // so a peak of 1 shows that no two plays overlapped. The begin entry is logged and waiters are
    // notified before any hold, so WaitForBegin sees an item as soon as the player takes it.
    void Play(const std::string& strWhat, bool bHold)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (++m_nPlaying > m_nMaxPlaying) m_nMaxPlaying = m_nPlaying;
        m_log.push_back("begin " + strWhat);
        m_changed.notify_all();
        // m_bReleased is never reset, so after one Release every later "Hold.wav" plays straight
        // through.
        if (bHold) m_changed.wait(lock, [this] { return m_bReleased; });
        lock.unlock();
        // The lock is released for the sleep so Log, WaitForBegin and a second, overlapping Play
        // can run meanwhile. An overlapping Play would lift m_nPlaying to 2.
        std::this_thread::sleep_for(m_play);
        lock.lock();
        m_log.push_back("end " + strWhat);
        --m_nPlaying;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_changed.notify_all();
    }
    // Waits at most 5 s and returns without a result either way; if the item never began, the
    // test's later checks fail instead.
    void WaitForBegin(const std::string& strWhat)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, 5s, [&] {
            for (const std::string& s : m_log)
                if (s == "begin " + strWhat) return true;
            return false;
        });
    }
    // Returns a copy taken under the lock, so callers can iterate while the player keeps logging.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_log;
    }
    // What was played (the ends), file names cut to their last part.
    std::vector<std::string> Played()
    {
        // Only "end" entries count, so an item still playing is not listed. "end file " is 9
        // characters: "end file /nowhere/Language/English/A.wav" becomes "A.wav", and "end say
        // Lane three" becomes "say Lane three".
        std::vector<std::string> out;
        for (const std::string& s : Log()) {
            if (s.rfind("end file ", 0) == 0)
                out.push_back(std::filesystem::path(s.substr(9)).filename().string());
            else if (s.rfind("end ", 0) == 0)
                out.push_back(s.substr(4));
        }
        return out;
    }
    // Only the log is cleared; the overlap peak and the silence count keep running for the whole
    // test.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_log.clear();
    }
    int MaxPlaying()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nMaxPlaying;
    }
    int Silences()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nSilences;
    }

    // Public so a test can set it before the announcer is built and first tries the device.
    bool m_bFailSilence = false;

private:
    std::chrono::milliseconds m_play;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_log;
    int m_nPlaying = 0, m_nMaxPlaying = 0, m_nSilences = 0;
    bool m_bReleased = false;
};

// Speech goes through the same Play as files, so spoken items share one log and one overlap count
// with sound files.
class CFakeSpeaker : public ISpeaker
{
public:
    explicit CFakeSpeaker(CFakeSound& sound) : m_sound(sound) {}
    void Speak(const std::string& strText) override { m_sound.Play("say " + strText, false); }

private:
    CFakeSound& m_sound;
};

// The default folder does not exist, which does not matter because this layer never opens a file.
// The voice factory casts the output it is handed back to CFakeSound, which holds only while that
// output is the pSound given here.
std::unique_ptr<CAnnouncer> MakeAnnouncer(const std::shared_ptr<CFakeSound>& pSound,
                                          const std::string& strFolder = "/nowhere/Language/English/")
{
    return std::make_unique<CAnnouncer>(strFolder, pSound, [](ISoundOutput& sound) {
        return std::make_unique<CFakeSpeaker>(static_cast<CFakeSound&>(sound));
    });
}

// Keeps the text of each history event and drops its time. The mutex lets a test read the events
// while another thread may be writing them.
class CEventLog : public IHistoryLog
{
public:
    void WriteEvent(const std::string& strText, double) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(strText);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};
}  // namespace

TEST(Announcer, ItemsPlayOneAfterAnotherAndIdleMeansSilent)
{
    // At 150 ms per item, the IsIdle check right after the two Adds falls while A.wav is still
    // playing.
    auto pSound = std::make_shared<CFakeSound>(150ms);
    auto pAnnouncer = MakeAnnouncer(pSound);
    EXPECT_TRUE(pAnnouncer->IsIdle());
    pAnnouncer->Add("A.wav");
    pAnnouncer->Add("B.wav");
    EXPECT_FALSE(pAnnouncer->IsIdle());
    // Idle only once the second item has ended.
    WaitUntil([&] { return pAnnouncer->IsIdle(); });
    // Each path is the language folder followed by the item name, and the strict begin/end
    // alternation shows one item at a time.
    EXPECT_EQ(pSound->Log(), (std::vector<std::string>{"begin file /nowhere/Language/English/A.wav",
                                                       "end file /nowhere/Language/English/A.wav",
                                                       "begin file /nowhere/Language/English/B.wav",
                                                       "end file /nowhere/Language/English/B.wav"}));
    EXPECT_EQ(pSound->MaxPlaying(), 1);

    // WaitIdle returns after the last item.
    pAnnouncer->Add("C.wav");
    pAnnouncer->AddSpeech("Lane three");
    pAnnouncer->WaitIdle();
    // The log was not cleared, so A.wav and B.wav still lead the list, and speech is queued in the
    // same order as files.
    EXPECT_EQ(pSound->Played(), (std::vector<std::string>{"A.wav", "B.wav", "C.wav", "say Lane three"}));
    EXPECT_EQ(pSound->MaxPlaying(), 1);
}

TEST(Announcer, ItemsFromFourThreadsKeepEachThreadsOrder)
{
    auto pSound = std::make_shared<CFakeSound>(1ms);
    auto pAnnouncer = MakeAnnouncer(pSound);
    const int kPerThread = 30;  // 120 in all: the ring holds them all
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                pAnnouncer->Add("T" + std::to_string(t) + "_" + std::to_string(i) + ".wav");
        });
    for (std::thread& t : threads) t.join();
    pAnnouncer->WaitIdle();
    const std::vector<std::string> played = pSound->Played();
    ASSERT_EQ(played.size(), 4u * kPerThread);
    // next[t] starts at 0 through map::operator[]. Each thread's indexes must come as 0, 1, 2 and
    // so on, while threads may interleave freely.
    std::map<int, int> next;
    for (const std::string& s : played) {
        // For "T2_17.wav", s[1] gives thread 2, and stoi of "17.wav" stops at the dot, giving 17.
        const int t = s[1] - '0';
        const int i = std::stoi(s.substr(3));
        EXPECT_EQ(i, next[t]) << s;
        next[t] = i + 1;
    }
}

TEST(Announcer, FullRingDropsNewItemsAndKeepsTheOnePlaying)
{
    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeAnnouncer(pSound);
    // Waiting for Hold.wav to begin ensures it has left the ring before the 200 Adds, so all of
    // those compete for the free slots.
    pAnnouncer->Add("Hold.wav");
    pSound->WaitForBegin("file /nowhere/Language/English/Hold.wav");
    // N0 to N125 find room and N126 to N199 are dropped; the checks below expect exactly that
    // split.
    for (int i = 0; i < 200; ++i) pAnnouncer->Add("N" + std::to_string(i) + ".wav");
    pSound->Release();
    pAnnouncer->WaitIdle();
    const std::vector<std::string> played = pSound->Played();
    // 127 items wait in a full ring: the one playing and 126 more.
    ASSERT_EQ(played.size(), 127u);
    EXPECT_EQ(played.front(), "Hold.wav");
    for (int i = 0; i < 126; ++i) EXPECT_EQ(played[static_cast<size_t>(i) + 1], "N" + std::to_string(i) + ".wav");
    // Room again once played.
    pAnnouncer->Add("After.wav");
    pAnnouncer->WaitIdle();
    EXPECT_EQ(pSound->Played().back(), "After.wav");
}

TEST(Announcer, StopOnAnIdleAnnouncerEndsThePlayerWithinOnePoll)
{
    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeAnnouncer(pSound);
    // Gives the player thread time to start waiting before Stop is called.
    std::this_thread::sleep_for(20ms);
    const auto start = Clock::now();
    pAnnouncer->Stop();
    EXPECT_LT(Clock::now() - start, 1000ms);  // one poll is 50 ms
    pAnnouncer->Stop();                      // twice is harmless
    // A stopped announcer is never waited on.
    pAnnouncer->Add("Late.wav");
    // Returns even though the item is never played.
    pAnnouncer->WaitIdle();
    EXPECT_TRUE(pSound->Played().empty());
}

TEST(Announcer, ItemRuleChoosesFileOrSpeech)
{
    CTempDir dir;
    const std::string strLanguage = dir.Path() + "Language/English/";
    ASSERT_TRUE(CreateFolders(strLanguage));
    ASSERT_TRUE(CreateFolders(dir.Path() + "Language/Common/"));
    // The files only need to exist; the four bytes are never decoded by this layer.
    for (const char* psz : {"Language/English/Warning1Min.wav", "Language/English/Fourteen.wav",
                            "Language/Common/Bell.wav", "elsewhere.wav"})
        WriteBytes(dir.File(psz), "RIFF");

    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeAnnouncer(pSound, strLanguage);
    struct Case
    {
        std::string strItem;
        bool bSpeech;
        std::string strPlayed;
    };
    // These cases cover several rules. A backslash path resolves against the language folder to
    // its sibling Common folder. An absolute path stays as given. Text that does not end in ".wav"
    // is spoken. AddSpeech always speaks. A name that differs only in case ("FourTeen") finds the
    // file on disk.
    const std::vector<Case> cases = {
        {"..\\Common\\Bell.wav", false, "file " + dir.Path() + "Language/Common/Bell.wav"},
        {"Warning1Min.wav", false, "file " + strLanguage + "Warning1Min.wav"},
        {dir.File("elsewhere.wav"), false, "file " + dir.File("elsewhere.wav")},
        {"Lane three", false, "say Lane three"},
        {".wav at the start is text", false, "say .wav at the start is text"},
        {"../../x.wav", true, "say ../../x.wav"},
        {"FourTeen.wav", false, "file " + strLanguage + "Fourteen.wav"},
        {"one.wav", false, "file " + strLanguage + "one.wav"},  // no such file in any case: passed on as named
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strItem);
        pSound->Clear();
        if (c.bSpeech)
            pAnnouncer->AddSpeech(c.strItem);
        else
            pAnnouncer->Add(c.strItem);
        pAnnouncer->WaitIdle();
        // Each item yields exactly one begin and one end with the resolved path or spoken text.
        EXPECT_EQ(pSound->Log(), (std::vector<std::string>{"begin " + c.strPlayed, "end " + c.strPlayed}));
    }

    // The shared folder is reached even when the language folder is missing.
    auto pMissing = MakeAnnouncer(pSound, dir.Path() + "Language/Missing/");
    // SoundFilePath resolves a name without queueing anything.
    EXPECT_EQ(pMissing->SoundFilePath("..\\Common\\Bell.wav"), dir.Path() + "Language/Common/Bell.wav");
}

TEST(Announcer, LaneNamesAndNumbersAsRecordedWords)
{
    CLaneFixture f;
    CLaneColours* pColours = CLaneColours::GetInstance();
    pColours->SetColour(0, "Red", 0);
    pColours->SetColour(1, "White", 0);
    pColours->SetColour(2, "Chartreuse", 0);
    pColours->SetColour(3, "Custom", 0x123456);
    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeAnnouncer(pSound);
    using Words = std::vector<std::string>;
    struct Case
    {
        const char* pszName;
        std::function<void()> call;
        Words expected;
    };
    // Each list gives the exact words in play order, and an empty list means the call queues
    // nothing. Lane 0 with PreferNumbers gives Track1.wav, and lane 3 with its custom colour gives
    // Track4.wav. The number cases show digits cut rather than rounded, and carries into the whole
    // part.
    const std::vector<Case> cases = {
        {"custom colour, lane 3", [&] { pAnnouncer->AnnounceLane(3); }, {"Track4.wav"}},
        {"white lane 1", [&] { pAnnouncer->AnnounceLane(1); }, {"WhiteTrack.wav"}},
        {"unknown colour", [&] { pAnnouncer->AnnounceLane(2); }, {}},
        {"PreferNumbers, red lane 0",
         [&] {
             g_pSettings->PreferNumbers.Set(true);
             pAnnouncer->AnnounceLane(0);
             // Reset inside the case so the plain "red lane 0" case that follows gets the colour
             // name.
             g_pSettings->PreferNumbers.Set(false);
         },
         {"Track1.wav"}},
        {"red lane 0", [&] { pAnnouncer->AnnounceLane(0); }, {"RedTrack.wav"}},
        {"20.995", [&] { pAnnouncer->AnnounceNumber(20.995f, 3); }, {}},
        {"20.5/1", [&] { pAnnouncer->AnnounceNumber(20.5f, 1); }, {"Twenty.wav", "Point.wav", "Five.wav"}},
        {"12.345/3", [&] { pAnnouncer->AnnounceNumber(12.345f, 3); },
         {"Twelve.wav", "Point.wav", "Three.wav", "Four.wav", "Five.wav"}},
        {"9.876/3", [&] { pAnnouncer->AnnounceNumber(9.876f, 3); },
         {"Nine.wav", "Eight.wav", "Seven.wav", "Six.wav"}},
        {"14.069/2 cut, not rounded", [&] { pAnnouncer->AnnounceNumber(14.069f, 2); },
         {"Fourteen.wav", "Point.wav", "Zero.wav", "Six.wav"}},
        {"10.9996/2 carries", [&] { pAnnouncer->AnnounceNumber(10.9996f, 2); },
         {"Eleven.wav", "Point.wav", "Zero.wav", "Zero.wav"}},
        {"9.99996/3 carries", [&] { pAnnouncer->AnnounceNumber(9.99996f, 3); },
         {"Ten.wav", "Point.wav", "Zero.wav", "Zero.wav", "Zero.wav"}},
        {"20.96/0 carries to 21", [&] { pAnnouncer->AnnounceNumber(20.96f, 0); }, {}},
        {"negative decimals count as 0", [&] { pAnnouncer->AnnounceNumber(5.75f, -2); }, {"Five.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Cleared per case so Played holds only this case's words.
        pSound->Clear();
        c.call();
        pAnnouncer->WaitIdle();
        EXPECT_EQ(pSound->Played(), c.expected);
    }
}

// In the program the sound device is tried and the voice set up (their
// libraries opened) only once the main window stands; an announcer ended
// before that ends at once, having touched neither.
TEST(Announcer, DeviceAndVoiceWaitForTheMainWindow)
{
    // The latch is never marked shown until MarkShown below, and the scoped service installs it
    // only for this test.
    CProgramStartLatch programStart;
    CScopedService<CProgramStartSeam> programStartInstalled(&programStart);
    std::atomic<int> nVoices{0};
    // nVoices counts every call of the voice factory across both announcers built here.
    auto MakeCounting = [&](const std::shared_ptr<CFakeSound>& pSound) {
        return std::make_unique<CAnnouncer>("/nowhere/Language/English/", pSound, [&](ISoundOutput& sound) {
            ++nVoices;
            return std::make_unique<CFakeSpeaker>(static_cast<CFakeSound&>(sound));
        });
    };
    {
        auto pSound = std::make_shared<CFakeSound>();
        auto pAnnouncer = MakeCounting(pSound);
        pAnnouncer->AddSpeech("Lane one");
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(pSound->Silences(), 0) << "the device is not tried before the window stands";
        EXPECT_EQ(nVoices.load(), 0) << "nor the voice set up";
        programStart.MarkShown();
        // After the window stands, the device is tried once (one silence block) and the voice is
        // made once.
        EXPECT_TRUE(WaitUntil([&] { return pSound->Silences() == 1 && nVoices.load() == 1; }));
        pAnnouncer->WaitIdle();
        EXPECT_EQ(pSound->Played(), std::vector<std::string>{"say Lane one"}) << "what was queued meanwhile";
    }
    // This latch is never marked shown, so destroying the announcer must end its threads while
    // they are still waiting.
    CProgramStartLatch closed;
    CScopedService<CProgramStartSeam> closedInstalled(&closed);
    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeCounting(pSound);
    std::this_thread::sleep_for(100ms);
    const auto t0 = std::chrono::steady_clock::now();
    pAnnouncer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "both threads ended without the window";
    EXPECT_EQ(pSound->Silences(), 0);
    // Still 1 from the first announcer, so this announcer made no voice of its own.
    EXPECT_EQ(nVoices.load(), 1);
}

// A start's lights or a warm-up wait for their sounds on the window's own
// thread, whose events would open the way for the player once the main window
// stands: a wait for the announcer never waits for the main window, the player
// plays what was queued at once.
TEST(Announcer, AWaitForTheSoundsPlaysThemBeforeTheMainWindowStands)
{
    CProgramStartLatch programStart;
    CScopedService<CProgramStartSeam> programStartInstalled(&programStart);
    auto pSound = std::make_shared<CFakeSound>();
    auto pAnnouncer = MakeAnnouncer(pSound);
    pAnnouncer->Add("..\\Common\\StartBeep.wav");
    std::atomic<bool> bReturned{false};
    // Waits on its own thread so the test can bound the wait at 10 s and still release it below.
    std::thread waiter([&] {
        pAnnouncer->WaitIdle();
        bReturned.store(true);
    });
    const bool bPlayed = WaitUntil([&] { return bReturned.load(); }, 10000);
    // A wait that did not end is let go (as the window's events would).
    programStart.MarkShown();
    // Joined only after MarkShown, so a waiter that never returned cannot hang the test.
    waiter.join();
    EXPECT_TRUE(bPlayed) << "the wait waited for the main window";
    EXPECT_EQ(pSound->Played(), std::vector<std::string>{"StartBeep.wav"});
}

// A sound device that cannot play is told to the race director once, in a
// message that does not block; the race history gets no developer's line
// (that goes to the trace).
TEST(Announcer, KeepAwakePlaysPacedSilenceWhileTheRaceClockRunsAndTellsTheDirectorOnceWhenTheLayerFails)
{
    CEventLog history;
    CScopedService<CHistoryLogSeam> historyLogInstalled(&history);
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    {
        // A layer that takes each block at once: one block at the start (the
        // device is tried), then one a second while the race clock runs, no
        // spinning, and none between races.
        auto pSound = std::make_shared<CFakeSound>();
        auto pAnnouncer = MakeAnnouncer(pSound);
        // 1.5 s with keep-awake off allows exactly one block, the device try at start.
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(pSound->Silences(), 1);
        pAnnouncer->KeepDeviceAwake(true);
        std::this_thread::sleep_for(1500ms);
        // At about one block a second over 1.5 s, two to four blocks in all allows for timing
        // slack.
        EXPECT_GE(pSound->Silences(), 2);
        EXPECT_LE(pSound->Silences(), 4);
        pAnnouncer->KeepDeviceAwake(false);
        std::this_thread::sleep_for(1200ms);  // the block under way ends
        const int nStopped = pSound->Silences();
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(pSound->Silences(), nStopped);
        pAnnouncer->KeepDeviceAwake(true);
        // Turning keep-awake on again must resume the blocks within 2 s.
        EXPECT_TRUE(WaitUntil([&] { return pSound->Silences() > nStopped; }, 2000)) << "the next race";
        pAnnouncer.reset();  // both threads joined
    }
    // A working layer never raises the prompt.
    EXPECT_EQ(prompt.Count(), 0u);

    // Standard error is captured to find the trace line the failing layer writes.
    testing::internal::CaptureStderr();
    auto pSound = std::make_shared<CFakeSound>();
    // Set before the announcer exists, so its very first silence block fails.
    pSound->m_bFailSilence = true;
    auto pAnnouncer = MakeAnnouncer(pSound);
    EXPECT_TRUE(WaitUntil([&] { return prompt.Count() > 0; }));
    std::this_thread::sleep_for(1200ms);  // a thread still running would try again within a second
    const std::string strTrace = testing::internal::GetCapturedStderr();
    ASSERT_EQ(prompt.Count(), 1u);
    const structPromptCall call = prompt.Calls().front();
    EXPECT_TRUE(call.bNonModal);
    EXPECT_EQ(call.strText, CAnnouncer::SoundSilentText());
    EXPECT_NE(call.strText.find("silent"), std::string::npos);
    EXPECT_TRUE(history.Events().empty());
    EXPECT_NE(strTrace.find("Announcer::KeepSoundOverHDMIActive: Unexpected shutdown"), std::string::npos);
    // One failed block and no retry show the keep-awake thread ended after the failure.
    EXPECT_EQ(pSound->Silences(), 1);
    // The player goes on without it.
    pAnnouncer->Add("Still.wav");
    pAnnouncer->WaitIdle();
    EXPECT_EQ(pSound->Played(), std::vector<std::string>{"Still.wav"});
    pAnnouncer.reset();
    // Destroying the announcer does not raise the prompt a second time.
    EXPECT_EQ(prompt.Count(), 1u);
}

}  // namespace AnnouncerTests
