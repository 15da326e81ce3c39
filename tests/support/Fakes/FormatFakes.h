// A race format whose grid-shaping answers the test gives: rounds, qualifying
// stages, round columns, results per round, heat race. Made the engine's
// current format through the race-format factory, installed by the test.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "EngineTestBed.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"

#include <gtest/gtest.h>

#include <optional>

struct structFormatTraits
{
    int nRounds = 1;
    int nQualStages = 1;
    bool bRoundColumns = false;
    bool bResultsPerRound = false;
    bool bHeatRace = false;
};

class CTraitsFormat : public CRaceManagerBase
{
public:
    explicit CTraitsFormat(const structFormatTraits& traits) : m_traits(traits) {}
    int GetNumberOfRounds() override { return m_traits.nRounds; }
    int GetNumberOfQualStages() override { return m_traits.nQualStages; }
    bool ShowsRoundColumns() override { return m_traits.bRoundColumns; }
    bool HasResultsPerRound() override { return m_traits.bResultsPerRound; }
    bool IsHeatRace() override { return m_traits.bHeatRace; }

private:
    structFormatTraits m_traits;
};

// A test over an engine whose format the test chooses with UseFormat.
class CFormatTest : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }

    // Makes a format with these traits the engine's current one; the
    // factory stays installed until ResetFormat or the end of the test.
    void UseFormat(CEngine& engine, const structFormatTraits& traits)
    {
        m_format.reset();
        m_format.emplace([=](int) -> CRaceManagerBase* { return new CTraitsFormat(traits); });
        // A change of race type builds the format anew.
        engine.SetRaceType(eRaceTypeQualifying);
        engine.SetRaceType(eRaceTypeHeatRace);
    }
    // The program's formats again for the race types chosen from now on.
    void ResetFormat() { m_format.reset(); }

    CEngineTestBed m_bed{false};

private:
    std::optional<CScopedHook<CRaceFormatFactoryHook>> m_format;
};
