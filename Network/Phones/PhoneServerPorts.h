// The ports the core's wiring makes the phone server with: 8765 (WebSocket) and
// 8080 (HTTP) unless a test installed others (0: any free port). GUI thread.
#pragma once

#include "Platform/Processes/ProcessService.h"

struct structPhoneServerPorts
{
    unsigned short nWebSocketPort = 8765;
    unsigned short nHttpPort = 8080;
};

class CPhoneServerPortsSeam
    : public CProcessService<CPhoneServerPortsSeam, const structPhoneServerPorts, structPhoneServerPorts>
{
public:
    static constexpr const char* kName = "PhoneServerPorts";
};
inline const structPhoneServerPorts& PhoneServerPorts() { return CPhoneServerPortsSeam::Get(); }
