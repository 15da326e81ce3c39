// What the program tells the X window manager beyond what Qt says for it:
// the window of another program that has the keys (and giving them back to
// it), the program's own requests to activate its windows, and whose window
// one of the program's windows is while it stands.
// Without an X server (offscreen tests, another platform) nobody else has
// the keys and nothing is told.
#pragma once

class QWidget;
class QWindow;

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
// Tells the window manager that pWindow (shown) stands for pOwner
// (WM_TRANSIENT_FOR), or, with a null pOwner, for no window: the window
// manager then minimises it alone. Qt says it again when it shows the
// window anew.
void TellWindowManagerOwner(QWidget* pWindow, QWindow* pOwner);
