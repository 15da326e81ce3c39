// Phones for the benchmarks: WebSocket clients on 127.0.0.1 sharing one event
// loop on a thread of its own. The loop's thread hands every text frame to
// the fleet's function with the number of the phone that received it.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CPhoneFleet
{
public:
    using FrameFunction = std::function<void(int nPhone, const std::string& strText)>;

    // Connects phones 0 to nPhones - 1 to ws://127.0.0.1:port/.
    CPhoneFleet(int nPhones, unsigned short nPort, FrameFunction fnFrame);
    ~CPhoneFleet();
    CPhoneFleet(const CPhoneFleet&) = delete;
    CPhoneFleet& operator=(const CPhoneFleet&) = delete;

    // How many phones have had their connection opened.
    int OpenCount() const;
    // Ends the loop (every connection goes with it) and joins its thread.
    void Stop();

private:
    struct structImpl;
    std::unique_ptr<structImpl> m_pImpl;
};
