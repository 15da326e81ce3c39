// Where publishing gets its transports: a new one of the kind the settings
// (or the caller) choose, from the factory hook.
#pragma once

#include "Platform/Processes/ProcessService.h"
#include "Transfer/FileTransfer.h"

// How a transport of the chosen kind is made: CFTP and the SFTP transport on
// the service ports (21 and 22) unless a test installed a factory that
// reaches its servers on other ports. Called from the upload worker too.
class CFileTransferFactoryHook : public CProcessHook<CFileTransferFactoryHook, IFileTransfer*(bool bSFTP)>
{
public:
    static constexpr const char* kName = "FileTransferFactory";
    static Function& DefaultForm();  // the standard transports
};

// A new transport for the setting ScoreBoard/SFTP (read when it is created):
// the SFTP transport when it is on, else CFTP. The caller owns it. A new
// transport is disconnected, traces nothing and is in passive mode.
IFileTransfer* CreateFileTransfer();
// A new transport of the kind given (SFTP when bSFTP), whatever the setting
// says: for a record not stored yet, or a setting read earlier.
IFileTransfer* CreateFileTransfer(bool bSFTP);
