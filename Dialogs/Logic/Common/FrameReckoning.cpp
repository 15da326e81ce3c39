#include "Dialogs/Logic/Common/FrameReckoning.h"

void CFrameReckoning::Learn(const structFrameMargins& frame)
{
    m_learned = frame;
    m_bLearned = true;
}

structFrameMargins CFrameReckoning::For(bool bOwnKnown, const structFrameMargins& own) const
{
    if (bOwnKnown) return own;
    // Before anything is learned, the result is a default-constructed frame.
    return m_bLearned ? m_learned : structFrameMargins{};
}

void CFrameReckoning::Forget()
{
    m_learned = structFrameMargins{};
    m_bLearned = false;
}

CFrameReckoning& FrameReckoning()
{
    static CFrameReckoning s_reckoning;
    return s_reckoning;
}
