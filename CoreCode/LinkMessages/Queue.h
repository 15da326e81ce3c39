// A locked first-in first-out list of length-prefixed blocks with a
// manual-reset data event, signalled while blocks are queued. Producers on
// any thread push copies of their bytes; the consumer pops a block, owns it
// and returns it with FreeBlock. A producer from outside (a link connection)
// pushes under its own number with a share: what it may have waiting at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

// What one producer may have waiting in a queue at a time.
struct structQueueShare
{
    size_t nMessages = 0;
    size_t nBytes = 0;
};

class CQueue
{
public:
    CQueue() = default;
    virtual ~CQueue();
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    // Copies nLength bytes into a new block, appends it and signals the data
    // event. Returns true (derived queues may refuse).
    virtual bool Push(const void* pData, std::uint32_t nLength);
    // Removes the oldest block and returns its data (null when the queue is
    // empty); its byte count goes to *pnLength when asked. The caller owns
    // the block and returns it with FreeBlock.
    virtual std::uint8_t* Pop(std::uint32_t* pnLength = nullptr);

    // A copy pushed for producer nProducer (not 0): false, and nothing
    // queued, when what that producer has waiting would then be more than
    // its share.
    bool PushShared(std::int32_t nProducer, const void* pData, std::uint32_t nLength, const structQueueShare& share);
    // Frees every waiting block of the producer; returns how many there were.
    size_t DiscardFrom(std::int32_t nProducer);
    // The blocks of the producer waiting.
    size_t GetCountFrom(std::int32_t nProducer);

    // Releases a block returned by Pop; null is ignored.
    static void FreeBlock(std::uint8_t* pData);
    // The byte count stored in front of a popped block.
    static std::uint32_t BlockLength(const std::uint8_t* pData);

    bool IsEmpty();
    size_t GetCount();
    // The data bytes of every block waiting.
    size_t GetBytes();
    // Pops and frees every block.
    void Clear();

    // The data event: set by every push, reset when a pop empties the list.
    bool IsDataSignalled();
    // Waits until the data event is signalled or nTimeoutMs passed (a
    // negative time-out waits for ever); true when signalled.
    bool WaitForData(int nTimeoutMs);

    // A stop event beside the data event (manual reset, unsignalled at
    // first), so that a consumer thread waits on both as one pair, as the
    // send thread of a link connection does.
    enum EWaitResult { eWaitData, eWaitStop, eWaitTimeout };
    void SignalStop();
    bool IsStopSignalled();
    // Waits for the stop event or the data event (a negative time-out waits
    // for ever); when both are signalled the stop event wins.
    EWaitResult WaitForDataOrStop(int nTimeoutMs);

private:
    struct structWaiting
    {
        size_t nMessages = 0;
        size_t nBytes = 0;
    };
    // A new block: the producer and the count in front of a copy of the data.
    static std::uint8_t* MakeBlock(std::int32_t nProducer, const void* pData, std::uint32_t nLength);
    // Under the lock: appends the block and signals the data event.
    void AppendLocked(std::uint8_t* pBlock, std::int32_t nProducer, std::uint32_t nLength);

    std::mutex m_lock;
    std::condition_variable m_dataEvent;
    bool m_bDataSignalled = false;
    bool m_bStopSignalled = false;
    std::deque<std::uint8_t*> m_blocks;  // each points at the producer in front of the count and the data
    size_t m_nBytes = 0;
    std::unordered_map<std::int32_t, structWaiting> m_waiting;  // producers other than 0
};
