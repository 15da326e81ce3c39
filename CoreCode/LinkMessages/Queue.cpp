#include "CoreCode/LinkMessages/Queue.h"

#include "CoreCode/Foundation/TraceLog.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kCountSize = sizeof(std::uint32_t);
}

CQueue::~CQueue()
{
    Clear();
}

bool CQueue::Push(const void* pData, std::uint32_t nLength)
{
    TRACE_ENTER();
    // Allocation and copy happen before the lock is taken.
    auto* pBlock = static_cast<std::uint8_t*>(AllocOrDie(kCountSize + static_cast<size_t>(nLength)));
    std::memcpy(pBlock, &nLength, kCountSize);
    if (nLength > 0) std::memcpy(pBlock + kCountSize, pData, nLength);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_blocks.push_back(pBlock);
        m_bDataSignalled = true;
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
        if (m_blocks.empty()) m_bDataSignalled = false;
    }
    if (pnLength) std::memcpy(pnLength, pBlock, kCountSize);
    return pBlock + kCountSize;
}

void CQueue::FreeBlock(std::uint8_t* pData)
{
    if (!pData) return;
    std::free(pData - kCountSize);
}

std::uint32_t CQueue::BlockLength(const std::uint8_t* pData)
{
    std::uint32_t nLength = 0;
    if (pData) std::memcpy(&nLength, pData - kCountSize, kCountSize);
    return nLength;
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

void CQueue::Clear()
{
    TRACE_ENTER();
    // Not through the virtual Pop: this also runs from the destructor.
    std::deque<std::uint8_t*> blocks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        blocks.swap(m_blocks);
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
        m_dataEvent.wait(lock, [this] { return m_bDataSignalled; });
        return true;
    }
    return m_dataEvent.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bDataSignalled; });
}

void CQueue::SignalStop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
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
    return m_bStopSignalled ? eWaitStop : eWaitData;
}
