// The checkpoint recovery tests' race: a heat race of eight drivers on four
// lanes stopped in its third stint with two checkpoints, the damage done to
// a file of its latest slot, and the start-ups that take it up again.
#pragma once

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"
#include "FullDisk.h"
#include "HeatRaceHarness.h"
#include "MainDlgRaceHarness.h"
#include "Platform/Files/FileWriteQueue.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/ScopedFileWriteWorker.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace CheckPointRecoveryTests {

namespace fs = std::filesystem;

inline std::string Text(int nNumber) { return CDictionary::GetInstance()->Get(nNumber); }

// The entry list as the entry file (or a copy of it) holds it: count,
// drivers and results.
inline std::string EntriesAndResults(std::string strFile = std::string())
{
    if (strFile.empty()) strFile = CEntryList::GetInstance()->GetPath();
    std::string s = GetPrivateProfileString("EntryList", "NoOfEntries", "", strFile);
    for (int i = 0; i < 8; ++i)
        s += "|" + GetPrivateProfileString("EntryList", CUtil::FormatC("Driver%03d", i), "", strFile) + "=" +
             GetPrivateProfileString("EntryList", CUtil::FormatC("RaceResult%03d", i), "", strFile);
    return s;
}

class CChooserView : public ICheckPointDlgView
{
public:
    void ResetSlotList() override {}
    void AddSlotText(const std::string&) override {}
    void SelectSlotItem(int) override {}
    void SetMessageText(const std::string&) override {}
    void SetControlState(int, int) override {}
};

enum EDamage {
    eEmpty,
    eCutShort,
    eRandomText,
    eNulBytes,
    eWrongKind,
    eFolder,
    eNoPosition,
    eLastRoundOnly,
    eCutAtLineEnd,
    eNoEntries
};

struct structDamage
{
    int nKind;  // CCheckPoint::eSlot...
    EDamage eDamage;
    bool bRecord;  // the slots keep the record their save wrote (else: saved by an older version)
};

inline const char* const kDamageNames[] = {"empty",
                                           "cut short",
                                           "random bytes without NUL",
                                           "NUL bytes",
                                           "other kind",
                                           "a folder",
                                           "position lines deleted",
                                           "LastRound= only",
                                           "cut at a line end",
                                           "no entries"};

// Every damage in slots with their record and in slots without; a file cut
// at a line end is told by the record alone (a slot without one takes it,
// as it always did), so it is in the slots with their record only.
inline std::vector<structDamage> Damages()
{
    std::vector<structDamage> damages;
    for (bool bRecord : {true, false}) {
        for (int nKind = 0; nKind < CCheckPoint::eSlotFiles; ++nKind)
            for (EDamage e : {eEmpty, eCutShort, eRandomText, eNulBytes, eWrongKind, eFolder})
                damages.push_back({nKind, e, bRecord});
        damages.push_back({CCheckPoint::eSlotHeader, eNoPosition, bRecord});
        damages.push_back({CCheckPoint::eSlotHeader, eLastRoundOnly, bRecord});
        damages.push_back({CCheckPoint::eSlotEntry, eNoEntries, bRecord});
    }
    for (int nKind :
         {CCheckPoint::eSlotHeader, CCheckPoint::eSlotSetup, CCheckPoint::eSlotEntry, CCheckPoint::eSlotStats})
        damages.push_back({nKind, eCutAtLineEnd, true});
    return damages;
}

inline std::string Named(const structDamage& d)
{
    return std::string(kDamageNames[d.eDamage]) + " in file " + std::to_string(d.nKind) +
           (d.bRecord ? "" : ", slots without their record");
}

