/*
 * Keeps each lane's colour name and screen value. They are loaded from the settings LaneColor and
 * LaneColorRef on construction and written back by each effective SetColour. Named colours take
 * their value from the table, and custom ones take it from LaneColorRef. AdjustBlack then treats
 * black across the whole set of lanes. CommitChanges saves a copy that RevertChanges replays
 * through SetColour.
 */
#include "CoreCode/Lanes/LaneColours.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Settings/SettingsDefaults.h"

#include <mutex>

namespace {
const char* const kCustom = "Custom";
bool IsLane(int nLane) { return nLane >= 0 && nLane < CLaneColours::eLaneCount; }
}  // namespace

std::atomic<CLaneColours*> CLaneColours::s_pInstance{nullptr};

namespace {
std::mutex g_laneColoursInstanceLock;
}

CLaneColours* CLaneColours::GetInstance()
{
    if (CLaneColours* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_laneColoursInstanceLock);
    if (!s_pInstance.load()) s_pInstance.store(new CLaneColours);
    return s_pInstance.load();
}

void CLaneColours::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_laneColoursInstanceLock);
    delete s_pInstance.exchange(nullptr);
}

CLaneColours::CLaneColours()
{
    TRACE_ENTER();
    for (int nLane = 0; nLane < eLaneCount; ++nLane) {
        m_strName[nLane] = g_pSettings->LaneColor[nLane].Get();
        // Only the exact spelling "Custom" reads LaneColorRef; every other name goes to the table
        // lookup.
        m_nValue[nLane] = m_strName[nLane] == kCustom ? g_pSettings->LaneColorRef[nLane].Get()
                                                      : ValueOfName(m_strName[nLane]);
    }
    AdjustBlack(m_nValue);
    // Committing at once makes the loaded state the saved one, so a revert before any commit
    // restores what the settings held.
    CommitChanges();
}

long CLaneColours::ValueOfName(const std::string& strName)
{
    return LaneColorValueByName(strName);
}

void CLaneColours::AdjustBlack(long (&values)[eLaneCount])
{
    bool bGray = false;
    // The first pass decides for the whole array, so every black follows one rule. For example
    // {gray, 0xA4A4A4} becomes {gray, 0x787878}, and once no lane is gray, 0x787878 goes back to
    // 0xA4A4A4.
    for (long nValue : values) bGray = bGray || nValue == eGray;
    for (long& nValue : values) {
        if (bGray && nValue == eBlack) nValue = eDarkBlack;
        else if (!bGray && nValue == eDarkBlack) nValue = eBlack;
    }
}

std::string CLaneColours::GetColourName(int nLane) const
{
    return IsLane(nLane) ? m_strName[nLane] : std::string("Gray");
}

long CLaneColours::GetColour(int nLane) const
{
    return IsLane(nLane) ? m_nValue[nLane] : eGray;
}

std::string CLaneColours::GetColourNameTranslated(int nLane) const
{
    // A lane outside 0..7 takes an application text. Without a dictionary instance, which is never
    // created here, the stored name is shown untranslated.
    if (!IsLane(nLane)) return AppContext().GetText(148);
    CDictionary* pDictionary = CDictionary::PeekInstance();
    return pDictionary ? pDictionary->Translate(m_strName[nLane]) : m_strName[nLane];
}

std::string CLaneColours::GetColourLabel(int nLane) const
{
    if (IsLane(nLane) && m_strName[nLane] == kCustom) return "***";
    return GetColourNameTranslated(nLane);
}

bool CLaneColours::SetColour(int nLane, const std::string& strName, long nValue)
{
    TRACE_ENTER();
    if (!IsLane(nLane)) return false;
    // No write for the same name, or for Custom the same value as well; a named colour passed with
    // another nValue also counts as unchanged.
    if (strName == m_strName[nLane] && (strName != kCustom || nValue == m_nValue[nLane])) return false;
    m_bChanged = true;
    m_strName[nLane] = strName;
    g_pSettings->LaneColor[nLane].Set(strName);
    // A snapshot of all values before AdjustBlack, to find the other lanes it recolours. For
    // example, setting lane 2 to gray while lane 0 is black also darkens lane 0 and writes its
    // LaneColorRef.
    const long before[eLaneCount] = {m_nValue[0], m_nValue[1], m_nValue[2], m_nValue[3],
                                     m_nValue[4], m_nValue[5], m_nValue[6], m_nValue[7]};
    m_nValue[nLane] = strName == kCustom ? nValue : ValueOfName(strName);
    AdjustBlack(m_nValue);
    // The lane's own value, and every lane the black adjustment changed, so
    // that the stored values always match what is shown.
    for (int n = 0; n < eLaneCount; ++n)
        if (n == nLane || m_nValue[n] != before[n]) g_pSettings->LaneColorRef[n].Set(m_nValue[n]);
    return true;
}

void CLaneColours::CommitChanges()
{
    for (int nLane = 0; nLane < eLaneCount; ++nLane) {
        m_strSavedName[nLane] = m_strName[nLane];
        m_nSavedValue[nLane] = m_nValue[nLane];
    }
    m_bChanged = false;
}

void CLaneColours::RevertChanges()
{
    TRACE_ENTER();
    for (int nLane = 0; nLane < eLaneCount; ++nLane)
        SetColour(nLane, m_strSavedName[nLane], m_nSavedValue[nLane]);
}
