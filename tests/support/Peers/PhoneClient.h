// A phone for the tests: a real WebSocket client on 127.0.0.1 that records
// every text frame it receives.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CPhoneClient
{
public:
    CPhoneClient();
    ~CPhoneClient();
    CPhoneClient(const CPhoneClient&) = delete;
    CPhoneClient& operator=(const CPhoneClient&) = delete;

    // Connects to ws://127.0.0.1:port/; true once the connection is open.
    bool Connect(unsigned short nPort, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void Close();
    // Waits until at least n frames arrived; the frames received so far.
    std::vector<std::string> WaitForFrames(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the server closed the connection.
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    struct structImpl;
    std::unique_ptr<structImpl> m_pImpl;
};

