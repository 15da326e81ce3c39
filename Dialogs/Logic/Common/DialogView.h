// What the logic of a small dialog needs of its window: the title, texts,
// control states, the background of large fields and button faces, all by
// control id. The window implements it; tests record it.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

#include <string>

class IDialogView
{
public:
    virtual ~IDialogView() = default;
    virtual void SetTitle(const std::string& strTitle) = 0;
    virtual void SetText(int nId, const std::string& strText) = 0;
    virtual std::string GetText(int nId) const = 0;
    // 0 hides, 4 shows disabled, 5 shows enabled; other codes do nothing.
    virtual void SetControlState(int nId, int nCode) = 0;
    // The background of a large field.
    virtual void SetBkColor(int nId, COLORREF clr) = 0;
    // A coloured button's face (black text).
    virtual void SetButtonFace(int nId, COLORREF clrFace) = 0;
};
