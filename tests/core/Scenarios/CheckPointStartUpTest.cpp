// A heat race stopped in its third stint taken up at the next start: each
// window of the start-up (the offer of the latest checkpoint, the box
// offering an earlier one, the chooser, the box when none is left) with
// each way out, and each damage of the latest slot named at the offer.
#include "CheckPointRecoveryFixture.h"

#include <gtest/gtest.h>

namespace CheckPointRecoveryTests {

// At the next start: a damaged file other than the header is named when the
// offer is taken, and replaces nothing; a damaged header names the race that
// cannot be offered, and nothing is cleared until the director has chosen
// (here the checkpoint before, which is offered in the chooser).
TEST_F(CheckPointRecovery, EveryDamageAtTheStartUpOfferIsNamedKeptAndClearsNothing)
{
    const std::string strBefore = [&] {
        Start();
        const std::string s = EntriesAndResults();
        CloseMainWindow();
        m_bed.DestroyEngine();
        return s;
    }();
    ASSERT_NE(strBefore.find("D1=") + 3, strBefore.find('|', strBefore.find("D1=")));  // stint results are there
    for (const structDamage& d : Damages()) {
        SCOPED_TRACE(Named(d));
        Fresh();
        const std::string strBytes = Damage(d);
        Start();
        m_bed.m_prompt.Clear();
        int nChooserRuns = 0;
        m_services.fnChooseCheckPoint = [&](int& nSlot) {
            ++nChooserRuns;
            // The director chooses with everything still in place.
            EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
            EXPECT_EQ(EntriesAndResults(), strBefore);
            nSlot = 1;
            return true;
        };
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
        ASSERT_GE(boxes.size(), 1u);
        if (d.nKind == CCheckPoint::eSlotHeader || d.bRecord) {
            // Named, not offered; OK goes to the chooser, which restores the slot before.
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].strText.find(Text(541)), std::string::npos);
            EXPECT_NE(boxes[0].strText.find("cannot be offered for recovery"), std::string::npos) << boxes[0].strText;
            EXPECT_NE(boxes[0].strText.find(Text(399) + "=" + std::to_string(g_pSettings->RaceNumber.Get()) + "   " +
                                            Text(197) + "=1   " + Text(190) + "=1   " + Text(191) + "=3"),
                      std::string::npos)
                << boxes[0].strText;
            EXPECT_EQ(nChooserRuns, 1);
            EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        } else {
            // Offered; the restore names the file and keeps the rest.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0].strText.rfind(Text(541), 0), 0u);
            EXPECT_EQ(nChooserRuns, 0);
            EXPECT_EQ(EntriesAndResults(), strBefore);
            EXPECT_EQ(g_pSettings->Stint.Get(), 3);
        }
        ExpectNamedAndKept(boxes, strBytes, d.eDamage == eFolder);
        EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
        EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, Text(542));
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// The latest checkpoint cannot be offered at the start (a file refused, a
// file the record names gone, the header gone): the box says why, the
// director takes up the race from the checkpoint before, and that one is now
// the latest, so the next start, before another stint has ended, offers it
// again: the race is never reset without the director's word.
TEST_F(CheckPointRecovery, ARaceTakenUpFromAnEarlierCheckpointIsOfferedAgainAtTheNextStart)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName, int nSlot) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
    };
    const struct
    {
        const char* pszCase;
        const char* pszFile;  // the file of the latest slot the box names
        std::function<void()> fnDamage;
    } cases[] = {
        {"statistics cut at a line end", "CheckPointStats",
         [&] {
             Damage({CCheckPoint::eSlotStats, eCutAtLineEnd, true});
         }},
        {"a file the record names gone", "CheckPointStats",
         [&] { fs::remove(SlotFile("CheckPointStats", m_nLatest)); }},
        {"the latest header gone", "CheckPointHeader", [&] { fs::remove(SlotFile("CheckPointHeader", m_nLatest)); }},
        {"its record gone", "CheckPointRecord", [&] { fs::remove(SlotFile("CheckPointRecord", m_nLatest)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        c.fnDamage();
        int nChooserRuns = 0;
        std::vector<structPromptCall> boxes = StartChoosingTheSlotBefore(nChooserRuns);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string strText = SingleSlashes(boxes[0].strText);
        EXPECT_NE(strText.find("cannot be offered for recovery"), std::string::npos) << strText;
        EXPECT_NE(strText.find(SlotFile(c.pszFile, m_nLatest)), std::string::npos) << strText;
        // What the newest checkpoint offered goes back to: stint 2.
        EXPECT_NE(strText.find("goes back to:\nHeat race\n" + Text(399) + "=" +
                               std::to_string(g_pSettings->RaceNumber.Get()) + "   " + Text(197) + "=1   " + Text(190) +
                               "=1   " + Text(191) + "=2   "),
                  std::string::npos)
            << strText;
        EXPECT_EQ(nChooserRuns, 1);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
        const std::string strResumed = EntriesAndResults();
        ASSERT_NE(strResumed.find("D1=") + 3, strResumed.find('|', strResumed.find("D1=")));  // stint 1's results
        CloseMainWindow();
        m_bed.DestroyEngine();

        // Closed before the next stint ended, and started again.
        Start();
        m_bed.m_prompt.Clear();
        nChooserRuns = 0;
        m_bed.m_prompt.QueueAnswer(IDOK);
        m_pLogic->InitDialog();
        boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].strText.rfind(Text(541), 0), 0u) << boxes[0].strText;
        EXPECT_NE(boxes[0].strText.find(Text(191) + "=2"), std::string::npos) << boxes[0].strText;
        EXPECT_EQ(nChooserRuns, 0);
        EXPECT_EQ(g_pSettings->Stint.Get(), 2);
        EXPECT_EQ(EntriesAndResults(), strResumed);
        EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
        EXPECT_TRUE(fs::exists(SlotFile("CheckPointHeader", 1)));
        EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, Text(542));
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// Every start-up window with each way out: Escape and the window's close
// button (the box's answer IDCLOSE) keep the entry list, its results and
// every checkpoint byte for byte, the race not resumed, at the offer of the
// latest checkpoint (text 541), at the box offering an earlier one and after
// the chooser; the chooser's Cancel goes back to the box that opened it; only
// a Cancel whose words say that it resets clears the results.
TEST_F(CheckPointRecovery, EscapeAndTheCloseButtonKeepTheRaceAtEveryStartUpWindow)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const std::string strEntryFile = m_bed.m_data.File("BrexovantEntry.ini");
    // The entry file and every file of the checkpoint folder, by name.
    const auto Stored = [&] {
        std::map<std::string, std::string> files{{"entry", ReadBytes(strEntryFile)}};
        for (const auto& entry : fs::directory_iterator(strFolder))
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        return files;
    };
    enum EWindow { eOffer, eEarlier, eChooser };
    enum EEnd { eKept, eReset, eRecovered };
    const struct
    {
        const char* pszCase;
        EWindow eWindow;
        std::vector<int> answers;  // the boxes' answers in turn
        int nChooserRuns;          // the chooser cancelled each time
        EEnd eEnd;
    } cases[] = {
        {"offer: Escape or close", eOffer, {IDCLOSE}, 0, eKept},
        {"offer: Cancel (its words: reset)", eOffer, {IDCANCEL}, 0, eReset},
        {"offer: OK", eOffer, {IDOK}, 0, eRecovered},
        {"earlier: Escape or close", eEarlier, {IDCLOSE}, 0, eKept},
        {"earlier: Cancel (its words: reset)", eEarlier, {IDCANCEL}, 0, eReset},
        {"chooser cancelled, then Escape or close", eChooser, {IDOK, IDCLOSE}, 1, eKept},
        {"chooser cancelled twice, then Escape or close", eChooser, {IDOK, IDOK, IDCLOSE}, 2, eKept},
        {"chooser cancelled, then Cancel (its words: reset)", eChooser, {IDOK, IDCANCEL}, 1, eReset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        Fresh();
        // The latest slot refused (its record gone): the earlier one offered.
        if (c.eWindow != eOffer) fs::remove(strFolder + CUtil::FormatC("CheckPointRecord_%02d.txt", m_nLatest));
        const std::map<std::string, std::string> before = Stored();
        ASSERT_NE(GetPrivateProfileString("EntryList", "RaceResult000", "", strEntryFile), "");
        Start();
        m_bed.m_prompt.Clear();
        int nChooserRuns = 0;
        m_services.fnChooseCheckPoint = [&](int&) {
            ++nChooserRuns;
            return false;
        };
        for (int nAnswer : c.answers) m_bed.m_prompt.QueueAnswer(nAnswer);
        m_pLogic->InitDialog();
        const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
        ASSERT_EQ(boxes.size(), c.answers.size());
        for (const structPromptCall& box : boxes) {
            EXPECT_NE(box.nFlags & MB_CLOSEKEEPS, 0u);
            if (c.eWindow == eOffer) EXPECT_EQ(box.strText.rfind(Text(541), 0), 0u) << box.strText;
            else EXPECT_NE(box.strText.find("Click on OK to choose an earlier checkpoint"), std::string::npos);
        }
        EXPECT_EQ(nChooserRuns, c.nChooserRuns);
        DrainFileWrites();
        switch (c.eEnd) {
        case eKept:
            EXPECT_EQ(Stored(), before);
            EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
            EXPECT_EQ(g_pSettings->Stint.Get(), 3);
            EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), m_nLatest);
            EXPECT_NE(m_surface[IDC_EVENT_TITLE].strText, Text(542));
            break;
        case eReset:
            EXPECT_FALSE(g_pSettings->RaceInProgress.Get());
            EXPECT_EQ(GetPrivateProfileString("EntryList", "RaceResult000", "(none)", strEntryFile), "");
            break;
        case eRecovered:
            EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
            EXPECT_EQ(m_surface[IDC_EVENT_TITLE].strText, Text(542));
            EXPECT_EQ(ReadBytes(strEntryFile), before.at("entry"));
            break;
        }
        CloseMainWindow();
        m_bed.DestroyEngine();
    }
}

