// Recording fakes of the main tick's seams: a window whose fields keep their
// texts and colours, an engine-and-format side and race-control services that
// log every call, and a timer whose handles the test reads. Header-only so the
// benchmarks can use them too.
#pragma once

#include "CoreCode/Foundation/Util.h"
#include "Dialogs/Logic/MainWindow/MainTick.h"

#include <functional>

#include <map>
#include <string>
#include <vector>

// The ids of a lane's fields in the main window.
inline const structMainLaneIds& FakeLaneIds(int nLane)
{
    // Forwards to the window's own lane id table, so the fields this fake records are keyed by the
    // same ids the tick writes to.
    return MainLaneIds(nLane);
}

// The window side of the tick. Each field write lands in the fields map, keyed by control id.
// Window actions that are not field writes are appended as text to log, in call order, so a test
// can check both what each field shows and the order of the tick's actions.
class CFakeTickView : public IRaceControlView
{
public:
    // All-ones colours and a state of -1 mark a field as never set, so a test can tell an
    // untouched field from one set to black or to state 0.
    struct structField
    {
        std::string strText;
        COLORREF clrBk = 0xFFFFFFFFu, clrText = 0xFFFFFFFFu;
        int nState = -1;
        int nTextChanges = 0;
    };
    // Writing through operator[] creates the field entry when the id is new.
    void SetControlState(int nId, int nCode) override { fields[nId].nState = nCode; }
    bool IsControlVisible(int nId) const override
    {
        auto it = fields.find(nId);
        // A field counts as visible only after a positive state was set on it; an unknown id,
        // state 0 and the unset -1 all read as hidden.
        return it != fields.end() && it->second.nState > 0;
    }
    void SetText(int nId, const std::string& s) override
    {
        fields[nId].strText = s;
        // Counted on every call, even when the text is unchanged, so a test can see repeated
        // writes of the same text.
        ++fields[nId].nTextChanges;
    }
    std::string GetText(int nId) const override
    {
        auto it = fields.find(nId);
        // Looks the id up without inserting it, so reading an unknown id gives an empty text and
        // adds no field.
        return it == fields.end() ? std::string() : it->second.strText;
    }
    // As in the window, only display fields and coloured buttons have a
    // background to set; any other id keeps none.
    void SetBkColor(int nId, COLORREF clr) override
    {
        if (TakesBackground(nId)) fields[nId].clrBk = clr;
    }
    static bool TakesBackground(int nId)
    {
        // Scans the whole control table on each call and uses the first row with the id; an id
        // missing from the table keeps no background.
        for (const structControlDef& row : MainDlgControlTable())
            if (row.nId == nId) return row.eKind == EControlKind::LargeField || row.eKind == EControlKind::ColorButton;
        return false;
    }
    // Unlike the background, a text colour is kept for any id.
    void SetTextColor(int nId, COLORREF clr) override { fields[nId].clrText = clr; }
    void SetSizing(int, int, int) override {}
    // Only repaints are counted; the fields themselves are already up to date.
    void UpdateData() override { ++nRepaints; }
    void ShowLapTime(int nLane, double d) override;
    bool DisplayPositions(bool bForce) override
    {
        // Only forced calls are logged, and the answer is always false, whatever is forced.
        if (bForce) log.push_back("DisplayPositions(1)");
        return false;
    }
    void DisplayTrackRecords() override { log.push_back("DisplayTrackRecords"); }
    void CalculateAndShowDistance(bool b) override { log.push_back(std::string("CalculateAndShowDistance(") + (b ? "1)" : "0)")); }
    void ShowBestTimeCancelButton(bool b) override { log.push_back(std::string("ShowBestTimeCancelButton(") + (b ? "1)" : "0)")); }
    void SetupMainDisplay() override { log.push_back("SetupMainDisplay"); }
    void OnButtonStop2(bool b) override;
    bool ResetFunction(bool bAll) override
    {
        log.push_back(std::string("ResetFunction(") + (bAll ? "1)" : "0)"));
        // The tick gets whatever answer the test put in bResetAnswer, true unless the test changes
        // it.
        return bResetAnswer;
    }
    void CompleteSetup(bool a, bool b) override
    {
        log.push_back(std::string("CompleteSetup(") + (a ? "1," : "0,") + (b ? "1)" : "0)"));
    }
    void TrackTestButtonEnable(bool b) override { log.push_back(std::string("TrackTestButtonEnable(") + (b ? "1)" : "0)")); }

