// The checkpoints' instance and the paths of a slot, the restore and the
// description; the save, the slot's record, the judging of each kind of file
// and what of a slot is refused are in files of their own
// (CheckPointSave.cpp, CheckPointRecord.cpp, CheckPointKinds.cpp,
// CheckPointRefusal.cpp).
#include "CoreCode/Records/CheckPoint.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceFormat.h"
#include "CoreCode/RaceModel/RaceState.h"
#include "CoreCode/RaceModel/ScoreboardSink.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <vector>

CCheckPoint* CCheckPoint::s_pInstance = nullptr;

namespace {
// Where the line of a header key starts (npos: no line holds it).
size_t HeaderLine(const std::string& strHeader, const char* pszKey)
{
    const std::string_view key(pszKey);
    for (size_t nAt = 0; nAt < strHeader.size();) {
        if (std::string_view(strHeader).substr(nAt, key.size()) == key) return nAt;
        const size_t nEnd = strHeader.find('\n', nAt);
        if (nEnd == std::string::npos) break;
        nAt = nEnd + 1;
    }
    return std::string::npos;
}

std::string HeaderText(const std::string& strHeader, const char* pszKey)
{
    const size_t nAt = HeaderLine(strHeader, pszKey);
    return nAt == std::string::npos ? std::string() : CUtil::GetKeyValue(strHeader.substr(nAt), pszKey);
}

int HeaderInt(const std::string& strHeader, const char* pszKey)
{
    const size_t nAt = HeaderLine(strHeader, pszKey);
    return nAt == std::string::npos ? 0 : CUtil::GetKeyValueInt(strHeader.substr(nAt), pszKey);
}
}  // namespace

