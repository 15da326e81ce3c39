// The name and the screen colour of each of the 8 lanes. Names come from a
// fixed table ("Red", "White" ... compared without regard to case); "Custom"
// names a lane with a colour value of its own. Values are RGB values in the
// form 0x00BBGGRR. Black is shown darker while some lane is gray, so the two
// stay distinguishable on screen.
#pragma once

#include <atomic>
#include <string>

class CLaneColours
{
public:
    static constexpr int eLaneCount = 8;
    static constexpr long eGray = 0xC8C8C8;
    static constexpr long eBlack = 0xA4A4A4;
    static constexpr long eDarkBlack = 0x787878;

    // Created on first use from the settings LaneColor0..7 and LaneColorRef0..7.
    static CLaneColours* GetInstance();
    // The instance when it exists, else null (never creates it).
    static CLaneColours* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();

    std::string GetColourName(int nLane) const;         // "Gray" outside 0..7
    long GetColour(int nLane) const;                    // 0xC8C8C8 outside 0..7
    std::string GetColourNameTranslated(int nLane) const;
    std::string GetColourLabel(int nLane) const;        // "***" for a custom colour
    // Sets a lane's colour and writes it through to the settings; true when
    // something changed. The value counts only for the name "Custom".
    bool SetColour(int nLane, const std::string& strName, long nValue);
    // The state of the last commit, restored by RevertChanges (setup dialogs'
    // OK and Cancel).
    void CommitChanges();
    void RevertChanges();
    bool IsChanged() const { return m_bChanged; }

    // The table value of a colour name; 0xC8C8C8 for a name not in the table.
    static long ValueOfName(const std::string& strName);
    // Black is darkened while some lane is gray and brightened otherwise.
    static void AdjustBlack(long (&values)[eLaneCount]);

private:
    CLaneColours();
    static std::atomic<CLaneColours*> s_pInstance;

    std::string m_strName[eLaneCount];
    long m_nValue[eLaneCount] = {};
    bool m_bChanged = false;
    std::string m_strSavedName[eLaneCount];
    long m_nSavedValue[eLaneCount] = {};
};
