/*
 * Builds the main window's control table once. Each entry gives a control id, its kind, a position
 * and size, a numeric value, a caption or null, and style flags. Entries are listed in drawing
 * order: title area and header row, then twelve controls for each lane taken from MainLaneIds, the
 * bottom bar, the lanes' simulation buttons and the bottom bar's second row. MainDlgControlTable
 * caches the table in a function-local static. MainBottomBarIds is a separate fixed id list, not
 * derived from the table.
 */
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"

namespace {
using K = EControlKind;

std::vector<structControlDef> BuildTable()
{
    // Title fields run left to right across the 450-unit width: class and heat stacked at x 1,
    // then event title at 116, race state at 310, clock at 372 and the AM/PM field at 442.
    std::vector<structControlDef> t = {
        // Title area (y 0 to 19). Backgrounds come first so that the fields
        // on them are drawn above.
        {IDC_TITLE_BACKGROUND, K::LargeField, 0, 0, 450, 20, 0, "", 0},
        {IDC_CLASS, K::LargeField, 1, 1, 112, 9, 0, "", BXS_VCENTER},
        {IDC_HEAT, K::LargeField, 1, 10, 112, 9, 0, "", BXS_VCENTER},
        {IDC_EVENT_TITLE, K::LargeField, 116, 1, 188, 18, 0, "", BXS_VCENTER},
        {IDC_RACE_STATE, K::LargeField, 310, 1, 56, 18, 0, "", BXS_VCENTER},
        {IDC_RACE_CLOCK, K::LargeField, 372, 1, 69, 18, 0, "", BXS_VCENTER},
        {IDC_AMPM, K::LargeField, 442, 1, 8, 18, 0, "", 0},
        {IDC_SIM_ON_UNUSED, K::PushButton, 0, 0, 1, 1, 0, "Sim On", BXS_HIDDEN},
        // Header row (y 20).
        {IDC_HEADER_BACKGROUND, K::LargeField, 0, 20, 450, 8, 0, "", 0},
        {IDC_HEADER_LANE, K::LargeField, 1, 20, 23, 8, 16, nullptr, 0},
        {IDC_HEADER_NAME, K::LargeField, 24, 20, 59, 8, 17, nullptr, 0},
        {IDC_HEADER_POSITION, K::LargeField, 84, 20, 37, 8, 18, nullptr, 0},
        {IDC_HEADER_LAPS, K::LargeField, 121, 20, 57, 8, 19, nullptr, 0},
        {IDC_HEADER_TOTAL, K::LargeField, 183, 20, 62, 8, 20, nullptr, 0},
        {IDC_HEADER_LAPTIME, K::LargeField, 248, 20, 58, 8, 21, nullptr, 0},
        {IDC_HEADER_BEST, K::LargeField, 313, 20, 54, 8, 23, nullptr, 0},
        {IDC_TRACK_RECORD, K::PushButton, 372, 20, 70, 8, 24, nullptr, 0},
        {IDC_ERASE_ALL_RECORDS, K::PushButton, 442, 20, 8, 8, 0, ">", 0},
    };
    // Lane rows: lane 1 at y 28, each further lane 27 units lower.
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        // MainLaneIds(i) supplies the ids for lane i, so adding a lane needs ids there as well as
        // a larger MAIN_DLG_LANES.
        const structMainLaneIds& ids = MainLaneIds(i);
        const int y = MAIN_DLG_ROW_TOP + i * MAIN_DLG_ROW_PITCH;
        // Each row's background is 26 high. Fields are inset one unit top and bottom (y+1 to
        // y+25), and the 10-high buttons at y+8 sit centred, since 8 + 5 = 13, half of 26. The lap
        // list spans x 179 to 308, covering the total and lap-time fields together, and starts
        // hidden.
        AppendRows(t, {
            {ids.nRow, K::LargeField, 0, y, 450, 26, 0, "", 0},
            {ids.nNumber, K::LargeField, 1, y + 1, 16, 24, 0, "", BXS_VCENTER},
            {ids.nName, K::LargeField, 17, y + 1, 80, 24, 0, "", BXS_BOLD},
            {ids.nPosition, K::LargeField, 97, y + 1, 17, 24, 0, "", BXS_VCENTER},
            {ids.nLaps, K::LargeField, 114, y + 1, 64, 24, 0, "", BXS_VCENTER},
            {ids.nTotal, K::LargeField, 179, y + 1, 64, 24, 0, "", BXS_VCENTER},
            {ids.nLapList, K::LargeField, 179, y + 1, 129, 24, 0, "", BXS_BOLD | BXS_HIDDEN},
            {ids.nLapTime, K::LargeField, 244, y + 1, 64, 24, 0, "", BXS_VCENTER},
            // The best-lap and track-record fields end where the lane's "<" and
            // ">" buttons begin, so no text runs under a button.
            {ids.nBest, K::LargeField, 309, y + 1, 59, 24, 0, "", BXS_VCENTER},
            {ids.nRecord, K::LargeField, 376, y + 1, 66, 24, 0, "", BXS_BOLD},
            {ids.nCancelBest, K::PushButton, 368, y + 8, 8, 10, 0, "<", 0},
            {ids.nEraseRecord, K::PushButton, 442, y + 8, 8, 10, 0, ">", 0},
        });
    }
    // Bottom bar (y 243 to 284).
    AppendRows(t, {
        {IDC_BOTTOM_BACKGROUND, K::GroupBox, 0, 243, 450, 42, 0, "", 0},
        {IDC_RACE_SETUP, K::PushButton, 3, 247, 48, 18, 25, nullptr, 0},
        {IDC_ENTRY, K::PushButton, 53, 247, 52, 18, 26, nullptr, 0},
        {IDC_RESULT, K::PushButton, 107, 247, 40, 18, 27, nullptr, 0},
        {IDC_START, K::ColorButton, 149, 247, 48, 18, 42, nullptr, 0},
        {IDC_PAUSE, K::PushButton, 199, 247, 48, 18, 28, nullptr, BXS_DEFAULT},
        {IDC_WARMUP, K::PushButton, 249, 247, 40, 9, 29, nullptr, 0},
        {IDC_WARMUP_SOUND, K::PushButton, 249, 256, 40, 9, 426, nullptr, 0},
        {IDC_HELP_BUTTON, K::ColorButton, 291, 247, 34, 18, 4, nullptr, 0},
        {IDC_FACEBOOK, K::PushButton, 327, 247, 34, 18, 614, nullptr, 0},
        {IDC_RESET, K::ColorButton, 363, 247, 40, 18, 30, nullptr, 0},
    });
    // The lanes' simulation buttons, four to a row.
    static const char* const s_arrNumbers[MAIN_DLG_LANES] = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        // Four buttons per row, 11 units apart. For lane index 5, x = 405 + 1 * 11 = 416 and y =
        // 247 + 1 * 9 = 256. The fourth column ends at 405 + 33 + 10 = 448, inside the 450 width.
        const int x = 405 + (i % 4) * 11;
        const int y = 247 + (i / 4) * 9;
        // The two rows (y 247 and 256, each 8 high) end at 264, above the second bar row at 266.
        // The buttons start hidden.
        AppendRows(t, {{MainLaneIds(i).nSimulation, K::ColorButton, x, y, 10, 8, 0, s_arrNumbers[i], BXS_HIDDEN}});
    }
    AppendRows(t, {
        // The second row is high enough for the two-line captions ("Zone\ncorrection", "Sim\nOn").
        {IDC_MESSAGE, K::LargeField, 3, 266, 116, 18, 0, "", BXS_HIDDEN},
        {IDC_BYE_ROUND, K::PushButton, 121, 266, 76, 18, 364, nullptr, BXS_HIDDEN},
        {IDC_RACE_HISTORY, K::ColorButton, 199, 266, 46, 18, 664, nullptr, 0},
        {IDC_MANUAL_LAP_CORRECTION, K::PushButton, 247, 266, 76, 18, 484, nullptr, 0},
        {IDC_TRACK_TEST, K::PushButton, 325, 266, 40, 18, 33, nullptr, 0},
        {IDC_ZONE_CORRECTION, K::ColorButton, 367, 266, 36, 18, 31, nullptr, BXS_HIDDEN | BXS_MULTILINE},
        {IDC_TRACK, K::PushButton, 404, 266, 20, 18, 57, nullptr, BXS_HIDDEN},
        {IDC_SIM_ON, K::ColorButton, 425, 266, 15, 18, 48, nullptr, BXS_HIDDEN | BXS_MULTILINE},
        {IDC_SIM_SETTINGS, K::PushButton, 442, 266, 8, 18, 0, "*", BXS_HIDDEN},
        // The list that serves printing; never shown.
        {IDC_MAIN_LIST, K::ListCtrl, 0, 0, 100, 50, 0, nullptr, BXS_HIDDEN},
    });
    // The table is returned by value and copied into the static only once.
    return t;
}
}  // namespace

const std::vector<int>& MainBottomBarIds()
{
    // The list is created on the first call and the same vector is returned afterwards. Ids here
    // are not checked against the table.
    static const std::vector<int> s_ids = {
        IDC_BOTTOM_BACKGROUND, IDC_RACE_SETUP, IDC_ENTRY, IDC_RESULT, IDC_START, IDC_PAUSE, IDC_WARMUP,
        IDC_WARMUP_SOUND, IDC_HELP_BUTTON, IDC_RESET, IDC_FACEBOOK, IDC_MESSAGE, IDC_ZONE_CORRECTION, IDC_BYE_ROUND,
        1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094, IDC_TRACK, IDC_SIM_ON, IDC_SIM_SETTINGS,
        IDC_MANUAL_LAP_CORRECTION, IDC_TRACK_TEST, IDC_RACE_HISTORY};
    return s_ids;
}

const std::vector<structControlDef>& MainDlgControlTable()
{
    // A function-local static is initialised once, even under concurrent first calls. Callers get
    // a reference that stays valid for the rest of the program.
    static const std::vector<structControlDef> s_table = BuildTable();
    return s_table;
}
