// The main window's template: its size in dialog units and the control table
// (one row per control). The ids of its controls are the ones the race
// formats key the main-window surface by (RaceManagers/MainWindowIds.h).
#pragma once

#include "Dialogs/Logic/Common/ControlTable.h"
#include "RaceManagers/MainWindowIds.h"

#include <vector>

enum : int {
    MAIN_DLG_WIDTH = 453,
    MAIN_DLG_HEIGHT = 285,
    MAIN_DLG_ROW_TOP = 28,    // top of lane 1's row
    MAIN_DLG_ROW_PITCH = 27,  // each further lane this much lower
};

// The controls of the bottom bar that move up when fewer lanes are shown.
const std::vector<int>& MainBottomBarIds();

// Every control of the window, in creation (tab) order.
const std::vector<structControlDef>& MainDlgControlTable();
