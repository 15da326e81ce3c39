// A remembered list (ComboMemoryList.h) kept in the settings file.
#pragma once

#include "CoreCode/Settings/PersistCString.h"
#include "CoreCode/Settings/PersistFamily.h"
#include "Dialogs/Logic/Common/ComboMemoryList.h"

#include <string>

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
