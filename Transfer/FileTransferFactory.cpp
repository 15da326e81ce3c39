/*
 * Makes file transports: the standard form builds CSFTP when its flag is set and CFTP otherwise,
 * and both CreateFileTransfer overloads go through the hook, so a factory installed there decides
 * instead.
 */
#include "Transfer/FileTransferFactory.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Transfer/FTP.h"
#include "Transfer/SFTP.h"

CFileTransferFactoryHook::Function& CFileTransferFactoryHook::DefaultForm()
{
    static Function s_fnStandard = [](bool bSFTP) -> IFileTransfer* {
        if (bSFTP) return new CSFTP();
        return new CFTP();
    };
    return s_fnStandard;
}

IFileTransfer* CreateFileTransfer()
{
    // The flag is an atomic: safe to read from the upload worker.
    return CreateFileTransfer(g_pSettings && g_pSettings->SFTP.Get());
}

IFileTransfer* CreateFileTransfer(bool bSFTP)
{
    TRACE_ENTER();
    return CFileTransferFactoryHook::Get()(bSFTP);
}
