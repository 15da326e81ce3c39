// The entry dialog's control surface as a recording: control states, texts
// (which the dialog's edits read back; the controls start with the captions of
// the dialog's table, as the window's do), button faces, title, wait cursor
// and focus, combo items and selections.
#pragma once

#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CRecordingEntrySurface : public IEntryDlgSurface
{
public:
    CRecordingEntrySurface()
    {
        for (const structControlDef& row : EntryDlgControlTable()) texts[row.nId] = ControlCaption(row);
    }
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetText(int nId, const std::string& strText) override { texts[nId] = strText; }
    std::string GetText(int nId) const override
    {
        const auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace) override { faces[nId] = {clrText, clrFace}; }
    void SetWindowTitle(const std::string& strTitle) override { title = strTitle; }
    void BeginWaitCursor() override
    {
        ++nWaitDepth;
        ++nWaits;
    }
    void EndWaitCursor() override { --nWaitDepth; }
    void SetFocus(int nId) override { nFocus = nId; }
    void ResetComboContent(int nId) override
    {
        combos[nId].clear();
        selections[nId] = -1;
    }
    void AddComboString(int nId, const std::string& strText) override { combos[nId].push_back(strText); }
    // A selection outside the items selects none, as the window does.
    void SetComboSelection(int nId, int nIndex) override
    {
        selections[nId] = nIndex >= 0 && nIndex < static_cast<int>(combos[nId].size()) ? nIndex : -1;
    }
    int GetComboSelection(int nId) const override
    {
        const auto it = selections.find(nId);
        return it == selections.end() ? -1 : it->second;
    }

    std::map<int, int> states;
    std::map<int, std::string> texts;
    std::map<int, std::pair<COLORREF, COLORREF>> faces;
    std::string title;
    int nWaitDepth = 0;
    int nWaits = 0;
    int nFocus = 0;
    std::map<int, std::vector<std::string>> combos;
    std::map<int, int> selections;
};
