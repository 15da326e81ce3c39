// The lap services as the parts give them: every operation of ILapServices
// forwarded to its own service (the track call, the power relays, the
// announcer, the prediction, the track records, the history's lap line). The
// core's wiring installs it for its lifetime.
#pragma once

#include "CoreCode/RaceModel/LapServices.h"

class CPartsLapServices : public ILapServices
{
public:
    void TrackCallStart(int nSource) override;
    void TrackCallEnd(int nSource) override;
    bool IsTrackCallActive() override;

    int GetPowerState() override;
    void LaneOff(int nLane) override;
    void LaneOn(int nLane, bool bDefer) override;
    int64_t GetPowerOffRaceTime() override;

    void AnnounceNumber(float fValue, int nDecimals) override;
    void AnnounceLane(int nLane) override;
    void WaitAnnouncerIdle() override;

    void AdjustPrediction(int nEntry, double dOld, double dNew) override;

    double GetRecordTime(int nLane, int nPlace) override;
    std::string GetRecordTimeText(int nLane, int nPlace) override;
    void InsertRecord(int nLane, int nPlace, double dTime, const std::string& strName) override;

    void WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint, int nLane,
                  float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound, int nRaceId,
                  double dDeviceTime) override;
};
