// The desktop's clipboard for the window logic: plain text through QClipboard
// (GUI thread).
#pragma once

#include "Dialogs/Logic/Common/Clipboard.h"

class CQtClipboard : public IClipboard
{
public:
    bool SetPlainText(const std::string& strText) override;
    std::optional<std::string> GetPlainText() override;
};
