// The window placement store for tests: the numbers a window stored, by
// file, section and key, and the keys in the order they were written.
#pragma once

#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

class CMapPlacementStore : public IPlacementStore
{
public:
    int ReadInt(const std::string& f, const std::string& s, const std::string& k, int nDefault) override
    {
        auto it = m_values.find({f, s, k});
        return it == m_values.end() ? nDefault : it->second;
    }
    void WriteInt(const std::string& f, const std::string& s, const std::string& k, int n) override
    {
        m_values[{f, s, k}] = n;
        m_order.push_back(k);
    }
    std::map<std::tuple<std::string, std::string, std::string>, int> m_values;
    std::vector<std::string> m_order;
};
