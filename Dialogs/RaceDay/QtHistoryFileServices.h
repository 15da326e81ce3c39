// The history log's file chooser, wait cursor and viewer
// (IHistoryFileServices, HistoryFileServices.h) on the windows: the file
// dialog over the active window, the wait cursor and the history viewer
// (HistoryDlg.h).
#pragma once

#include "CoreCode/Records/HistoryFileServices.h"

#include <memory>
#include <string>

class CQtHistoryFileServices : public IHistoryFileServices
{
public:
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    std::unique_ptr<IHistoryViewer> CreateViewer() override;
};
