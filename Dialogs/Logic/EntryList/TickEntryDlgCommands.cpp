/*
 * Forwards the entry dialog's Reset command to the main window's tick, which does the reset.
 */
#include "Dialogs/Logic/EntryList/TickEntryDlgCommands.h"

#include "Dialogs/Logic/MainWindow/MainTick.h"

void CTickEntryDlgCommands::OnButtonResetAll() { m_tick.OnButtonResetAll(); }
