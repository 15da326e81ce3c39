// Who holds the phone server while the program runs: the phone-server window
// starts and stops it and reads its log through here, and the history log's
// lap lines reach it. The core's wiring installs itself for its lifetime;
// without it there is no phone server.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class IPhoneServer;

class IPhoneServerHost
{
public:
    virtual ~IPhoneServerHost() = default;
    // The server, nullptr until it was first started.
    virtual IPhoneServer* GetPhoneServer() = 0;
    // On: the server is made when there is none and started on this
    // computer's address; off: it is stopped. The setting
    // PersonalCommunicationServerActive follows.
    virtual void StartStopCommunicationServer(bool bOn) = 0;
};

// The holder of the running program (no default form: nullptr without one).
class CPhoneServerHostSeam : public CProcessService<CPhoneServerHostSeam, IPhoneServerHost, void>
{
public:
    static constexpr const char* kName = "PhoneServerHost";
};
inline IPhoneServerHost* PhoneServerHost() { return CPhoneServerHostSeam::Peek(); }

// Hands one history lap line (CR LF included) to the server the holder
// holds; nothing happens while there is none.
void QueuePhoneLapLine(const std::string& strLine);
