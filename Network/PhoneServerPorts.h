// The ports the engine makes its phone server with: 8765 (WebSocket) and
// 8080 (HTTP) unless a test gave free ones. GUI thread.
#pragma once

void SetPhoneServerPorts(unsigned short nWebSocketPort, unsigned short nHttpPort);
unsigned short PhoneServerWebSocketPort();
unsigned short PhoneServerHttpPort();
