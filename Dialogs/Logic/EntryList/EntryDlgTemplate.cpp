/*
 * Builds the entry dialog's control table: one row per control with its id, kind, position and
 * size in dialog units, a number, a text, style flags and two anchor points. The rows are built on
 * the first call and kept for the life of the program. Only the grid pairs TOP_LEFT with
 * BOTTOM_RIGHT, so it is the one control that stretches. Every control below it keeps its size and
 * follows the bottom edge.
 */
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"

// Returns a function-local static, so every call returns a reference to the same vector and
// callers may keep it.
const std::vector<structControlDef>& EntryDlgControlTable()
{
    using K = EControlKind;
    // Given to the labels and colour buttons whose captions wrap onto two lines inside a height of
    // 18 or 22 units.
    constexpr unsigned ML = BXS_MULTILINE;
    // Everything below the grid moves with the bottom edge; the grid grows.
    constexpr structAnchorPoint B = BOTTOM_LEFT;
    // For the grid's top-left corner and the top row, which stay where they are when the dialog
    // grows.
    constexpr structAnchorPoint T = TOP_LEFT;
    // The bands fit the 348-unit height: the grid covers y 20 to 228, the group boxes start at 231
    // and end at 320, and the closing buttons sit at 326. The group boxes are 5 units apart (7 +
    // 138 = 145, next at 150). Moving a button means keeping it inside its group box's rectangle.
    static const std::vector<structControlDef> table = {
        {IDC_ENT_LIST, K::ListCtrl, 7, 20, 496, 208, 0, nullptr, 0, T, BOTTOM_RIGHT},
        // Top row: race type and heat, the US Nationals stage, other programs.
        {IDC_ENT_HEAT_LABEL, K::Label, 7, 6, 200, 10, 0, "", 0},
        {IDC_ENT_USN_STAGE, K::ComboBox, 212, 4, 110, 80, 0, nullptr, BXS_HIDDEN, T, NOANCHOR},
        {IDC_ENT_NOTEPAD, K::PushButton, 338, 3, 52, 14, 0, "Notepad", 0, T, NOANCHOR},
        {IDC_ENT_SPREADSHEET, K::PushButton, 394, 3, 52, 14, 545, nullptr, 0, T, NOANCHOR},
        {IDC_ENT_USER_PROGRAM, K::PushButton, 450, 3, 53, 14, 550, nullptr, 0, T, NOANCHOR},
        // Counts, maximum per heat, distribution key and marshals.
        {IDC_ENT_GROUP1, K::GroupBox, 7, 231, 138, 89, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_LABEL_ENTRIES, K::Label, 12, 242, 70, 9, 1, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_ENTRIES_COUNT, K::Edit, 84, 240, 30, 12, 0, "", BXS_READONLY, B, NOANCHOR},
        {IDC_ENT_LABEL_MAX_DRIVERS, K::Label, 12, 258, 70, 9, 3, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_MAX_DRIVERS, K::Edit, 84, 256, 30, 12, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_LABEL_DISTRIBUTION, K::Label, 12, 274, 70, 9, 2, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_DISTRIBUTION_KEY, K::Edit, 84, 272, 56, 12, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_LABEL_MIN_MARSHALS, K::Label, 12, 288, 70, 18, 701, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_MIN_MARSHALS, K::Edit, 84, 290, 30, 12, 0, "", 0, B, NOANCHOR},
        // Heats, lanes, tracks and ghosts.
        {IDC_ENT_GROUP2, K::GroupBox, 150, 231, 120, 89, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_ASSIGN_HEATS, K::ColorButton, 155, 241, 54, 22, 9, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_RANDOM, K::ColorButton, 213, 241, 54, 22, 8, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_ASSIGN_TRACKS, K::ColorButton, 155, 267, 54, 22, 714, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_MAKE_GHOSTS, K::PushButton, 213, 267, 40, 22, 700, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_GHOSTS_QUESTION, K::ColorButton, 255, 267, 12, 22, 0, "?", 0, B, NOANCHOR},
        {IDC_ENT_REMOTE_SETUP, K::ColorButton, 155, 293, 54, 22, 633, nullptr, ML, B, NOANCHOR},
        // Clearing, reset and the switch of race type.
        {IDC_ENT_GROUP3, K::GroupBox, 275, 231, 116, 89, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_CLEARALL, K::ColorButton, 280, 241, 52, 22, 6, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_CLEAR_BUT_NAME, K::ColorButton, 334, 241, 52, 22, 7, nullptr, ML, B, NOANCHOR},
        {IDC_ENT_RESET, K::PushButton, 280, 267, 52, 22, 30, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_GOQUAL, K::PushButton, 334, 267, 52, 22, 13, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_GORACE, K::PushButton, 334, 293, 52, 22, 14, nullptr, 0, B, NOANCHOR},
        // Files, catalogue, clipboard, printing and the guides.
        {IDC_ENT_GROUP4, K::GroupBox, 396, 231, 107, 89, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_SAVE, K::PushButton, 401, 241, 49, 14, 10, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_LOAD, K::PushButton, 452, 241, 47, 14, 11, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_CATALOG, K::PushButton, 401, 257, 98, 14, 5, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_TO_CLIPBOARD, K::PushButton, 401, 273, 44, 14, 424, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_FROM_CLIPBOARD, K::PushButton, 447, 273, 52, 14, 425, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_PRINT, K::PushButton, 401, 289, 49, 14, 472, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_LABEL_HELP, K::Label, 401, 306, 49, 9, 4, nullptr, BXS_RIGHT, B, NOANCHOR},
        {IDC_ENT_VIDEO, K::PushButton, 452, 303, 22, 14, 0, "", 0, B, NOANCHOR},
        {IDC_ENT_FBOOK, K::PushButton, 476, 303, 23, 14, 0, "", 0, B, NOANCHOR},
        // Closing.
        {IDC_ENT_OK, K::ColorButton, 7, 326, 60, 16, 43, nullptr, BXS_DEFAULT, B, NOANCHOR},
        {IDC_ENT_CANCEL, K::ColorButton, 72, 326, 60, 16, 12, nullptr, 0, B, NOANCHOR},
        {IDC_ENT_HELP, K::ColorButton, 137, 326, 60, 16, 4, nullptr, 0, B, NOANCHOR},
    };
    // The same table on every call, built once.
    return table;
}
