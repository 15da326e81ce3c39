// The scoreboard window as the engine and the race formats reach it. The
// main window owns the real scoreboard and hands it to the engine
// (CEngine::m_pScoreboard); until then the null scoreboard drops everything.
#pragma once

class IScoreboard
{
public:
    virtual ~IScoreboard() = default;
    // Builds and posts the record of one lane (0-7) from its lane record.
    virtual void SendLaneRecord(int nLane, bool bFinal) = 0;
    // Posts one reset record: entry below 1 removes every row of this copy.
    virtual void ResetScoreBoard_2(int nEntry) = 0;
};

class CNullScoreboard : public IScoreboard
{
public:
    void SendLaneRecord(int, bool) override {}
    void ResetScoreBoard_2(int) override {}
};

// The engine's scoreboard, or the null scoreboard when it has none.
IScoreboard& Scoreboard();
