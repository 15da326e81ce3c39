#include "CoreCode/Announcer/Announcer.h"

#include "CoreCode/Announcer/Speech.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Devices/AlsaSoundOutput.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Processes/SoundLibrary.h"
#include "Platform/TimeAndThreads/ThreadName.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

std::atomic<CAnnouncer*> CAnnouncer::s_pInstance{nullptr};
std::mutex CAnnouncer::s_instanceLock;

namespace {
const auto kIdlePoll = std::chrono::milliseconds(50);
const auto kStopPoll = std::chrono::milliseconds(10);
const int kKeepAwakeBlockMs = 1000;

const char* const kDigitWords[10] = {"Zero.wav", "One.wav", "Two.wav",   "Three.wav", "Four.wav",
                                     "Five.wav", "Six.wav", "Seven.wav", "Eight.wav", "Nine.wav"};
// Index n - 10 for n = 10 .. 20.
const char* const kTensWords[11] = {"Ten.wav",     "Eleven.wav",  "Twelve.wav",    "Thirteen.wav",
                                    "Fourteen.wav", "Fifteen.wav", "Sixteen.wav",   "Seventeen.wav",
                                    "Eighteen.wav", "Nineteen.wav", "Twenty.wav"};

struct structColourSound
{
    const char* pszColour;
    const char* pszSound;
};
const structColourSound kColourSounds[] = {
    {"Red", "RedTrack.wav"},       {"White", "WhiteTrack.wav"},   {"Green", "GreenTrack.wav"},
    {"Orange", "OrangeTrack.wav"}, {"Blue", "BlueTrack.wav"},     {"Yellow", "YellowTrack.wav"},
    {"Purple", "PurpleTrack.wav"}, {"Black", "BlackTrack.wav"},   {"Gray", "GrayTrack.wav"},
    {"Pink", "PinkTrack.wav"},
};

// printf's "%1.*f" of any length.
std::string FormatFixed(double dValue, int nDecimals)
{
    const int nLength = std::snprintf(nullptr, 0, "%1.*f", nDecimals, dValue);
    if (nLength <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(nLength) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%1.*f", nDecimals, dValue);
    return std::string(buffer.data(), static_cast<size_t>(nLength));
}

void LowerThreadPriority()
{
    // Below the other threads of the program; refused without harm.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}
}  // namespace

// ---------------------------------------------------------------- lifetime

CAnnouncer* CAnnouncer::GetInstance()
{
    CAnnouncer* p = s_pInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> lock(s_instanceLock);
    p = s_pInstance.load(std::memory_order_acquire);
    if (!p) {
        const std::string strLanguage = g_pSettings ? g_pSettings->Language.Get() : CDictionary::DefaultLanguage();
        const std::string strFolder = WithTrailingSlash(AppContext().GetProgramPath() + "Language/" + strLanguage);
        p = new CAnnouncer(strFolder, std::make_shared<CAlsaSoundOutput>(),
                           [](ISoundOutput& sound) { return std::make_unique<CSpeech>(sound); });
        s_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

void CAnnouncer::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceLock);
    delete s_pInstance.exchange(nullptr);
}

CAnnouncer::CAnnouncer(std::string strLanguageFolder, std::shared_ptr<ISoundOutput> pSound,
                       SpeakerFactory fnSpeaker)
    : m_strLanguageFolder(std::move(strLanguageFolder)), m_pSound(std::move(pSound)), m_fnSpeaker(std::move(fnSpeaker))
{
    TRACE_ENTER();
    m_keepAwake = std::thread([this] { KeepSoundOverHDMIActive(); });
    m_bRunning.store(true);
    m_player = std::thread([this] { PlayerThread(); });
}

CAnnouncer::~CAnnouncer()
{
    TRACE_ENTER();
    Stop();
    CAnnouncer* pThis = this;
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

void CAnnouncer::Stop()
{
    TRACE_ENTER();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bRunning.store(false);
        m_bStopping.store(true);
    }
    m_queued.notify_all();
    ProgramStart().Nudge();
    while (m_bPlayerAlive.load()) std::this_thread::sleep_for(kStopPoll);
    if (m_player.joinable()) m_player.join();
    {
        std::lock_guard<std::mutex> lock(m_keepAwakeLock);
        m_keepAwakeWake.notify_all();
    }
    if (m_keepAwake.joinable()) m_keepAwake.join();
}

void CAnnouncer::KeepDeviceAwake(bool bAwake)
{
    {
        std::lock_guard<std::mutex> lock(m_keepAwakeLock);
        m_bKeepAwake = bAwake;
    }
    m_keepAwakeWake.notify_all();
}

// ---------------------------------------------------------------- the queue

void CAnnouncer::Add(const std::string& strItem) { Queue(strItem, false); }

void CAnnouncer::AddSpeech(const std::string& strText) { Queue(strText, true); }

void CAnnouncer::Queue(const std::string& strText, bool bSpeech)
{
    bool bQueued = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const int nNext = (m_nWrite + 1) % eRingSize;
        if (nNext != m_nRead) {
            structItem& item = m_ring[m_nWrite];
            item.strText.assign(strText);
            item.bSpeech = bSpeech;
            m_nWrite = nNext;
            bQueued = true;
        }
    }
    if (bQueued) {
        m_queued.notify_one();
        return;
    }
    // The ring is full: the item is dropped, the one playing stays intact.
    TRACE_ENTER();
}

bool CAnnouncer::IsIdle()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nRead == m_nWrite;
}

