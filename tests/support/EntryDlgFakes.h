// The entry dialog's control surface as a recording: control states, texts
// (which the dialog's edits read back), button faces, title, wait cursor and
// focus.
#pragma once

#include "EntryDlgLogic.h"

#include <map>
#include <string>
#include <utility>

class CRecordingEntrySurface : public IEntryDlgSurface
{
public:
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

    std::map<int, int> states;
    std::map<int, std::string> texts;
    std::map<int, std::pair<COLORREF, COLORREF>> faces;
    std::string title;
    int nWaitDepth = 0;
    int nWaits = 0;
    int nFocus = 0;
};
