// Recording fakes of what a race format writes to: the main window's control
// surface (every call as a line of text, and the last text, state and
// colours of each control) and the scoreboard seam.
#pragma once

#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "RaceManagers/MainWindowSurface.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The control surface a race format writes to. Calls keeps each recorded call as a line of text in
// order, and the maps keep the last text, state and colours per id. Colours appear only in their
// maps, never in calls, and ShowBestTimeCancelButton is recorded nowhere.
class CRecordingSurface : public IMainWindowSurface
{
public:
    void SetControlState(int nId, int nCode) override
    {
        // For example, state 1 on id 12 logs "State 12 1" and overwrites any earlier state of id
        // 12.
        calls.push_back(CUtil::FormatC("State %d %d", nId, nCode));
        states[nId] = nCode;
    }
    void SetControlText(int nId, const std::string& s) override
    {
        calls.push_back(CUtil::FormatC("Text %d %s", nId, s.c_str()));
        texts[nId] = s;
    }
    // A control never given text reads as an empty string.
    std::string GetControlText(int nId) override
    {
        auto it = texts.find(nId);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetTextColour(int nId, COLORREF c) override { textColours[nId] = c; }
    void SetBackColour(int nId, COLORREF c) override { backColours[nId] = c; }
    void EnableZoneCorrection(bool b) override { calls.push_back(b ? "ZoneCorrection on" : "ZoneCorrection off"); }
    void ShowBestTimeCancelButton(bool) override {}
    void SetFieldSizing(int nId, int nRows, int nFit) override
    {
        calls.push_back(CUtil::FormatC("Sizing %d %d %d", nId, nRows, nFit));
    }
    void LetRaceManagerDisplayName(const std::string& s, int nLane) override
    {
        calls.push_back(CUtil::FormatC("Name %d %s", nLane, s.c_str()));
    }
    // The flag shows only in the text: "Stop2 show" for true, plain "Stop2" for false.
    void OnButtonStop2(bool b) override { calls.push_back(b ? "Stop2 show" : "Stop2"); }
    void SetHeatAndClassButtons(bool b) override
    {
        calls.push_back(b ? "HeatAndClass on" : "HeatAndClass off");
        bHeatAndClassButtons = b;
    }
    // Recorded; the test decides what starting means (the tick's GoStart).
    void GoStart() override
    {
        calls.push_back("GoStart");
        // Logged before the hook runs, so whatever onGoStart does is recorded after "GoStart".
        if (onGoStart) onGoStart();
    }

    int State(int nId) const
    {
        auto it = states.find(nId);
        // A control whose state was never set reads -1.
        return it == states.end() ? -1 : it->second;
    }
    std::vector<std::string> calls;
    std::map<int, std::string> texts;
    std::map<int, int> states;
    std::map<int, COLORREF> textColours, backColours;
    bool bHeatAndClassButtons = false;
    std::function<void()> onGoStart;
};

class CRecordingScoreboard : public IScoreboard
{
public:
    // The final flag is dropped, so a lane's interim and final records log alike.
    void SendLaneRecord(int nLane, bool) override { calls.push_back("Lane " + std::to_string(nLane)); }
    void ResetScoreBoard_2(int nEntry) override { calls.push_back("Reset " + std::to_string(nEntry)); }
    void InitScoreBoard() override { calls.push_back("Init"); }
    std::vector<std::string> calls;
};
