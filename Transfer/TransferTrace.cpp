#include "Transfer/TransferTrace.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/Files/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CTransferTrace::CTransferTrace() : m_nPreviousTime(CWatch::GetInstance()->GetTime()) {}

CTransferTrace::~CTransferTrace()
{
    SetOn(false);
}

void CTransferTrace::SetOn(bool bOn)
{
    TRACE_ENTER();
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!bOn) return;
    const std::string strPath = AppContext().GetDataPath() + FileName();
    // Appending: every write lands at the end of the file, also when other
    // objects write to it at the same time; a file that is a link is not
    // written through.
    m_fd = OpenStoredFile(strPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
}

bool CTransferTrace::IsOn()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fd >= 0;
}

void CTransferTrace::Write(const std::string& strText, bool bBlankLineFirst)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_fd < 0) return;
    const uint32_t nNow = CWatch::GetInstance()->GetTime();
    std::string strLine = bBlankLineFirst ? "\r\n" : "";
    strLine += CUtil::FormatC("%d %05d ", static_cast<int>(nNow), static_cast<int>(nNow - m_nPreviousTime));
    strLine += strText;
    strLine += "\r\n";
    // One write per line; a regular file takes it whole unless the disk is
    // full, and then the rest is tried again.
    size_t nDone = 0;
    while (nDone < strLine.size()) {
        ssize_t n = ::write(m_fd, strLine.data() + nDone, strLine.size() - nDone);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        nDone += static_cast<size_t>(n);
    }
    m_nPreviousTime = nNow;
}

void CTransferTrace::Before(const char* pszOperation)
{
    Write(std::string("Before ") + pszOperation);
}

void CTransferTrace::Result(const char* pszOperation, const std::string& strName, bool bOk)
{
    Write(CUtil::FormatC("%s=%s ok=%d", pszOperation, strName.c_str(), bOk ? 1 : 0));
}

void CTransferTrace::Result(const char* pszOperation, const std::string& strFrom, const std::string& strTo, bool bOk)
{
    Write(CUtil::FormatC("%s=%s -> %s ok=%d", pszOperation, strFrom.c_str(), strTo.c_str(), bOk ? 1 : 0));
}
