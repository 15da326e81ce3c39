#include "Publish.h"

#include "FileTransfer.h"
#include "RemotePath.h"
#include "TraceLog.h"
#include "UserPrompt.h"

bool CPublish::BuildRecursiveFTPDirectory(IFileTransfer* pTransfer, const std::string& strPath, bool bQuiet)
{
    TRACE_ENTER();
    // Ends the walk: the next use of the session logs on again.
    auto abort = [&](const char* pszFailure, const std::string& strComponent) {
        if (!bQuiet)
            BxMessageBox(std::string("Unexpected failure to ") + pszFailure + " the '" + strComponent +
                             "' directory. Process aborted.",
                         MB_OK);
        pTransfer->Disconnect();
        return false;
    };
    // Back to the folder the logon landed in; a failure shows in the first
    // component.
    pTransfer->ChangeDir(pTransfer->m_strLoginDirectory);
    for (const std::string& strComponent : CRemotePath::Split(strPath)) {
        if (pTransfer->ChangeDir(strComponent)) continue;
        if (!pTransfer->MakeDir(strComponent)) return abort("create", strComponent);
        if (!pTransfer->ChangeDir(strComponent)) return abort("move to", strComponent);
    }
    return true;
}
