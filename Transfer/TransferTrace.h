// The trace of a transfer object: "FTPTrace.txt" in the data folder, shared
// by every transport that traces. Each line is "%d %05d %s\r\n": the program
// clock in milliseconds, the milliseconds since this object's previous line
// (since its construction for the first) and the text. The file is never
// truncated; each line is appended whole with a single write, so lines of
// several objects interleave but never mix.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class CTransferTrace
{
public:
    CTransferTrace();
    ~CTransferTrace();
    CTransferTrace(const CTransferTrace&) = delete;
    CTransferTrace& operator=(const CTransferTrace&) = delete;

    // On opens the file (tracing stays off, silently, when it cannot be
    // opened); off closes it.
    void SetOn(bool bOn);
    bool IsOn();

    // One line; with bBlankLineFirst an empty line goes before it, in the
    // same write.
    void Write(const std::string& strText, bool bBlankLineFirst = false);

    // The lines common to every transport: "Before SendFile", then
    // "SendFile=%s -> %s ok=%d" or "DeleteFile=%s ok=%d" (ok is 1 or 0).
    void Before(const char* pszOperation);
    void Result(const char* pszOperation, const std::string& strName, bool bOk);
    void Result(const char* pszOperation, const std::string& strFrom, const std::string& strTo, bool bOk);

    static const char* FileName() { return "FTPTrace.txt"; }

private:
    std::mutex m_lock;
    int m_fd = -1;
    uint32_t m_nPreviousTime = 0;
};
