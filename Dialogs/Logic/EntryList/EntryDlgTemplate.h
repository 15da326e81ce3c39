// The entry and qualifying dialog's template (153): its size in dialog
// units, the ids of its controls and the control table.
#pragma once

#include "Dialogs/Logic/Common/ControlTable.h"

#include <vector>

enum : int {
    IDD_ENTRY_DLG = 153,
    ENTRY_DLG_WIDTH = 510,
    ENTRY_DLG_HEIGHT = 348,
};

enum : int {
    IDC_ENT_OK = 1,
    IDC_ENT_CANCEL = 2,
    IDC_ENT_CLEARALL = 3,
    IDC_ENT_CLEAR_BUT_NAME = 4,
    IDC_ENT_GOQUAL = 5,
    IDC_ENT_RANDOM = 6,
    IDC_ENT_GORACE = 7,
    IDC_ENT_ASSIGN_HEATS = 8,
    IDC_ENT_RESET = 9,
    IDC_ENT_ASSIGN_TRACKS = 10,
    IDC_ENT_LIST = 1105,
    IDC_ENT_SAVE = 1106,
    IDC_ENT_LOAD = 1107,
    IDC_ENT_CATALOG = 1108,
    IDC_ENT_TO_CLIPBOARD = 1109,
    IDC_ENT_FROM_CLIPBOARD = 1110,
    IDC_ENT_PRINT = 1111,
    IDC_ENT_DISTRIBUTION_KEY = 1143,
    IDC_ENT_MAX_DRIVERS = 1145,
    IDC_ENT_MIN_MARSHALS = 1146,
    IDC_ENT_ENTRIES_COUNT = 1147,
    IDC_ENT_LABEL_ENTRIES = 1152,
    IDC_ENT_LABEL_DISTRIBUTION = 1153,
    IDC_ENT_LABEL_MAX_DRIVERS = 1154,
    IDC_ENT_HEAT_LABEL = 1165,
    IDC_ENT_HELP = 1186,
    IDC_ENT_MAKE_GHOSTS = 1187,
    IDC_ENT_GROUP1 = 1218,
    IDC_ENT_GROUP2 = 1219,
    IDC_ENT_NOTEPAD = 1226,
    IDC_ENT_USER_PROGRAM = 1227,
    IDC_ENT_VIDEO = 1228,
    IDC_ENT_FBOOK = 1229,
    IDC_ENT_GROUP3 = 1336,
    IDC_ENT_SPREADSHEET = 1385,
    IDC_ENT_REMOTE_SETUP = 1461,
    IDC_ENT_GHOSTS_QUESTION = 1468,
    IDC_ENT_LABEL_MIN_MARSHALS = 1475,
    IDC_ENT_GROUP4 = 1476,
    IDC_ENT_LABEL_HELP = 1495,
    IDC_ENT_USN_STAGE = 1560,
};

// One row per control of the dialog, in tab order. The grid comes first;
// its row gives the grid's place (the dialog puts its own list window there).
const std::vector<structControlDef>& EntryDlgControlTable();
