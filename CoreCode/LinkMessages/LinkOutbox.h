// The one process-wide link message queue. Every message that concerns
// linked copies or the scoreboard passes through it: the local scoreboard
// rows and resets, remote commands, synchronisation notices, and every
// message received from a linked copy. The scoreboard's tick is its only
// consumer.
#pragma once

#include "CoreCode/LinkMessages/Queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct structScoreboardRecord;

class CLinkOutbox
{
public:
    // Creates the outbox and its queue on first use (any thread).
    static CLinkOutbox* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CLinkOutbox* PeekInstance() { return s_pInstance.load(); }
    // Destroys the outbox with any messages still queued (the core's wiring
    // at shut-down); the next GetInstance builds a new one.
    static void DestroyInstance();
    ~CLinkOutbox();

    // An eCMD_CSTRING message: sub-command and text (UTF-8). A message longer
    // than a linked copy accepts (65536 bytes) would end the connection at the
    // receiver: it is not posted; a link-log line says so and the result is
    // false.
    bool PostRemoteCommand(std::int32_t nSubCommand, const std::string& strText);
    // A bare 16-byte command {16, 0, eCmd, 0}.
    void PostCommand(std::int32_t eCmd);
    // A 168-byte scoreboard record; one whose driver is exactly "-" is not
    // posted. True when posted.
    bool PostScoreboardRecord(const structScoreboardRecord& record);
    // Received messages are pushed here by the link's receive threads.
    bool PostMessage(const std::uint8_t* pMessage, std::uint32_t nLength);

    // The oldest message or null; its byte count to *pnLength when asked.
    // Release it with FreeMessage.
    std::uint8_t* PopMessage(std::uint32_t* pnLength = nullptr);
    void FreeMessage(std::uint8_t* pMessage);
    bool IsEmpty();

    // The queue the link's receive threads push into.
    CQueue* GetQueue() { return m_pQueue.get(); }

private:
    CLinkOutbox();
    std::unique_ptr<CQueue> m_pQueue;
    static std::atomic<CLinkOutbox*> s_pInstance;
};

// The virtual-lanes server starts its clients with its own start: posts
// eREMOTE_COMMAND_START with an empty text when CLinkRole::IsVirtualLanesServer holds.
void BroadcastRemoteStart();
