// What the program tells the X window manager beyond what Qt says for it:
// the window of another program that has the keys (and giving them back to
// it), and the program's own requests to activate its windows.
// Without an X server (offscreen tests, another platform) nobody else has
// the keys and nothing is told.
#pragma once

class QWidget;

// The window of another program that has the keys now, as the window
// manager tells it; 0 when the program or nobody has them, or there is no
// window manager to ask.
unsigned long ActiveWindowOfAnotherProgram();
// Asks the window manager to give the keys back to that window of another
// program; false when it is no longer shown (closed, minimised) or cannot
// be asked.
bool GiveKeysToAnotherProgram(unsigned long nWindow);
// Whether an event of the X server (as Qt's native event filters see it) is
// the program's own request to activate pWindow coming back to it: Qt takes
// that for the keys having come, though the window manager may not give
// them.
bool IsOwnActivationRequest(const void* pXcbEvent, const QWidget* pWindow);
