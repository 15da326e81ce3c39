// The byte transport under the lap-timer link: the serial port (CRS232) or
// the in-memory device (CChronzetSimulator).
//
// One thread reads while another writes; Close may come from a third thread
// and ends a waiting read at once. Every implementation is safe for that.
#pragma once

#include <cstddef>
#include <string>

class CHardwareAccess
{
public:
    virtual ~CHardwareAccess() = default;

    virtual bool Open(const std::string& strPort) = 0;
    virtual void Close() = 0;
    // Waits for one byte. Returns false with no byte when the transport was
    // closed, lost its port or failed; *pByte is then left untouched. With an
    // error text a failure is reported to the user.
    virtual bool ReadByte(unsigned char* pByte, const char* pszErrorText) = 0;
    // Returns false when the byte could not be written (reported to the user
    // when an error text is given).
    virtual bool WriteByte(unsigned char nByte, const char* pszErrorText) = 0;
    virtual bool IsOpen() = 0;
    // Opens the port again after it was lost, telling the user nothing when
    // it cannot (the link tries again while the device is away).
    virtual bool Reopen(const std::string& strPort) { return Open(strPort); }
    // Why the port was lost, in a few words; empty when that is not known.
    virtual std::string LostReason() { return std::string(); }
    // Bytes the device sent that wait to be read (0 when none or not known).
    virtual size_t UnreadBytes() { return 0; }

    // Device reports made up by the simulation features; only the simulator
    // acts on them.
    virtual void InjectLaneAt(int nLane, int nMilliseconds)
    {
        (void)nLane;
        (void)nMilliseconds;
    }
    virtual void InjectLaneNow(int nLane) { (void)nLane; }
    virtual void InjectPower(bool bOn) { (void)bOn; }
};
