// The race-format factory: its default form makes the format of each race
// type (free practice for any other number); an installed factory makes the
// engine's formats while it is installed; an empty one installed leaves the
// program's formats in place.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "EngineTestBed.h"
#include "RaceManagers/Formats/RaceManagerBestOfRounds.h"
#include "RaceManagers/Formats/RaceManagerCrashAndBurn.h"
#include "RaceManagers/Formats/RaceManagerHeatRace.h"
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"
#include "RaceManagers/Formats/RaceManagerISRATeamRace.h"
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"
#include "RaceManagers/Formats/RaceManagerNamedPractice.h"
#include "RaceManagers/Formats/RaceManagerPractice.h"
#include "RaceManagers/Formats/RaceManagerQ1Q2Q3.h"
#include "RaceManagers/Formats/RaceManagerQualifying.h"
#include "RaceManagers/Formats/RaceManagerQueuedPractice.h"
#include "RaceManagers/Formats/RaceManagerSpeedway.h"
#include "RaceManagers/Formats/RaceManagerTeamRace.h"
#include "RaceManagers/Formats/RaceManagerTimeSeller.h"
#include "RaceManagers/Formats/RaceManagerTimeTrial.h"
#include "RaceManagers/Formats/RaceManagerTimedPractice.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"
#include "RaceManagers/RaceFormatFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace RaceFormatFactoryTests {

namespace {
// Keeps the race-type number it was made for, so a test can see which type the installed factory
// was asked for.
class CMarkedFormat : public CRaceManagerBase
{
public:
    explicit CMarkedFormat(int nType) : m_nType(nType) {}
    int Type() const { return m_nType; }

private:
    int m_nType;
};

class RaceFormatFactory : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
    // Makes a format with CEngine::CreateRaceManager, which frees it on return, and gives its
    // most-derived type. A null result gives typeid(void), so the comparison fails instead of
    // dereferencing null.
    static std::type_index Made(int nType)
    {
        std::unique_ptr<CRaceManagerBase> p(CEngine::CreateRaceManager(nType));
        EXPECT_NE(p, nullptr);
        if (!p) return std::type_index(typeid(void));
        // typeid of a reference to a polymorphic object gives the object's dynamic type, not
        // CRaceManagerBase.
        const CRaceManagerBase& made = *p;
        return std::type_index(typeid(made));
    }

    CEngineTestBed m_bed{false};
};
}  // namespace

TEST_F(RaceFormatFactory, TheDefaultMakesTheFormatOfEachRaceType)
{
    // The default path is only tested with no factory installed.
    ASSERT_FALSE(CRaceFormatFactoryHook::IsInstalled());
    // Ordered by race-type number from 0, so index n is the format made for type n.
    const std::vector<std::type_index> expected = {
        typeid(CRaceManagerPractice),       typeid(CRaceManagerTimedPractice), typeid(CRaceManagerQueuedPractice),
        typeid(CRaceManagerNamedPractice),  typeid(CRaceManagerQualifying),    typeid(CRaceManagerHeatRace),
        typeid(CRaceManagerBestOfRounds),   typeid(CRaceManagerMoveUpHeatRace), typeid(CRaceManagerTeamRace),
        typeid(CRaceManagerISRATeamRace),   typeid(CRaceManagerTimeTrial),     typeid(CRaceManagerCrashAndBurn),
        typeid(CRaceManagerSpeedway),       typeid(CRaceManagerTimeSeller),    typeid(CRaceManagerHighScoreList),
        typeid(CRaceManagerQ1Q2Q3),         typeid(CRaceManagerUSNationals)};
    // Adding a race type without adding its format here fails at this check first.
    ASSERT_EQ(expected.size(), static_cast<size_t>(eRaceTypeCount));
    for (int nType = 0; nType < eRaceTypeCount; ++nType) {
        SCOPED_TRACE(nType);
        EXPECT_TRUE(Made(nType) == expected[static_cast<size_t>(nType)]);
    }
    // Any other number is free practice.
    for (int nType : {-1, static_cast<int>(eRaceTypeCount), 99}) {
        SCOPED_TRACE(nType);
        EXPECT_TRUE(Made(nType) == std::type_index(typeid(CRaceManagerPractice)));
    }
}

TEST_F(RaceFormatFactory, AnInstalledFactoryServesWhileItIsInstalled)
{
    {
        // Installed only for this block; every type number gets a CMarkedFormat holding that
        // number.
        CScopedHook<CRaceFormatFactoryHook> marked([](int nType) { return new CMarkedFormat(nType); });
        std::unique_ptr<CRaceManagerBase> p(CEngine::CreateRaceManager(eRaceTypeTeamRace));
        auto* pMarked = dynamic_cast<CMarkedFormat*>(p.get());
        ASSERT_NE(pMarked, nullptr);
        EXPECT_EQ(pMarked->Type(), eRaceTypeTeamRace);
        // The engine's own format is made by it too.
        m_bed.m_pEngine->SetRaceType(eRaceTypeSpeedway);
        EXPECT_NE(dynamic_cast<CMarkedFormat*>(m_bed.m_pEngine->GetRaceManager()), nullptr);
    }
    // Once the block ends, no factory is installed and the default classes are made again.
    EXPECT_FALSE(CRaceFormatFactoryHook::IsInstalled());
    EXPECT_TRUE(Made(eRaceTypeTeamRace) == std::type_index(typeid(CRaceManagerTeamRace)));
}

TEST_F(RaceFormatFactory, AnEmptyFactoryLeavesTheProgramsFormats)
{
    // An empty function still counts as installed, yet creation falls back to the program's own
    // class.
    CScopedHook<CRaceFormatFactoryHook> empty{CRaceFormatFactoryHook::Function()};
    EXPECT_TRUE(CRaceFormatFactoryHook::IsInstalled());
    EXPECT_TRUE(Made(eRaceTypeHeatRace) == std::type_index(typeid(CRaceManagerHeatRace)));
}

}  // namespace RaceFormatFactoryTests
