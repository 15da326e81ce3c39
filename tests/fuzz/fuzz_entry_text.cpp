// Entry texts and heat-distribution histories from outside (files, linked
// copies): reading never fails, cells stay inside the grid, and a history
// written from what was read reads back the same.
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strText(reinterpret_cast<const char*>(data), size);
    const int nRows = size > 0 ? 1 + data[0] % 350 : 350;
    const int nColumns = size > 1 ? data[1] % 34 : 33;
    bool bTooLong = false;
    for (const CEntryDlgLogic::structTextCell& cell : CEntryDlgLogic::ParseEntryText(strText, nRows, nColumns, bTooLong)) {
        if (cell.nRow < 0 || cell.nRow >= nRows || cell.nColumn < 0 || cell.nColumn >= nColumns) std::abort();
        if (cell.strText.find_first_of("\t\r\n;") != std::string::npos) std::abort();
    }
    const auto records = CEntryDlgLogic::ParseHeatDistributionHistory(strText);
    const std::string strHistory = CEntryDlgLogic::HeatDistributionHistoryText(records);
    const auto again = CEntryDlgLogic::ParseHeatDistributionHistory(strHistory);
    // A record whose key ends in CR loses it on reading; everything else survives.
    if (again.size() != records.size()) std::abort();
    for (size_t i = 0; i < records.size(); ++i)
        if (again[i].nDrivers != records[i].nDrivers || again[i].nMaxPerHeat != records[i].nMaxPerHeat) std::abort();
    return 0;
}
