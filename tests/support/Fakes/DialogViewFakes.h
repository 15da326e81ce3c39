// A recording view of a small dialog's logic: every control's text, state,
// background and face by id, and the title.
#pragma once

#include "Dialogs/Logic/Common/ControlTable.h"
#include "Dialogs/Logic/Common/DialogView.h"

#include <map>
#include <string>
#include <vector>

class CRecordingDialogView : public IDialogView
{
public:
    CRecordingDialogView() = default;
    // Controls that start with the captions of the dialog's table, as the window's do.
    explicit CRecordingDialogView(const std::vector<structControlDef>& arrTable)
    {
        for (const structControlDef& row : arrTable) texts[row.nId] = ControlCaption(row);
    }

    void SetTitle(const std::string& s) override { strTitle = s; }
    void SetText(int nId, const std::string& s) override { texts[nId] = s; }
    std::string GetText(int nId) const override
    {
        auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetControlState(int nId, int nCode) override { states[nId] = nCode; }
    void SetBkColor(int nId, COLORREF clr) override { backColours[nId] = clr; }
    void SetButtonFace(int nId, COLORREF clr) override { faces[nId] = clr; }
    // The state last set, or -1 when none was.
    int State(int nId) const
    {
        auto it = states.find(nId);
        return it == states.end() ? -1 : it->second;
    }

    std::string strTitle;
    std::map<int, std::string> texts;
    std::map<int, int> states;
    std::map<int, COLORREF> backColours, faces;
};
