// The registered keys of the program (HotKeyService.h), and the id a key
// press finds among them; the window system's form and tests build on it.
#pragma once

#include "Platform/Devices/HotKeyService.h"

#include <vector>

// One registered key.
struct structHotKey
{
    int nId = 0;
    unsigned nModifiers = 0;
    int nKey = 0;
    bool operator==(const structHotKey&) const = default;
};

class CHotKeyTable : public IHotKeyService
{
public:
    bool Register(int nId, unsigned nModifiers, int nKey) override;
    void Unregister(int nId) override;
    // The id bound to the key, or 0 when none.
    int Find(unsigned nModifiers, int nKey) const;
    const std::vector<structHotKey>& Keys() const { return m_arrKeys; }

private:
    std::vector<structHotKey> m_arrKeys;
};