    // Reads through operator[], so asking for an unknown id inserts a default field (state -1,
    // colours all ones).
    const structField& F(int nId) { return fields[nId]; }
    std::map<int, structField> fields;
    std::vector<std::string> log;
    int nRepaints = 0;
    bool bResetAnswer = true;
    std::function<void()> onStop2;
};

inline void CFakeTickView::ShowLapTime(int nLane, double d)
{
    // Goes through SetText, so the lane's lap-time field gets CUtil::FormatLapTime's text and its
    // change count rises by one.
    SetText(FakeLaneIds(nLane).nLapTime, CUtil::FormatLapTime(d));
}

inline void CFakeTickView::OnButtonStop2(bool b)
{
    log.push_back(std::string("OnButtonStop2(") + (b ? "1)" : "0)"));
    // The hook runs after the line is logged, so it already sees its own call in log.
    if (onStop2) onStop2();
}

// The engine-and-format side. Calls that change the race's course are logged with a "Core."
// prefix, and some of them then run a test hook. Polls and format timer ticks are only counted.
// Every query answers from a public flag the test sets.
class CFakeTickCore : public IRaceControlCore
{
public:
    // The count is raised before the hook runs, so onPoll sees this poll included in nPolls.
    void PollLanes() override { ++nPolls; if (onPoll) onPoll(); }
    void StartOfStint() override { log.push_back("Core.StartOfStint"); }
    // Answers nEndCode, which is 0 unless the test sets it.
    int EndOfStint() override { log.push_back("Core.EndOfStint"); return nEndCode; }
    void StartLanes() override { log.push_back("Core.StartLanes"); if (onStartLanes) onStartLanes(); }
    bool IsPowerOnState() override { return bPowerOn; }
    void OnTimerTick() override { ++nFormatTicks; }
    void AnnounceEndOfStint() override { log.push_back("Core.AnnounceEndOfStint"); }
    void AfterEndOfStint() override { log.push_back("Core.AfterEndOfStint"); if (onAfterEnd) onAfterEnd(); }
    void ShowLiveQualResult(int nEntry, const std::string& s) override
    {
        log.push_back("Core.ShowLiveQualResult(" + std::to_string(nEntry) + "," + s + ")");
    }
    std::string GetEndOfRaceText() override { return "RACE OVER"; }
    bool ShowsDistanceAtEnd() override { return bShowsDistanceAtEnd; }
    bool IsHeatRace() override { return bHeatRace; }
    bool UsesTimeListLayout() override { return bTimeList; }
    bool UsesPoints() override { return bUsesPoints; }
    bool ResendsLaneRecordsWhileRacing() override { return bResends; }
    bool SendsLaneRecords() override { return bSendsLaneRecords; }

    std::vector<std::string> log;
    int nPolls = 0, nFormatTicks = 0, nEndCode = 0;
    bool bPowerOn = false, bShowsDistanceAtEnd = false, bHeatRace = false, bTimeList = false, bUsesPoints = false;
    // bSendsLaneRecords is the one query flag that starts true.
    bool bResends = false, bSendsLaneRecords = true;
    std::function<void()> onPoll, onStartLanes, onAfterEnd;
};

