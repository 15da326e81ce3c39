// The announcer's queue as the services that only queue items see it: an item
// is a sound file name (it contains ".wav"; "..\Common\" names the shared
// sound folder) or a text to speak. Adding returns at once and may be called
// from any thread. Until the announcer is installed, items are dropped.
#pragma once

#include <string>

class IAnnouncerQueue
{
public:
    virtual ~IAnnouncerQueue() = default;
    virtual void Add(const std::string& strItem) = 0;
};

class CNullAnnouncerQueue : public IAnnouncerQueue
{
public:
    void Add(const std::string&) override {}
};

// The process-wide queue (never null: the null queue until one is installed).
IAnnouncerQueue& AnnouncerQueue();
void SetAnnouncerQueue(IAnnouncerQueue* pQueue);
