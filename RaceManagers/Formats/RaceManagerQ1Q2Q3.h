// The qualification in three stages: every driver runs in Q1; the entry list
// is then sorted by the Q1 result and only its first QualMax2 entries run in
// Q2; after sorting those by the Q2 result, only the first QualMax3 run in Q3.
// Each stage runs as the qualification does (one driver at a time, the
// qualifying modes, bye runs, the pole line) with its own run length and its
// own result column (QualResult of stage 1, 2 or 3). Between stages a message
// window waits for the race director; dismissing it sets up the next stage.
// The stage is never stored apart from the results: it is derived from the
// entry list at every display set-up.
#pragma once

#include "RaceManagers/Formats/RaceManagerQualifying.h"

#include <memory>
#include <string>

class CMessageWindow;

class CRaceManagerQ1Q2Q3 : public CRaceManagerQualifying
{
public:
    // Closes an end-of-stage window that is still open.
    ~CRaceManagerQ1Q2Q3() override;

    // While an end-of-stage message is open: Start is disabled once, and the
    // next stage is set up when the message is dismissed.
    void OnTimerTick(IMainWindowSurface* pMain) override;
    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    void StartOfStint() override;
    // Stores the run's result; at the end of a stage sorts the stage, opens
    // its message and returns 2 (Q1, Q2) or 1 (Q3); otherwise 0.
    int EndOfStint() override;
    std::string GetStatusText() override;
    int GetNumberOfStints(int nHeat) override;
    std::string GetHtmlRowTag(int nRow) override;
    // Score rows of entries beyond the stage's limit are not posted.
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    std::string GetEndOfRaceText() override;
    int GetPrintFontSize() override { return 12; }
    void BuildResultPage(IResultPageSink* pResult) override;
    bool AccumulatesRounds() override { return false; }
    bool IsByeRoundRun() override { return m_bStageByeRound; }
    int GetNumberOfQualStages() override { return 3; }
    // The run length, the bye run, the result text of the driver on the
    // lane, the live pole and the zone correction come from the
    // qualification, for the current stage (its driver, result and pole).

    // Derives the stage (QualStage) and the stage flags from the entry list.
    void DetermineStage();
    // The qualification's next-driver search for the current stage.
    int FindStageDriver(int n);
    // The pole of the stage (the stage before while a new stage has no result).
    int FindStagePole();
    void ShowStagePole(IMainWindowSurface* pMain);
    // Shows the next driver of the stage; a new stage starts clean.
    void SetupStage(IMainWindowSurface* pMain);

    // The current stage, 1 to 3.
    static int Stage();
    // The number of entries admitted to a stage (signed: -1 admits none).
    static int StageLimit(int nStage);

    bool IsAllDone() const { return m_bAllDone; }
    bool IsNewStage() const { return m_bNewStage; }
    bool IsWaitingForMessage() const { return m_bWaitForMessage; }

protected:
    int FindRunner(int n) override { return FindStageDriver(n); }
    int ResultStage() override { return Stage(); }
    int PoleStage() override;
    long StageRunTime() override;

private:
    // The end-of-stage message window (replaced at the next end of a stage).
    std::shared_ptr<CMessageWindow> m_pStageMessage;
    bool m_bStageByeRound = false;
    bool m_bAllDone = false;
    bool m_bNewStage = false;
    int m_nEntries = 0;
    bool m_bWaitForMessage = false;
    bool m_bDisableStart = true;
};
