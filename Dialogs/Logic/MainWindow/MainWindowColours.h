// The main window's own colours (COLORREF values, ColorRef.h),
// for its logic, its tick and its commands.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"

enum : COLORREF {
    CLR_MAIN_TITLE = 0xA4A4A4,
    CLR_MAIN_HEADER = 0xF0F0F0,
    CLR_MAIN_REST = 0xC8C8C8,
    CLR_MAIN_GLOW = 0x99FFCC,
    CLR_MAIN_TIME = 0xABCEB5,
    CLR_MAIN_INVALID = 0x0000FF,
    CLR_MAIN_NEW_RECORD = 0x0DF22F,
    CLR_MAIN_RED_FLAG = 0x5E66E5,
    CLR_MAIN_RESTART = 0x28FFFF,
    CLR_MAIN_HELP_FACE = 0xCCFFFF,
    CLR_MAIN_START_FACE = 0xCCFFCC,
    CLR_MAIN_RESET_FACE = 0xCCCCFF,
    CLR_MAIN_MESSAGE = 0xCC99FF,
    CLR_MAIN_HISTORY = 0xC8C8C8,
    CLR_MAIN_SIMULATION = 0x5E66E5,
    CLR_MAIN_ZONE_FACE = 0x00A5FF,
};
