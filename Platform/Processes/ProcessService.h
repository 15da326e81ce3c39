// A process-wide service: one object behind an interface that the whole
// program reaches through a getter (the user prompt, the announcer's queue,
// the clipboard ...). Until an object is installed the service's default form
// serves: for most a form that does nothing, for some a real default. The
// installer keeps ownership of what it installs.
//
// A service is a class of its own, named after its getter:
//
//     class CClipboardSeam : public CProcessService<CClipboardSeam, IClipboard>
//     {
//     public:
//         static constexpr const char* kName = "Clipboard";
//     };
//     inline IClipboard& Clipboard() { return CClipboardSeam::Get(); }
//
// The third argument names the default form's class (the interface itself
// when it does nothing by default); a service whose default is no fixed
// object declares `static IInterface& DefaultForm();` of its own, and one
// without a default form passes void and is reached through Peek only.
//
// The installed pointer is one atomic, read with acquire and written with
// release; it is constant-initialised, so a service may be used, installed or
// listed at any time, also while other files' statics are being built. The
// default form is made on first use. Every service a program uses lists
// itself in CProcessServiceRegistry (ProcessServiceRegistry.h) while the
// statics are built.
//
// A hook is a service whose interface is one function (a factory, the source
// of the time of day, a step a test stops a write at): a class made from
// CProcessHook, installed and listed as any service. Its default form is an
// empty function unless the seam declares `static Function& DefaultForm();`
// with the real one, so callers ask for it with Get() and call what they get
// when it is not empty.
//
//     class CCalendarSourceHook : public CProcessHook<CCalendarSourceHook, structLocalTime()>
//     {
//     public:
//         static constexpr const char* kName = "CalendarSource";
//         static Function& DefaultForm();  // the system's local time
//     };
//
// Tests and the program's wiring put their objects behind a service for a
// scope with CScopedService (ScopedService.h), and their functions behind a
// hook with CScopedHook (ScopedHook.h), which owns the function; both come
// with this header, as every installer of a service needs one of them.
//
// The header is kept valid C++17.
#pragma once

#include "Platform/Processes/ProcessServiceRegistry.h"
#include "Platform/Processes/ScopedHook.h"
#include "Platform/Processes/ScopedService.h"

#include <atomic>
#include <functional>
#include <type_traits>

// The service TSeam (the class deriving from this one) behind TInterface, with
// TDefault as its default form.
template <typename TSeam, typename TInterface, typename TDefault = TInterface>
class CProcessService
{
public:
    using Interface = TInterface;

    // The installed object, else the default form (never null).
    static TInterface& Get()
    {
        if (TInterface* p = Peek()) return *p;
        return TSeam::DefaultForm();
    }

    // The installed object; nullptr while the default form serves.
    static TInterface* Peek() noexcept
    {
        Listed();
        return s_pInstalled.load(std::memory_order_acquire);
    }
    static bool IsInstalled() noexcept { return Peek() != nullptr; }

    // Installs p in place of whatever is installed (nullptr: the default form
    // serves again); returns what it replaced.
    static TInterface* Install(TInterface* p) noexcept
    {
        Listed();
        return s_pInstalled.exchange(p, std::memory_order_acq_rel);
    }

    // Installs p only where nothing is installed yet; true when it was.
    static bool InstallIfNone(TInterface* p) noexcept
    {
        Listed();
        TInterface* pNone = nullptr;
        return s_pInstalled.compare_exchange_strong(pNone, p, std::memory_order_acq_rel, std::memory_order_acquire);
    }

    // Takes p out when it is the installed object; true when it was.
    static bool Remove(TInterface* p) noexcept
    {
        Listed();
        TInterface* pExpected = p;
        return p && s_pInstalled.compare_exchange_strong(pExpected, nullptr, std::memory_order_acq_rel,
                                                         std::memory_order_acquire);
    }

    // Takes out whatever is installed.
    static void RemoveInstalled() noexcept { Install(nullptr); }

    // The default form: one TDefault, made on first use.
    static TInterface& DefaultForm()
    {
        static_assert(!std::is_void<TDefault>::value, "this service has no default form: use Peek");
        static TDefault s_default;
        return s_default;
    }

private:
    static const void* InstalledObject() { return Peek(); }
    static void Uninstall() { RemoveInstalled(); }
    // Naming the listing's address instantiates it, so that every service the
    // program uses lists itself while the statics are built.
    static void Listed() noexcept { static_cast<void>(&s_bListed); }

    static inline std::atomic<TInterface*> s_pInstalled{nullptr};
    static inline CProcessServiceEntry s_entry{TSeam::kName, &CProcessService::InstalledObject,
                                               &CProcessService::Uninstall};
    static inline const bool s_bListed = CProcessServiceRegistry::List(s_entry);
};

// The hook TSeam: a process-wide service whose interface is one function of
// the signature TSignature.
template <typename TSeam, typename TSignature>
class CProcessHook : public CProcessService<TSeam, std::function<TSignature>>
{
public:
    using Function = std::function<TSignature>;
};
