// The announcer: plays every sound and spoken announcement one after another
// on a thread of its own, so the race control never waits for a sound.
//
// Items wait in a ring of 128. An item queued with Add that contains ".wav"
// (not at its start) names a sound file: an absolute path when it begins with
// '/', otherwise a path under the language folder ('\' read as '/', so
// "..\Common\Bell.wav" is the shared Bell.wav); any other item, and every
// item queued with AddSpeech, is spoken. An item leaves the ring only after it
// was played, so an idle announcer is a silent one.
//
// A second thread keeps the sound device awake (sound over HDMI falls asleep
// when idle and cuts the first sound after a pause): it plays silence in
// blocks of about a second while the race clock runs, and one block at the
// start, which tells whether the device plays. When the device cannot play,
// that thread tells the race director once (a message that does not block)
// and ends. Both threads sleep without a timeout while they have no work.
//
// Threads: Add, AddSpeech, IsIdle and WaitIdle from any thread; only the
// player advances the read index, only Add the write index, both under the
// ring lock. The language folder is fixed at creation; the player never reads
// a setting.
#pragma once

#include "CoreCode/Announcer/AnnouncerQueue.h"
#include "CoreCode/Announcer/Speaker.h"
#include "Platform/Devices/SoundOutput.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CAnnouncer : public IAnnouncerQueue
{
public:
    enum { eRingSize = 128 };
    // Makes the speaker on the player thread.
    using SpeakerFactory = std::function<std::unique_ptr<ISpeaker>(ISoundOutput&)>;

    // Creates the announcer on first use over the real sound layer and voice,
    // with the language folder of the program folder and the Language setting
    // (call it on the GUI thread).
    static CAnnouncer* GetInstance();
    // The announcer when it exists, else nullptr (never creates it).
    static CAnnouncer* PeekInstance() { return s_pInstance.load(std::memory_order_acquire); }
    // Clears the instance pointer, then deletes the announcer (its threads are joined).
    static void DestroyInstance();

    // strLanguageFolder ends with '/'.
    CAnnouncer(std::string strLanguageFolder, std::shared_ptr<ISoundOutput> pSound, SpeakerFactory fnSpeaker);
    ~CAnnouncer() override;
    CAnnouncer(const CAnnouncer&) = delete;
    CAnnouncer& operator=(const CAnnouncer&) = delete;

    // Queues an item (sound file or text, by the rule above); returns at once.
    // With the ring full the item is dropped.
    void Add(const std::string& strItem) override;
    // Queues a text that is always spoken, whatever it contains.
    void AddSpeech(const std::string& strText) override;
    // Plays silence to keep the device awake while bAwake holds.
    void KeepDeviceAwake(bool bAwake) override;
    // Nothing waits and nothing plays.
    bool IsIdle();
    // Returns once the announcer is idle (checked every 50 ms). A player
    // that still waits for the main window to stand plays at once.
    void WaitIdle();
    // Ends the player thread (and the keep-awake thread); safe twice.
    void Stop();

    // The lane's name: "RedTrack.wav" ... by its colour, "Track1.wav" ... with
    // PreferNumbers or a custom colour; nothing for an unknown colour.
    void AnnounceLane(int nLane);
    // A value below 20.99 as recorded words, cut (not rounded) to nDecimals.
    void AnnounceNumber(float fValue, int nDecimals);

    // The file a sound item names, looked up with its exact case first, then
    // without regard to case in its folder.
    std::string SoundFilePath(const std::string& strItem) const;
    static bool IsSoundItem(const std::string& strItem);
    // What the race director is told when the sound device cannot play: the
    // sound module and its mend when the module could not be loaded.
    static std::string SoundSilentText();

    const std::string& GetLanguageFolder() const { return m_strLanguageFolder; }

private:
    struct structItem
    {
        std::string strText;
        bool bSpeech = false;
    };

    void Queue(const std::string& strText, bool bSpeech);
    void PlayerThread();
    void KeepSoundOverHDMIActive();
    void Play(const structItem& item, ISpeaker* pSpeaker);

    static std::atomic<CAnnouncer*> s_pInstance;
    static std::mutex s_instanceLock;

    const std::string m_strLanguageFolder;
    const std::shared_ptr<ISoundOutput> m_pSound;
    const SpeakerFactory m_fnSpeaker;

    std::mutex m_lock;  // the indexes and the ring
    std::condition_variable m_queued;  // an item queued, or the player to stop
    int m_nRead = 0;
    int m_nWrite = 0;
    structItem m_ring[eRingSize];

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPlayerAlive{false};
    std::atomic<bool> m_bStopping{false};  // raised by Stop: playing ends, the keep-awake thread leaves
    std::atomic<bool> m_bSoundsAwaited{false};  // raised by WaitIdle: the player waits for no window
    std::mutex m_keepAwakeLock;
    bool m_bKeepAwake = false;  // under m_keepAwakeLock
    std::condition_variable m_keepAwakeWake;
    std::thread m_player;
    std::thread m_keepAwake;
};