void CAnnouncer::WaitIdle()
{
    TRACE_ENTER();
    // A caller that waits for its sounds needs them now: a player still
    // waiting for the main window to stand starts at once. The window's
    // events that would open its way run on the caller's thread, which does
    // not run them while it waits here.
    if (m_bRunning.load() && !IsIdle() && !m_bSoundsAwaited.exchange(true)) ProgramStart().Nudge();
    // A stopped player empties nothing any more: no wait then.
    while (m_bRunning.load() && !IsIdle()) std::this_thread::sleep_for(kIdlePoll);
}

// ---------------------------------------------------------------- threads

void CAnnouncer::PlayerThread()
{
    NameThisThread("announcer");
    m_bPlayerAlive.store(true);
    // The voice (its library) is set up once the main window stands, or
    // once a caller waits for what was queued.
    ProgramStart().WaitUntilShown([this] { return m_bStopping.load() || m_bSoundsAwaited.load(); });
    std::unique_ptr<ISpeaker> pSpeaker = m_fnSpeaker && !m_bStopping.load() ? m_fnSpeaker(*m_pSound) : nullptr;
    structItem item;
    while (m_bRunning.load()) {
        bool bHave = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_nRead != m_nWrite) {
                item.strText.assign(m_ring[m_nRead].strText);
                item.bSpeech = m_ring[m_nRead].bSpeech;
                bHave = true;
            }
        }
        if (!bHave) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_queued.wait(lock, [this] { return m_nRead != m_nWrite || !m_bRunning.load(); });
            continue;
        }
        Play(item, pSpeaker.get());
        std::lock_guard<std::mutex> lock(m_lock);
        m_nRead = (m_nRead + 1) % eRingSize;
    }
    pSpeaker.reset();
    m_bPlayerAlive.store(false);
}

void CAnnouncer::Play(const structItem& item, ISpeaker* pSpeaker)
{
    if (!item.bSpeech && IsSoundItem(item.strText)) {
        // A file that cannot be played is passed over quietly.
        m_pSound->PlayFile(SoundFilePath(item.strText), &m_bStopping);
    } else if (pSpeaker) {
        pSpeaker->Speak(item.strText);
    }
}

