// The link log as the message queue, the link and its decoders write to it:
// level 1 lines are also shown in the link dialog. Until the core's wiring
// installs the link log (CLinkLog, Network/Link/LinkLog.h), the null form discards every
// line.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstdint>
#include <string>

class ILinkLog
{
public:
    virtual ~ILinkLog() = default;
    virtual void Add(const std::string& strText, int nLevel) = 0;
    // A line that a connection (nOrigin; 0 for this copy) may repeat without
    // end, of one kind (strKind: a command's name, a reason): the link log
    // writes the first of a second and sums up the rest. This form writes
    // every line.
    virtual void AddRepeated(std::int32_t nOrigin, const std::string& strKind, const std::string& strText, int nLevel)
    {
        (void)nOrigin;
        (void)strKind;
        Add(strText, nLevel);
    }
    // A line about a connection from strAddress that has not signed on (or
    // one refused before it had a connection), of one kind: the link log sums
    // these across connections by address and kind, so no peer, however often
    // it connects, writes more than a few lines a second. True when the line
    // was written now, false when it was only counted. This form writes every
    // line.
    virtual bool AddFromAddress(const std::string& strAddress, const std::string& strKind, const std::string& strText,
                                int nLevel)
    {
        (void)strAddress;
        (void)strKind;
        Add(strText, nLevel);
        return true;
    }
    // The key connection nOrigin's repeated lines (AddRepeated) are summed
    // under with those of other connections: its peer address while it has
    // not signed on, its client name once it has. An empty key ends that.
    virtual void SetOriginAddress(std::int32_t nOrigin, const std::string& strAddress)
    {
        (void)nOrigin;
        (void)strAddress;
    }
    // Writes the sum of every kind whose second is over (once per tick).
    virtual void FlushRepeated() {}
};

class CNullLinkLog : public ILinkLog
{
public:
    void Add(const std::string&, int) override {}
};

// The process-wide form (never null: the null form until the link log is installed).
class CLinkLogSeam : public CProcessService<CLinkLogSeam, ILinkLog, CNullLinkLog>
{
public:
    static constexpr const char* kName = "LinkLog";
};
inline ILinkLog& LinkLog() { return CLinkLogSeam::Get(); }
