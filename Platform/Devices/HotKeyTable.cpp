/*
 * Keeps the registered keys in a vector searched in order, so the first entry with matching
 * modifiers and key wins. Registration refuses a key that another id holds.
 */
#include "Platform/Devices/HotKeyTable.h"

#include <algorithm>

bool CHotKeyTable::Register(int nId, unsigned nModifiers, int nKey)
{
    // A key already bound to another id stays with it.
    const int nOwner = Find(nModifiers, nKey);
    // Registering the same key again for the same id reports success without adding a second
    // entry.
    if (nOwner != 0) return nOwner == nId;
    m_arrKeys.push_back({nId, nModifiers, nKey});
    return true;
}

void CHotKeyTable::Unregister(int nId)
{
    // Removes every key of the id in one pass.
    std::erase_if(m_arrKeys, [nId](const structHotKey& key) { return key.nId == nId; });
}

int CHotKeyTable::Find(unsigned nModifiers, int nKey) const
{
    auto it = std::find_if(m_arrKeys.begin(), m_arrKeys.end(),
                           [&](const structHotKey& key) { return key.nModifiers == nModifiers && key.nKey == nKey; });
    return it == m_arrKeys.end() ? 0 : it->nId;
}
