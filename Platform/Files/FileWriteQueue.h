// Files written behind the caller: work that writes files (each put in place
// whole, AtomicFile.h) handed to one worker thread, which runs it in the
// order it was handed over. The caller takes a copy of what it writes before
// it hands the work over, so the worker never reads what the caller goes on
// changing. The GUI thread hands its settings, records and checkpoint files
// over this way; it waits for the worker only where it reads back what it
// handed over (a restore, the checkpoint chooser, a settings file read as
// text).
//
// Until a worker is installed the default form runs the work at once on the
// caller's thread (tests, tools, a program with no worker). The program
// installs a CFileWriteWorker (FileWriteWorker.h) for its run; before it
// ends (also by _exit, for a restart or a fatal error) it waits until the
// work handed over is done.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <functional>

class IFileWriteQueue
{
public:
    virtual ~IFileWriteQueue() = default;
    // Runs the work after every piece handed over before it (the default
    // form: now, on this thread). The work reports its own failures.
    virtual void Queue(std::function<void()> fnWork) { fnWork(); }
    // Hands the work to the worker and returns true, or returns false and
    // leaves it undone when no worker takes work (the default form, a worker
    // that has ended). Never runs the work on this thread, so a caller may
    // hold a lock the work takes.
    virtual bool QueueBehind(std::function<void()> /*fnWork*/) { return false; }
    // Returns once every piece handed over before is done (at once on the
    // worker's own thread, and in the default form).
    virtual void WaitUntilDone() {}
    // Whether work runs behind the caller.
    virtual bool IsBehind() const { return false; }
};

// The process-wide queue (never null: the default form until a worker is installed).
// The program installs its worker for the whole run (CScopedFileWriteWorker,
// ScopedFileWriteWorker.h).
class CFileWriteQueueSeam : public CProcessService<CFileWriteQueueSeam, IFileWriteQueue>
{
public:
    static constexpr const char* kName = "FileWriteQueue";
};
inline IFileWriteQueue& FileWriteQueue() { return CFileWriteQueueSeam::Get(); }

// Waits until every write handed over so far is done (before a program ends
// by _exit or a signal; at once without a worker).
inline void DrainFileWrites() { FileWriteQueue().WaitUntilDone(); }
