// Queued practice (race type 2): timed practice periods driven from a queue
// of drivers. A driver joins by scanning his QR code at the companion
// scanner (the text is his name); the queue is the entry list in list
// order. Between two periods the queue moves on by one: the driver at its
// head leaves, everyone on track moves up one lane and the next waiting
// driver takes the lowest lane, so each driver drives one period on every
// lane, lowest to highest.
//
// Queue entries: Driver is the name ("-" fills an empty place, "=> " marks a
// driver who has finished); Comment is empty while waiting, "Running-n" on
// lane n, "Done" when finished; Lane is "1" for a scanned driver; BestTime is
// the best lap of the entry's last period.
//
// The race-control hot keys are off in this format, and the scoreboard keeps
// the queue's order.
#pragma once

#include "RaceManagers/RaceManagerBase.h"

#include <string>

class CRaceManagerQueuedPractice : public CRaceManagerBase
{
public:
    // Starts the companion QR scanner unless it runs already.
    CRaceManagerQueuedPractice();

    void SetupMainDisplay(IMainWindowSurface* pMain) override;
    int EndOfStint() override;
    void AfterEndOfStint(IMainWindowSurface* pMain) override;
    double StartRaceClock() override;
    void AnnounceEndOfStint() override;
    bool FillScoreboardRecord(int nEntry, structScoreboardRecord* pRecord) override;
    void OnQRCodeScanned(const std::string& strText) override;
    bool SendsLaneRecords() override;
    bool IsPractice() override;
    bool SortsScoreboard() override;
    bool IsResultInLaps() override;
    bool ResetsToFreePractice() override;
    bool KeepsEntryAndResultEnabled() override;
    bool RanksByBestLapTime() override;
    bool UsesTimeListLayout() override;
    bool SuppressesHotKeys() override;

    // Appends a scanned driver to the queue (bell), or refuses the text with
    // the buzzer: a name already waiting or driving, a text that is empty
    // once control characters and outer blanks are gone, a text that looks
    // like one of the queue's own marks, or a full entry list. True when
    // the driver was appended.
    bool AddToQueue(const std::string& strText);
    // Retires the head once its period is over and puts the next drivers on
    // the lanes, the earliest waiting driver on the highest lane.
    void AdvanceQueue();
    // The main window's message area names the driver who stands by next.
    void ShowStandby();

    // The main window of the last display set-up (null before it).
    IMainWindowSurface* pMainDlg = nullptr;

private:
    // A period has ended since the last display set-up: the next one retires
    // the head. Any other rebuild of the display keeps the assignment.
    bool m_bPeriodEnded = false;
};
