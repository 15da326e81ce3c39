// The transport made when ScoreBoard/SFTP is on, until this build has an
// SFTP transport: it never connects. Its Logon fails and says so in the
// trace; every other operation fails as on a transport that is not logged on.
#pragma once

#include "FileTransfer.h"
#include "TransferTrace.h"

class CSFTPStandIn : public IFileTransfer
{
public:
    void SetTrace(bool bOn) override { m_trace.SetOn(bOn); }
    void SetPassive(bool) override {}
    bool Logon(const std::string& strServer, const std::string& strUser, const std::string& strPassword,
               const std::string& strKeyFile) override;
    bool Disconnect() override { return false; }
    bool IsConnected() override { return false; }
    bool SendFile(const std::string& strLocal, const std::string& strRemote) override;
    bool GetFile(const std::string& strRemote, const std::string& strLocal) override;
    bool RenameFile(const std::string& strFrom, const std::string& strTo) override;
    bool DeleteFile(const std::string& strName) override;
    bool ChangeDir(const std::string& strDir) override;
    bool MakeDir(const std::string& strDir) override;
    bool ListFiles(std::vector<std::string>& vecNames, bool) override
    {
        vecNames.clear();
        return false;
    }
    bool GetCurrentDir(std::string&) override { return false; }
    void Cancel() override {}

private:
    CTransferTrace m_trace;
};