// No checkpoint of the race in progress is left to offer (every slot
// refused, each way the race can lose them): the box says so, and the
// director keeps the entry list and its results or resets. Cancel (and
// Escape, which answers a box as Cancel does) keeps them byte for byte, the
// race still in progress, its results on the lanes, nothing more set aside;
// OK resets as before. Also when the chooser, opened from the box of a
// refused latest slot, finds that none is left to choose.
TEST_F(CheckPointRecovery, WithNoCheckpointLeftTheDirectorKeepsTheResultsOrResets)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName, int nSlot) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
    };
    const auto Cut = [&](const char* pszName, int nSlot) {
        const std::string strPath = SlotFile(pszName, nSlot);
        const std::string strWhole = ReadBytes(strPath);
        WriteBytes(strPath, strWhole.substr(0, strWhole.find('\n', strWhole.size() / 2) + 1));
    };
    const struct
    {
        const char* pszCase;
        std::function<void()> fnDamage;
        bool bChooser;  // the latest slot's box is answered OK, the chooser finds none
    } cases[] = {
        {"both records removed",
         [&] {
             for (int nSlot : {1, 2}) fs::remove(SlotFile("CheckPointRecord", nSlot));
         },
         false},
        {"both statistics copies cut",
         [&] {
             for (int nSlot : {1, 2}) Cut("CheckPointStats", nSlot);
         },
         false},
        {"both headers removed",
         [&] {
             for (int nSlot : {1, 2}) fs::remove(SlotFile("CheckPointHeader", nSlot));
         },
         false},
        {"the slot before refused as the chooser looks", [&] { fs::remove(SlotFile("CheckPointRecord", 2)); }, true},
    };
    const std::string strEntryFile = m_bed.m_data.File("BrexovantEntry.ini");
    for (const auto& c : cases) {
        for (int nAnswer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(std::string(c.pszCase) + (nAnswer == IDOK ? ", OK" : ", Cancel"));
            Fresh();
            c.fnDamage();
            const std::string strBefore = ReadBytes(strEntryFile);
            ASSERT_NE(strBefore.find("RaceResult"), std::string::npos);
            Start();
            m_bed.m_prompt.Clear();
            int nChooserRuns = 0;
            m_services.fnChooseCheckPoint = [&](int&) {
                // The chooser's own look refuses the slot before as well.
                ++nChooserRuns;
                fs::rename(SlotFile("CheckPointStats", 1), SlotFile("CheckPointStats", 1) + ".bad");
                return false;
            };
            if (c.bChooser) m_bed.m_prompt.QueueAnswer(IDOK);
            m_bed.m_prompt.QueueAnswer(nAnswer);
            bool bHeader[3] = {};
            for (int nSlot : {1, 2}) bHeader[nSlot] = fs::exists(SlotFile("CheckPointHeader", nSlot));
            m_pLogic->InitDialog();
            const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
            ASSERT_EQ(boxes.size(), c.bChooser ? 2u : 1u);
            EXPECT_EQ(nChooserRuns, c.bChooser ? 1 : 0);
            const structPromptCall& box = boxes.back();
            EXPECT_NE(box.strText.find("cannot be offered for recovery"), std::string::npos) << box.strText;
            EXPECT_NE(box.strText.find("No earlier checkpoint of the race can be offered either"), std::string::npos)
                << box.strText;
            EXPECT_NE(box.strText.find("Click on CANCEL to keep the entry list and its results as they are"),
                      std::string::npos)
                << box.strText;
            EXPECT_EQ(box.nFlags & (MB_TYPEMASK | MB_DEFMASK), unsigned(MB_OKCANCEL | MB_DEFBUTTON2));
            DrainFileWrites();
            if (nAnswer == IDCANCEL) {
                EXPECT_EQ(ReadBytes(strEntryFile), strBefore);
                EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
                EXPECT_EQ(g_pSettings->Stint.Get(), 3);
                // The checkpoints are not set aside as a new race's are.
                for (int nSlot : {1, 2})
                    EXPECT_EQ(fs::exists(SlotFile("CheckPointHeader", nSlot)), bHeader[nSlot]) << nSlot;
                for (const auto& entry : fs::directory_iterator(strFolder))
                    EXPECT_EQ(entry.path().filename().string().rfind("PreviousRace_", 0), std::string::npos);
                // The lanes show the drivers of stint 3 with their results.
                int nShown = 0;
                for (int nLane = 0; nLane < 4; ++nLane) {
                    const int nEntry = m_pEngine->GetEntryOnLane(nLane);
                    ASSERT_GE(nEntry, 0);
                    const std::string strResult = CEntryList::GetInstance()->GetRaceResult(nEntry, 1);
                    EXPECT_EQ(m_surface[MainLaneIds(nLane).nTotal].strText,
                              CUtil::FormatLaps(std::atof(strResult.c_str()), false))
                        << nLane;
                    nShown += !strResult.empty();
                }
                EXPECT_GT(nShown, 0);
            } else {
                EXPECT_FALSE(g_pSettings->RaceInProgress.Get());
                EXPECT_EQ(GetPrivateProfileString("EntryList", "RaceResult000", "(none)", strEntryFile), "");
            }
            EXPECT_NE(m_surface[IDC_EVENT_TITLE].strText, Text(542));
            CloseMainWindow();
            m_bed.DestroyEngine();
        }
    }
}

