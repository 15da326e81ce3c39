/*
 * Gives the main window's tick the addresses of four logic flags, which it reads and writes in
 * place, and each lane's field ids.
 */
#include "MainDlgRaceControl.h"

#include "TraceLog.h"

structMainTickFlags CMainDlgRaceControlView::Flags()
{
    structMainTickFlags flags;
    flags.pHeatAndClassButtons = &m_logic.m_bHeatAndClassButtons;
    flags.pRaceLocked = &m_logic.m_bRaceLocked;
    flags.pWaitingOnOtherTracks = &m_logic.m_bWaitingOnOtherTracks;
    flags.pZoneCorrectionBlink = &m_logic.m_bZoneCorrectionBlink;
    return flags;
}

structTickLaneIds CMainDlgRaceControlView::LaneIds(int nLane) const
{
    // Lanes run from 0 to MAIN_DLG_LANES − 1; the assert guards the MainLaneIds lookup.
    BX_ASSERT(nLane >= 0 && nLane < MAIN_DLG_LANES, "nLane out of bounds");
    const structMainLaneIds& ids = MainLaneIds(nLane);
    return {ids.nPosition, ids.nLaps, ids.nTotal, ids.nLapList, ids.nLapTime, ids.nBest, ids.nSimulation};
}
