#include "CoreCode/Records/CheckPoint.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Engine/ScoreboardSink.h"
#include "CoreCode/Engine/WindowHandOff.h"
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/TraceLog.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Platform/AtomicFile.h"
#include "Platform/Calendar.h"
#include "Platform/FileWriteQueue.h"
#include "Platform/IniFile.h"
#include "Platform/PathUtil.h"
#include "RaceManagers/RaceManagerBase.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

CCheckPoint* CCheckPoint::s_pInstance = nullptr;

namespace {
const char* const kHeader = "CheckPointHeader";
const char* const kSetup = "CheckPointSetup";
const char* const kEntry = "CheckPointEntry";
const char* const kStats = "CheckPointStats";
const char* const kScoreBoard = "CheckPointScoreBoard";

bool RegularFileExists(const std::string& strPath)
{
    struct stat st{};
    return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a file of the slot holds what it should: the header its position
// keys, the setup and the entry copy settings text (the INI layer's test),
// the statistics and the scoreboard text. NUL bytes are never text.
bool SlotFileReadsWell(const std::string& strPath, bool bIni, bool bHeader)
{
    std::string strBytes;
    if (!ReadFileBytes(strPath, strBytes)) return true;  // unreadable: left as a missing file
    if (strBytes.find('\0') != std::string::npos) return false;
    if (bIni) return !IniGetFault(strPath).bNoSettings;
    if (bHeader) {
        for (const char* pszKey : {"Round=", "Heat=", "Stint="}) {
            const size_t nAt = strBytes.find(pszKey);
            const size_t nValue = nAt + std::char_traits<char>::length(pszKey);
            if (nAt == std::string::npos || nValue >= strBytes.size() ||
                !(std::isdigit(static_cast<unsigned char>(strBytes[nValue])) || strBytes[nValue] == '-'))
                return false;
        }
    }
    return true;
}

// A slot the setting names, or the latest for 0.
int ResolveSlot(int nSlot)
{
    return nSlot == 0 ? static_cast<int>(g_pSettings->CheckPointLatest.Get()) : nSlot;
}
}  // namespace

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

// ---------------------------------------------------------------- save

std::string CCheckPoint::FormatHeader(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                                      int nRaceNo, int nRound, int nHeat, int nStint, int nLastRound, int nLastHeat,
                                      int nLastStint)
{
    const std::string strDate = CUtil::FormatC("%02d/%02d/%02d", nYear % 100, nMonth, nDay);
    const std::string strTime = CUtil::FormatC("%02d:%02d:%02d", nHour, nMinute, nSecond);
    return CUtil::FormatC("Date=%s\r\nTime=%s\r\nRaceNo=%d\r\nRound=%d\r\nHeat=%d\r\nStint=%d\r\nLastRound=%d\r\n"
                          "LastHeat=%d\r\nLastStint=%d\r\n",
                          strDate.c_str(), strTime.c_str(), nRaceNo, nRound, nHeat, nStint, nLastRound, nLastHeat,
                          nLastStint);
}

std::string CCheckPoint::CurrentHeaderText()
{
    const structLocalTime now = GetLocalTimeNow();
    CEngine* pEngine = g_pEngine;
    return FormatHeader(now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond,
                        g_pSettings->RaceNumber.Get(), g_pSettings->Round.Get(), g_pSettings->Heat.Get(),
                        g_pSettings->Stint.Get(), pEngine ? pEngine->GetRound() : 0, pEngine ? pEngine->GetHeat() : 0,
                        pEngine ? pEngine->GetStint() : 0);
}

bool CCheckPoint::Save()
{
    TRACE_ENTER();
    // 1. The slot after the latest.
    const int nPrevious = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const int nSlot = NextSlot(nPrevious);
    // 2. Its five paths.
    SetSlot(nSlot);
    // Until the new header is in place the slot is not offered.
    std::remove(m_strHeader.c_str());

    // 3. The race setup, written anew through the settings layer (behind
    // this thread when the file-write worker runs, in order with the rest).
    std::remove(m_strSetup.c_str());
    g_pSettings->SaveRaceSetup(m_strSetup);

    // 4.-6. Copies of the entry file as the settings layer holds it (read
    // under the entry list's lock), the statistics and the scoreboard, after
    // one tick has put every queued row on it; the header's text.
    std::string strEntry;
    bool bEntryCopied = false;
    {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        bEntryCopied = GetPrivateProfileText(pList->GetPath(), strEntry);
    }
    if (!bEntryCopied) TraceLine("Checkpoint: the entry file could not be read");
    std::string strStats = CStatistics::GetInstance()->GetExportText();
    IScoreboard& board = Scoreboard();
    board.CheckPointTimerTick();
    std::string strBoard = board.GetScoreBoardText();
    std::string strHeader = CurrentHeaderText();

    // Each file is put in place whole, once, by the file-write worker (or at
    // once without one); the header last, and only when the slot is whole.
    // The first file that could not be written is told on the GUI thread:
    // the worker never waits for a message box.
    const std::string strSetupPath = m_strSetup, strEntryPath = m_strEntry, strStatsPath = m_strStats,
                      strBoardPath = m_strScoreBoard, strHeaderPath = m_strHeader;
    struct structSlotFault
    {
        std::string strPath;
        int nError = 0;
    };
    auto fnWrite = [=, strEntry = std::move(strEntry), strStats = std::move(strStats), strBoard = std::move(strBoard),
                    strHeader = std::move(strHeader)](structSlotFault& fault) {
        auto write = [&fault](const std::string& strPath, const std::string& strText) {
            int nError = 0;
            if (WriteTextFile(strPath, strText, true, &nError)) return true;
            if (fault.strPath.empty()) fault = {strPath, nError};
            return false;
        };
        // The setup's replace was handed over before this work, so it is done.
        bool bOk = IniGetFault(strSetupPath).nWriteError == 0 && RegularFileExists(strSetupPath);
        bOk = bEntryCopied && write(strEntryPath, strEntry) && bOk;
        bOk = write(strStatsPath, strStats) && bOk;
        bOk = write(strBoardPath, strBoard) && bOk;
        if (bOk) return write(strHeaderPath, strHeader);
        TraceLine("Checkpoint: " + CUtil::FormatC("slot %d left incomplete", nSlot));
        return false;
    };
    auto fnTell = [](const structSlotFault& fault) {
        if (!fault.strPath.empty()) BxMessageBox(WorkFileErrorText(fault.strPath, fault.nError), MB_OK | MB_ICONERROR);
    };
    IFileWriteQueue& queue = FileWriteQueue();
    if (!queue.IsBehind()) {
        // 7. Written at once: only a whole slot becomes the latest.
        structSlotFault fault;
        if (!fnWrite(fault)) {
            fnTell(fault);
            return false;
        }
    } else {
        // 7. Written behind: a slot that could not be written whole is the
        // latest no longer, the slot before it is again.
        queue.Queue([fnWrite = std::move(fnWrite), fnTell, nSlot, nPrevious] {
            structSlotFault fault;
            if (fnWrite(fault)) return;
            WindowHandOff().Post([fault, fnTell, nSlot, nPrevious] {
                if (g_pSettings && static_cast<int>(g_pSettings->CheckPointLatest.Get()) == nSlot)
                    g_pSettings->CheckPointLatest.Set(nPrevious);
                fnTell(fault);
            });
        });
    }
    g_pSettings->CheckPointLatest.Set(nSlot);
    return true;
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
    if (CEngine* pEngine = g_pEngine) {
        pEngine->SetRound(CUtil::GetKeyValueInt(strText, "LastRound="));
        pEngine->SetHeat(CUtil::GetKeyValueInt(strText, "LastHeat="));
        pEngine->SetStint(CUtil::GetKeyValueInt(strText, "LastStint="));
    }
    // The position the race goes on from to the settings.
    CIniBatch batch(g_pSettings->GetIniFile());
    g_pSettings->Round.Set(CUtil::GetKeyValueInt(strText, "Round="));
    g_pSettings->Heat.Set(CUtil::GetKeyValueInt(strText, "Heat="));
    g_pSettings->Stint.Set(CUtil::GetKeyValueInt(strText, "Stint="));
    return true;
}

bool CCheckPoint::Restore(int nSlot)
{
    TRACE_ENTER();
    // A save still being written is read whole.
    DrainFileWrites();
    // 1. The slot.
    SetSlot(ResolveSlot(nSlot));
    // Before anything is replaced, each file must read as what it holds; a
    // damaged one is kept as NAME.bad and counts as missing, so what it would
    // have replaced stays as it is.
    bool bHeaderDamaged = false;
    bool bAll = !SetAsideDamagedFiles(bHeaderDamaged);
    // 2. The race position.
    if (!bHeaderDamaged) bAll = ReadHeader() && bAll;
    // 3. The race setup. A file that is not there leaves the setup as it is
    // (read from nothing, every race option would fall back to its default).
    if (RegularFileExists(m_strSetup)) {
        g_pSettings->LoadRaceSetup(m_strSetup);
        g_pSettings->PushRaceStateToEngine();
    } else {
        TraceLine("Checkpoint: " + m_strSetup + " missing, race setup kept");
        bAll = false;
    }
    // 4. The entry list, which becomes the list of the entry file. A file that
    // is not there leaves the list as it is (read from nothing, the list and
    // its file would be emptied).
    if (RegularFileExists(m_strEntry)) {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CScopedLock lock(*pList);
        pList->Load(m_strEntry);
    } else {
        TraceLine("Checkpoint: " + m_strEntry + " missing, entry list kept");
        bAll = false;
    }
    // 5. The statistics (a file that cannot be read changes nothing).
    bAll = CStatistics::GetInstance()->ImportText(m_strStats) && bAll;
    // 6. The scoreboard (without a board nothing is read).
    bAll = RegularFileExists(m_strScoreBoard) && bAll;
    Scoreboard().ImportScoreBoard(m_strScoreBoard);
    // 7. The race format starts the stint again.
    if (g_pEngine)
        if (std::shared_ptr<CRaceManagerBase> pFormat = g_pEngine->GetRaceManagerShared()) pFormat->StartOfStint();
    return bAll;
}

bool CCheckPoint::SetAsideDamagedFiles(bool& bHeaderDamaged)
{
    struct structSlotFile
    {
        const std::string& strPath;
        bool bIni, bHeader;
        const char* pszKept;
    };
    const structSlotFile files[] = {
        {m_strHeader, false, true, "The race position"},
        {m_strSetup, true, false, "The race setup"},
        {m_strEntry, true, false, "The entry list"},
        {m_strStats, false, false, "The statistics"},
        {m_strScoreBoard, false, false, "The scoreboard"},
    };
    std::string strDamaged;
    bHeaderDamaged = false;
    for (const structSlotFile& file : files) {
        if (!RegularFileExists(file.strPath) || SlotFileReadsWell(file.strPath, file.bIni, file.bHeader)) continue;
        const std::string strBad = BadCopyPath(file.strPath);
        const bool bKept = std::rename(file.strPath.c_str(), strBad.c_str()) == 0;
        TraceLine("Checkpoint: " + file.strPath + " damaged" + (bKept ? ", kept as .bad" : ""));
        if (file.bHeader) bHeaderDamaged = true;
        strDamaged += "\n" + ToNativePath(file.strPath) + (bKept ? " (kept as " + ToNativePath(strBad) + ")" : "") +
                        ":\n" + file.pszKept + " stays as it was.\n";
    }
    if (!strDamaged.empty())
        BxMessageBox("The checkpoint could not be restored completely: a damaged file replaces nothing.\n" + strDamaged,
                     MB_OK | MB_ICONWARNING);
    return !strDamaged.empty();
}

// ---------------------------------------------------------------- description

std::string CCheckPoint::DescribeHeader(const std::string& strHeader)
{
    const std::string strDate = CUtil::GetKeyValue(strHeader, "Date=");
    const std::string strTime = CUtil::GetKeyValue(strHeader, "Time=");
    const std::string strRaceNo = CUtil::GetKeyValue(strHeader, "RaceNo=");
    const std::string strRound = CUtil::GetKeyValue(strHeader, "Round=");
    const std::string strHeat = CUtil::GetKeyValue(strHeader, "Heat=");
    const std::string strStint = CUtil::GetKeyValue(strHeader, "Stint=");
    const std::string strLastRound = CUtil::GetKeyValue(strHeader, "LastRound=");
    const std::string strLastHeat = CUtil::GetKeyValue(strHeader, "LastHeat=");
    const std::string strLastStint = CUtil::GetKeyValue(strHeader, "LastStint=");
    // Nothing is left to resume from the position just run.
    if (strRound == strLastRound && strHeat == strLastHeat && strStint == strLastStint) return std::string();
    IAppContext& ctx = AppContext();
    const std::string strGap = "   ";
    return ctx.GetText(399) + "=" + strRaceNo + strGap + ctx.GetText(197) + "=" + strRound + strGap +
           ctx.GetText(190) + "=" + strHeat + strGap + ctx.GetText(191) + "=" + strStint + strGap +
           ctx.GetText(315) + "=" + strDate + "-" + strTime;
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
    CTextFile file;
    std::string strText;
    if (!file.Open(SlotPath(kHeader, ResolveSlot(nSlot)), CTextFile::modeRead) || !file.ReadAll(strText))
        return std::string();
    return DescribeHeader(strText);
}
