// The announcer's queue as the services that only queue items see it: an item
// is a sound file name (it contains ".wav"; "..\Common\" names the shared
// sound folder) or a text to speak. Texts from outside (driver names and the
// like) go through AddSpeech, which always speaks, never opens a file. Adding
// returns at once and may be called from any thread. Until the announcer is
// installed, items are dropped.
#pragma once

#include <string>

class IAnnouncerQueue
{
public:
    virtual ~IAnnouncerQueue() = default;
    virtual void Add(const std::string& strItem) = 0;
    virtual void AddSpeech(const std::string& strText) = 0;
};

class CNullAnnouncerQueue : public IAnnouncerQueue
{
public:
    void Add(const std::string&) override {}
    void AddSpeech(const std::string&) override {}
};

// The process-wide queue (never null: the null queue until one is installed).
IAnnouncerQueue& AnnouncerQueue();
void SetAnnouncerQueue(IAnnouncerQueue* pQueue);
// Installs pQueue only where no queue is installed yet (a queue a test put in
// place stays); true when it was installed.
bool InstallAnnouncerQueue(IAnnouncerQueue* pQueue);
// Takes pQueue out when it is the installed queue.
void RemoveAnnouncerQueue(IAnnouncerQueue* pQueue);
