/*
 * Keeps the list of tracks reported over the link, one record per track number. UpdateFromText
 * builds records from key=value text, RemoveByOrigin prunes them per connection, and Clear empties
 * the list. Lane numbering across tracks is derived from this list: a track's first lane is one
 * plus the lane counts of the lower-numbered tracks. Each change bumps a counter and writes the
 * list to the link log. The instance is a plain pointer, created and deleted without any lock.
 */
#include "CoreCode/Lanes/MultiTrackConfiguration.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"

#include <algorithm>
#include <climits>

namespace {

CMultiTrackConfiguration* g_pMultiTrack = nullptr;

// Decimal digits right behind the key (no sign); 0 when the key or the
// digits are missing. Saturates instead of overflowing.
long KeyValueInt(const std::string& strText, const std::string& strKey)
{
    const size_t nAt = strText.find(strKey);
    if (nAt == std::string::npos) return 0;
    long nValue = 0;
    // With key "TrackNumber=", the text "TrackNumber=12 NumberOfLanes=4" reads 1 and 2, stops at
    // the blank, and gives 12. A key with no digits behind it gives 0.
    for (size_t i = nAt + strKey.size(); i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i) {
        // Tested before multiplying: any value up to (LONG_MAX - 9) / 10 can take one more digit,
        // since value * 10 + 9 stays within LONG_MAX.
        if (nValue > (LONG_MAX - 9) / 10) return LONG_MAX;
        nValue = nValue * 10 + (strText[i] - '0');
    }
    return nValue;
}

// The value behind the key: between quotes when it starts with '"' (up to
// the next '"' or the end), else up to a line feed, a blank or the end.
std::string KeyValue(const std::string& strText, const std::string& strKey)
{
    const size_t nAt = strText.find(strKey);
    if (nAt == std::string::npos) return std::string();
    size_t nStart = nAt + strKey.size();
    if (nStart < strText.size() && strText[nStart] == '"') {
        ++nStart;
        const size_t nEnd = strText.find('"', nStart);
        // TrackName="Left Oval" gives Left Oval with its blank kept; an unclosed quote takes the
        // rest of the text.
        return strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    }
    // Unquoted values stop at the first blank or line feed, so TrackName=Left Oval gives only
    // Left.
    const size_t nEnd = strText.find_first_of("\n ", nStart);
    return strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
}

}  // namespace

CMultiTrackConfiguration* CMultiTrackConfiguration::PeekInstance() { return g_pMultiTrack; }

CMultiTrackConfiguration* CMultiTrackConfiguration::GetInstance()
{
    if (!g_pMultiTrack) g_pMultiTrack = new CMultiTrackConfiguration();
    return g_pMultiTrack;
}

void CMultiTrackConfiguration::DestroyInstance()
{
    delete g_pMultiTrack;
    g_pMultiTrack = nullptr;
}

bool CMultiTrackConfiguration::UpdateFromText(const std::string& strText, int nOrigin)
{
    TRACE_ENTER();
    const long nTrack = KeyValueInt(strText, "TrackNumber=");
    const long nLanes = KeyValueInt(strText, "NumberOfLanes=");
    // Both keys are required, since a missing key reads 0 and fails the range test.
    if (nTrack < 1 || nTrack > eMaxTrackNumber || nLanes < 1 || nLanes > eMaxLanes) {
        LinkLog().Add("Multi Track configuration rejected from (" + std::to_string(nOrigin) +
                          "): TrackNumber=" + std::to_string(nTrack) + " NumberOfLanes=" + std::to_string(nLanes),
                      1);
        return false;
    }
    const std::string strName = KeyValue(strText, "TrackName=");
    // Records are matched by track number alone, so a later report of the same number from another
    // connection takes the record over, origin included.
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [nTrack](const structMultiTrackConfiguration& r) { return r.nTrackNumber == nTrack; });
    if (it == m_records.end()) {
        structMultiTrackConfiguration record;
        record.nTrackNumber = static_cast<int>(nTrack);
        m_records.push_back(record);
        // it held end(), which is no longer valid after push_back, so it is taken again as the new
        // last element.
        it = m_records.end() - 1;
    }
    it->nNumberOfLanes = static_cast<int>(nLanes);
    it->nOrigin = nOrigin;
    it->strTrackName = strName;
    // The count goes up on every accepted report, even when the values are the same as before.
    ++m_nChangeCount;
    LogConfiguration();
    return true;
}

