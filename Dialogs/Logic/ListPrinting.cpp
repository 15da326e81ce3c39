/*
 * Holds the process-wide list printer: ListPrinting returns what SetListPrinting stored, or a
 * default IListPrinting when null.
 */
#include "ListPrinting.h"

#include <atomic>

namespace {
IListPrinting g_nullPrinting;
std::atomic<IListPrinting*> g_pPrinting{nullptr};
}  // namespace

IListPrinting& ListPrinting()
{
    IListPrinting* p = g_pPrinting.load();
    return p ? *p : g_nullPrinting;
}

void SetListPrinting(IListPrinting* pPrinting) { g_pPrinting.store(pPrinting); }
