// The link client as the engine sees it until the instance link exists:
// this computer's IPv4 address for the phone server.
#pragma once

#include <string>

class CLinkClient
{
public:
    // The host name resolved, else the first IPv4 address of an interface
    // that is up, else "127.0.0.1".
    static std::string GetLocalAddress();
};
