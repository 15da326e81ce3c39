// The entry dialog's wait cursor (EntryDlgLogic.h) for the life of the
// scope.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

class CEntryWaitCursor
{
public:
    explicit CEntryWaitCursor(IEntryDlgSurface& surface) : m_surface(surface) { m_surface.BeginWaitCursor(); }
    ~CEntryWaitCursor() { m_surface.EndWaitCursor(); }
    CEntryWaitCursor(const CEntryWaitCursor&) = delete;
    CEntryWaitCursor& operator=(const CEntryWaitCursor&) = delete;

private:
    IEntryDlgSurface& m_surface;
};
