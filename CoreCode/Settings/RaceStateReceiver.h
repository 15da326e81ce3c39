// The seam by which the settings store hands the persisted race position
// (round, heat, stint, race type) to the engine.
#pragma once

#include "Platform/Processes/ProcessService.h"

#include <string>

// What the store hands to the engine at start-up and after a checkpoint is
// restored: the persisted race position.
class IRaceStateReceiver
{
public:
    virtual void SetRound(int nRound) = 0;
    virtual void SetHeat(int nHeat) = 0;
    virtual void SetStint(int nStint) = 0;
    virtual void SetRaceTypeByName(const std::string& strName) = 0;

protected:
    ~IRaceStateReceiver() = default;
};

// The engine registers itself here and goes out when it ends; there is no
// default (GetRaceStateReceiver() gives nullptr without an engine).
class CRaceStateReceiverSeam : public CProcessService<CRaceStateReceiverSeam, IRaceStateReceiver, void>
{
public:
    static constexpr const char* kName = "RaceStateReceiver";
};
inline IRaceStateReceiver* GetRaceStateReceiver() { return CRaceStateReceiverSeam::Peek(); }
