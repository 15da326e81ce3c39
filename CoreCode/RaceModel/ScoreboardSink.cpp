#include "CoreCode/RaceModel/ScoreboardSink.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"

#include <cstdint>

void DiscardLinkMessages()
{
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    while (std::uint8_t* pMessage = pOutbox->PopMessage()) pOutbox->FreeMessage(pMessage);
}

void IScoreboard::ScoreboardTimerTick()
{
    // Nobody reads the link messages: drop them so the queue cannot grow.
    DiscardLinkMessages();
}

bool IScoreboard::ExportScoreBoard(const std::string& strPath)
{
    return WriteTextFile(strPath, GetScoreBoardText(), false);
}

IScoreboard& Scoreboard()
{
    static CNullScoreboard s_null;
    return g_pEngine && g_pEngine->m_pScoreboard ? *g_pEngine->m_pScoreboard : s_null;
}
