/*
 * Keeps the 45 texts of a remembered list in memory, with index-checked reads and writes.
 */
#include "Dialogs/Logic/Common/ComboMemoryList.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

std::string CComboMemoryList::Get(int nIndex) const
{
    // An index outside 0..44 reads as an empty text instead of failing.
    if (nIndex < 0 || nIndex >= COMBO_MEMORY_SIZE) return std::string();
    return m_arrTexts[static_cast<size_t>(nIndex)];
}

void CComboMemoryList::Set(int nIndex, const std::string& strText)
{
    BX_ASSERT(nIndex >= 0 && nIndex < COMBO_MEMORY_SIZE, "nIndex out of bounds");
    m_arrTexts[static_cast<size_t>(nIndex)] = strText;
}
