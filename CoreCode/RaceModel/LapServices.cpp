/*
 * Supplies the lap services used before a full set is installed. The track call, power relays,
 * announcer, prediction, track records and history lap line answer through their own services;
 * everything else keeps the do-nothing forms of ILapServices. DefaultForm hands out the single
 * instance.
 */
#include "CoreCode/RaceModel/LapServices.h"

#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Timing/PowerRelay.h"

namespace {
// Until a full set is installed: the power relays, the track call, the
// announcer, the prediction, the track records and the history lap line answer
// through their own services, everything else through the null forms.
class CDefaultLapServices : public ILapServices
{
public:
    // The track-call operations go through TrackCallControl, which answers with its null control
    // until one is installed.
    void TrackCallStart(int nSource) override { TrackCallControl().TrackCallStart(nSource); }
    void TrackCallEnd(int nSource) override { TrackCallControl().TrackCallEnd(nSource); }
    bool IsTrackCallActive() override { return TrackCallControl().IsActive(); }

    int GetPowerState() override
    {
        // Without a relay instance the power reads as off (ePowerOff).
        CPowerRelay* p = CPowerRelay::PeekInstance();
        return p ? p->GetState() : ePowerOff;
    }
    // The lane commands take the relays through GetInstance, not PeekInstance as the readers do.
    void LaneOff(int nLane) override { CPowerRelay::GetInstance()->LaneOff(nLane); }
    void LaneOn(int nLane, bool bDefer) override { CPowerRelay::GetInstance()->LaneOn(nLane, bDefer); }
    int64_t GetPowerOffRaceTime() override
    {
        // Gives 0 when no relay instance exists.
        CPowerRelay* p = CPowerRelay::PeekInstance();
        return p ? static_cast<int64_t>(p->GetPowerOffClock()) : 0;
    }

    void AnnounceNumber(float fValue, int nDecimals) override
    {
        // Each announcer call is skipped when no announcer instance exists; WaitAnnouncerIdle then
        // returns at once.
        if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->AnnounceNumber(fValue, nDecimals);
    }
    void AnnounceLane(int nLane) override
    {
        if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->AnnounceLane(nLane);
    }
    void WaitAnnouncerIdle() override
    {
        if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->WaitIdle();
    }

    void AdjustPrediction(int nEntry, double dOld, double dNew) override
    {
        CPrediction::GetInstance()->AdjustPrediction(nEntry, dOld, dNew);
    }

    // Track-record reads and inserts pass straight to the track-record store with the same lane
    // and place.
    double GetRecordTime(int nLane, int nPlace) override { return TrackRecordStore().GetTime(nLane, nPlace); }
    std::string GetRecordTimeText(int nLane, int nPlace) override
    {
        return TrackRecordStore().GetTimeText(nLane, nPlace);
    }
    void InsertRecord(int nLane, int nPlace, double dTime, const std::string& strName) override
    {
        TrackRecordStore().InsertRecord(nLane, nPlace, dTime, strName);
    }

    void WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint, int nLane,
                  float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound, int nRaceId,
                  double dDeviceTime) override
    {
        // Every argument of the history lap line passes through unchanged.
        HistoryLog().WriteLap(strDriver, strComment, nHeat, nStint, nLane, fLaps, fTotalLaps, fLapTime, bValid, nRound,
                              nRaceId, dDeviceTime);
    }
};
}  // namespace

ILapServices& CLapServicesSeam::DefaultForm()
{
    // A function-local static, built on first use, serves every caller.
    static CDefaultLapServices s_default;
    return s_default;
}
