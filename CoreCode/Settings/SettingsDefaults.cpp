/*
 * Computes the setting defaults that are not plain constants, as the catalogue asks for them while
 * the store builds its items. The colour functions look up g_namedLaneColors, whose first
 * kLaneColorCount entries are the default colours of lanes 0 to 7.
 */
#include "CoreCode/Settings/SettingsDefaults.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <strings.h>

std::string DefaultLanguage()
{
    return std::string("English - ") + kDefaultTranslatorCredit;
}

long DefaultLaneRotation(int nIndex)
{
    TRACE_ENTER();
    BX_ASSERT(nIndex >= 0 && nIndex < kLaneColorCount, "nLane out of bounds");
    // Each lane's default partner is the next lane, as a 1-based number: index 0 gives 1 % 8 + 1 =
    // 2, index 6 gives 8, and index 7 wraps to 8 % 8 + 1 = 1.
    return (nIndex + 1) % kLaneColorCount + 1;
}

long LaneColorValueByName(const std::string& strName)
{
    TRACE_ENTER();
    for (const structNamedLaneColor& color : g_namedLaneColors)
    {
        // The first entry whose name matches, ignoring ASCII case, gives the value.
        if (strcasecmp(color.pszName, strName.c_str()) == 0)
            return color.nValue;
    }
    return kUnknownLaneColor;
}

std::string DefaultLaneColorName(int nLane)
{
    // An out-of-range lane gives an empty name here, while DefaultLaneColorRef asserts instead.
    if (nLane < 0 || nLane >= kLaneColorCount)
        return std::string();
    return g_namedLaneColors[nLane].pszName;
}

long DefaultLaneColorRef(int nLane)
{
    TRACE_ENTER();
    BX_ASSERT(nLane >= 0 && nLane < kLaneColorCount, "nLane out of bounds");
    return g_namedLaneColors[nLane].nValue;
}

long DefaultMaxDriversPerHeat(long nLanes)
{
    return nLanes;
}

long DefaultPromotingSeeding(long nLanes)
{
    return nLanes / 2;  // C division rounds towards zero
}

long DefaultPromotingAdvancing(long nLanes)
{
    // Seeded and advancing always add up to nLanes: 5 lanes give 2 seeded and 3 advancing.
    return nLanes - DefaultPromotingSeeding(nLanes);
}
