/*
 * Keeps the three best laps of each lane in memory and mirrors them to the records INI file.
 * GetInstance creates one CTrackRecord on first use and hands it to CTrackRecordStoreSeam;
 * DestroyInstance takes it back out and deletes it. Load fills m_places from the file.
 * InsertRecord, CancelBest and RenameRecord change one lane in memory, then WriteLane rewrites
 * that lane's places. KeyPrefix builds every key from the class and mode current at that call, so
 * a class or mode change between Load and a write puts the old values under the new keys.
 */
#include "CoreCode/Records/TrackRecord.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/IniFile.h"
#include "Platform/TimeAndThreads/Calendar.h"

#include <mutex>

// Atomic so GetInstance's fast path and PeekInstance can read it without the lock.
std::atomic<CTrackRecord*> CTrackRecord::s_pInstance{nullptr};

namespace {
// Held by GetInstance's slow path and by DestroyInstance, so creation and destruction never
// overlap.
std::mutex g_trackRecordInstanceLock;
const char kRecordsSection[] = "Records";
// Stands for an empty place: GetTime returns it out of range, and Load puts it in place of any
// loaded time that is not above 0.
const double kNoRecord = 999.0;

// The race class as part of a key: a line break or '=' would break the key
// line, and a '[' or ';' at its start (blanks aside, however many come one
// after another) would make it a section or a comment.
std::string ClassForKey()
{
    // Without settings the class part is empty, so a key starts with "_", as "_T1_G1_1Lap_Name".
    std::string s = g_pSettings ? g_pSettings->RaceClass.Get() : std::string();
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '=') c = ' ';
    // Each pass finds the first non-blank at or after n. A replaced character is now a blank, so
    // the next pass moves past it. The loop ends at the first non-blank that is neither '[' nor
    // ';', so " [;A" becomes "   A".
    for (size_t n = s.find_first_not_of(" \t"); n != std::string::npos && (s[n] == '[' || s[n] == ';');
         n = s.find_first_not_of(" \t", n))
        s[n] = ' ';
    return s;
}

bool IsQualifyingMode()
{
    if (!g_pSettings || !g_pSettings->RecordsDuringQual.Get()) return false;
    const int nType = CUtil::Environment().CurrentRaceType();
    return nType == 4 || nType == 15;
}

// A record time as stored: full milliseconds whatever its size.
std::string RecordTimeText(double dTime)
{
    // The width 5 is only a minimum, so larger times are never cut: 8.5 gives "8.500" or "8.5000",
    // and 125.25 gives "125.250".
    return CUtil::Environment().ShowTimeWith4Decimals() ? CUtil::FormatC("%5.4f", dTime)
                                                        : CUtil::FormatC("%5.3f", dTime);
}
}  // namespace

CTrackRecord* CTrackRecord::GetInstance()
{
    // Once the instance exists this path takes no lock. The second check under the lock stops two
    // threads that both saw null from creating two instances.
    if (CTrackRecord* p = s_pInstance.load()) return p;
    std::lock_guard<std::mutex> guard(g_trackRecordInstanceLock);
    if (!s_pInstance.load()) {
        CTrackRecord* p = new CTrackRecord();
        s_pInstance.store(p);
        CTrackRecordStoreSeam::InstallIfNone(p);
    }
    return s_pInstance.load();
}

void CTrackRecord::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_trackRecordInstanceLock);
    // The pointer is cleared under the lock before the store is removed and deleted. A second call
    // therefore finds null and returns, and a later GetInstance builds a fresh instance.
    CTrackRecord* p = s_pInstance.exchange(nullptr);
    if (!p) return;
    CTrackRecordStoreSeam::Remove(p);
    delete p;
}

CTrackRecord::CTrackRecord() : m_strPath(AppContext().GetDataPath() + "BrexovantRecords.ini")
{
    TRACE_ENTER();
    CTextFile::EnsureFileExists(m_strPath);
}

std::string CTrackRecord::KeyPrefix(int nLane, int nPlace)
{
    const std::string strClass = ClassForKey();
    // The qualifying prefix has no trailing '_': lane 0, place 0 of class X gives
    // "X_QUAL_T1_G11Lap_Name", against "X_T1_G1_1Lap_Name" outside qualifying.
    if (IsQualifyingMode()) return CUtil::FormatC("%s_QUAL_T%d_G%d", strClass.c_str(), nLane + 1, nPlace + 1);
    return CUtil::FormatC("%s_T%d_G%d_", strClass.c_str(), nLane + 1, nPlace + 1);
}

