// The entry dialog's control surface (EntryDlgLogic.h) without a window:
// for the entry-list work that runs without the dialog, benchmarks and
// tests.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include <string>

class CNullEntryDlgSurface : public IEntryDlgSurface
{
public:
    void SetControlState(int, int) override {}
    void SetText(int, const std::string&) override {}
    std::string GetText(int) const override { return std::string(); }
    void SetButtonColors(int, COLORREF, COLORREF) override {}
    void SetWindowTitle(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};
