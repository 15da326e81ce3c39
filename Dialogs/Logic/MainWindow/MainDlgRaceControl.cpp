/*
 * The tick gets pointers to five of the logic's own flags rather than copies, so it reads and
 * changes the logic's state directly.
 */
#include "Dialogs/Logic/MainWindow/MainDlgRaceControl.h"

structMainTickFlags CMainDlgRaceControlView::Flags()
{
    structMainTickFlags flags;
    flags.pHeatAndClassButtons = &m_logic.m_bHeatAndClassButtons;
    flags.pRaceLocked = &m_logic.m_bRaceLocked;
    flags.pWaitingOnOtherTracks = &m_logic.m_bWaitingOnOtherTracks;
    flags.pZoneCorrectionBlink = &m_logic.m_bZoneCorrectionBlink;
    flags.pLaneHighlightSweep = &m_logic.m_bLaneHighlightSweep;
    return flags;
}
