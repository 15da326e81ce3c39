/*
 * Holds the process-wide link message queue behind a singleton created on first use. The Post
 * functions encode messages, or take received bytes, and push them onto the queue. The consumer
 * pops each message and must hand it back through FreeMessage. DestroyInstance deletes the outbox
 * with its queue, and the next GetInstance builds a new one.
 */
#include "CoreCode/LinkMessages/LinkOutbox.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"

#include <mutex>

namespace {
std::mutex g_outboxCreateLock;
}

std::atomic<CLinkOutbox*> CLinkOutbox::s_pInstance{nullptr};

CLinkOutbox::CLinkOutbox() : m_pQueue(std::make_unique<CQueue>()) {}

CLinkOutbox::~CLinkOutbox()
{
    // The queue frees whatever is still in it.
    CLinkOutbox* pThis = this;
    // Clears the shared pointer only if it still names this outbox; after DestroyInstance it is
    // already null, so nothing changes.
    s_pInstance.compare_exchange_strong(pThis, nullptr);
}

CLinkOutbox* CLinkOutbox::GetInstance()
{
    // Acquire pairs with the release store below, so a thread that sees the pointer also sees the
    // fully built outbox.
    CLinkOutbox* p = s_pInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> guard(g_outboxCreateLock);
    p = s_pInstance.load(std::memory_order_acquire);
    if (!p) {
        p = new CLinkOutbox();
        s_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

void CLinkOutbox::DestroyInstance()
{
    TRACE_ENTER();
    std::lock_guard<std::mutex> guard(g_outboxCreateLock);
    delete s_pInstance.exchange(nullptr);
}

bool CLinkOutbox::PostRemoteCommand(std::int32_t nSubCommand, const std::string& strText)
{
    TRACE_ENTER();
    const size_t nLength = strText.size() + structLinkMessage::eRemoteCommandMinSize;
    // Checked before encoding. Example: a 65516-byte text gives 65537 bytes and is refused.
    if (nLength > static_cast<size_t>(structLinkMessage::eMaxLength)) {
        LinkLog().Add(LinkCommandName(eCMD_CSTRING, nSubCommand) + " not sent: " + std::to_string(nLength) +
                          " bytes, more than a linked copy accepts (65536)",
                      1);
        return false;
    }
    const std::vector<std::uint8_t> message = EncodeRemoteCommand(nSubCommand, strText);
    return m_pQueue->Push(message.data(), static_cast<std::uint32_t>(message.size()));
}

void CLinkOutbox::PostCommand(std::int32_t eCmd)
{
    TRACE_ENTER();
    const std::vector<std::uint8_t> message = EncodeBareCommand(eCmd);
    m_pQueue->Push(message.data(), static_cast<std::uint32_t>(message.size()));
}

bool CLinkOutbox::PostScoreboardRecord(const structScoreboardRecord& record)
{
    TRACE_ENTER();
    // An empty lane's row ("-") is never posted.
    if (record.strDriver == "-") return false;
    const auto bytes = record.Encode();
    return m_pQueue->Push(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool CLinkOutbox::PostMessage(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    TRACE_ENTER();
    return m_pQueue->Push(pMessage, nLength);
}

std::uint8_t* CLinkOutbox::PopMessage(std::uint32_t* pnLength)
{
    return m_pQueue->Pop(pnLength);
}

void CLinkOutbox::FreeMessage(std::uint8_t* pMessage)
{
    // Blocks returned by PopMessage go back through the queue's own FreeBlock.
    CQueue::FreeBlock(pMessage);
}

bool CLinkOutbox::IsEmpty()
{
    return m_pQueue->IsEmpty();
}

void BroadcastRemoteStart()
{
    TRACE_ENTER();
    // Only the virtual-lanes server posts the start; in any other role nothing is sent.
    if (CLinkRole::GetInstance()->IsVirtualLanesServer())
        CLinkOutbox::GetInstance()->PostRemoteCommand(eREMOTE_COMMAND_START, std::string());
}
