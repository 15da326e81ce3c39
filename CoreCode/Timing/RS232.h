// The lap-timer transport over a serial port (the termios layer of Platform/).
#pragma once

#include "CoreCode/Timing/HardwareAccess.h"
#include "Platform/Devices/SerialPort.h"

class CRS232 : public CHardwareAccess
{
public:
    CRS232() = default;
    ~CRS232() override;

    bool Open(const std::string& strPort) override;
    void Close() override;
    bool ReadByte(unsigned char* pByte, const char* pszErrorText) override;
    bool WriteByte(unsigned char nByte, const char* pszErrorText) override;
    bool IsOpen() override;
    bool Reopen(const std::string& strPort) override;
    std::string LostReason() override;
    size_t UnreadBytes() override { return m_port.Unread(); }

    // How the last Open ended, and the errno behind a failure.
    CSerialPort::EOpen LastOpenResult() const { return m_eLastOpen; }
    int LastOpenErrno() const { return m_nLastOpenErrno; }

private:
    CSerialPort m_port;
    CSerialPort::EOpen m_eLastOpen = CSerialPort::eOpened;
    int m_nLastOpenErrno = 0;
};
