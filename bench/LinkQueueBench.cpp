/*
 * Times the link message path two ways: a scoreboard record posted to the outbox singleton, then
 * popped and freed on the same thread; and raw 168-byte blocks pushed by a producer thread and
 * popped on the benchmark thread. Every popped block goes back through the matching free call.
 */
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/Queue.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

// One scoreboard row posted and drained, as the 50 ms tick does.
static void BM_OutboxScoreboardRow(benchmark::State& state)
{
    structScoreboardRecord record;
    record.strDriver = "Anna Berg";
    record.strTrack = "Club Raceway";
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    for (auto _ : state) {
        pOutbox->PostScoreboardRecord(record);
        std::uint8_t* p = pOutbox->PopMessage();
        benchmark::DoNotOptimize(p);
        pOutbox->FreeMessage(p);
    }
    // The singleton is destroyed only after the loop, so all iterations share one outbox.
    CLinkOutbox::DestroyInstance();
}
BENCHMARK(BM_OutboxScoreboardRow);

// Push from a producer thread, pop on this one (receive thread to GUI tick).
static void BM_QueueCrossThread(benchmark::State& state)
{
    CQueue queue;
    std::atomic<bool> bStop{false};
    std::uint8_t block[168] = {};
    std::thread producer([&] {
        while (!bStop.load(std::memory_order_relaxed)) {
            // Pushing pauses at 1024 queued blocks, keeping the queue bounded while the consumer
            // lags.
            if (queue.GetCount() < 1024) queue.Push(block, sizeof block);
            else std::this_thread::yield();
        }
    });
    for (auto _ : state) {
        std::uint8_t* p = nullptr;
        while (!(p = queue.Pop())) queue.WaitForData(100);
        CQueue::FreeBlock(p);
    }
    // The flag must be set before the join, or the producer never leaves its loop.
    bStop = true;
    producer.join();
}
BENCHMARK(BM_QueueCrossThread);
