// The entry dialog's Reset button (EntryDlgLogic.h) on the main window's
// tick.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

class CMainTick;

class CTickEntryDlgCommands : public IEntryDlgCommands
{
public:
    explicit CTickEntryDlgCommands(CMainTick& tick) : m_tick(tick) {}
    void OnButtonResetAll() override;

private:
    CMainTick& m_tick;
};
