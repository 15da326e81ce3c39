// The trace ring: every traced operation records where it is on entry, so a
// failed internal check can show and report the last places passed.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <cstddef>
#include <mutex>
#include <string>

struct SourceLocation
{
    int line;
    const char* function;  // qualified name (a full signature is cut down when shown)
    const char* file;
};

class CTraceLog
{
public:
    enum { eRingSize = 50 };

    static void CreateInstance();
    static CTraceLog* GetInstance() { return s_pInstance; }
    static void DestroyInstance();

    ~CTraceLog();

    void Enter(const SourceLocation* pWhere);
    std::string GetTrace(int nCount);
    std::string GetFullTrace() { return GetTrace(eRingSize); }

    // Never returns when bOk is false: writes the report (CFatalReportHook),
    // shows the fatal box and ends the process with exit code 8.
    static void Assert(bool bOk, const std::string& strMessage, const SourceLocation* pWhere);

    // Text of the fatal box for a failed check (without the report-file tail).
    static std::string BuildAssertText(const std::string& strMessage, const SourceLocation* pWhere);
    // The place of a check as the box and the report show it ("\nFile: ...
    // \nFunction: ...\nLn: ...\n"); empty without a place.
    static std::string LocationText(const SourceLocation* pWhere);
    // "void CEngine::PollLanes(int)" -> "CEngine::PollLanes".
    static std::string ShortFunctionName(const char* pszFunction);

private:
    CTraceLog() = default;
    static CTraceLog* s_pInstance;

    std::mutex m_lock;
    const SourceLocation* m_ring[eRingSize] = {};
    int m_repeats[eRingSize] = {};
    int m_newest = 0;
};

extern CTraceLog* g_pTraceLog;

// What a failed check writes before the program ends: its error report (the
// message, "Assert" for none, and the place), giving the report file's name
// for the box. The writer sits above the trace ring (CErrorReport, which the
// engine installs with the ring); without one no report is written.
class CFatalReportHook
    : public CProcessHook<CFatalReportHook, std::string(const std::string& strMessage, const SourceLocation* pWhere)>
{
public:
    static constexpr const char* kName = "FatalReport";
};

// One line of debugger output (standard error), prefixed with the program name.
void TraceLine(const std::string& strText);

// Ends the process with the out-of-memory message when the allocation fails.
void* AllocOrDie(std::size_t nSize);

// Ends the program at once with the exit code, as a fatal fault ends it: the
// C streams flushed, then no destructor, no exit handler.
[[noreturn]] void EndProgramNow(int nCode);

// Records the enclosing function in the trace ring.
#define TRACE_ENTER()                                                                   \
    static const SourceLocation s_traceWhere_{__LINE__, __PRETTY_FUNCTION__, __FILE__}; \
    do {                                                                                \
        if (CTraceLog* pTrace_ = g_pTraceLog) pTrace_->Enter(&s_traceWhere_);           \
    } while (0)

// A checked condition with the enclosing function as its location.
#define BX_ASSERT(cond, msg)                                                             \
    do {                                                                                 \
        static const SourceLocation s_assertWhere_{__LINE__, __PRETTY_FUNCTION__, __FILE__}; \
        CTraceLog::Assert(static_cast<bool>(cond), (msg), &s_assertWhere_);              \
    } while (0)