void CAnnouncer::KeepSoundOverHDMIActive()
{
    NameThisThread("keep awake");
    LowerThreadPriority();
    // Blocks of silence paced by the monotonic clock, so a device that takes
    // a block at once does not make the thread spin. The first block tells
    // whether the device plays; the others are played while the race clock
    // runs, and between races the thread sleeps until the next one.
    // The device is tried (its library opened) once the main window stands.
    ProgramStart().WaitUntilShown([this] { return m_bStopping.load(); });
    auto next = std::chrono::steady_clock::now();
    bool bFirst = true;
    while (!m_bStopping.load()) {
        if (!bFirst) {
            std::unique_lock<std::mutex> lock(m_keepAwakeLock);
            m_keepAwakeWake.wait(lock, [this] { return m_bKeepAwake || m_bStopping.load(); });
            if (m_bStopping.load()) return;
        }
        bFirst = false;
        if (!m_pSound->PlaySilence(kKeepAwakeBlockMs, &m_bStopping)) {
            if (m_bStopping.load()) return;  // the program is closing
            // The race director hears nothing from here on, so he is told,
            // once: this thread ends. The race history keeps only the race.
            TraceLine("Announcer::KeepSoundOverHDMIActive: Unexpected shutdown");
            BxNonModalMessage(SoundSilentText());
            return;
        }
        next += std::chrono::milliseconds(kKeepAwakeBlockMs);
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // behind (a slow device): no burst to catch up
        std::unique_lock<std::mutex> lock(m_keepAwakeLock);
        m_keepAwakeWake.wait_until(lock, next, [this] { return m_bStopping.load(); });
    }
}

std::string CAnnouncer::SoundSilentText()
{
    // A broken install is no fault of the device: the box names the module
    // that could not be loaded and its mend, as the fatal box does.
    const std::string strModule = SoundModuleError();
    if (!strModule.empty()) return strModule + "\nAnnouncements and speech are silent.";
    return "The sound device \"" + SoundDeviceName() +
           "\" cannot play: announcements and speech are silent.";
}

// ---------------------------------------------------------------- items

bool CAnnouncer::IsSoundItem(const std::string& strItem)
{
    const size_t nPos = strItem.find(".wav");
    return nPos != std::string::npos && nPos > 0;
}

std::string CAnnouncer::SoundFilePath(const std::string& strItem) const
{
    namespace fs = std::filesystem;
    const std::string strRelative = ToNativePath(strItem);
    // Normalised as text, so "..\Common\" reaches the shared folder even
    // when the language folder itself is missing.
    const std::string strPath =
        fs::path(strRelative.starts_with('/') ? strRelative : m_strLanguageFolder + strRelative)
            .lexically_normal()
            .string();
    if (FileExists(strPath)) return strPath;
    // Windows names ignore case: a file of the same folder whose name
    // matches without regard to case.
    const fs::path path(strPath);
    const std::string strName = path.filename().string();
    std::error_code ec;
    fs::directory_iterator it(path.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string strEntry = it->path().filename().string();
        if (::strcasecmp(strEntry.c_str(), strName.c_str()) == 0) return it->path().string();
    }
    return strPath;
}

void CAnnouncer::AnnounceLane(int nLane)
{
    TRACE_ENTER();
    const std::string strName = CLaneColours::GetInstance()->GetColourName(nLane);
    const bool bNumbers = g_pSettings && g_pSettings->PreferNumbers.Get();
    if (bNumbers || strName == "Custom") {
        if (nLane >= 0 && nLane < 8) Add("Track" + std::to_string(nLane + 1) + ".wav");
        return;
    }
    for (const structColourSound& c : kColourSounds) {
        if (strName == c.pszColour) {
            Add(c.pszSound);
            return;
        }
    }
}

void CAnnouncer::AnnounceNumber(float fValue, int nDecimals)
{
    TRACE_ENTER();
    if (fValue >= 20.99) return;
    if (nDecimals < 0) nDecimals = 0;
    // The whole value with one decimal more, the last one dropped: the digits
    // are cut at nDecimals, and a rounding that carries into the whole
    // number (9.99996 -> "10.000") is already in the text the words come from.
    std::string strText = FormatFixed(fValue, nDecimals + 1);
    if (strText.empty()) return;
    strText.pop_back();
    const double dText = std::strtod(strText.c_str(), nullptr);
    size_t nFirst = 0;
    if (dText >= 10) {
        const int nWhole = static_cast<int>(dText);
        if (nWhole > 20) return;  // rounded up to 21: no words for it
        Add(kTensWords[nWhole - 10]);
        nFirst = strText.find('.');
        if (nFirst == std::string::npos) return;
    }
    for (size_t i = nFirst; i < strText.size(); ++i) {
        const char c = strText[i];
        if (c >= '0' && c <= '9')
            Add(kDigitWords[c - '0']);
        else if (c == '.' && dText >= 10)
            Add("Point.wav");
    }
}
