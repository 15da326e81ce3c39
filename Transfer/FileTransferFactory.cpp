#include "Transfer/FileTransfer.h"

#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Transfer/FTP.h"
#include "Transfer/SFTP.h"

#include <mutex>

namespace {
std::mutex g_transferFactoryLock;
FileTransferFactory g_transferFactory;

IFileTransfer* CreateStandardTransport(bool bSFTP)
{
    if (bSFTP) return new CSFTP();
    return new CFTP();
}
}  // namespace

IFileTransfer* CreateFileTransfer()
{
    // The flag is an atomic: safe to read from the upload worker.
    return CreateFileTransfer(g_pSettings && g_pSettings->SFTP.Get());
}

IFileTransfer* CreateFileTransfer(bool bSFTP)
{
    TRACE_ENTER();
    FileTransferFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_transferFactoryLock);
        factory = g_transferFactory;
    }
    return factory ? factory(bSFTP) : CreateStandardTransport(bSFTP);
}

void SetFileTransferFactory(FileTransferFactory factory)
{
    std::lock_guard<std::mutex> lock(g_transferFactoryLock);
    g_transferFactory = std::move(factory);
}
