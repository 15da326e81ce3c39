// The small race-control services beside the track call: drive home after a
// heat, the warm-up before a race, the power save around the track test, the
// companion program's notices and the per-lane countdown clocks. Each is
// created on first use; the engine deletes them at shut-down. All run on the
// GUI thread except the notifier, which may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// One instance per class, created on first use.
template <class T>
class CRaceService
{
public:
    static T* GetInstance()
    {
        T* p = s_pInstance.load(std::memory_order_acquire);
        if (p) return p;
        std::lock_guard<std::mutex> lock(s_lock);
        p = s_pInstance.load();
        if (!p) {
            p = new T();
            s_pInstance.store(p, std::memory_order_release);
        }
        return p;
    }
    static T* PeekInstance() { return s_pInstance.load(std::memory_order_acquire); }
    static void DestroyInstance()
    {
        std::lock_guard<std::mutex> lock(s_lock);
        delete s_pInstance.exchange(nullptr);
    }

private:
    static inline std::atomic<T*> s_pInstance{nullptr};
    static inline std::mutex s_lock;
};

// The lanes' counting flags, the powered lanes and the power state, kept
// while a service holds the track power for its own purpose.
struct structPowerSituation
{
    unsigned char bCounting[8] = {};
    uint8_t nPoweredLanes = 0;
    int nPowerState = 0;
    // Saves the situation and clears every lane's counting flag.
    void SaveAndStopCounting();
    void RestoreCounting() const;
    // All lanes off into the saved state, then the saved lanes on.
    void RestorePower() const;
};

class CDriveHome : public CRaceService<CDriveHome>
{
public:
    void Begin();
    void End();
    bool IsActive() const { return m_bActive.load(); }

private:
    structPowerSituation m_saved;
    std::atomic<bool> m_bActive{false};
};

class CWarmUp : public CRaceService<CWarmUp>
{
public:
    void Begin(bool bWithStartSound);
    // Only when active.
    void End();
    bool IsActive() const { return m_bActive.load(); }

private:
    structPowerSituation m_saved;
    std::atomic<bool> m_bActive{false};
};

class CLanePowerSave : public CRaceService<CLanePowerSave>
{
public:
    void Save();
    void Restore();
    void PowerOn(uint8_t nMask);
    void PowerOff(uint8_t nMask);

private:
    structPowerSituation m_saved;
};

// Tells a companion program of race starts and stops: a datagram to the Unix
// socket "BrexovantVar" in the runtime folder (else the data folder) holding
// "BrexovantVar.Command <code> 0". Sent without waiting; nothing happens
// when nobody listens.
class CExternalNotifier : public CRaceService<CExternalNotifier>
{
public:
    static constexpr const char* WINDOW_CLASS = "BrexovantVar";
    static constexpr const char* MESSAGE_NAME = "BrexovantVar.Command";
    enum { eGo = 1, eStop = 2, eCode4 = 4 };

    void NotifyGo() { Notify(eGo); }
    void NotifyStop() { Notify(eStop); }
    void NotifyCode4() { Notify(eCode4); }
    // The socket the notices go to.
    static std::string SocketPath();

private:
    void Notify(int nCode);
};

class CLaneCountdown : public CRaceService<CLaneCountdown>
{
public:
    enum { eIdle = 0, eRunning = 1, eExpired = 2 };
    CLaneCountdown() { Reset(); }
    void Reset();
    void SetSeconds(int nLane, int nSeconds);
    int GetRemainingSeconds(int nLane);
    // "mm:ss".
    std::string FormatRemaining(int nLane);
    // True once per expiry.
    bool TakeExpired(int nLane);

private:
    static bool InRange(int nLane) { return nLane >= 0 && nLane < 8; }
    uint32_t m_nDeadline[8] = {};
    int m_nState[8] = {};
};
