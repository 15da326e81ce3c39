#include "Platform/TimeAndThreads/MillisecondTimer.h"

#include "Platform/TimeAndThreads/ThreadName.h"

#include <chrono>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int64_t kNanosPerSecond = 1000000000;

int64_t ToNanos(const timespec& ts)
{
    return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

int64_t MonotonicNanos()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ToNanos(ts);
}
}  // namespace

// ---------------------------------------------------------------- real timer

CMonotonicMillisecondTimer::~CMonotonicMillisecondTimer()
{
    Stop();
}

bool CMonotonicMillisecondTimer::Start(WakeFunction pfnWake, void* pUser)
{
    if (m_bStarted.load() || pfnWake == nullptr) return false;
    m_pfnWake = pfnWake;
    m_pUser = pUser;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = false;
        m_bWake = false;
    }
    m_nStartNs.store(MonotonicNanos());
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_bStarted.store(true);
    return true;
}

void CMonotonicMillisecondTimer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
    m_bStarted.store(false);
}

int64_t CMonotonicMillisecondTimer::GetNanoseconds() const
{
    const int64_t nStart = m_nStartNs.load(std::memory_order_relaxed);
    return nStart < 0 ? 0 : MonotonicNanos() - nStart;
}

void CMonotonicMillisecondTimer::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bWake = true;
    }
    m_changed.notify_one();
}

int64_t CMonotonicMillisecondTimer::GetThreadCpuNanoseconds()
{
    if (!m_bStarted.load() || !m_thread.joinable()) return -1;
    clockid_t cid;
    if (pthread_getcpuclockid(m_thread.native_handle(), &cid) != 0) return -1;
    timespec ts;
    if (clock_gettime(cid, &ts) != 0) return -1;
    return ToNanos(ts);
}

void CMonotonicMillisecondTimer::Run()
{
    NameThisThread("race clock");
    // Wake as close to each deadline as the kernel allows.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    RaiseThreadPriority(true);
    int nPolicy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &nPolicy, &param) == 0) m_bRealTime.store(nPolicy == SCHED_FIFO);

    const int64_t nStart = m_nStartNs.load();
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_bStop) {
        // A change that comes while the function runs calls it once more.
        m_bWake = false;
        lock.unlock();
        const int64_t nDue = m_pfnWake(m_pUser, MonotonicNanos() - nStart);
        m_nWakes.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        if (m_bStop || m_bWake) continue;
        if (nDue == kNever) {
            m_changed.wait(lock, [this] { return m_bStop || m_bWake; });
            continue;
        }
        // The condition variable sleeps on CLOCK_MONOTONIC, to an absolute
        // deadline; a wake-up before it (none is expected) only means the
        // function finds nothing due yet and returns the same moment again.
        const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(nStart + nDue)};
        m_changed.wait_until(lock, deadline, [this] { return m_bStop || m_bWake; });
    }
}

// ---------------------------------------------------------------- hand-stepped timer

bool CManualMillisecondTimer::Start(WakeFunction pfnWake, void* pUser)
{
    if (pfnWake == nullptr) return false;
    m_pUser.store(pUser);
    m_pfnWake.store(pfnWake);
    m_nDueNs.store(kNever);
    m_bWake.store(true);  // called at the first step, as the real thread calls it at once
    m_bStarted.store(true);
    return true;
}

void CManualMillisecondTimer::Stop()
{
    m_bStarted.store(false);
}

void CManualMillisecondTimer::Step(uint32_t nCount)
{
    for (uint32_t i = 0; i < nCount; ++i) {
        if (!m_bStarted.load()) return;
        const int64_t nNow = static_cast<int64_t>(m_nStepped.fetch_add(1) + 1) * 1000000;
        if (!m_bWake.exchange(false) && nNow < m_nDueNs.load()) continue;
        WakeFunction pfn = m_pfnWake.load();
        m_nWakes.fetch_add(1);
        if (pfn) m_nDueNs.store(pfn(m_pUser.load(), nNow));
    }
}

void CManualMillisecondTimer::Advance(uint32_t nCount)
{
    m_nStepped.fetch_add(nCount);
}

// ---------------------------------------------------------------- factory

CMillisecondTimerFactoryHook::Function& CMillisecondTimerFactoryHook::DefaultForm()
{
    static Function s_fnMonotonic = [] { return std::unique_ptr<IMillisecondTimer>(new CMonotonicMillisecondTimer()); };
    return s_fnMonotonic;
}

bool RaiseThreadPriority(bool bRealTime)
{
    if (bRealTime) {
        sched_param param{};
        // Half the real-time range: above every ordinary thread, below the
        // kernel's own interrupt threads.
        param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return true;
    }
    // On Linux the nice value of a thread id applies to that thread alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10) == 0;
}
