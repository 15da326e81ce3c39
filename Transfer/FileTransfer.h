// The one interface through which publishing talks to the web server: log on,
// move around and create folders, upload, download, rename, delete and list
// files, each with a bool result, with an optional trace of every operation.
// Transports: CFTP (FTP over libcurl) and the SFTP transport, made by
// CreateFileTransfer (FileTransferFactory.h).
//
// Remote names are relative to the current remote directory; a name holding
// '/' is a path below it; a name starting with '/' lies inside the login
// directory (the folder the last logon landed in), whatever the server's root.
#pragma once

#include <string>
#include <vector>

class IFileTransfer
{
public:
    // The remote directory the last successful logon landed in; empty before.
    std::string m_strLoginDirectory;

    virtual ~IFileTransfer() = default;

    // On: opens "FTPTrace.txt" in the data folder and traces every following
    // operation (tracing stays off when the file cannot be opened). Off stops.
    virtual void SetTrace(bool bOn) = 0;
    // The data-connection mode of the next Logon (FTP only).
    virtual void SetPassive(bool bPassive) = 0;
    // Drops any open connection, then connects and authenticates. The key
    // file is used by SFTP only (empty: password authentication).
    virtual bool Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
                       const std::string& strKeyFile) = 0;
    // Closes the connection; false when there was none.
    virtual bool Disconnect() = 0;
    virtual bool IsConnected() = 0;
    // Uploads raw bytes, replacing an existing remote file.
    virtual bool SendFile(const std::string& strLocal, const std::string& strRemote) = 0;
    // Downloads raw bytes. No local file is made or touched unless the
    // remote file can be read (FTP never touches an existing local file;
    // SFTP replaces it once the remote file is open).
    virtual bool GetFile(const std::string& strRemote, const std::string& strLocal) = 0;
    virtual bool RenameFile(const std::string& strFrom, const std::string& strTo) = 0;
    virtual bool DeleteFile(const std::string& strName) = 0;
    virtual bool ChangeDir(const std::string& strDir) = 0;
    virtual bool MakeDir(const std::string& strDir) = 0;
    // Empties the array, then fills it with the file names (never folder
    // names) of the current directory; with bRecurse also those of every
    // sub-folder, written as their path below the current directory.
    virtual bool ListFiles(std::vector<std::string>& vecNames, bool bRecurse) = 0;
    // The current remote directory; false when not connected.
    virtual bool GetCurrentDir(std::string& strDir) = 0;

    // Callable from any thread: ends the operation in progress promptly (it
    // fails) and fails every further operation at once, until the next Logon.
    virtual void Cancel() = 0;
};