// The race-control services. Each call is logged, and some calls keep the fake's flags in step.
// TrackCallStart and TrackCallEnd switch bTrackCall, which IsTrackCallActive reports. WarmUpEnd
// clears bWarmUp.
class CFakeTickServices : public IRaceControlServices
{
public:
    void TrackCallStart(int n) override { log.push_back("TrackCallStart(" + std::to_string(n) + ")"); bTrackCall = true; }
    void TrackCallEnd(int n) override { log.push_back("TrackCallEnd(" + std::to_string(n) + ")"); bTrackCall = false; }
    bool IsTrackCallActive() override { return bTrackCall; }
    int GetLastTrackCallSource() override { return nLastSource; }
    bool MustBeResetByRemote() override { return bRemoteOwns; }
    bool IsWarmUpActive() override { return bWarmUp; }
    void WarmUpEnd() override { log.push_back("WarmUpEnd"); bWarmUp = false; }
    void NotifyGo() override { log.push_back("NotifyGo"); }
    void NotifyStop() override { log.push_back("NotifyStop"); }
    void NotifyCode4() override { log.push_back("NotifyCode4"); }
    void SetSimRestart() override
    {
        log.push_back("SetSimRestart");
        // The default form runs only when bRealSimRestart is set; otherwise the call is just
        // logged.
        if (bRealSimRestart) IRaceControlServices::SetSimRestart();
    }
    // With bRealPower set, the power state comes from the default form, and nPowerState is
    // ignored.
    int GetPowerState() override { return bRealPower ? IRaceControlServices::GetPowerState() : nPowerState; }
    void PowerOff(uint8_t nMask, int nState) override
    {
        log.push_back("PowerOff(" + std::to_string(nMask) + "," + std::to_string(nState) + ")");
        // nPowerState is cleared even in real mode, where GetPowerState no longer reads it.
        nPowerState = 0;
        if (bRealPower) IRaceControlServices::PowerOff(nMask, nState);
    }
    void SendLaneRecord(int nLane, bool bFinal) override
    {
        log.push_back("SendLaneRecord(" + std::to_string(nLane) + (bFinal ? ",1)" : ",0)"));
    }
    void ScoreboardTimerTick() override
    {
        ++nScoreboardTicks;
        // Always forwards to the default form after counting, so the real scoreboard tick still
        // runs.
        IRaceControlServices::ScoreboardTimerTick();
    }
    void AutoSave() override { log.push_back("AutoSave"); }
    void AutoPrint() override { log.push_back("AutoPrint"); }
    void AutoPublish(int nHeat, bool b) override
    {
        log.push_back("AutoPublish(" + std::to_string(nHeat) + (b ? ",1)" : ",0)"));
    }
    void PlayRaceStartAnnouncement() override { log.push_back("PlayRaceStartAnnouncement"); }
    void WriteHistoryEvent(const std::string& s, double) override { log.push_back("History(" + s + ")"); }
    int64_t GetCalendarTime() override { return nCalendar; }
    void ShowNonModalMessage(const std::string& s) override { messages.push_back(s); }

    std::vector<std::string> log, messages;
    bool bTrackCall = false, bRemoteOwns = false, bWarmUp = false;
    bool bRealPower = false;  // power state and switching through the real relays
    bool bRealSimRestart = false;  // the simulation's restart through the default form
    int nLastSource = -1, nPowerState = 0, nScoreboardTicks = 0;
    // A fixed calendar time, so anything stamped with it comes out the same on every run.
    int64_t nCalendar = 1765700000;
};

// Handles start at 101 and rise by one with each SetTimer: the first call gives 101, the second
// 102. KillTimer only logs, so nArmed counts every arming and never goes down.
class CFakeTickTimer : public ITickTimer
{
public:
    unsigned SetTimer(int nId, int nMs) override
    {
        log.push_back("Set(" + std::to_string(nId) + "," + std::to_string(nMs) + ")");
        ++nArmed;
        return ++nNext;
    }
    // Any handle is accepted, including one never issued.
    void KillTimer(unsigned nHandle) override { log.push_back("Kill(" + std::to_string(nHandle) + ")"); }
    std::vector<std::string> log;
    unsigned nNext = 100;
    int nArmed = 0;
};