void CTrackRecord::Load()
{
    TRACE_ENTER();
    // Only lanes below both NumberOfLanes and eLanes are read: with 4 lanes set, lanes 0-3; with
    // no settings, all 8.
    const int nLanes = g_pSettings ? static_cast<int>(g_pSettings->NumberOfLanes.Get()) : eLanes;
    for (int nLane = 0; nLane < nLanes && nLane < eLanes; ++nLane) {
        for (int nPlace = 0; nPlace < ePlaces; ++nPlace) {
            const std::string strPrefix = KeyPrefix(nLane, nPlace);
            structPlace& p = m_places[nPlace][nLane];
            p.strName = GetPrivateProfileString(kRecordsSection, strPrefix + "1Lap_Name", "-----", m_strPath);
            p.strDate = GetPrivateProfileString(kRecordsSection, strPrefix + "1Lap_Date", "", m_strPath);
            p.strTimeText = GetPrivateProfileString(kRecordsSection, strPrefix + "1Lap_Time", "999", m_strPath);
            // The time passes through float, so a loaded time has float precision while
            // InsertRecord keeps its double.
            p.dTime = static_cast<float>(ConvertCsTimeToNumber(p.strTimeText));
            // A text that reads as no time ("---", empty) holds no record to beat.
            if (!(p.dTime > 0)) p.dTime = kNoRecord;
        }
    }
}

void CTrackRecord::InsertRecord(int nLane, int nPlace, double dTime, const std::string& strName)
{
    TRACE_ENTER();
    if (!InRange(nLane, nPlace)) return;
    const structLocalTime now = GetLocalTimeNow();
    structPlace record;
    record.dTime = dTime;
    record.strTimeText = RecordTimeText(dTime);
    record.strName = strName;
    record.strDate = CUtil::FormatDate(now.nYear, now.nMonth, now.nDay);
    // Copies from the bottom up so the last place falls off. Inserting at place 0 copies 1 to 2,
    // then 0 to 1, then writes the new record at 0.
    for (int i = ePlaces - 1; i > nPlace; --i) m_places[i][nLane] = m_places[i - 1][nLane];
    m_places[nPlace][nLane] = record;
    WriteLane(nLane);
}

void CTrackRecord::CancelBest(int nLane, bool bAll)
{
    TRACE_ENTER();
    if (nLane < 0 || nLane >= eLanes) return;
    // Places move up one and place 0 is dropped: times 10, 11, 12 become 11, 12 and the emptied
    // last place.
    for (int i = 0; i < ePlaces - 1; ++i) m_places[i][nLane] = m_places[i + 1][nLane];
    structPlace& last = m_places[ePlaces - 1][nLane];
    last.strName.clear();
    last.strDate.clear();
    last.dTime = bAll ? 999.0 : 998.0;
    last.strTimeText = bAll ? "999" : "998";
    WriteLane(nLane);
}

void CTrackRecord::RenameRecord(int nLane, int nPlace, const std::string& strName)
{
    TRACE_ENTER();
    if (!InRange(nLane, nPlace)) return;
    m_places[nPlace][nLane].strName = strName;
    WriteLane(nLane);
}

void CTrackRecord::WriteLane(int nLane)
{
    // One replace, put on the disk as it is made.
    CIniBatch batch(m_strPath);
    // Writes every place of the lane, nine keys, under the prefix for the current class and mode.
    for (int nPlace = 0; nPlace < ePlaces; ++nPlace) {
        const std::string strPrefix = KeyPrefix(nLane, nPlace);
        const structPlace& p = m_places[nPlace][nLane];
        WritePrivateProfileString(kRecordsSection, strPrefix + "1Lap_Name", p.strName, m_strPath);
        WritePrivateProfileString(kRecordsSection, strPrefix + "1Lap_Date", p.strDate, m_strPath);
        WritePrivateProfileString(kRecordsSection, strPrefix + "1Lap_Time", p.strTimeText, m_strPath);
    }
}

double CTrackRecord::GetTime(int nLane, int nPlace)
{
    // Out-of-range lanes or places read as kNoRecord here and as empty texts in the getters below.
    return InRange(nLane, nPlace) ? m_places[nPlace][nLane].dTime : kNoRecord;
}

std::string CTrackRecord::GetTimeText(int nLane, int nPlace)
{
    return InRange(nLane, nPlace) ? m_places[nPlace][nLane].strTimeText : std::string();
}

std::string CTrackRecord::GetName(int nLane, int nPlace)
{
    return InRange(nLane, nPlace) ? m_places[nPlace][nLane].strName : std::string();
}

std::string CTrackRecord::GetDate(int nLane, int nPlace)
{
    return InRange(nLane, nPlace) ? m_places[nPlace][nLane].strDate : std::string();
}
