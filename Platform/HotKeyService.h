// Keys the program takes for itself while one of its race windows is active:
// each registration binds an id to a key with its modifiers. The window
// system's form matches key presses against the registered keys and hands
// the id to the owner's handler; keys of other programs are never taken.
// Until a window system installs its form, registrations go nowhere.
#pragma once

#include "Platform/ProcessService.h"

#include <vector>

// Modifiers (combined by or).
enum : unsigned {
    HOTKEY_MOD_ALT = 0x1,
    HOTKEY_MOD_CONTROL = 0x2,
    HOTKEY_MOD_SHIFT = 0x4,
};

// Key codes: the upper-case letter for a letter key, else one of these.
enum : int {
    HOTKEY_SPACE = 0x20,
    HOTKEY_F1 = 0x70,  // F1 to F8 follow in order
};

class IHotKeyService
{
public:
    virtual ~IHotKeyService() = default;
    // Binds the id to the key; true when the key could be taken. An id may
    // hold several keys (each registration adds one).
    virtual bool Register(int nId, unsigned nModifiers, int nKey) = 0;
    // Releases every key of the id.
    virtual void Unregister(int nId) = 0;
};

// One registered key.
struct structHotKey
{
    int nId = 0;
    unsigned nModifiers = 0;
    int nKey = 0;
    bool operator==(const structHotKey&) const = default;
};

// Keeps the registered keys and finds the id of a key press; the window
// system's form and tests build on it.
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

// The process-wide service (never null: one that takes no key until one is
// installed).
class CHotKeyServiceSeam : public CProcessService<CHotKeyServiceSeam, IHotKeyService>
{
public:
    static constexpr const char* kName = "HotKeyService";
    static IHotKeyService& DefaultForm();
};
inline IHotKeyService& HotKeyService() { return CHotKeyServiceSeam::Get(); }
