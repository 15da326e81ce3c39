// The last 50 chat lines of the instance link, for the chat window.
#pragma once

#include "Network/Link/LogRing.h"

#include <string>

// GUI thread only.
class CChatLog
{
public:
    static CChatLog* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CChatLog* PeekInstance() { return s_pInstance; }
    static void DestroyInstance();

    void Add(const std::string& strLine);
    std::string GetLastLines(int n) { return m_ring.GetLastLines(n); }
    bool HasNewLines() const { return m_ring.HasNewLines(); }

private:
    CLogRing m_ring;
    static CChatLog* s_pInstance;
};
