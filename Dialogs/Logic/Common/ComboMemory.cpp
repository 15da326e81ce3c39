/*
 * Keeps a fixed-size, most-recent-first text list through IComboMemoryList and fills a combo box
 * from it. Add and Remove hold a CIniBatch on the list's file for the length of the call, but only
 * when the list names a file. Add calls Remove first, so a text appears only once. There are also
 * small helpers for the items and the height of the combo box with heading items.
 */
#include "Dialogs/Logic/Common/ComboMemory.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Files/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {
std::unique_ptr<CIniBatch> BatchFor(const IComboMemoryList& list)
{
    std::string strFile = list.File();
    // An empty file name gives no batch, and the edits still go through the list.
    return strFile.empty() ? nullptr : std::make_unique<CIniBatch>(strFile);
}
}  // namespace

void CComboMemory::Remove(const std::string& strText, IComboMemoryList& list)
{
    TRACE_ENTER();
    auto pBatch = BatchFor(list);
    int nFound = -1;
    for (int i = 0; i < COMBO_MEMORY_SIZE; ++i)
        if (list.Get(i) == strText) {
            nFound = i;
            break;
        }
    if (nFound < 0) return;
    // Entries after the found one move up one place, and the last slot is emptied.
    for (int i = nFound; i < COMBO_MEMORY_SIZE - 1; ++i) list.Set(i, list.Get(i + 1));
    list.Set(COMBO_MEMORY_SIZE - 1, std::string());
    list.Save();
}

void CComboMemory::Add(const std::string& strText, IComboMemoryList& list)
{
    TRACE_ENTER();
    auto pBatch = BatchFor(list);
    // For example, adding B to A, B, C first gives A, C and an empty slot, then B, A, C. Remove
    // saves on its own as well.
    Remove(strText, list);
    for (int i = COMBO_MEMORY_SIZE - 1; i > 0; --i) list.Set(i, list.Get(i - 1));
    list.Set(0, strText);
    list.Save();
}

void CComboMemory::Fill(IComboFillTarget& combo, const IComboMemoryList& list, const std::string& strText)
{
    TRACE_ENTER();
    // Deletes exactly COMBO_MEMORY_SIZE first items, however many the box holds.
    for (int i = 0; i < COMBO_MEMORY_SIZE; ++i) combo.DeleteFirstItem();
    for (int i = 0; i < COMBO_MEMORY_SIZE; ++i) {
        std::string strEntry = list.Get(i);
        if (!strEntry.empty()) combo.AddItem(strEntry);
    }
    combo.SetText(strText);
}

bool ComboItemEnabled(const std::vector<int>& arrFlags, int nIndex)
{
    // An index outside the flags is enabled; for example, index 5 with 3 flags.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= arrFlags.size()) return true;
    return arrFlags[static_cast<size_t>(nIndex)] == 0;
}

// For example, 144 dpi gives 1.5, and 72 dpi is raised to 1.0.
double ComboScreenScale(int nDpiX) { return std::max(1.0, nDpiX / 96.0); }

int ComboSelectionHeight(int nOriginalHeight, double dScreenScale, double dFactor)
{
    // For example, a scale of 1.5, a height of 20 and a factor of 1.0 give 30, cut first to an int
    // and then to 16 bits.
    return static_cast<std::int16_t>(static_cast<int>(dScreenScale * nOriginalHeight * dFactor));
}
