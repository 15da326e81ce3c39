/*
 * Holds the installed clipboard in an atomic pointer and falls back to a do-nothing instance while
 * none is installed.
 */
#include "Dialogs/Logic/Common/Clipboard.h"

#include <atomic>

namespace {
IClipboard g_nullClipboard;
std::atomic<IClipboard*> g_pClipboard{nullptr};
}  // namespace

IClipboard& Clipboard()
{
    IClipboard* p = g_pClipboard.load();
    return p ? *p : g_nullClipboard;
}

void SetClipboard(IClipboard* pClipboard) { g_pClipboard.store(pClipboard); }
