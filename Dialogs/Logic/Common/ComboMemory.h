// Remembered lists of 45 texts (driver names, driver comments, result sets)
// kept in the settings file, most recent first, and the combo boxes filled
// from them. Also the item rules of the combo box with heading items.
#pragma once

#include "CoreCode/Settings/PersistBase.h"

#include <array>
#include <string>
#include <vector>

enum : int { COMBO_MEMORY_SIZE = 45 };

// One remembered list: 45 text settings. Set stores an entry; Save writes
// the settings file.
class IComboMemoryList
{
public:
    virtual ~IComboMemoryList() = default;
    virtual std::string Get(int nIndex) const = 0;
    virtual void Set(int nIndex, const std::string& strText) = 0;
    virtual void Save() = 0;
    // The file the list is kept in (its writes are batched), or empty.
    virtual std::string File() const { return std::string(); }
};

// A list kept in the settings: a family of 45 text settings ("DriverName0"
// to "DriverName44" ...). Every entry writes through when it changes; the
// writes of one operation land in one replace of the file.
class CPersistComboMemoryList : public IComboMemoryList
{
public:
    explicit CPersistComboMemoryList(CPersistFamily<CPersistCString>& family) : m_family(family) {}
    std::string Get(int nIndex) const override;
    void Set(int nIndex, const std::string& strText) override;
    void Save() override {}
    std::string File() const override;

private:
    CPersistFamily<CPersistCString>& m_family;
};

// A list held in memory (tests, and lists that are not persisted).
class CComboMemoryList : public IComboMemoryList
{
public:
    std::string Get(int nIndex) const override;
    void Set(int nIndex, const std::string& strText) override;
    void Save() override { ++m_nSaves; }
    std::array<std::string, COMBO_MEMORY_SIZE> m_arrTexts;
    int m_nSaves = 0;
};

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
