// The ids of the main window's controls, by which the main-window surface
// (MainWindowSurface.h) is keyed: the title area, the header row, the bottom
// bar and each lane's row. The window's template (control table and layout,
// Dialogs/Logic/MainWindow/MainDlgTemplate.h) builds on them.
#pragma once

enum : int {
    MAIN_DLG_LANES = 8,  // lane rows of the window, lanes 0-7
};

enum : int {
    // Title area
    IDC_TITLE_BACKGROUND = 1041,
    IDC_CLASS = 1207,
    IDC_HEAT = 1206,
    IDC_EVENT_TITLE = 1029,
    IDC_RACE_STATE = 1103,
    IDC_RACE_CLOCK = 1044,
    IDC_AMPM = 1391,
    IDC_TRACK_RECORD = 1226,
    IDC_SIM_ON_UNUSED = 1130,
    // Header row
    IDC_HEADER_BACKGROUND = 1406,
    IDC_HEADER_LANE = 1155,
    IDC_HEADER_NAME = 1156,
    IDC_HEADER_POSITION = 1157,
    IDC_HEADER_LAPS = 1158,
    IDC_HEADER_TOTAL = 1159,
    IDC_HEADER_LAPTIME = 1160,
    IDC_HEADER_BEST = 1161,
    IDC_ERASE_ALL_RECORDS = 1114,
    // Bottom bar
    IDC_BOTTOM_BACKGROUND = 1042,
    IDC_RACE_SETUP = 1048,
    IDC_ENTRY = 1096,
    IDC_RESULT = 1049,
    IDC_START = 1045,
    IDC_PAUSE = 1046,
    IDC_WARMUP = 1047,
    IDC_WARMUP_SOUND = 1095,
    IDC_HELP_BUTTON = 1097,
    IDC_FACEBOOK = 1128,
    IDC_RESET = 1050,
    IDC_MESSAGE = 1137,
    IDC_ZONE_CORRECTION = 1232,
    IDC_BYE_ROUND = 1233,
    IDC_RACE_HISTORY = 1131,
    IDC_TRACK = 1099,
    IDC_SIM_ON = 1098,
    IDC_SIM_SETTINGS = 1129,
    IDC_MANUAL_LAP_CORRECTION = 1101,
    IDC_TRACK_TEST = 1100,
    IDC_MAIN_LIST = 1323,
};

// The ids of one lane's controls (lane 0-7).
struct structMainLaneIds
{
    int nRow, nNumber, nName, nPosition, nLaps, nTotal, nLapList, nLapTime, nBest, nRecord;
    int nCancelBest, nEraseRecord, nSimulation;
};
const structMainLaneIds& MainLaneIds(int nLane);
