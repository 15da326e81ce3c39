// The main window's entry-list work: open the entry dialog over the entry
// list, and after OK write the grid back, complete the race setup and keep
// the drivers-per-heat maximum. The window supplies the dialog through a
// small factory, so the same work serves the Entry / Qualify button and a
// linked copy's entry list.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDialogFactory.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include <string>

class CEngine;
class IRaceControlView;

// Empties the entry list and writes every row with a driver as the next
// entry, in one batch of the entry file.
void WriteEntryGridBack(CEntryDlgLogic& dlg);

// Runs the entry dialog (remote: loads the text and takes it at once) and
// does the write-back after OK; returns IDOK or IDCANCEL. The engine's
// entry-dialog-open flag is set while the dialog runs.
int EntrylistActualWork(CEngine& engine, IRaceControlView& view, IEntryDialogFactory& factory,
                        IEntryDlgCommands& commands, bool bRemote, const std::string& strText);

// A US Nationals stage's heats and lanes, assigned as the entry dialog
// assigns them when it opens (the stages replayed, the current one assigned)
// into the entries' heat and lane; nothing else of the list changes. The
// caller then completes the setup, so that the main window shows and starts
// the stage's drivers. With bOnlyWhenUnassigned the list stays as it is when
// exactly the stage's drivers have a heat (heats and lanes the director set
// stay). Nothing happens in another format, after the final or while the
// entry dialog is open. True when heats and lanes were assigned.
bool AssignStageHeats(CEngine& engine, bool bOnlyWhenUnassigned);
