// The logon prompt of the publishing steps, answered by the test.
#pragma once

#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Dialogs/Logic/WebPages/FTPPromptRunner.h"

#include <functional>
#include <vector>

// Records what each prompt was shown, then answers Cancel (no edit given) or
// OK after the test's edit; counts the work done under the wait cursor and
// how deep it is nested when the test looks.
class CScriptedFTPPrompt : public IFTPPromptRunner
{
public:
    bool RunFTPPrompt(structFTPPromptData& data) override
    {
        shown.push_back(data);
        if (!edit) return false;
        edit(data);
        return true;
    }
    void BusyWhile(const std::function<void()>& fnWork) override
    {
        ++nBusy;
        ++nBusyDepth;
        struct structLeave
        {
            int& nDepth;
            ~structLeave() { --nDepth; }
        } leave{nBusyDepth};
        fnWork();
    }
    std::function<void(structFTPPromptData&)> edit;
    std::vector<structFTPPromptData> shown;
    int nBusy = 0;
    int nBusyDepth = 0;
};
