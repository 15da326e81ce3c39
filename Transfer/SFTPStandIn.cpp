/*
 * Every operation of CSFTPStandIn writes a "Before" line to its trace and then fails without any
 * network work. Logon adds a line saying SFTP is not available and a line with the server, the
 * user and the logon mode. The password parameter is unnamed, so it is never written. The other
 * operations log their arguments in the shared Result form with ok=0.
 */
#include "SFTPStandIn.h"

#include "Util.h"

bool CSFTPStandIn::Logon(const std::string& strServer, const std::string& strUser, const std::string&,
                         const std::string& strKeyFile)
{
    m_trace.Before("logon");
    m_trace.Write("SFTP is not available in this build");
    // The mode is "key" for any non-empty key file name, else "password"; the trace gets these
    // lines only while it is on.
    m_trace.Write(CUtil::FormatC("Logon %s %s mode=%s ok=0", strServer.c_str(), strUser.c_str(),
                                 strKeyFile.empty() ? "password" : "key"));
    return false;
}

bool CSFTPStandIn::SendFile(const std::string& strLocal, const std::string& strRemote)
{
    m_trace.Before("SendFile");
    m_trace.Result("SendFile", strLocal, strRemote, false);
    return false;
}

bool CSFTPStandIn::GetFile(const std::string& strRemote, const std::string& strLocal)
{
    m_trace.Before("GetFile");
    m_trace.Result("GetFile", strRemote, strLocal, false);
    return false;
}

bool CSFTPStandIn::RenameFile(const std::string& strFrom, const std::string& strTo)
{
    m_trace.Before("RenameFile");
    m_trace.Result("RenameFile", strFrom, strTo, false);
    return false;
}

bool CSFTPStandIn::DeleteFile(const std::string& strName)
{
    m_trace.Before("DeleteFile");
    m_trace.Result("DeleteFile", strName, false);
    return false;
}

bool CSFTPStandIn::ChangeDir(const std::string& strDir)
{
    m_trace.Before("ChangeDir");
    m_trace.Result("ChangeDir", strDir, false);
    return false;
}

bool CSFTPStandIn::MakeDir(const std::string& strDir)
{
    m_trace.Before("MakeDir");
    m_trace.Result("MakeDir", strDir, false);
    return false;
}
