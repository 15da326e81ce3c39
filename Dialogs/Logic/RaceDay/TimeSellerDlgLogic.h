// The time-seller dialog without its window: the director ticks lanes and
// enters a time; OK resets each ticked lane for its customer, adds the time
// to the lane's countdown, lets it count and powers it (a time of 0 clears
// the countdown and switches the lane off). The Start button opens it in the
// time-seller format.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <string>

class CEngine;

enum : int {
    IDD_TIMESELLER_DLG = 166,
    IDC_SELL_LANE1 = 1257,  // lanes 1-8: 1257-1264
    IDC_SELL_ALL_LANES = 1265,
    IDC_SELL_TIME = 1227,
    IDC_SELL_5MIN = 1226,
    IDC_SELL_10MIN = 1228,
    IDC_SELL_15MIN = 1229,
    IDC_SELL_30MIN = 1230,
    IDC_SELL_1HOUR = 1231,
    IDC_SELL_RESET = 1290,
    IDC_SELL_TIME_LABEL = 1291,
    IDC_SELL_SELECT_LABEL = 1289,
};

// Dictionary texts of the dialog.
enum : int {
    TXT_SELL_TITLE = 314,
    TXT_SELL_TIME = 315,
    TXT_SELL_RESET = 30,
    TXT_SELL_5MIN = 316,  // to 320: 5, 10, 15, 30 minutes, 1 hour
    TXT_SELL_SELECT = 321,
    TXT_SELL_ALL_LANES = 68,
};

constexpr COLORREF CLR_SELL_OK_FACE = RGB(204, 255, 204);
constexpr COLORREF CLR_SELL_RESET_FACE = RGB(255, 204, 204);

const structDlgTemplate& TimeSellerDlgTemplate();

class CTimeSellerDlgLogic
{
public:
    // The longest countdown a lane can hold, in seconds (the countdown
    // counts milliseconds in 31 bits).
    static constexpr long eMaxSeconds = 2147483;

    // The dialog's fields.
    int m_bLane[8] = {};
    int m_bAllLanes = 0;
    std::string m_strTime;

    // "Lane 2 (White)".
    static std::string LaneCaption(int nLane);
    // The time buttons (5, 10, 15, 30 and 60 minutes): "5:00" to "60:00".
    void OnTimeButton(int nMinutes);
    void OnReset() { m_strTime.assign(1, '0'); }  // not = "0": GCC 12 -O2 warns falsely (-Wrestrict)
    // The all-lanes box ticks every lane shown and clears itself.
    void OnSellAll();

    // The time text as seconds: pieces between ':' read as a base-60
    // number ("5:00" 300, "1:00:00" 3600, "90" 90). False for a text that
    // is not digits with at most two ':', or whose value passes eMaxSeconds.
    static bool ReadSellTime(const std::string& strText, long& nSeconds);

    // OK: sells the time on the ticked lanes. An empty time sells nothing.
    // A time text that cannot be read sells nothing, says so and returns
    // false: the dialog stays open.
    bool OnOk(CEngine& engine);
};