// No record vouches for the latest slot's copies (its record damaged, or an
// older version's slot without one): they are judged against each other, as
// a save writes them together. A statistics copy of another stint (its
// totals are not the entry copy's results) or a scoreboard row naming a
// driver the entry copy does not hold is refused and named, kept as
// NAME.bad, and the slot before is offered; the next start does not offer
// the refused slot either.
TEST_F(CheckPointRecovery, CopiesNoRecordVouchesForAreJudgedAgainstEachOther)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName, int nSlot) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
    };
    // A row for each driver the race names, a stranger's in place of D8's.
    std::string strStranger;
    for (const char* pszDriver : {"Stranger", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}) {
        for (int nCell = 0; nCell < 15; ++nCell) strStranger += std::string(nCell == 5 ? pszDriver : "") + "\t";
        strStranger += "\r\n";
    }
    const struct
    {
        const char* pszCase;
        const char* pszFile;  // the copy put in the latest slot
        std::string strBytes;
        const char* pszWhy;
    } copies[] = {
        {"stint 1's statistics", CCheckPoint::kStats, ReadBytes(SlotFile(CCheckPoint::kStats, 1)),
         "its total of D1 is 2.99, but the entry list copy saved with it holds the result 4.99"},
        {"a scoreboard row of a stranger", CCheckPoint::kScoreBoard, strStranger,
         "its row of Stranger names no driver of the entry list copy saved with it"},
    };
    for (const auto& copy : copies) {
        for (bool bDamagedRecord : {true, false}) {
            SCOPED_TRACE(std::string(copy.pszCase) + (bDamagedRecord ? ", record damaged" : ", no record"));
            Fresh();
            WriteBytes(SlotFile(copy.pszFile, m_nLatest), copy.strBytes);
            for (int nSlot : {1, 2}) {
                if (bDamagedRecord && nSlot == m_nLatest)
                    WriteBytes(SlotFile(CCheckPoint::kRecord, nSlot), "CheckPointHeader=12 0000\r\n");
                else if (!bDamagedRecord) fs::remove(SlotFile(CCheckPoint::kRecord, nSlot));
            }
            if (!bDamagedRecord) fs::remove(strFolder + CCheckPoint::kRecordNote);
            int nChooserRuns = 0;
            std::vector<structPromptCall> boxes = StartChoosingTheSlotBefore(nChooserRuns);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string strText = SingleSlashes(boxes[0].strText);
            EXPECT_NE(strText.find("cannot be offered for recovery"), std::string::npos) << strText;
            const std::string strPath = SlotFile(copy.pszFile, m_nLatest);
            EXPECT_NE(strText.find(strPath + " (kept as " + strPath +
                                   ".bad):\nIt does not agree with the "
                                   "checkpoint's other files: " +
                                   copy.pszWhy),
                      std::string::npos)
                << strText;
            EXPECT_EQ(ReadBytes(strPath + ".bad"), copy.strBytes);
            EXPECT_EQ(nChooserRuns, 1);
            EXPECT_EQ(g_pSettings->Stint.Get(), 2);
            EXPECT_EQ(g_pSettings->CheckPointLatest.Get(), 1);
            CloseMainWindow();
            m_bed.DestroyEngine();
        }
    }
}

