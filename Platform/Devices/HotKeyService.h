// Keys the program takes for itself while one of its race windows is active:
// each registration binds an id to a key with its modifiers. The window
// system's form matches key presses against the registered keys and hands
// the id to the owner's handler; keys of other programs are never taken.
// Until a window system installs its form, registrations go nowhere.
#pragma once

#include "Platform/Processes/ProcessService.h"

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

// The process-wide service (never null: one that takes no key until one is
// installed).
class CHotKeyServiceSeam : public CProcessService<CHotKeyServiceSeam, IHotKeyService>
{
public:
    static constexpr const char* kName = "HotKeyService";
    static IHotKeyService& DefaultForm();
};
inline IHotKeyService& HotKeyService() { return CHotKeyServiceSeam::Get(); }
