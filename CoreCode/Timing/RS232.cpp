#include "CoreCode/Timing/RS232.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"

CRS232::~CRS232()
{
    m_port.Close();
}

bool CRS232::Open(const std::string& strPort)
{
    TRACE_ENTER();
    m_eLastOpen = m_port.Open(strPort);
    m_nLastOpenErrno = m_eLastOpen == CSerialPort::eOpened ? 0 : m_port.LastErrno();
    switch (m_eLastOpen) {
    case CSerialPort::eOpened: return true;
    case CSerialPort::eConfigFailed: BxMessageBox("RS232: Set State failed.", MB_OK); return false;
    default: return false;  // missing, not permitted or held by another program: the link tells why
    }
}

void CRS232::Close()
{
    TRACE_ENTER();
    m_port.Close();
}

bool CRS232::ReadByte(unsigned char* pByte, const char* pszErrorText)
{
    CSerialPort::EIo eResult = m_port.Read(pByte);
    if (eResult == CSerialPort::eDone) return true;
    // A closed or lost port is not an error to show: IsOpen() now says so.
    if (eResult == CSerialPort::eFailed && pszErrorText)
        BxNonModalMessage("RS232 read: " + std::string(pszErrorText));
    return false;
}

bool CRS232::WriteByte(unsigned char nByte, const char* pszErrorText)
{
    const CSerialPort::EIo eResult = m_port.Write(nByte);
    if (eResult == CSerialPort::eDone) return true;
    // A closed or lost port is not an error to show: the link's reader tells
    // a lost port once, whichever of the reader and a write found it.
    if (eResult == CSerialPort::eFailed && pszErrorText) BxNonModalMessage("RS232 write: " + std::string(pszErrorText));
    return false;
}

bool CRS232::IsOpen()
{
    return m_port.IsOpen();
}

bool CRS232::Reopen(const std::string& strPort)
{
    TRACE_ENTER();
    m_port.Close();
    m_eLastOpen = m_port.Open(strPort);
    m_nLastOpenErrno = m_eLastOpen == CSerialPort::eOpened ? 0 : m_port.LastErrno();
    return m_eLastOpen == CSerialPort::eOpened;
}

std::string CRS232::LostReason() { return m_port.LostReason(); }
