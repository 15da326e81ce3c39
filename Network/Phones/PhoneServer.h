// The personal communication server for phones (WebSocket and HTTP), as the
// core's wiring sees it: created, started on this computer's address, stopped,
// destroyed, and fed with every history lap line. The phone-server window
// asks it for its log and its number of phones.
#pragma once

#include <cstddef>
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
    // The running flag: set by a start, cleared by a stop or a failed start.
    virtual bool IsRunning() const = 0;
    // Queues one lap line (CR LF included) while running; dropped otherwise.
    virtual void QueueLapLine(const std::string& strLine) = 0;

    // The newest log lines first, each ending in CR LF; clears the new-lines flag.
    virtual std::string GetPhoneServerLog() = 0;
    virtual int GetPhoneConnectionCount() = 0;
    virtual bool HasNewPhoneServerLog() = 0;
    // True once the WebSocket side listens and accepts; false before, after a
    // stop and after a failed start.
    virtual bool IsPhoneServerListening() const = 0;
    // The ports the sides listen on: the ones the server was made with, or,
    // for port 0, the ones the system chose at this start. Both are known
    // once IsPhoneServerListening() is true (the HTTP side's is 0 when it
    // could not listen); 0 before the first start.
    virtual unsigned short GetWebSocketPort() const = 0;
    virtual unsigned short GetHttpPort() const = 0;
};

// The ports are the phones' (8765 WebSocket, 8080 HTTP); tests use others,
// or port 0 for any free one (read back with GetWebSocketPort/GetHttpPort).
// A phone whose unsent data grows beyond nMaxBuffered bytes counts as one
// whose send failed. A phone's HTTP request line must arrive within
// nHttpIdleMs milliseconds (a phone sends it at once with its headers). The
// HTTP side holds at most nMostHttpConnections at a time, the WebSocket side
// nMostWebSocketConnections (0: each a quarter of the descriptors beyond the
// program's reserve, up to 4096, read at every start; tests give fewer).
IPhoneServer* CreatePhoneServer(unsigned short nWebSocketPort = 8765, unsigned short nHttpPort = 8080,
                                std::size_t nMaxBuffered = 1 << 20, int nHttpIdleMs = 3000,
                                int nMostHttpConnections = 0, int nMostWebSocketConnections = 0);
void DestroyPhoneServer(IPhoneServer* pServer);
void StartPhoneServer(IPhoneServer* pServer, const std::string& strAddress);
void StopPhoneServer(IPhoneServer* pServer);