// With both slots refused the box of no checkpoint left names every refused
// file: the latest slot's and the slot before's (its entry copy cut at a
// line end, which its record tells, kept as NAME.bad); Cancel keeps the race.
TEST_F(CheckPointRecovery, WithBothSlotsRefusedEachRefusedFileIsNamedAndSetAside)
{
    const std::string strFolder = m_bed.m_data.File("CheckPoint/");
    const auto SlotFile = [&](const char* pszName, int nSlot) {
        return strFolder + pszName + CUtil::FormatC("_%02d.txt", nSlot);
    };
    Fresh();
    fs::remove(SlotFile(CCheckPoint::kRecord, m_nLatest));
    const std::string strEntry = SlotFile(CCheckPoint::kEntry, 1);
    const std::string strWhole = ReadBytes(strEntry);
    const std::string strCut = strWhole.substr(0, strWhole.rfind("\r\n", strWhole.size() - 3) + 2);
    WriteBytes(strEntry, strCut);
    Start();
    m_bed.m_prompt.Clear();
    m_bed.m_prompt.QueueAnswer(IDCANCEL);
    m_pLogic->InitDialog();
    const std::vector<structPromptCall> boxes = m_bed.m_prompt.Calls();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string strText = SingleSlashes(boxes[0].strText);
    EXPECT_NE(strText.find("No earlier checkpoint of the race can be offered either"), std::string::npos) << strText;
    EXPECT_NE(strText.find(SlotFile(CCheckPoint::kRecord, m_nLatest) + ":\nIt is missing"), std::string::npos)
        << strText;
    EXPECT_NE(strText.find("The earlier checkpoints cannot be used either:\n" + strEntry + " (kept as " + strEntry +
                           ".bad):\n"),
              std::string::npos)
        << strText;
    EXPECT_EQ(ReadBytes(strEntry + ".bad"), strCut);
    EXPECT_TRUE(g_pSettings->RaceInProgress.Get());
    EXPECT_EQ(g_pSettings->Stint.Get(), 3);
}

}  // namespace CheckPointRecoveryTests
