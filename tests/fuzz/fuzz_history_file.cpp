// History files read back for the viewer: any text converts without fault,
// every cell lies in one of the 14 viewer columns, rows come in order, and no
// cell holds a tab or a line end.
#include "CoreCode/Records/HistoryViewer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool bEnglish : {true, false}) {
        const std::vector<structHistoryCell> cells = ConvertHistoryText(text, bEnglish);
        if (cells.size() > size + 1) std::abort();
        int nLastRow = 0;
        for (const structHistoryCell& c : cells) {
            if (c.nColumn < 0 || c.nColumn >= 14 || c.nRow < nLastRow) std::abort();
            nLastRow = c.nRow;
            if (c.strText.find_first_of("\t\r\n") != std::string::npos) std::abort();
            // Dates and times grow by their separators only.
            if (c.strText.size() > size + 3) std::abort();
        }
    }
    ApplyHistorySeparator(text, true);
    return 0;
}
