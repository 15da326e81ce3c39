// While the program waits for another program, the GUI thread keeps its event
// loop running: the race tick goes on and the windows repaint, while input to
// them is held back, as under a modal dialog. Off the GUI thread it sleeps.
#pragma once

#include "CoreCode/Desktop/WaitPump.h"

class CQtWaitPump : public IWaitPump
{
public:
    void Pump(int nMilliseconds) override;
};
