// One remembered list of 45 texts (ComboMemory.h): the interface the
// remembering and the combo boxes read and write it through, and the list
// held in memory. The list kept in the settings file is
// CPersistComboMemoryList (PersistComboMemoryList.h).
#pragma once

#include <array>
#include <string>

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
