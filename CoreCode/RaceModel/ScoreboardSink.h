// The scoreboard as the engine, the race formats, the main window's tick and
// the checkpoint reach it. The main window owns the real scoreboard and hands
// it to the engine (CEngine::m_pScoreboard); until then, and after it is gone,
// the null scoreboard posts nothing, and its tick pops and frees every queued
// link message so that the queue never grows while nobody reads it.
#pragma once

#include <string>

class IScoreboard
{
public:
    virtual ~IScoreboard() = default;

    // ---- producers: each builds one record and posts it into the link
    // message queue when the race format accepts it
    // Builds and posts the record of one lane (0-7) from its lane record.
    virtual void SendLaneRecord(int nLane, bool bFinal) = 0;
    // Posts one reset record: entry below 1 removes every row of this copy.
    virtual void ResetScoreBoard_2(int nEntry) = 0;
    // Rebuilds the board's headings (race type, comments in use).
    virtual void UpdateAllScoreBoardHeadings() {}
    // A final row of the high-score list.
    virtual void SendHighScoreRecord(const std::string& /*strName*/, double /*dScore*/, int /*nBestLane*/,
                                     double /*dBestLap*/)
    {
    }
    // One row per entry of the entry list.
    virtual void InitScoreBoard() {}
    // Posts this track's configuration to linked copies and returns its text.
    virtual std::string BroadcastOurTrackConfiguration() { return std::string(); }

    // ---- the consumer of the link message queue
    // Once per main-window tick (GUI thread).
    virtual void ScoreboardTimerTick();
    // The checkpoint's extra tick just before it exports the board.
    virtual void CheckPointTimerTick() { ScoreboardTimerTick(); }

    // ---- the board as a text file (the checkpoint's copy of it)
    // Every row as 15 cells, each followed by a TAB, and CR LF per row (the
    // text below; empty without a board); false when the file could not be
    // written (the writer has told the user).
    bool ExportScoreBoard(const std::string& strPath);
    // The text such a file holds (empty without a board).
    virtual std::string GetScoreBoardText() const { return std::string(); }
    // Removes this copy's rows and posts one row per line of such a file;
    // false, and nothing posted, when the file cannot be opened. Without a
    // board nothing is read.
    virtual bool ImportScoreBoard(const std::string& /*strPath*/) { return false; }
};

class CNullScoreboard : public IScoreboard
{
public:
    void SendLaneRecord(int, bool) override {}
    void ResetScoreBoard_2(int) override {}
    void UpdateAllScoreBoardHeadings() override {}
};

// Pops and frees every message of the link message queue.
void DiscardLinkMessages();

// The engine's scoreboard, or the null scoreboard when it has none.
IScoreboard& Scoreboard();
