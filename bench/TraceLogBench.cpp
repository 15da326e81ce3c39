/*
 * Times CTraceLog::Enter in two cases: one loop alternates between two source locations, the other
 * repeats one location, so the two results can be compared. Each benchmark creates the trace log
 * before its loop and destroys it after.
 */
#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <benchmark/benchmark.h>

static void BM_TraceEnter(benchmark::State& state)
{
    CTraceLog::CreateInstance();
    static const SourceLocation a{1, "CBench::A", "b.cpp"}, b{2, "CBench::B", "b.cpp"};
    bool flip = false;
    for (auto _ : state) {
        g_pTraceLog->Enter(flip ? &a : &b);
        flip = !flip;
    }
    CTraceLog::DestroyInstance();
}
BENCHMARK(BM_TraceEnter);

static void BM_TraceEnterRepeat(benchmark::State& state)
{
    CTraceLog::CreateInstance();
    static const SourceLocation a{1, "CBench::A", "b.cpp"};
    for (auto _ : state) g_pTraceLog->Enter(&a);
    CTraceLog::DestroyInstance();
}
BENCHMARK(BM_TraceEnterRepeat);
