/*
 * Makes the publishing transport: the installed factory when one is set, else SFTP or FTP as the
 * settings flag says (FTP when there are no settings).
 */
#include "FileTransfer.h"

#include "FTP.h"
#include "ProgramSettings.h"
#include "SFTP.h"
#include "TraceLog.h"

#include <mutex>

namespace {
std::mutex g_factoryLock;
FileTransferFactory g_factory;

IFileTransfer* CreateStandardTransport(bool bSFTP)
{
    if (bSFTP) return new CSFTP();
    return new CFTP();
}
}  // namespace

IFileTransfer* CreateFileTransfer()
{
    TRACE_ENTER();
    // The flag is an atomic: safe to read from the upload worker.
    const bool bSFTP = g_pSettings && g_pSettings->SFTP.Get();
    FileTransferFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        // A copy taken under the lock is called outside it, so a slow factory never holds up
        // SetFileTransferFactory.
        factory = g_factory;
    }
    return factory ? factory(bSFTP) : CreateStandardTransport(bSFTP);
}

void SetFileTransferFactory(FileTransferFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}
