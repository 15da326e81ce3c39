// The track power relays' device for tests.
#pragma once

#include "CoreCode/Timing/PowerRelay.h"
#include "CoreCode/Timing/PowerRelayDevice.h"

#include <deque>
#include <mutex>
#include <string>

// The relays' device: every command as a letter, scripted acknowledge times.
class CScriptedRelayDevice : public IPowerRelayDevice
{
public:
    explicit CScriptedRelayDevice(bool bHasMask) : m_bHasMask(bHasMask) {}
    bool HasPowerMask() override { return m_bHasMask; }
    // The mask is ignored; HasPowerMask answers only what the constructor was given.
    void SetMask(unsigned char) override {}
    void SendPowerOn() override { Log('N'); }
    void SendPowerOff() override { Log('F'); }
    // Each wait takes the next scripted time from the front of acks. When none is left it answers
    // 1.0. It never reports a missing acknowledge.
    double WaitPowerAck(bool& bMissing) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        bMissing = false;
        if (acks.empty()) return 1.0;
        const double d = acks.front();
        acks.pop_front();
        return d;
    }
    std::string Commands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_str;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_str.clear();
    }
    std::deque<double> acks;

private:
    // Every command adds one letter under the lock, so the relay's thread and the test's
    // Commands() and Clear() do not interleave. Power on, then off, reads "NF".
    void Log(char c)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_str += c;
    }
    const bool m_bHasMask;
    std::mutex m_lock;
    std::string m_str;
};
