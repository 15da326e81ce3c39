#include "Publish.h"

#include "FileTransfer.h"
#include "RemotePath.h"
#include "TraceLog.h"
#include "UserPrompt.h"

bool CPublish::BuildRecursiveFTPDirectory(IFileTransfer* pTransfer, const std::string& strPath, bool bQuiet)
{
    TRACE_ENTER();
    // Back to the folder the logon landed in; a failure shows in the first
    // component.
    pTransfer->ChangeDir(pTransfer->m_strLoginDirectory);
    for (const std::string& strComponent : CRemotePath::Split(strPath)) {
        if (pTransfer->ChangeDir(strComponent)) continue;
        if (!pTransfer->MakeDir(strComponent)) {
            if (!bQuiet)
                BxMessageBox("Unexpected failure to create the '" + strComponent + "' directory. Process aborted.",
                             MB_OK);
            pTransfer->Disconnect();
            return false;
        }
        if (!pTransfer->ChangeDir(strComponent)) {
            if (!bQuiet)
                BxMessageBox("Unexpected failure to move to the '" + strComponent + "' directory. Process aborted.",
                             MB_OK);
            pTransfer->Disconnect();
            return false;
        }
    }
    return true;
}
