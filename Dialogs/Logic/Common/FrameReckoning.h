// The frame to reckon a window placement with (ResizableLayout.h). The
// window manager tells a window its frame only once it has framed the
// window, after the window was shown; until then the frame of the program's
// last framed window stands in (the window manager frames the program's
// windows alike), and before any window was framed, no frame. A window
// placed with a stand-in is placed again with its own frame once that is
// known, when the two differ.
#pragma once

#include "Dialogs/Logic/Common/ResizableLayout.h"

class CFrameReckoning
{
public:
    // A framed window's own frame, kept for the windows after it.
    void Learn(const structFrameMargins& frame);
    // The frame for a window: its own when known, else the stand-in.
    structFrameMargins For(bool bOwnKnown, const structFrameMargins& own) const;
    bool HasLearned() const { return m_bLearned; }
    void Forget();

private:
    structFrameMargins m_learned;
    bool m_bLearned = false;
};
// The program's one reckoning.
CFrameReckoning& FrameReckoning();
