// History files read for a replay: any text parses without fault; every lap
// kept is a lap line (a date first, type 0) of a lane 1 to 8 with at most 16
// columns; the chosen race filters; a too-wide line stops the parse; the
// time shift leaves the first lap starting at 0 and the replay walks the list.
#include "CoreCode/Singletons/Simulation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte chooses the language and the race; the rest is the file.
    const bool bEnglish = (data[0] & 1) != 0;
    const int nRaceNo = (data[0] >> 1) % 5;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<SimListElement> list;
    const structReplayParse result = CSimulation::ParseReplayText(text, bEnglish, nRaceNo, list);
    if (result.bTooWide && result.nTooWideLine < 1) std::abort();
    for (int nLine : result.vecBadLaneLines)
        if (nLine < 1 || (result.bTooWide && nLine >= result.nTooWideLine)) std::abort();

    const char cForeign = bEnglish ? ',' : '.';
    for (const SimListElement& e : list) {
        if (e.nType != 0 || e.nLane < 1 || e.nLane > 8) std::abort();
        if (nRaceNo >= 1 && e.nRaceId != nRaceNo) std::abort();
        if (e.nColumns < 1 || e.nColumns > SimListElement::eMaxColumns) std::abort();
        const std::string_view date = e.Column(0);
        if (date.empty() || date[0] < '0' || date[0] > '9') std::abort();
        size_t nLength = 0;
        for (int i = 0; i < e.nColumns; ++i) {
            const std::string_view column = e.Column(i);
            if (column.find('\t') != std::string_view::npos || column.find('\n') != std::string_view::npos) std::abort();
            if (i >= 8 && column.find(cForeign) != std::string_view::npos) std::abort();
            nLength += column.size() + (i ? 1 : 0);
        }
        if (nLength != e.strLine.size()) std::abort();
        if (!e.Column(e.nColumns).empty() || !e.Column(-1).empty()) std::abort();
        if (std::isnan(e.dTime) || std::isnan(e.dLapTime)) std::abort();
    }

    // The first lap ends its own lap time after the start of the replay.
    const double dFirst = list.empty() ? 0 : list[0].dTime;
    CSimulation::ShiftReplayTimes(list);
    if (list.size() > 1 && std::isfinite(dFirst) && std::isfinite(list[0].dLapTime) &&
        std::fabs(list[0].dTime - list[0].dLapTime) > 1e-9 * (1 + std::fabs(dFirst) + std::fabs(list[0].dLapTime)))
        std::abort();
    return 0;
}
