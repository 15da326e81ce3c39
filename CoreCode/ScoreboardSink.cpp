/*
 * Returns the engine's scoreboard, or a static null one while either is missing.
 */
#include "ScoreboardSink.h"

#include "Engine.h"

IScoreboard& Scoreboard()
{
    static CNullScoreboard s_null;
    return g_pEngine && g_pEngine->m_pScoreboard ? *g_pEngine->m_pScoreboard : s_null;
}