void CMultiTrackConfiguration::RemoveByOrigin(int nOrigin)
{
    TRACE_ENTER();
    // This counts as a change and is logged even when no record had that origin.
    std::erase_if(m_records, [nOrigin](const structMultiTrackConfiguration& r) { return r.nOrigin == nOrigin; });
    ++m_nChangeCount;
    LogConfiguration();
}

void CMultiTrackConfiguration::Clear()
{
    TRACE_ENTER();
    m_records.clear();
    ++m_nChangeCount;
    LogConfiguration();
}

int CMultiTrackConfiguration::GetNumberOfLanes(int nTrackNumber) const
{
    // The bound is the record count: with records for tracks 1 and 3 only, track 3 gives -1
    // because the list holds two entries.
    if (nTrackNumber <= 0 || nTrackNumber > static_cast<int>(m_records.size())) return -1;
    for (const structMultiTrackConfiguration& r : m_records)
        if (r.nTrackNumber == nTrackNumber) return r.nNumberOfLanes;
    return -1;
}

int CMultiTrackConfiguration::GetFirstLaneNumber(int nTrackNumber) const
{
    // Tracks above the record count have no lanes, so the sum stops there.
    const int nLast = std::min(nTrackNumber - 1, static_cast<int>(m_records.size()));
    int nFirst = 1;
    // With tracks 1 to 3 having 4, 2 and 6 lanes, track 3's first lane is 1 + 4 + 2 = 7 and track
    // 1's is 1.
    for (int n = 1; n <= nLast; ++n) {
        const int nLanes = GetNumberOfLanes(n);
        // Tracks that are not found give -1 and add nothing.
        if (nLanes > 0) nFirst += nLanes;
    }
    return nFirst;
}

int CMultiTrackConfiguration::GetTotalNumberOfLanes() const
{
    int nTotal = 0;
    // Sums every record, including tracks that GetNumberOfLanes reports as -1.
    for (const structMultiTrackConfiguration& r : m_records) nTotal += r.nNumberOfLanes;
    return nTotal;
}

bool CMultiTrackConfiguration::IsFirstTrack() const
{
    // When the link is not multi-track or nothing runs, this copy is neither the first nor the
    // last track.
    return IsMultiTrackLinked() && LinkSettings().GetRemoteTrackNumber() == 1;
}

bool CMultiTrackConfiguration::IsLastTrack() const
{
    // The last track is the one whose number equals the record count.
    return IsMultiTrackLinked() &&
           LinkSettings().GetRemoteTrackNumber() == static_cast<long>(m_records.size());
}

void CMultiTrackConfiguration::LogConfiguration()
{
    TRACE_ENTER();
    // Outside a multi-track link nothing is logged, although the callers have already counted the
    // change.
    if (!CLinkRole::GetInstance()->IsMultiTrack()) return;
    ILinkLog& log = LinkLog();
    if (m_records.empty()) {
        log.Add("Multi Track configuration: No longer connected.", 1);
    } else {
        log.Add("Multi Track configuration:", 1);
        for (const structMultiTrackConfiguration& r : m_records)
            log.Add("   TrackNumber=" + std::to_string(r.nTrackNumber) + " Name=" + r.strTrackName +
                        " NumberOfLanes=" + std::to_string(r.nNumberOfLanes),
                    1);
    }
}

bool IsMultiTrackLinked()
{
    ILinkRuntime& runtime = LinkRuntime();
    // Both are needed: the multi-track role alone does not count while neither the link server nor
    // the link client runs.
    return CLinkRole::GetInstance()->IsMultiTrack() && (runtime.IsServerRunning() || runtime.IsClientRunning());
}
