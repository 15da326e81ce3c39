// Time and number texts: any text parses without fault, the text forms of the
// result are well made, and a race time read back from its own text form
// comes back within the rounding of its milliseconds.
#include "CoreCode/Foundation/Util.h"

#include "CoreCode/Foundation/InputValidator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = ConvertCsTimeToNumber(text);

    const std::string lap = CUtil::FormatLapTime(value);
    if (lap.size() > 8) std::abort();
    const std::string race = CUtil::FormatRaceTime(value);
    if (std::isfinite(value)) CUtil::FormatDuration(static_cast<int>(std::fmod(value, 2e9)));
    CUtil::FormatLaps(value, true);
    for (int kind = 0; kind <= 5; ++kind) CUtil::FormatResultValue(value, kind, false);
    CUtil::GetKeyValue(text, "Round=");
    CUtil::GetKeyValueInt(text, "Heat=");
    CUtil::HtmlEscapeText(text);

    // Texts of digits and at most two ':' are never negative.
    if (!text.empty() && CInputValidator::IsTimeText(text) && std::isfinite(value) && value < 0) std::abort();

    if (std::isfinite(value) && value >= 0 && value < 1e7) {
        const double back = ConvertCsTimeToNumber(race);
        if (std::fabs(back - value) > 0.0005 + value * 1e-6) std::abort();
    }
    return 0;
}
