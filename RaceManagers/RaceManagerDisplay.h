// What the formats' main displays set the same way.
#pragma once

class IMainWindowSurface;

// The heat field (the format's name) and the buttons: WarmUp and w/sound
// disabled, zone correction and bye round hidden, Start enabled with its
// caption (a dictionary number), Reset.
void SetupMainButtons(IMainWindowSurface* pMain, int nStartText);