bool CCheckPoint::RegularFileExists(const std::string& strPath)
{
    struct stat st{};
    return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int CCheckPoint::ResolveSlot(int nSlot)
{
    return nSlot == 0 ? static_cast<int>(g_pSettings->CheckPointLatest.Get()) : nSlot;
}

CCheckPoint* CCheckPoint::GetInstance()
{
    if (!s_pInstance) s_pInstance = new CCheckPoint(AppContext().GetDataPath() + "CheckPoint/");
    return s_pInstance;
}

void CCheckPoint::DestroyInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

CCheckPoint::CCheckPoint(const std::string& strFolder) : m_strFolder(strFolder)
{
    TRACE_ENTER();
    CUtil::CreateFolderPath(m_strFolder);
}

int CCheckPoint::NextSlot(int nLatest)
{
    return nLatest >= 1 && nLatest < eSlots ? nLatest + 1 : 1;
}

std::string CCheckPoint::SlotPath(const char* pszName, int nSlot) const
{
    return m_strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
}

void CCheckPoint::SetSlot(int nSlot)
{
    m_strHeader = SlotPath(kHeader, nSlot);
    m_strSetup = SlotPath(kSetup, nSlot);
    m_strEntry = SlotPath(kEntry, nSlot);
    m_strStats = SlotPath(kStats, nSlot);
    m_strScoreBoard = SlotPath(kScoreBoard, nSlot);
}

// ---------------------------------------------------------------- restore

bool CCheckPoint::ReadHeader()
{
    TRACE_ENTER();
    CTextFile file;
    std::string strText;
    if (!file.Open(m_strHeader, CTextFile::modeRead) || !file.ReadAll(strText)) {
        BxMessageBox("CheckPoint missing: " + m_strHeader, MB_OK);
        return false;
    }
    file.Close();
    // The position just run to the engine.
    // Each key is read from the line it opens ("Round=" is never the end of
    // "LastRound=").
    if (IRaceState* pRace = RunningRace()) {
        pRace->SetRound(HeaderInt(strText, "LastRound="));
        pRace->SetHeat(HeaderInt(strText, "LastHeat="));
        pRace->SetStint(HeaderInt(strText, "LastStint="));
    }
    // The position the race goes on from to the settings.
    CIniBatch batch(g_pSettings->GetIniFile());
    g_pSettings->Round.Set(HeaderInt(strText, "Round="));
    g_pSettings->Heat.Set(HeaderInt(strText, "Heat="));
    g_pSettings->Stint.Set(HeaderInt(strText, "Stint="));
    return true;
}

bool CCheckPoint::Restore(int nSlot)
{
    TRACE_ENTER();
    // A save still being written is read whole.
    DrainFileWrites();
    // 1. The slot.
    const int nResolved = ResolveSlot(nSlot);
    SetSlot(nResolved);
    // Before anything is replaced, each file must read as a whole file of its
    // kind and, in a slot saved with its record, be the file the save wrote;
    // one that is not is kept as NAME.bad and replaces nothing, so what it
    // would have replaced stays as it is.
    const unsigned nRefused = SetAsideDamagedFiles(nResolved);
    const auto taken = [nRefused](int nKind) { return (nRefused & (1u << nKind)) == 0; };
    bool bAll = nRefused == 0;
    // 2. The race position. The race now goes on from this slot: it becomes
    // the latest, so that the next start offers it and the next save goes
    // into the slot after it.
    if (taken(eSlotHeader)) {
        const bool bRead = ReadHeader();
        if (bRead && nResolved >= 1 && nResolved <= eSlots &&
            static_cast<int>(g_pSettings->CheckPointLatest.Get()) != nResolved)
            g_pSettings->CheckPointLatest.Set(nResolved);
        bAll = bRead && bAll;
    }
    // 3. The race setup. A file that is not there leaves the setup as it is
    // (read from nothing, every race option would fall back to its default).
    if (taken(eSlotSetup) && RegularFileExists(m_strSetup)) {
        g_pSettings->LoadRaceSetup(m_strSetup);
        g_pSettings->PushRaceStateToEngine();
    } else {
        TraceLine("Checkpoint: " + m_strSetup + " not taken, race setup kept");
        bAll = false;
    }
    // 4. The entry list, which becomes the list of the entry file. A file that
    // is not there leaves the list as it is (read from nothing, the list and
    // its file would be emptied).
    if (taken(eSlotEntry) && RegularFileExists(m_strEntry)) {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        pList->Load(m_strEntry);
    } else {
        TraceLine("Checkpoint: " + m_strEntry + " not taken, entry list kept");
        bAll = false;
    }
    // 5. The statistics (a file that cannot be read changes nothing).
    bAll = taken(eSlotStats) && CStatistics::GetInstance()->ImportText(m_strStats) && bAll;
    // 6. The scoreboard (without a board nothing is read).
    if (taken(eSlotScoreBoard)) {
        bAll = RegularFileExists(m_strScoreBoard) && bAll;
        Scoreboard().ImportScoreBoard(m_strScoreBoard);
    }
    // 7. The race format starts the stint again.
    if (IRaceState* pRace = RunningRace())
        if (std::shared_ptr<IRaceFormat> pFormat = pRace->CurrentFormatShared()) pFormat->StartOfStint();
    return bAll;
}

// ---------------------------------------------------------------- description

std::string CCheckPoint::DescribeHeader(const std::string& strHeader)
{
    // Each key is read from the line it opens.
    const std::string strDate = HeaderText(strHeader, "Date=");
    const std::string strTime = HeaderText(strHeader, "Time=");
    const std::string strRaceNo = HeaderText(strHeader, "RaceNo=");
    const std::string strRound = HeaderText(strHeader, "Round=");
    const std::string strHeat = HeaderText(strHeader, "Heat=");
    const std::string strStint = HeaderText(strHeader, "Stint=");
    const std::string strLastRound = HeaderText(strHeader, "LastRound=");
    const std::string strLastHeat = HeaderText(strHeader, "LastHeat=");
    const std::string strLastStint = HeaderText(strHeader, "LastStint=");
    // Nothing is left to resume from the position just run, nor from a
    // header without its position.
    if (strRound.empty() || strHeat.empty() || strStint.empty()) return std::string();
    if (strRound == strLastRound && strHeat == strLastHeat && strStint == strLastStint) return std::string();
    IAppContext& ctx = AppContext();
    const std::string strGap = "   ";
    return ctx.GetText(399) + "=" + strRaceNo + strGap + ctx.GetText(197) + "=" + strRound + strGap +
           ctx.GetText(190) + "=" + strHeat + strGap + ctx.GetText(191) + "=" + strStint + strGap +
           ctx.GetText(315) + "=" + strDate + "-" + strTime;
}

std::string CCheckPoint::HeaderValue(const std::string& strHeader, const char* pszKey)
{
    return HeaderText(strHeader, pszKey);
}

std::string CCheckPoint::DescribeResume(int nSlot)
{
    TRACE_ENTER();
    const int nResolved = ResolveSlot(nSlot);
    const std::string strLine = GetDescription(nResolved);
    if (strLine.empty()) return strLine;
    const std::string strRaceType = GetPrivateProfileString("Options", "RaceType", "", SlotPath(kSetup, nResolved));
    return strRaceType.empty() ? strLine : strRaceType + "\n" + strLine;
}

int CCheckPoint::NewestHeaderSlot()
{
    TRACE_ENTER();
    DrainFileWrites();
    // "YY/MM/DD HH:MM:SS" sorts as the saves were made (within a century); a
    // header that is there but holds no date and time is ranked below each
    // whole one, so that a whole slot is offered before a damaged one.
    std::string stamp[eSlots + 1];
    bool bThere[eSlots + 1] = {};
    for (int nSlot = 1; nSlot <= eSlots; ++nSlot) {
        struct stat st
        {
        };
        bThere[nSlot] = ::lstat(SlotPath(kHeader, nSlot).c_str(), &st) == 0;
        std::string strText;
        if (bThere[nSlot] && DamageOf(eSlotHeader, SlotPath(kHeader, nSlot)).empty() &&
            ReadFileBytes(SlotPath(kHeader, nSlot), strText))
            stamp[nSlot] = HeaderText(strText, "Date=") + " " + HeaderText(strText, "Time=");
    }
    int nNewest = 0;
    for (int nSlot = 1; nSlot <= eSlots; ++nSlot) {
        if (!bThere[nSlot]) continue;
        // Saves made within the same second follow one another in the ring:
        // the later is the one the next slot does not follow with that time.
        const int nNext = NextSlot(nSlot);
        const bool bFollowed = bThere[nNext] && stamp[nNext] == stamp[nSlot] && nNext != nSlot;
        if (nNewest == 0 || stamp[nSlot] > stamp[nNewest] || (stamp[nSlot] == stamp[nNewest] && !bFollowed))
            nNewest = nSlot;
    }
    return nNewest;
}

void CCheckPoint::SetAsidePreviousRace()
{
    TRACE_ENTER();
    // Without its header a slot is never offered; the header is kept beside
    // the slots under another name. Done in order with the saves handed to
    // the file-write worker (a save on its way puts its header in place
    // first), and never waiting for the disk on this thread.
    std::vector<std::string> headers;
    for (int nSlot = 1; nSlot <= eSlots; ++nSlot) headers.push_back(SlotPath(kHeader, nSlot));
    FileWriteQueue().Queue([headers = std::move(headers), strFolder = m_strFolder] {
        bool bMoved = false;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (!RegularFileExists(headers[i])) continue;
            const std::string strAside =
                strFolder + "PreviousRace_" + kHeader + CUtil::FormatC("_%02d.txt", static_cast<int>(i) + 1);
            if (std::rename(headers[i].c_str(), strAside.c_str()) == 0)
                bMoved = true;
            else
                TraceLine("Checkpoint: " + headers[i] + " could not be set aside");
        }
        if (bMoved) SyncFolder(FolderOf(strFolder + kHeader));
    });
}

std::string CCheckPoint::GetDescription(int nSlot)
{
    TRACE_ENTER();
    DrainFileWrites();
    const std::string strPath = SlotPath(kHeader, ResolveSlot(nSlot));
    CTextFile file;
    std::string strText;
    if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strText)) return std::string();
    // A header that is no whole header offers nothing, nor a slot saved with
    // its record whose files are not all as the save wrote them.
    if (!DamageOf(eSlotHeader, strPath).empty()) return std::string();
    if (!FilesAsRecorded(ResolveSlot(nSlot))) return std::string();
    return DescribeHeader(strText);
}
