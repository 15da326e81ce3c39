// The personal communication server for phones (WebSocket and HTTP), as the
// engine sees it: created, started on this computer's address, stopped,
// destroyed, and fed with every history lap line.
#pragma once

#include <string>

class IPhoneServer
{
public:
    virtual ~IPhoneServer() = default;
    // Stores the address, builds the lane list and starts the server when it
    // is not running.
    virtual void Start(const std::string& strAddress) = 0;
    // Stops both event loops and joins their threads; safe when not running.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // Queues one lap line (CR LF included) while running; dropped otherwise.
    virtual void QueueLapLine(const std::string& strLine) = 0;
};

IPhoneServer* CreatePhoneServer();
void DestroyPhoneServer(IPhoneServer* pServer);
void StartPhoneServer(IPhoneServer* pServer, const std::string& strAddress);
void StopPhoneServer(IPhoneServer* pServer);
// Hands one history lap line (CR LF included) to the server the engine
// holds; nothing happens while there is none.
void QueuePhoneLapLine(const std::string& strLine);
