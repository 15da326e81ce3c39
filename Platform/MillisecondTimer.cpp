#include "Platform/MillisecondTimer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int64_t kNanosPerMilli = 1000000;
constexpr int64_t kNanosPerSecond = 1000000000;

int64_t ToNanos(const timespec& ts)
{
    return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

timespec FromNanos(int64_t n)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(n / kNanosPerSecond);
    ts.tv_nsec = static_cast<long>(n % kNanosPerSecond);
    return ts;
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

bool CMonotonicMillisecondTimer::Start(TickFunction pfnTick, void* pUser)
{
    if (m_bStarted.load() || pfnTick == nullptr) return false;
    m_pfnTick = pfnTick;
    m_pUser = pUser;
    m_bStop.store(false);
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
    m_bStop.store(true);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
    m_bStarted.store(false);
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

uint64_t CMonotonicMillisecondTimer::GetCurrentTick() const
{
    const int64_t nStart = m_nStartNanos.load();
    if (nStart < 0) return 0;  // the first millisecond has not begun
    return static_cast<uint64_t>((MonotonicNanos() - nStart) / kNanosPerMilli) + 1;
}

void CMonotonicMillisecondTimer::Run()
{
    // Wake as close to each deadline as the kernel allows.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    RaiseThreadPriority(true);
    int nPolicy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &nPolicy, &param) == 0) m_bRealTime.store(nPolicy == SCHED_FIFO);

    const int64_t nStart = MonotonicNanos();
    m_nStartNanos.store(nStart);
    uint64_t nDone = 0;  // ticks run since the start
    while (!m_bStop.load(std::memory_order_relaxed)) {
        // The deadline of the next tick is always counted from the start, so
        // late wake-ups never push the later ticks back.
        const timespec deadline = FromNanos(nStart + static_cast<int64_t>(nDone + 1) * kNanosPerMilli);
        int nResult;
        do {
            nResult = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        } while (nResult == EINTR && !m_bStop.load(std::memory_order_relaxed));
        if (m_bStop.load(std::memory_order_relaxed)) break;

        const int64_t nElapsed = MonotonicNanos() - nStart;
        const uint64_t nDue = static_cast<uint64_t>(nElapsed / kNanosPerMilli);
        if (nDue <= nDone) continue;
        const uint64_t nBacklog = nDue - nDone;
        if (nBacklog > m_nLargestBacklog.load(std::memory_order_relaxed))
            m_nLargestBacklog.store(nBacklog, std::memory_order_relaxed);

        // A bounded number now; the rest is still due at the next wake-up,
        // whose deadline has then already passed.
        const uint64_t nRun = std::min<uint64_t>(nBacklog, eMaxTicksPerWakeUp);
        for (uint64_t i = 0; i < nRun; ++i) m_pfnTick(m_pUser);
        nDone += nRun;
        m_nTicksRun.store(nDone, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------- hand-stepped timer

bool CManualMillisecondTimer::Start(TickFunction pfnTick, void* pUser)
{
    if (pfnTick == nullptr) return false;
    m_pUser.store(pUser);
    m_pfnTick.store(pfnTick);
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
        TickFunction pfn = m_pfnTick.load();
        m_nStepped.fetch_add(1);
        if (pfn) pfn(m_pUser.load());
    }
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
