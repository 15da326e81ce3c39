// The checkpoint tests' engine over a data folder of their own, with the
// checkpoints and the entries they save, and the helpers they share.
#pragma once

#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/StatRecord.h"
#include "CoreCode/Singletons/Statistics.h"
#include "Dialogs/Logic/MainWindow/MainDlgServices.h"
#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "EngineTestBed.h"
#include "Platform/Files/IniFile.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace CheckPointTests {

namespace fs = std::filesystem;

// Date, time and race number are fixed and each line ends in CRLF; the date and time are those of
// m_calendar, so a built header looks like one the fixture's saves write.
inline std::string Header(const std::string& strPosition)
{
    return "Date=26/05/14\r\nTime=21:04:11\r\nRaceNo=7\r\n" + strPosition;
}

// Round/Heat/Stint and the Last* values of a header.
inline std::string Position(int r, int h, int s, int lr, int lh, int ls)
{
    return CUtil::FormatC("Round=%d\r\nHeat=%d\r\nStint=%d\r\nLastRound=%d\r\nLastHeat=%d\r\nLastStint=%d\r\n", r, h, s,
                          lr, lh, ls);
}

// stat succeeds for any existing file, directory or FIFO, so this reports presence, not
// readability; it follows links, so a dangling link reports false.
inline bool Exists(const std::string& strPath)
{
    struct stat st
    {
    };
    return ::stat(strPath.c_str(), &st) == 0;
}

// Only the names of the folder's direct children, sorted by the set; directory_iterator throws if
// the folder is missing.
inline std::set<std::string> FilesIn(const std::string& strFolder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(strFolder)) names.insert(entry.path().filename().string());
    return names;
}

// Each test gets a fresh engine from m_bed and the checkpoint singleton read after it is made;
// TearDown destroys the engine, so m_pCheckPoint is not to be used after it.
class CheckPoint : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine();
        m_pCheckPoint = CCheckPoint::GetInstance();
    }
    void TearDown() override { m_bed.DestroyEngine(); }
    // For example, ("CheckPointHeader", 5) gives the path of CheckPointHeader_05.txt in the
    // checkpoint folder.
    std::string Slot(const char* pszName, int nSlot) { return m_pCheckPoint->SlotPath(pszName, nSlot); }
    // The slot as an older version leaves it: no record, nor our note of it.
    void RemoveRecord(int nSlot)
    {
        // The return codes of std::remove are ignored, so a slot already without a record or note
        // is left as it is.
        std::remove(Slot("CheckPointRecord", nSlot).c_str());
        std::remove((m_pCheckPoint->GetFolder() + CCheckPoint::kRecordNote).c_str());
    }
    // Replaces the list with nCount entries inside one write batch; for example, i=5 gets driver
    // prefix+"5", comment "Club 2", heat "2", lane "2" and result "45.25" in result column 1.
    void AddEntries(int nCount, const std::string& strPrefix)
    {
        CEntryList* pList = CEntryList::GetInstance();
        CEntryList::CWriteBatch batch(*pList);
        pList->SetCount(nCount, true);
        for (int i = 0; i < nCount; ++i) {
            pList->SetDriver(i, strPrefix + std::to_string(i));
            pList->SetComment(i, "Club " + std::to_string(i % 3));
            pList->SetHeat(i, std::to_string(1 + i / 4));
            pList->SetLane(i, std::to_string(1 + i % 4));
            pList->SetRaceResult(i, CUtil::FormatC("%d.25", 40 + i), 1);
        }
    }

    // A fixed clock, so every save's header carries Date=26/05/14 and Time=21:04:11.
    CFixedCalendar m_calendar{2026, 5, 14, 21, 4, 11};
    CEngineTestBed m_bed{false};
    CCheckPoint* m_pCheckPoint = nullptr;
};

// Dialog logic with scripted slot descriptions: it records each slot asked for, in order, and
// gives a text only for slots in m_usable, so every other slot reads as unusable.
class CFixedDescriptions : public CCheckPointDlgLogic
{
public:
    std::set<int> m_usable;
    std::vector<int> m_asked;

protected:
    std::string GetDescription(int nSlot) override
    {
        m_asked.push_back(nSlot);
        return m_usable.count(nSlot) ? "slot " + std::to_string(nSlot) : std::string();
    }
};

// Records every call the dialog logic makes on its view, so tests can compare the list items, the
// selected index, the message and each control state change in order.
class CRecordingView : public ICheckPointDlgView
{
public:
    void ResetSlotList() override { m_items.clear(); }
    void AddSlotText(const std::string& strText) override { m_items.push_back(strText); }
    void SelectSlotItem(int nIndex) override { m_nSelected = nIndex; }
    void SetMessageText(const std::string& strText) override { m_strMessage = strText; }
    void SetControlState(int nId, int nCode) override { m_states.emplace_back(nId, nCode); }
    std::vector<std::string> m_items;
    // Stays -1 until SelectSlotItem is called.
    int m_nSelected = -1;
    std::string m_strMessage;
    std::vector<std::pair<int, int>> m_states;
};

}  // namespace CheckPointTests
