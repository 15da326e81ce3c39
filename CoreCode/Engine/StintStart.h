// The start of a stint as the lap counting sees it: the moment its lanes
// started afresh, on the program's clock (CWatch::GetTime). A stint starts
// at its power-on, after the start lights; a reset of the race starts the
// lanes afresh too. A passing that reached the program before that moment is
// none of the stint's laps, however late the window takes it up (passings of
// the intermission or the start lights queued behind a window that held the
// tick); while a start is under way (the start lights), none is yet.
#pragma once

#include <cstdint>

struct structStintStart
{
    bool bStarting = false;  // a start is under way: its moment is still to come
    bool bKnown = false;
    uint32_t nAt = 0;  // the program's time of the start

    // A start begins (the lights): no passing is the stint's until StartAt.
    void Begin()
    {
        bStarting = true;
        bKnown = false;
    }
    // The lanes start afresh at nAt.
    void StartAt(uint32_t nStartAt)
    {
        bStarting = false;
        bKnown = true;
        nAt = nStartAt;
    }
    // A passing that reached the program at nArrivedAt came before the start.
    bool IsBefore(uint32_t nArrivedAt) const
    {
        if (bStarting) return true;
        return bKnown && static_cast<int32_t>(nArrivedAt - nAt) < 0;
    }
};
