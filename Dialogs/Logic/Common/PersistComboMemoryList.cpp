/*
 * Serves the remembered-list interface from a family of persisted text settings, one entry per
 * index.
 */
#include "Dialogs/Logic/Common/PersistComboMemoryList.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

std::string CPersistComboMemoryList::Get(int nIndex) const
{
    // Reads outside the family's own count, rather than 45, give an empty text.
    if (nIndex < 0 || nIndex >= m_family.GetCount()) return std::string();
    return m_family[nIndex].Get();
}

void CPersistComboMemoryList::Set(int nIndex, const std::string& strText)
{
    BX_ASSERT(nIndex >= 0 && nIndex < m_family.GetCount(), "nIndex out of bounds");
    m_family[nIndex].Set(strText);
}

std::string CPersistComboMemoryList::File() const
{
    // The file is taken from the first entry; an empty family reports none.
    return m_family.GetCount() > 0 ? m_family[0].GetFile() : std::string();
}
