// The announcer's queue as the services that only queue items see it: an item
// is a sound file name (it contains ".wav"; "..\Common\" names the shared
// sound folder) or a text to speak. Texts from outside (driver names and the
// like) go through AddSpeech, which always speaks, never opens a file. Adding
// returns at once and may be called from any thread. Until the announcer is
// installed, items are dropped.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

class IAnnouncerQueue
{
public:
    virtual ~IAnnouncerQueue() = default;
    virtual void Add(const std::string& strItem) = 0;
    virtual void AddSpeech(const std::string& strText) = 0;
    // The race clock runs (true) or has stopped: while it runs, sounds come
    // at any moment and the sound device is kept awake for them.
    virtual void KeepDeviceAwake(bool bAwake) { (void)bAwake; }
};

class CNullAnnouncerQueue : public IAnnouncerQueue
{
public:
    void Add(const std::string&) override {}
    void AddSpeech(const std::string&) override {}
};

// The process-wide queue (never null: the null queue until one is installed).
// The core's wiring installs the announcer with InstallIfNone (a queue a test
// put in place stays) and takes it out with Remove.
class CAnnouncerQueueSeam : public CProcessService<CAnnouncerQueueSeam, IAnnouncerQueue, CNullAnnouncerQueue>
{
public:
    static constexpr const char* kName = "AnnouncerQueue";
};
inline IAnnouncerQueue& AnnouncerQueue() { return CAnnouncerQueueSeam::Get(); }
