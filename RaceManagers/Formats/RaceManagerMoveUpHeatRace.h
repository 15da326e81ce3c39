// The move-up heat race: small heats; the best drivers of a heat move up
// into the next one, which keeps free lanes for them.
#pragma once

#include "RaceManagers/Formats/RaceManagerHeatRace.h"

#include <cstdint>
#include <string>
#include <vector>

class CRaceManagerMoveUpHeatRace : public CRaceManagerHeatRace
{
public:
    ~CRaceManagerMoveUpHeatRace() override = default;

    bool HasRaceConfigDialog() override { return true; }
    void ShowRaceConfigDialog(CRaceSetupValues* pSetup) override;
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    int EndOfStint() override;
    // Heats of PromotingSeeding drivers (at least 1) while the drivers left
    // exceed both it and the heat size; the rest in one last heat.
    void CalcHeatDistribution(int nDrivers, int nMaxPerHeat, std::vector<uint16_t>& heatSizes,
                              std::vector<uint8_t>& heatFlags) override;
    bool HasResultsPerRound() override { return false; }

    // Undoes the last promotion, then moves the PromotingAdvancing best
    // drivers of heat a into heat b, onto its free lanes.
    void Promote(int nFromHeat, int nToHeat);
    // The drivers moved up at the last promotion.
    const std::vector<std::string>& GetMovedUpDrivers() const { return m_movedDrivers; }
    // A reset of the whole race gives every driver moved up during the race
    // (and still where he was moved) his heat and lane of before.
    void AfterRaceReset() override;

    // One driver moved up during the race, kept in the settings file (section
    // "MoveUp") until the next race begins, so that a restart keeps it.
    struct structPromotion
    {
        std::string strDriver;
        int nFromHeat = 0, nFromLane = 0, nToHeat = 0, nToLane = 0;
    };
    static std::vector<structPromotion> LoadPromotions();
    static void SavePromotions(const std::vector<structPromotion>& promotions);

private:
    void ClearMovedUp();
    // The best entry still in the heat, -1 for none.
    int PickBest(int nHeat);
    // The lowest active lane (1-based) no other entry of the heat than the
    // one moving has; above NumberOfLanes when every lane is taken.
    int FirstFreeLane(int nHeat, int nMoving);

    std::vector<std::string> m_movedDrivers;
    std::vector<uint16_t> m_movedHeats;
    std::vector<uint16_t> m_movedLanes;
};
