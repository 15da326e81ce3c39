// This computer's IPv4 address as text: the host name resolved, else the
// first IPv4 address of an interface that is up, else "127.0.0.1".
#pragma once

#include <string>

std::string GetLocalIPv4Address();