class CheckPointRecovery : public CMainDlgRaceHarness
{
protected:
    // Eight drivers in two heats, a race by time stopped in heat 1, stint 3:
    // two checkpoints, the latest one of stint 2's end.
    void SetUp() override
    {
        CMainDlgRaceHarness::SetUp();
        SetUpFourLaneHeatRace(*m_pEngine);
        g_pSettings->StintTime.Set(10);
        AddHeatEntries(1, 4);
        AddHeatEntries(2, 4);
        OpenMainWindow();
        DriveRace([] { return g_pSettings->Stint.Get() >= 3; }, 4);
        ASSERT_EQ(g_pSettings->Stint.Get(), 3);
        ASSERT_TRUE(g_pSettings->RaceInProgress.Get());
        m_nLatest = static_cast<int>(g_pSettings->CheckPointLatest.Get());
        ASSERT_EQ(m_nLatest, 2);
        CloseMainWindow();
        m_bed.DestroyEngine();
        fs::copy(m_bed.m_data.Path(), m_saved.Path(), fs::copy_options::recursive);
    }
    // The data folder as the race left it.
    void Fresh()
    {
        fs::remove_all(m_bed.m_data.Path());
        fs::copy(m_saved.Path(), m_bed.m_data.Path(), fs::copy_options::recursive);
        IniForgetCache();
    }
    // The damage done to one file of the latest slot; the damaged bytes
    // (empty for a folder).
    std::string Damage(const structDamage& d)
    {
        const std::string strFolder = m_bed.m_data.File("CheckPoint/");
        const char* const names[] = {"CheckPointHeader", "CheckPointSetup", "CheckPointEntry", "CheckPointStats",
                                     "CheckPointScoreBoard"};
        const auto Path = [&](int nKind) { return strFolder + names[nKind] + CUtil::FormatC("_%02d.txt", m_nLatest); };
        m_strDamaged = Path(d.nKind);
        const std::string strWhole = ReadBytes(m_strDamaged);
        // Each file in place of another: the setup for the header, the entry
        // copy and the statistics, the entry copy for the setup, the
        // statistics for the scoreboard (this race's board copy holds no row,
        // and one empty line is an empty statistics text as well).
        const int other[] = {CCheckPoint::eSlotSetup, CCheckPoint::eSlotEntry, CCheckPoint::eSlotSetup,
                             CCheckPoint::eSlotSetup, CCheckPoint::eSlotStats};
        std::string strBytes;
        switch (d.eDamage) {
        case eEmpty: break;
        // Five eighths: not at a line end in any file here (a cut at a line
        // end is eCutAtLineEnd).
        case eCutShort: strBytes = strWhole.substr(0, strWhole.size() * 5 / 8); break;
        case eRandomText:
            for (int i = 0; i < 600; ++i) strBytes += static_cast<char>(1 + (i * 7919 + 13) % 255);
            break;
        case eNulBytes:
            strBytes =
                strWhole.substr(0, strWhole.size() / 2) + std::string(40, '\0') + strWhole.substr(strWhole.size() / 2);
            break;
        case eWrongKind: strBytes = ReadBytes(Path(other[d.nKind])); break;
        case eFolder: break;
        case eCutAtLineEnd: {
            // Whole lines only: the entry copy up to its last Driver line,
            // the statistics up to the end of their first record (the next
            // record starts on lane 0 again), the others at about five
            // eighths.
            const std::vector<std::string> lines = SplitLines(strWhole);
            size_t nKeep = lines.size() * 5 / 8;
            if (d.nKind == CCheckPoint::eSlotEntry)
                for (size_t n = 0; n < lines.size(); ++n)
                    if (lines[n].rfind("Driver", 0) == 0) nKeep = n + 1;
            if (d.nKind == CCheckPoint::eSlotStats)
                for (size_t n = 1; n < lines.size(); ++n)
                    if (LaneOfStatisticsLine(lines[n]) == 0) {
                        nKeep = n;
                        break;
                    }
            for (size_t n = 0; n < nKeep; ++n) strBytes += lines[n] + "\r\n";
            EXPECT_LT(strBytes.size(), strWhole.size());
            break;
        }
        case eNoEntries: strBytes = "[EntryList]\r\nNoOfEntries=0\r\n"; break;
        case eNoPosition:
        case eLastRoundOnly:
            for (const std::string& strLine : SplitLines(strWhole)) {
                const bool bPosition = strLine.rfind("Round=", 0) == 0 || strLine.rfind("Heat=", 0) == 0 ||
                                       strLine.rfind("Stint=", 0) == 0;
                const bool bLast = strLine.rfind("Last", 0) == 0;
                if (d.eDamage == eNoPosition ? !bPosition
                                             : (!bPosition && (!bLast || strLine.rfind("LastRound=", 0) == 0)))
                    strBytes += strLine + "\r\n";
            }
            break;
        }
        fs::remove(m_strDamaged);
        if (d.eDamage == eFolder) fs::create_directory(m_strDamaged);
        else WriteBytes(m_strDamaged, strBytes);
        if (!d.bRecord) {
            // As an older version leaves the slots: no record, nor our note.
            for (int nSlot = 1; nSlot <= CCheckPoint::eSlots; ++nSlot)
                fs::remove(strFolder + CUtil::FormatC("CheckPointRecord_%02d.txt", nSlot));
            fs::remove(strFolder + CCheckPoint::kRecordNote);
        }
        return strBytes;
    }
    // The lane of a statistics line (the ninth cell from its end), -1 when none.
    static int LaneOfStatisticsLine(const std::string& strLine)
    {
        std::vector<std::string> cells(1);
        for (char c : strLine) {
            if (c == '\t') cells.emplace_back();
            else cells.back() += c;
        }
        return cells.size() >= 11 ? std::atoi(cells[cells.size() - 9].c_str()) : -1;
    }
    static std::vector<std::string> SplitLines(const std::string& strText)
    {
        std::vector<std::string> lines;
        size_t nAt = 0;
        for (size_t nEnd; (nEnd = strText.find("\r\n", nAt)) != std::string::npos; nAt = nEnd + 2)
            lines.push_back(strText.substr(nAt, nEnd - nAt));
        return lines;
    }
    // The program starts over the data folder.
    void Start()
    {
        m_bed.MakeEngine();
        CWatch::GetInstance();
        OpenMainWindow();
    }
    // A box's text with the doubled '/' the test's data folder gives made
    // single.
    static std::string SingleSlashes(std::string strText)
    {
        for (size_t n; (n = strText.find("//")) != std::string::npos;) strText.erase(n, 1);
        return strText;
    }
    // A start whose box is answered with OK and whose chooser takes slot 1,
    // the slot before: the boxes shown; nChooserRuns counts the chooser's runs.
    std::vector<structPromptCall> StartChoosingTheSlotBefore(int& nChooserRuns)
    {
        Start();
        m_bed.m_prompt.Clear();
        nChooserRuns = 0;
        m_services.fnChooseCheckPoint = [&nChooserRuns](int& nSlot) {
            ++nChooserRuns;
            nSlot = 1;
            return true;
        };
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        return m_bed.m_prompt.Calls();
    }
    // The one box naming the damaged file and where it is kept; the kept
    // copy holds the damaged bytes.
    void ExpectNamedAndKept(const std::vector<structPromptCall>& boxes, const std::string& strBytes, bool bFolder)
    {
        int nNaming = 0;
        for (const structPromptCall& box : boxes) {
            const std::string strText = SingleSlashes(box.strText);  // the data folder ends in a '/' of its own
            nNaming += strText.find(m_strDamaged + " (kept as " + m_strDamaged + ".bad):") != std::string::npos;
        }
        EXPECT_EQ(nNaming, 1) << m_strDamaged << "\n" << (boxes.empty() ? "" : boxes.back().strText);
        EXPECT_FALSE(fs::exists(m_strDamaged));
        if (bFolder) EXPECT_TRUE(fs::is_directory(m_strDamaged + ".bad"));
        else EXPECT_EQ(ReadBytes(m_strDamaged + ".bad"), strBytes);
    }

    CTempDir m_saved;
    int m_nLatest = 0;
    std::string m_strDamaged;
};

}  // namespace CheckPointRecoveryTests
