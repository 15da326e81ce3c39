// The checks of the race setup dialog's working copy before it is taken
// over, and how far an accepted setup differs from the live settings (the
// change impact the main window acts on). Pure functions: the dialog shows
// the message, moves the focus and asks the reset question itself.
#pragma once

#include <string>

class CProgramSettings;
struct CSetupDlgData;

struct structSetupCheck
{
    bool bValid = true;
    std::string strMessage;  // the first failure's message (OK only)
    int nFocusId = 0;        // the control of the failing field
    // The max-round and round texts as the checks left them.
    std::string strMaxRound;
    std::string strRound;
    // 0 nothing that matters, 2 only the class, 1 the race itself.
    int nChangeImpact = 0;
    // Impact 1 while a race is in progress: the reset question (text 711)
    // decides; its Cancel fails the check and sets the impact back to 0.
    bool bAskReset = false;
};

// The whole seconds of a time text, as the checks and the commit read them
// (numbers are read by CUtil::ParseLeadingInt); a value beyond an int (typed,
// or the largest a file holds read back from its shown form) is held at the
// nearest limit.
int SetupSeconds(const std::string& strText);

// Checks 1 to 18 in order; the first failure ends them.
structSetupCheck ValidateSetupFields(const CSetupDlgData& data, const CProgramSettings& live);
// 0, 2 or 1 (1 wins) comparing the working copy with the live settings.
int DetermineChangeImpact(const CSetupDlgData& data, const CProgramSettings& live);
// Message 330 completed with the largest max round the format accepts.
std::string MaxRoundMessage(int nLargest);
// Message 200 with the number put in place of its first "%d" by hand (the
// text may come from a translation file, so it is never used as a format).
std::string RoundMessage(int nMaxRound);
