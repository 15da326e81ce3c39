/*
 * Keeps queued messages as heap blocks, each a producer number and a byte count followed by a copy
 * of the data, and hands the consumer a pointer just past that prefix. One mutex guards the block
 * list, the byte total, the per-producer waiting counts and both event flags. A single condition
 * variable wakes waiters for either flag. Pushes build the block outside the lock, append it under
 * the lock and notify after releasing it; Pop and DiscardFrom subtract what the push added.
 */
#include "CoreCode/LinkMessages/Queue.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
// In front of a block's data: its producer, then its byte count.
constexpr size_t kProducerSize = sizeof(std::int32_t);
constexpr size_t kCountSize = sizeof(std::uint32_t);
// Eight bytes in all, so a 10-byte message takes an 18-byte block.
constexpr size_t kPrefixSize = kProducerSize + kCountSize;

std::int32_t BlockProducer(const std::uint8_t* pBlock)
{
    std::int32_t nProducer = 0;
    // Copied out with memcpy so the read does not depend on the block's alignment.
    std::memcpy(&nProducer, pBlock, kProducerSize);
    return nProducer;
}

std::uint32_t BlockCount(const std::uint8_t* pBlock)
{
    std::uint32_t nLength = 0;
    std::memcpy(&nLength, pBlock + kProducerSize, kCountSize);
    return nLength;
}
}  // namespace

CQueue::~CQueue()
{
    Clear();
}

std::uint8_t* CQueue::MakeBlock(std::int32_t nProducer, const void* pData, std::uint32_t nLength)
{
    auto* pBlock = static_cast<std::uint8_t*>(AllocOrDie(kPrefixSize + static_cast<size_t>(nLength)));
    std::memcpy(pBlock, &nProducer, kProducerSize);
    std::memcpy(pBlock + kProducerSize, &nLength, kCountSize);
    // An empty message still gets a block holding just the prefix; the data copy is skipped, so
    // pData is not read then.
    if (nLength > 0) std::memcpy(pBlock + kPrefixSize, pData, nLength);
    return pBlock;
}

void CQueue::AppendLocked(std::uint8_t* pBlock, std::int32_t nProducer, std::uint32_t nLength)
{
    m_blocks.push_back(pBlock);
    m_nBytes += nLength;
    // Producer 0, which Push uses, is not counted per producer: it has no share, and DiscardFrom
    // never removes its blocks.
    if (nProducer != 0) {
        structWaiting& waiting = m_waiting[nProducer];
        ++waiting.nMessages;
        waiting.nBytes += nLength;
    }
    // Set on every append; only a pop or discard that empties the list, or Clear, resets it.
    m_bDataSignalled = true;
}

bool CQueue::Push(const void* pData, std::uint32_t nLength)
{
    TRACE_ENTER();
    // Allocation and copy happen before the lock is taken.
    std::uint8_t* pBlock = MakeBlock(0, pData, nLength);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        AppendLocked(pBlock, 0, nLength);
    }
    // Notified after the lock is released, so a woken waiter can take the lock at once.
    m_dataEvent.notify_all();
    return true;
}

bool CQueue::PushShared(std::int32_t nProducer, const void* pData, std::uint32_t nLength,
                        const structQueueShare& share)
{
    TRACE_ENTER();
    std::uint8_t* pBlock = MakeBlock(nProducer, pData, nLength);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_waiting.find(nProducer);
        const size_t nMessages = it == m_waiting.end() ? 0 : it->second.nMessages;
        const size_t nBytes = it == m_waiting.end() ? 0 : it->second.nBytes;
        // Example: with a share of 3 messages and 500 bytes, and 2 messages of 400 bytes waiting,
        // a push of 50 bytes gives 3 and 450 and is accepted, while one of 150 bytes gives 550 and
        // is refused. A producer with no entry counts from zero.
        if (nMessages + 1 > share.nMessages || nBytes + nLength > share.nBytes) {
            // The block was built before the lock was taken, so a refusal must free it here.
            std::free(pBlock);
            return false;
        }
        AppendLocked(pBlock, nProducer, nLength);
    }
    m_dataEvent.notify_all();
    return true;
}

