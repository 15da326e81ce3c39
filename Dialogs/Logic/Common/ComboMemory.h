// Remembered lists of 45 texts (driver names, driver comments, result sets)
// kept in the settings file, most recent first, and the combo boxes filled
// from them. Also the item rules of the combo box with heading items.
#pragma once

#include "Dialogs/Logic/Common/ComboMemoryList.h"

#include <string>
#include <vector>

// What filling needs of a combo box.
class IComboFillTarget
{
public:
    virtual ~IComboFillTarget() = default;
    virtual void DeleteFirstItem() = 0;
    virtual void AddItem(const std::string& strText) = 0;
    virtual void SetText(const std::string& strText) = 0;
};

class CComboMemory
{
public:
    virtual ~CComboMemory() = default;
    // Puts the text at the top; an older copy is removed, entry 44 falls off.
    void Add(const std::string& strText, IComboMemoryList& list);
    // Removes the first entry equal to the text (case-sensitive); the rest
    // move up. A text not found changes and writes nothing.
    void Remove(const std::string& strText, IComboMemoryList& list);
    // Empties the combo box, adds every non-empty entry in order, then sets
    // the combo box's text.
    void Fill(IComboFillTarget& combo, const IComboMemoryList& list, const std::string& strText);
};

// Item rules of the combo box with heading items: a non-zero flag disables
// the item at that index; an index outside the flags is enabled.
bool ComboItemEnabled(const std::vector<int>& arrFlags, int nIndex);

// Selection-field height of the extended combo box for the screen's
// horizontal dots per inch: the screen scale is dpi / 96, at least 1.
double ComboScreenScale(int nDpiX);
// trunc(scale × original × factor), as the 16-bit value the control takes.
int ComboSelectionHeight(int nOriginalHeight, double dScreenScale, double dFactor);
