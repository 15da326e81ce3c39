/*
 * Gives the two non-empty defaults of the history file services, forwarding to the program-wide
 * dialog folder memory and CExternalProgram.
 */
#include "CoreCode/Records/HistoryFileServices.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"

// The global qualifier on the call is needed: unqualified, the name would find this member and
// call itself.
void IHistoryFileServices::RememberFileDialogFolder(const std::string& strPath, const std::string& strKey)
{
    ::RememberFileDialogFolder(strPath, strKey);
}

void IHistoryFileServices::OpenInSpreadsheet(const std::string& strPath)
{
    CExternalProgram::GetInstance()->OpenInSpreadsheet(strPath);
}
