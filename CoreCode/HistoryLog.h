// The history log as the services that write events see it: an event line
// (text, device time or 0) appended to the day's history file from any
// thread. Until the history log is installed, events are dropped.
#pragma once

#include <string>

class IHistoryLog
{
public:
    virtual ~IHistoryLog() = default;
    virtual void WriteEvent(const std::string& strText, double dDeviceTime) = 0;
};

class CNullHistoryLog : public IHistoryLog
{
public:
    void WriteEvent(const std::string&, double) override {}
};

// The process-wide log (never null: the null log until one is installed).
IHistoryLog& HistoryLog();
void SetHistoryLog(IHistoryLog* pLog);
