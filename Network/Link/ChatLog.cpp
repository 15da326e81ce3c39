/*
 * Creates the chat log on first use and blanks control characters in each added line before it
 * goes into the ring.
 */
#include "Network/Link/ChatLog.h"

CChatLog* CChatLog::s_pInstance = nullptr;

CChatLog* CChatLog::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CChatLog();
    return s_pInstance;
}

void CChatLog::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void CChatLog::Add(const std::string& strLine)
{
    m_ring.Add(BlankControlCharacters(strLine));
}
