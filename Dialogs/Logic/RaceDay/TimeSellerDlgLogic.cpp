#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceControl/LaneCountdown.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Timing/PowerRelay.h"

#include <algorithm>

namespace {
// Our own words for a time that cannot be read.
constexpr const char* INVALID_TIME_TEXT =
    "The time cannot be read.\nEnter minutes and seconds (for example 5:00), or seconds alone.";
}  // namespace

const structDlgTemplate& TimeSellerDlgTemplate()
{
    using K = EControlKind;
    static const structDlgTemplate s_template = [] {
        structDlgTemplate t{
            250, 176,
            {
                {IDC_SELL_SELECT_LABEL, K::Label, 10, 8, 110, 10, TXT_SELL_SELECT, nullptr, 0},
            }};
        // The lanes' captions name their colours; the window writes them.
        for (int i = 0; i < 8; ++i)
            AppendRows(t.arrControls, {{IDC_SELL_LANE1 + i, K::CheckBox, 10, 22 + 14 * i, 110, 12, 0, "", 0}});
        AppendRows(t.arrControls, {
            {IDC_SELL_ALL_LANES, K::CheckBox, 10, 138, 110, 12, TXT_SELL_ALL_LANES, nullptr, 0},
            {IDC_SELL_TIME_LABEL, K::Label, 135, 8, 105, 10, TXT_SELL_TIME, nullptr, 0},
            {IDC_SELL_TIME, K::Edit, 135, 20, 60, 13, 0, "", 0},
            {IDC_SELL_RESET, K::ColorButton, 200, 20, 40, 13, TXT_SELL_RESET, nullptr, 0},
        });
        const int arrIds[5] = {IDC_SELL_5MIN, IDC_SELL_10MIN, IDC_SELL_15MIN, IDC_SELL_30MIN, IDC_SELL_1HOUR};
        for (int i = 0; i < 5; ++i) {
            const int y = 40 + 18 * i;
            AppendRows(t.arrControls, {{arrIds[i], K::PushButton, 135, y, 105, 15, TXT_SELL_5MIN + i, nullptr, 0}});
        }
        AppendRows(t.arrControls, {{IDOK, K::ColorButton, 100, 156, 50, 14, TXT_OK, nullptr, BXS_DEFAULT}});
        return t;
    }();
    return s_template;
}

std::string CTimeSellerDlgLogic::LaneCaption(int nLane)
{
    return CUtil::FormatC("%s %d (%s)", DictionaryText(16).c_str(), nLane + 1,
                          CLaneColours::GetInstance()->GetColourName(nLane).c_str());
}

void CTimeSellerDlgLogic::OnTimeButton(int nMinutes)
{
    m_strTime = std::to_string(nMinutes) + ":00";
}

void CTimeSellerDlgLogic::OnSellAll()
{
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) m_bLane[i] = 1;
    m_bAllLanes = 0;
}

bool CTimeSellerDlgLogic::ReadSellTime(const std::string& strText, long& nSeconds)
{
    if (!CInputValidator::IsTimeText(strText)) return false;
    long nTotal = 0;
    long nPiece = 0;
    bool bInPiece = false;
    // Each piece, empty ones skipped, is one more base-60 place.
    auto endPiece = [&]() {
        if (!bInPiece) return true;
        if (nTotal > (eMaxSeconds - nPiece) / 60) return false;
        nTotal = nTotal * 60 + nPiece;
        nPiece = 0;
        bInPiece = false;
        return true;
    };
    for (char c : strText) {
        if (c == ':') {
            if (!endPiece()) return false;
            continue;
        }
        nPiece = nPiece * 10 + (c - '0');
        if (nPiece > eMaxSeconds) return false;
        bInPiece = true;
    }
    if (!endPiece()) return false;
    nSeconds = nTotal;
    return true;
}

bool CTimeSellerDlgLogic::OnOk(CEngine& engine)
{
    TRACE_ENTER();
    if (m_strTime.empty()) return true;
    long nSeconds = 0;
    if (!ReadSellTime(m_strTime, nSeconds)) {
        BxMessageBox(INVALID_TIME_TEXT);
        return false;
    }
    CLaneCountdown* pCountdown = CLaneCountdown::GetInstance();
    CPowerRelay* pRelay = CPowerRelay::GetInstance();
    const int nLanes = TrackLaneCount();
    for (int i = 0; i < nLanes; ++i) {
        if (!m_bLane[i]) continue;
        // The passings that came before this moment (while the dialog stood)
        // are the lane's customer's until now, each judged by its own time:
        // laps within his time, nothing after it or on an idle lane.
        engine.TakeQueuedPassings(1u << i);
        // The lane starts afresh for its customer, at the moment of the sale:
        // a passing before it is none of his.
        CEngine::structLane& lane = engine.GetLane(i);
        const long nLeft = pCountdown->GetRemainingSeconds(i);
        // Time sold on top of what is left; a lane holds at most eMaxSeconds.
        pCountdown->SetSeconds(i, nSeconds <= 0 ? 0 : static_cast<int>(std::min(eMaxSeconds, nLeft + nSeconds)));
        lane.nDetectionStamp = 0;
        lane.nPreviousStamp = 0;
        lane.dStintLaps = 0;
        lane.dLastLap = NO_TIME;
        lane.dBestLap = lane.dSecondBestLap = lane.dReferenceLap = NO_TIME;
        for (double& d : lane.dRecentLaps) d = NO_TIME;
        lane.lstTexts.clear();
        lane.nTimeSellerTicks = 0;
        lane.bDistanceChanged = 1;
        lane.bNewBest = 1;
        // Its first passing starts the timing, as at any start: its lap is
        // measured from the power-on and counts as no timed lap.
        lane.bTimingStarted = lane.bTimingStartedBefore = 0;
        double dPowerOn = 0;
        if (nSeconds <= 0) {
            lane.bCounting = 0;
            pRelay->LaneOff(i);
        } else {
            lane.bCounting = 1;
            dPowerOn = pRelay->LaneOn(i, false);
        }
        lane.dDetectionTime = lane.dPreviousDetection = lane.dLastPassing = dPowerOn;
    }
    return true;
}
