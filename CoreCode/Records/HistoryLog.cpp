/*
 * Holds the installed log as an atomic pointer it does not own. A do-nothing log answers while
 * none is set, and SetHistoryLog(nullptr) returns to it.
 */
#include "CoreCode/Records/HistoryLog.h"

#include <atomic>

namespace {
CNullHistoryLog g_nullHistoryLog;
std::atomic<IHistoryLog*> g_pHistoryLog{nullptr};
}  // namespace

IHistoryLog& HistoryLog()
{
    IHistoryLog* p = g_pHistoryLog.load();
    return p ? *p : g_nullHistoryLog;
}

void SetHistoryLog(IHistoryLog* pLog)
{
    g_pHistoryLog.store(pLog);
}

bool IsHistoryLogInstalled()
{
    return g_pHistoryLog.load() != nullptr;
}
