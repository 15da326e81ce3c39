/*
 * Provides the history file services with Qt. The open-file dialog and the viewer are parented to
 * whichever window is active at the time of the call, and the wait cursor is an application
 * override cursor.
 */
#include "Dialogs/RaceDay/QtHistoryFileServices.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/RaceDay/HistoryDlg.h"

#include <QApplication>

std::string CQtHistoryFileServices::ChooseFile(const std::string& strKey, const std::string& strTitle,
                                               const std::string& strFilter)
{
    TRACE_ENTER();
    return ChooseOpenFile(QApplication::activeWindow(), strKey, strTitle, strFilter);
}

// Override cursors stack, so each Begin needs exactly one End to bring back the cursor that was
// there before.
void CQtHistoryFileServices::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CQtHistoryFileServices::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

std::unique_ptr<IHistoryViewer> CQtHistoryFileServices::CreateViewer()
{
    return std::make_unique<CHistoryDlg>(QApplication::activeWindow());
}
