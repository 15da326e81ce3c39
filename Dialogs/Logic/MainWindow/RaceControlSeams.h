// The timer and colours of the main window's 50 ms tick (MainTick.h). What
// the tick and its race-state machine reach besides the engine itself are
// three small interfaces, each in a header of its own that MainTick.h
// includes, with a form that does nothing (or the base behaviour) until the
// real service is connected:
//
//   IRaceControlView     (RaceControlView.h) the main window: its fields by
//                        control id and the display operations of the
//                        window's logic.
//   IRaceControlCore     (RaceControlCore.h) the engine's lap and stint
//                        operations and the current race format's per-tick
//                        and stint operations and traits.
//   IRaceControlServices (RaceControlServices.h) the race-control services
//                        (track call, warm-up, drive home, companion-window
//                        notices), the simulation feeder, the scoreboard, the
//                        power relays and the after-stint work (save, print,
//                        publish).
//
// Every call is made on the GUI thread.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"

// The tick's timer (the main window's controls are those of its template).
enum : int {
    IDT_MAIN_TICK = 1025,  // the 50 ms timer
    MAIN_TICK_MS = 50,
};

// Colours of the tick and the race-state machine (0x00BBGGRR).
enum : COLORREF {
    CLR_TICK_RUN_OUT = 0x95FFFF,
    CLR_TICK_WAIT_AFTER = 0xFFFFFF,
    CLR_TICK_WAIT_BEFORE = 0xEACC78,
    CLR_TICK_END_OF_RACE = 0x28FFFF,
    CLR_TICK_YELLOW_FLAG = 0x28FFFF,
    CLR_TICK_SIM_ON = 0x99FFCC,
    CLR_TICK_SIM_OFF = 0xC1B6FF,
    CLR_TICK_SWEEP_BACK = 0x81EBEB,
    CLR_TICK_SWEEP_TEXT = 0xFFFFFF,
};
