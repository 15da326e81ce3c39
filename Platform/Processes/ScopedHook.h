// Installs a function as a hook (a CProcessHook, ProcessService.h) for the
// installer's own lifetime, owning it, and puts back what was installed
// before at its end.
//
// The header is kept valid C++17.
#pragma once

#include "Platform/Processes/ScopedService.h"

#include <utility>

template <typename TSeam>
class CScopedHook
{
public:
    explicit CScopedHook(typename TSeam::Function fn) : m_fn(std::move(fn)), m_installed(&m_fn) {}
    CScopedHook(const CScopedHook&) = delete;
    CScopedHook& operator=(const CScopedHook&) = delete;

private:
    typename TSeam::Function m_fn;
    CScopedService<TSeam> m_installed;
};
