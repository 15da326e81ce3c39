// Colours as the windows of this program name them: a 32-bit value holding
// red in the low byte, then green and blue (the classic COLORREF form).
// The Qt side turns them into QColor through one helper (BxColor.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int nRed, int nGreen, int nBlue)
{
    return static_cast<COLORREF>((nRed & 0xFF) | ((nGreen & 0xFF) << 8) | ((nBlue & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF clr) { return static_cast<int>(clr & 0xFF); }
constexpr int GetGValue(COLORREF clr) { return static_cast<int>((clr >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF clr) { return static_cast<int>((clr >> 16) & 0xFF); }

// The colour as web pages write it: "#rrggbb", lower-case hexadecimal.
inline std::string HtmlColour(COLORREF clr)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, "#%02x%02x%02x", GetRValue(clr), GetGValue(clr), GetBValue(clr));
    return sz;
}

// -1 given as a colour: follow the system's colour for that role.
constexpr COLORREF CLR_SYSTEM = 0xFFFFFFFFu;

// Faces of the dialog buttons.
constexpr COLORREF CLR_OK_FACE = RGB(204, 255, 204);          // OK, pale green
constexpr COLORREF CLR_CANCEL_FACE = RGB(255, 204, 204);      // Cancel, pale red
constexpr COLORREF CLR_HELP_FACE = RGB(255, 255, 204);        // Help, pale yellow
constexpr COLORREF CLR_PROMPT_OK_FACE = RGB(153, 255, 153);   // one-line prompts and most dialogs
constexpr COLORREF CLR_PROMPT_CANCEL_FACE = RGB(255, 153, 153);
constexpr COLORREF CLR_PROMPT_HELP_FACE = RGB(255, 255, 153);
// Heading items of the extended combo box.
constexpr COLORREF CLR_HEADING_ITEM = RGB(204, 153, 255);
