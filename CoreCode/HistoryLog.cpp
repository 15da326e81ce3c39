/*
 * Keeps the installed log in an atomic pointer, and HistoryLog falls back to a do-nothing log
 * while that pointer is null.
 */
#include "HistoryLog.h"

#include <atomic>

namespace {
CNullHistoryLog g_nullLog;
std::atomic<IHistoryLog*> g_pLog{nullptr};
}  // namespace

IHistoryLog& HistoryLog()
{
    IHistoryLog* p = g_pLog.load();
    return p ? *p : g_nullLog;
}

void SetHistoryLog(IHistoryLog* pLog)
{
    // Passing null goes back to the null log; nothing here deletes the log it is given.
    g_pLog.store(pLog);
}

bool IsHistoryLogInstalled()
{
    return g_pLog.load() != nullptr;
}
