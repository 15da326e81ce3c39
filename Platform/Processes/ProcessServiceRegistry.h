// Every process-wide service of the program (ProcessService.h). Entries are
// only ever added, each once, from any thread and at any time; the list head
// is constant-initialised, so a service lists itself while the statics are
// built, in whatever order, and the list is whole when main() starts. The
// tests' guard walks it to find a service a test left installed.
//
// The header is kept valid C++17.
#pragma once

#include "Platform/Processes/ProcessServiceEntry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

class CProcessServiceRegistry
{
public:
    // The services listed so far, sorted by name.
    static std::vector<const CProcessServiceEntry*> Entries()
    {
        std::vector<const CProcessServiceEntry*> vecEntries;
        for (const CProcessServiceEntry* p = s_pFirst.load(std::memory_order_acquire); p; p = p->m_pNext)
            vecEntries.push_back(p);
        std::sort(vecEntries.begin(), vecEntries.end(),
                  [](const CProcessServiceEntry* a, const CProcessServiceEntry* b) {
                      return std::strcmp(a->Name(), b->Name()) < 0;
                  });
        return vecEntries;
    }

    // The service of that name; nullptr when none is listed under it.
    static const CProcessServiceEntry* Find(const char* pszName)
    {
        for (const CProcessServiceEntry* p = s_pFirst.load(std::memory_order_acquire); p; p = p->m_pNext)
            if (std::strcmp(p->Name(), pszName) == 0) return p;
        return nullptr;
    }

    // Adds the entry unless it is listed already; always true.
    static bool List(CProcessServiceEntry& entry) noexcept
    {
        if (entry.m_bListed.exchange(true, std::memory_order_acq_rel)) return true;
        CProcessServiceEntry* pFirst = s_pFirst.load(std::memory_order_acquire);
        do {
            entry.m_pNext = pFirst;
        } while (!s_pFirst.compare_exchange_weak(pFirst, &entry, std::memory_order_release, std::memory_order_acquire));
        return true;
    }

private:
    static inline std::atomic<CProcessServiceEntry*> s_pFirst{nullptr};
};
