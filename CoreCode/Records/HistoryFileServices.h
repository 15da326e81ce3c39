// The windows and outside programs the history log reaches when the user
// looks at a history file: the file chooser, the viewer (HistoryViewer.h)
// and the spreadsheet program. Until they are installed, the chooser chooses
// nothing and no viewer is shown; folders are remembered and the spreadsheet
// program started as everywhere else.
#pragma once

#include "CoreCode/Records/HistoryViewer.h"
#include "Platform/Processes/ProcessService.h"

#include <memory>
#include <string>

// Windows and outside programs the log reaches when the user looks at a file.
class IHistoryFileServices
{
public:
    virtual ~IHistoryFileServices() = default;
    // The open-file dialog, started in the folder remembered under the key;
    // the chosen path, empty when the user cancels.
    virtual std::string ChooseFile(const std::string& /*strKey*/, const std::string& /*strTitle*/,
                                   const std::string& /*strFilter*/)
    {
        return std::string();
    }
    // Remembers the chosen file's folder under the key.
    virtual void RememberFileDialogFolder(const std::string& strPath, const std::string& strKey);
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // A new viewer; null when no viewer can be shown.
    virtual std::unique_ptr<IHistoryViewer> CreateViewer() { return nullptr; }
    // Opens the file with the user's spreadsheet program (waited for).
    virtual void OpenInSpreadsheet(const std::string& strPath);
};

// The process-wide services (never null: the do-nothing form until installed).
class CHistoryFileServicesSeam : public CProcessService<CHistoryFileServicesSeam, IHistoryFileServices>
{
public:
    static constexpr const char* kName = "HistoryFileServices";
};
inline IHistoryFileServices& HistoryFileServices() { return CHistoryFileServicesSeam::Get(); }