std::uint8_t* CQueue::Pop(std::uint32_t* pnLength)
{
    TRACE_ENTER();
    std::uint8_t* pBlock = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_blocks.empty()) return nullptr;
        pBlock = m_blocks.front();
        m_blocks.pop_front();
        const std::uint32_t nLength = BlockCount(pBlock);
        m_nBytes -= nLength;
        const auto it = m_waiting.find(BlockProducer(pBlock));
        if (it != m_waiting.end()) {
            it->second.nBytes -= nLength;
            // The entry goes when its last block leaves, so m_waiting holds only producers with
            // blocks waiting.
            if (--it->second.nMessages == 0) m_waiting.erase(it);
        }
        if (m_blocks.empty()) m_bDataSignalled = false;
    }
    // Read after the lock is released; the block has left the list and only the caller holds it.
    if (pnLength) *pnLength = BlockCount(pBlock);
    return pBlock + kPrefixSize;
}

size_t CQueue::DiscardFrom(std::int32_t nProducer)
{
    TRACE_ENTER();
    std::deque<std::uint8_t*> discarded;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Entries exist only while blocks wait, so when erase removes nothing the producer has
        // nothing queued and the scan is skipped; producer 0 never has an entry.
        if (nProducer == 0 || m_waiting.erase(nProducer) == 0) return 0;
        std::deque<std::uint8_t*> kept;
        for (std::uint8_t* pBlock : m_blocks) {
            if (BlockProducer(pBlock) == nProducer) {
                m_nBytes -= BlockCount(pBlock);
                discarded.push_back(pBlock);
            } else {
                kept.push_back(pBlock);
            }
        }
        // The kept blocks stay in their original order.
        m_blocks.swap(kept);
        if (m_blocks.empty()) m_bDataSignalled = false;
    }
    // Freed outside the lock to keep the locked section short.
    for (std::uint8_t* pBlock : discarded) std::free(pBlock);
    return discarded.size();
}

size_t CQueue::GetCountFrom(std::int32_t nProducer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_waiting.find(nProducer);
    return it == m_waiting.end() ? 0 : it->second.nMessages;
}

void CQueue::FreeBlock(std::uint8_t* pData)
{
    if (!pData) return;
    // Steps back over the 8-byte prefix to the start of the block.
    std::free(pData - kPrefixSize);
}

std::uint32_t CQueue::BlockLength(const std::uint8_t* pData)
{
    return pData ? BlockCount(pData - kPrefixSize) : 0;
}

bool CQueue::IsEmpty()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks.empty();
}

size_t CQueue::GetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks.size();
}

size_t CQueue::GetBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nBytes;
}

void CQueue::Clear()
{
    TRACE_ENTER();
    // Not through the virtual Pop: this also runs from the destructor.
    std::deque<std::uint8_t*> blocks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        blocks.swap(m_blocks);
        m_nBytes = 0;
        m_waiting.clear();
        m_bDataSignalled = false;
    }
    for (std::uint8_t* pBlock : blocks) std::free(pBlock);
}

bool CQueue::IsDataSignalled()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bDataSignalled;
}

bool CQueue::WaitForData(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (nTimeoutMs < 0) {
        // The predicate covers a flag set before the wait and spurious wake-ups; a SignalStop also
        // wakes this wait, but the predicate keeps it waiting.
        m_dataEvent.wait(lock, [this] { return m_bDataSignalled; });
        return true;
    }
    // wait_for with a predicate returns the predicate's value, so a flag set right at the deadline
    // still gives true.
    return m_dataEvent.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bDataSignalled; });
}

void CQueue::SignalStop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Nothing in this queue resets the stop flag once it is set.
        m_bStopSignalled = true;
    }
    m_dataEvent.notify_all();
}

bool CQueue::IsStopSignalled()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bStopSignalled;
}

CQueue::EWaitResult CQueue::WaitForDataOrStop(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto bEither = [this] { return m_bStopSignalled || m_bDataSignalled; };
    if (nTimeoutMs < 0) {
        m_dataEvent.wait(lock, bEither);
    } else if (!m_dataEvent.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), bEither)) {
        return eWaitTimeout;
    }
    // Stop is checked first, so it wins when both flags are set.
    return m_bStopSignalled ? eWaitStop : eWaitData;
}
