// The background upload queue as its producers see it (the publisher, the
// live scoreboard and its timed upload): work units handed over on the GUI
// thread. The program's queue is CFTPProcessor (FTPProcessor.h); tests
// install a recording form.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <memory>
#include <string>

struct _ftpWorkUnit
{
    int nKind = 0;  // 0 upload; 1 upload as "Upload" + name, then replace; others are dropped
    std::shared_ptr<const std::string> pText;  // the page to write and send (then no local name)
    std::string strLocalDir;                   // ends with '/'
    std::string strLocalName;                  // empty for text units
    std::string strRemoteHome;                 // relative to the logon folder, '/'-separated
    std::string strRemoteName;
    bool bFreeText = false;  // file unit: the local file is deleted after the attempt
    // A text unit's page is also put in place whole here by the worker: the
    // local mirror's copy of a page that only goes out as text (empty: none).
    std::string strMirrorCopy;
    // How often the server answered but would not take this unit (worker only).
    int nRefusals = 0;
};

class IUploadQueue
{
public:
    virtual ~IUploadQueue() = default;
    virtual void AddWorkUnit(_ftpWorkUnit unit) = 0;
    virtual void DisconnectIfIdle() = 0;
    virtual void Disconnect() = 0;
    // The live scoreboard's upload flags (keep the connection, close after
    // each transfer), read by the worker after each transfer.
    virtual void SetUploadFlags(bool bKeep, bool bClose) = 0;
};

// The installed queue, else the upload queue when it exists (it is created
// with the scoreboard window), else a form that drops every unit.
class CUploadQueueSeam : public CProcessService<CUploadQueueSeam, IUploadQueue>
{
public:
    static constexpr const char* kName = "UploadQueue";
    static IUploadQueue& DefaultForm();
};
inline IUploadQueue& UploadQueue() { return CUploadQueueSeam::Get(); }
