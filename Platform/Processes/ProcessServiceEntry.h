// One process-wide service as the registry sees it (ProcessService.h): its
// name, and what is installed behind it. The service template makes one
// entry per service, constant-initialised, and lists it in
// CProcessServiceRegistry.
#pragma once

#include <atomic>

class CProcessServiceEntry
{
public:
    constexpr CProcessServiceEntry(const char* pszName, const void* (*pfnInstalled)(), void (*pfnRemoveInstalled)())
        : m_pszName(pszName), m_pfnInstalled(pfnInstalled), m_pfnRemoveInstalled(pfnRemoveInstalled)
    {
    }
    CProcessServiceEntry(const CProcessServiceEntry&) = delete;
    CProcessServiceEntry& operator=(const CProcessServiceEntry&) = delete;

    const char* Name() const { return m_pszName; }
    // The installed object; nullptr while the default form serves.
    const void* Installed() const { return m_pfnInstalled(); }
    bool IsInstalled() const { return Installed() != nullptr; }
    // Takes out whatever is installed: the default form serves again.
    void RemoveInstalled() const { m_pfnRemoveInstalled(); }

private:
    friend class CProcessServiceRegistry;

    const char* m_pszName;
    const void* (*m_pfnInstalled)();
    void (*m_pfnRemoveInstalled)();
    std::atomic<bool> m_bListed{false};
    CProcessServiceEntry* m_pNext = nullptr;
};
