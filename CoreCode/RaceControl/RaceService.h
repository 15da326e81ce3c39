// What the small race-control services beside the track call share (drive
// home, warm-up, the track test's power save, the companion notices, the lane
// countdowns): each is one instance created on first use, which the core's
// wiring deletes at shut-down. Three of them keep the power situation they found
// (PowerSituation.h).
#pragma once

#include <atomic>
#include <mutex>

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
