// The lap-timer transport over a serial port (the termios layer of Platform/).
#pragma once

#include "CoreCode/Timing/HardwareAccess.h"
#include "Platform/SerialPort.h"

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

private:
    CSerialPort m_port;
};
