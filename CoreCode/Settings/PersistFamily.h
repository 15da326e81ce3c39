// A family of numbered persisted items (LaneRotation1..8 and the like) as
// one array, indexed from 0.
#pragma once

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class CPersistFamily
{
public:
    // make(i) is called for each index from 0 to nCount-1 in order and must return something that
    // converts to std::unique_ptr<T>. A persisted item is built, and so loads itself, at that
    // moment.
    template <class FMake>
    CPersistFamily(int nCount, FMake make)
    {
        m_items.reserve(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) m_items.push_back(make(i));
    }
    T& operator[](int i)
    {
        // Both overloads check the index with BX_ASSERT before dereferencing.
        BX_ASSERT(i >= 0 && i < GetCount(), "settings family index out of bounds");
        return *m_items[static_cast<size_t>(i)];
    }
    const T& operator[](int i) const
    {
        BX_ASSERT(i >= 0 && i < GetCount(), "settings family index out of bounds");
        return *m_items[static_cast<size_t>(i)];
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    // Pointers let the vector keep items that can be neither copied nor moved, such as the
    // persisted items.
    std::vector<std::unique_ptr<T>> m_items;
};
