/*
 * Passes the main tick's race-control requests to the engine and to the race format the engine
 * currently holds. Lane polling, the stint's start and end, the lanes' start and best-time
 * cancelling go straight to the engine. The power-state check reads the power relay singleton.
 * Every format operation takes a shared hold on the current format for the length of the call,
 * hands the stored surface to the calls that take one, and answers with an empty text or false
 * when no format is set.
 */
#include "Dialogs/Logic/MainWindow/EngineRaceControlCore.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Timing/PowerRelay.h"
#include "RaceManagers/RaceManagerBase.h"

#include <memory>

// Keeps a reference to the engine, so the engine must outlive this object; the surface may be
// swapped later through SetSurface.
CEngineRaceControlCore::CEngineRaceControlCore(CEngine& engine, IMainWindowSurface* pSurface)
    : m_engine(engine), m_pSurface(pSurface)
{
}

void CEngineRaceControlCore::PollLanes()
{
    m_engine.PollLanes();
}

void CEngineRaceControlCore::StartOfStint()
{
    m_engine.StartOfStint();
}

int CEngineRaceControlCore::EndOfStint()
{
    return m_engine.EndOfStint();
}

void CEngineRaceControlCore::StartLanes()
{
    m_engine.StartLanes();
}

bool CEngineRaceControlCore::IsPowerOnState()
{
    // With no relay instance the state counts as ePowerOff, so the answer is false.
    CPowerRelay* p = CPowerRelay::PeekInstance();
    const int nState = p ? p->GetState() : ePowerOff;
    return nState == ePowerRacing || nState == ePowerTrackCallRace;
}

void CEngineRaceControlCore::CancelBestTime(int nLane)
{
    m_engine.CancelBestTime(nLane);
}

// Each call keeps the format alive for its own length (a clock alarm may
// replace it meanwhile); with no format the base behaviour answers.
#define BX_FORMAT_CALL(expr, fallback)                               \
    do {                                                             \
        std::shared_ptr<CRaceManagerBase> p = m_engine.GetRaceManagerShared(); \
        if (!p) return fallback;                                     \
        return p->expr;                                              \
    } while (0)

// With no format set the tick does nothing; otherwise the format gets the current surface, which
// may be null.
void CEngineRaceControlCore::OnTimerTick() { BX_FORMAT_CALL(OnTimerTick(m_pSurface), ); }
void CEngineRaceControlCore::AnnounceEndOfStint() { BX_FORMAT_CALL(AnnounceEndOfStint(), ); }
void CEngineRaceControlCore::AfterEndOfStint() { BX_FORMAT_CALL(AfterEndOfStint(m_pSurface), ); }
// The best lap text is passed through unchanged together with the entry index and the surface.
void CEngineRaceControlCore::ShowLiveQualResult(int nEntry, const std::string& strBestLap)
{
    BX_FORMAT_CALL(ShowLiveQualResult(m_pSurface, nEntry, strBestLap), );
}
// An empty text comes back when no format is set, so callers cannot tell that case from a format
// that returns no text.
std::string CEngineRaceControlCore::GetEndOfRaceText() { BX_FORMAT_CALL(GetEndOfRaceText(), std::string()); }
// Each of these yes/no questions answers false when there is no format, so every optional
// behaviour stays off until a format is loaded.
bool CEngineRaceControlCore::ShowsDistanceAtEnd() { BX_FORMAT_CALL(ShowsDistanceAtEnd(), false); }
bool CEngineRaceControlCore::SendsLaneRecords() { BX_FORMAT_CALL(SendsLaneRecords(), false); }
bool CEngineRaceControlCore::ResendsLaneRecordsWhileRacing() { BX_FORMAT_CALL(ResendsLaneRecordsWhileRacing(), false); }
bool CEngineRaceControlCore::IsHeatRace() { BX_FORMAT_CALL(IsHeatRace(), false); }
bool CEngineRaceControlCore::KeepsEntryAndResultEnabled() { BX_FORMAT_CALL(KeepsEntryAndResultEnabled(), false); }
bool CEngineRaceControlCore::UsesTimeListLayout() { BX_FORMAT_CALL(UsesTimeListLayout(), false); }
bool CEngineRaceControlCore::IsByeRoundRun() { BX_FORMAT_CALL(IsByeRoundRun(), false); }
bool CEngineRaceControlCore::AutoSavesAfterStint() { BX_FORMAT_CALL(AutoSavesAfterStint(), false); }
bool CEngineRaceControlCore::UsesPoints() { BX_FORMAT_CALL(UsesPoints(), false); }
bool CEngineRaceControlCore::ResetsToFreePractice() { BX_FORMAT_CALL(ResetsToFreePractice(), false); }
