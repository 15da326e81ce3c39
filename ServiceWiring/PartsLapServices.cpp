/*
 * Passes each lap service on to the service that does the work. Track-call operations go to the
 * track-call control, power reads and lane switching go to the power relays, and spoken numbers
 * and lanes go to the announcer. Prediction changes, record lookups and inserts, and lap lines go
 * to their own stores. Power reads and announcer calls use PeekInstance and fall back when that
 * service is absent, while lane switching and prediction use GetInstance.
 */
#include "ServiceWiring/PartsLapServices.h"

#include "CoreCode/Announcer/Announcer.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Singletons/Prediction.h"
#include "CoreCode/Timing/PowerRelay.h"

void CPartsLapServices::TrackCallStart(int nSource) { TrackCallControl().TrackCallStart(nSource); }

void CPartsLapServices::TrackCallEnd(int nSource) { TrackCallControl().TrackCallEnd(nSource); }

bool CPartsLapServices::IsTrackCallActive() { return TrackCallControl().IsActive(); }

int CPartsLapServices::GetPowerState()
{
    // PeekInstance only looks for the relays; when there are none, the state reads as ePowerOff.
    CPowerRelay* p = CPowerRelay::PeekInstance();
    return p ? p->GetState() : ePowerOff;
}

void CPartsLapServices::LaneOff(int nLane) { CPowerRelay::GetInstance()->LaneOff(nLane); }

void CPartsLapServices::LaneOn(int nLane, bool bDefer) { CPowerRelay::GetInstance()->LaneOn(nLane, bDefer); }

int64_t CPartsLapServices::GetPowerOffRaceTime()
{
    CPowerRelay* p = CPowerRelay::PeekInstance();
    // The relays' power-off clock is widened to int64_t; without relays it reads 0.
    return p ? static_cast<int64_t>(p->GetPowerOffClock()) : 0;
}

void CPartsLapServices::AnnounceNumber(float fValue, int nDecimals)
{
    // With no announcer, nothing is said and the call returns at once.
    if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->AnnounceNumber(fValue, nDecimals);
}

void CPartsLapServices::AnnounceLane(int nLane)
{
    if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->AnnounceLane(nLane);
}

void CPartsLapServices::WaitAnnouncerIdle()
{
    // Returns at once when there is no announcer to wait for.
    if (CAnnouncer* p = CAnnouncer::PeekInstance()) p->WaitIdle();
}

void CPartsLapServices::AdjustPrediction(int nEntry, double dOld, double dNew)
{
    CPrediction::GetInstance()->AdjustPrediction(nEntry, dOld, dNew);
}

double CPartsLapServices::GetRecordTime(int nLane, int nPlace) { return TrackRecordStore().GetTime(nLane, nPlace); }

std::string CPartsLapServices::GetRecordTimeText(int nLane, int nPlace)
{
    return TrackRecordStore().GetTimeText(nLane, nPlace);
}

void CPartsLapServices::InsertRecord(int nLane, int nPlace, double dTime, const std::string& strName)
{
    TrackRecordStore().InsertRecord(nLane, nPlace, dTime, strName);
}

void CPartsLapServices::WriteLap(const std::string& strDriver, const std::string& strComment, int nHeat, int nStint,
                                 int nLane, float fLaps, float fTotalLaps, float fLapTime, uint8_t bValid, int nRound,
                                 int nRaceId, double dDeviceTime)
{
    HistoryLog().WriteLap(strDriver, strComment, nHeat, nStint, nLane, fLaps, fTotalLaps, fLapTime, bValid, nRound,
                          nRaceId, dDeviceTime);
}
