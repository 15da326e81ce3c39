// How the main window's entry-list work (EntrylistWork.h) gets its entry
// dialog: the window supplies one for the Entry / Qualify button and for a
// linked copy's entry list alike.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDialog.h"

#include <memory>

class IEntryDlgCommands;

class IEntryDialogFactory
{
public:
    virtual ~IEntryDialogFactory() = default;
    virtual std::unique_ptr<IEntryDialog> CreateEntryDialog(IEntryDlgCommands& commands) = 0;
};
