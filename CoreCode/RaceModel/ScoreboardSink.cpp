/*
 * Gives the scoreboard its shared behaviour: a default tick that empties the link outbox, export
 * of the board text to a file, and lookup of the running race's board.
 */
#include "CoreCode/RaceModel/ScoreboardSink.h"

#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/RaceModel/RaceState.h"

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
    // No running race, or a race without a board, yields the null scoreboard.
    IScoreboard* pBoard = RunningRace() ? RunningRace()->GetScoreboard() : nullptr;
    return pBoard ? *pBoard : s_null;
}
