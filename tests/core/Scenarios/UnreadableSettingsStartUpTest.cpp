// A heat race stopped in its third stint, and at the next start a settings
// file the program cannot read (no permission, a folder, a FIFO, a link to
// /dev/zero): the race in progress is not known, and never taken for no
// race. The start asks as for a race in progress, and nothing stored
// changes unless the director says so.
#include "CheckPointRecoveryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace CheckPointRecoveryTests {

class UnreadableSettings : public CheckPointRecovery
{
protected:
    enum EKind { eNoPermission, eFolderKind, eFifo, eLinkToZero };
    static const char* KindName(EKind e)
    {
        const char* const names[] = {"no permission", "a folder", "a FIFO", "a link to /dev/zero"};
        return names[e];
    }
    std::string IniPath() { return m_bed.m_data.File("Brexovant.ini"); }
    // A stored file (the settings file unless named) made unreadable in
    // place (no permission: owned by root with mode 0600, the rest of the
    // data folder the other user's).
    void MakeUnreadable(EKind e, const std::string& strName = "Brexovant.ini")
    {
        const std::string strIni = m_bed.m_data.File(strName);
        if (e == eNoPermission) {
            for (const auto& entry : fs::recursive_directory_iterator(m_bed.m_data.Path()))
                if (::lchown(entry.path().c_str(), kOtherUserId, kOtherUserId) != 0)
                    ::chmod(entry.path().c_str(), 0777);
            GiveToOtherUser(m_bed.m_data.Path());
            ASSERT_EQ(::chown(strIni.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(strIni.c_str(), 0600), 0);
            return;
        }
        fs::remove(strIni);
        if (e == eFolderKind) fs::create_directory(strIni);
        else if (e == eFifo) ASSERT_EQ(::mkfifo(strIni.c_str(), 0644), 0);
        else fs::create_symlink("/dev/zero", strIni);
    }
    // Every file of the data folder by name with its bytes, but the day's
    // history (written at each start) and the settings file itself.
    std::map<std::string, std::string> Stored()
    {
        std::map<std::string, std::string> files;
        const std::string strData = m_bed.m_data.Path();
        for (const auto& entry : fs::recursive_directory_iterator(strData)) {
            const std::string strName = entry.path().lexically_relative(strData).string();
            if (strName.rfind("History", 0) == 0 || strName.rfind("Brexovant.ini", 0) == 0 ||
                strName == m_strUnreadable)
                continue;
            if (entry.is_symlink() || !entry.is_regular_file()) files[strName] = "(no plain file)";
            else files[strName] = ReadBytes(entry.path().string());
        }
        return files;
    }
    // The files of before that are changed or gone now, by name (files
    // added are the shipped files a start puts where they are missing).
    std::string Changed(const std::map<std::string, std::string>& before)
    {
        const std::map<std::string, std::string> now = Stored();
        std::string strChanged;
        for (const auto& [strName, strBytes] : before) {
            const auto it = now.find(strName);
            if (it == now.end()) strChanged += strName + " (gone)\n";
            else if (it->second != strBytes) strChanged += strName + "\n";
        }
        return strChanged;
    }
    // A start answered with the answers in turn, the chooser taking slot 1:
    // the boxes' texts, each with its flags; then the program closed.
    std::string StartAnswering(const std::vector<int>& answers)
    {
        Start();
        m_bed.m_prompt.Clear();
        m_services.fnChooseCheckPoint = [](int& nSlot) {
            nSlot = 1;
            return true;
        };
        for (int nAnswer : answers) m_bed.m_prompt.QueueAnswer(nAnswer);
        m_pLogic->InitDialog();
        std::string strBoxes;
        for (const structPromptCall& box : m_bed.m_prompt.Calls())
            if (!box.bNonModal)
                strBoxes += SingleSlashes(box.strText) + "\n(flags " + std::to_string(box.nFlags) + ")\n--\n";
        // No first start's help page: the settings are there, only unread.
        for (const std::string& strPage : m_services.arrBrowsed) strBoxes += "browsed " + strPage + "\n";
        strBoxes += "stint " + std::to_string(g_pSettings->Stint.Get()) +
                    (g_pSettings->RaceInProgress.Get() ? ", in progress" : ", no race") + "\n";
        DrainFileWrites();
        CloseMainWindow();
        m_bed.DestroyEngine();
        return strBoxes;
    }
    // As StartAnswering, as the other user for no permission; nothing when
    // no other user can be played.
    std::optional<std::string> StartAs(EKind e, const std::vector<int>& answers)
    {
        if (e != eNoPermission) return StartAnswering(answers);
        return RunAsOtherUser([&] { return StartAnswering(answers); });
    }
    // A file of the data folder left out of Stored (made unreadable).
    std::string m_strUnreadable;
    void TearDown() override
    {
        // The folder back to root, so that it can be removed whatever it holds.
        for (const auto& entry : fs::recursive_directory_iterator(m_bed.m_data.Path()))
            if (::lchown(entry.path().c_str(), 0, 0) != 0) ::chmod(entry.path().c_str(), 0777);
        CheckPointRecovery::TearDown();
    }
};

// Text 541's box (the newest checkpoint offered, the settings file named):
// Escape or the close button keeps every stored file byte for byte and the
// next start asks again; OK recovers the race at stint 3 from it. The start
// is no first start (no help page opened) and takes no version update step.
TEST_F(UnreadableSettings, ARaceInProgressIsOfferedAndKeptByEscapeForEveryKind)
{
    if (const std::string strWhy = WhyOtherUserCannotOpenModules(); !strWhy.empty()) GTEST_SKIP() << strWhy;
    for (EKind e : {eNoPermission, eFolderKind, eFifo, eLinkToZero}) {
        for (int nAnswer : {IDCLOSE, IDOK}) {
            SCOPED_TRACE(std::string(KindName(e)) + (nAnswer == IDOK ? ", OK" : ", Escape"));
            Fresh();
            // A folder the version update of an older data folder would
            // move, had it taken the step it cannot read for its first.
            fs::create_directories(m_bed.m_data.File("Results"));
            WriteBytes(m_bed.m_data.File("Results/Page.htm"), "kept\r\n");
            ASSERT_NO_FATAL_FAILURE(MakeUnreadable(e));
            const std::map<std::string, std::string> before = Stored();
            ASSERT_NE(before.at("BrexovantEntry.ini").find("RaceResult000="), std::string::npos);
            const std::optional<std::string> boxes = StartAs(e, {nAnswer});
            if (!boxes) {
                ASSERT_EQ(e, eNoPermission);
                continue;  // no other user (not run as root)
            }
            // One box: the offer of text 541, with the settings file named.
            EXPECT_EQ(boxes->rfind(Text(541), 0), 0u) << *boxes;
            EXPECT_EQ(boxes->find("--\n", boxes->find("--\n") + 1), std::string::npos) << *boxes;
            EXPECT_NE(boxes->find("The settings file " + IniPath() + " could not be read"), std::string::npos)
                << *boxes;
            EXPECT_NE(boxes->find(Text(191) + "=3"), std::string::npos) << *boxes;
            EXPECT_EQ(boxes->find("browsed "), std::string::npos) << *boxes;
            if (nAnswer == IDCLOSE) {
                EXPECT_NE(boxes->find("stint 1, in progress"), std::string::npos) << *boxes;
                EXPECT_EQ(Changed(before), "");
            } else {
                EXPECT_NE(boxes->find("stint 3, in progress"), std::string::npos) << *boxes;
                EXPECT_EQ(ReadBytes(m_bed.m_data.File("BrexovantEntry.ini")), before.at("BrexovantEntry.ini"));
                for (const auto& [strName, strBytes] : before)
                    if (strName.rfind("CheckPoint/CheckPointHeader", 0) == 0)
                        EXPECT_EQ(ReadBytes(m_bed.m_data.File(strName)), strBytes) << strName;
            }
            for (const auto& entry : fs::directory_iterator(m_bed.m_data.File("CheckPoint")))
                EXPECT_EQ(entry.path().filename().string().rfind("PreviousRace_", 0), std::string::npos);
        }
    }
}

// Without any checkpoint header, the entry list's results tell of the race:
// the "nothing offered" box, whose Cancel keeps the entry list; with neither
// a header nor a result the start goes on as a new race's, without a box.
// Each kind of file that cannot be read, and a settings file that can.
TEST_F(UnreadableSettings, ResultsWithoutACheckpointAreKeptAtTheNothingOfferedBox)
{
    if (const std::string strWhy = WhyOtherUserCannotOpenModules(); !strWhy.empty()) GTEST_SKIP() << strWhy;
    for (EKind e : {eNoPermission, eFolderKind, eFifo}) {
        for (bool bResults : {true, false}) {
            SCOPED_TRACE(std::string(KindName(e)) + (bResults ? ", results" : ", no results"));
            Fresh();
            for (const auto& entry : fs::directory_iterator(m_bed.m_data.File("CheckPoint")))
                if (entry.path().filename().string().rfind(CCheckPoint::kHeader, 0) == 0) fs::remove(entry.path());
            if (!bResults) {
                std::string strEntry;
                for (const std::string& strLine : SplitLines(ReadBytes(m_bed.m_data.File("BrexovantEntry.ini"))))
                    if (strLine.rfind("RaceResult", 0) != 0 && strLine.rfind("Best", 0) != 0 &&
                        strLine.rfind("TimeRaced", 0) != 0 && strLine.rfind("OffsetLaps", 0) != 0)
                        strEntry += strLine + "\r\n";
                WriteBytes(m_bed.m_data.File("BrexovantEntry.ini"), strEntry);
            }
            ASSERT_NO_FATAL_FAILURE(MakeUnreadable(e));
            const std::map<std::string, std::string> before = Stored();
            const std::optional<std::string> boxes = StartAs(e, {IDCANCEL});
            if (!boxes) continue;
            if (bResults) {
                EXPECT_NE(boxes->find("No earlier checkpoint of the race can be offered either"), std::string::npos)
                    << *boxes;
                EXPECT_NE(boxes->find("The settings file " + IniPath() + " could not be read"), std::string::npos)
                    << *boxes;
                EXPECT_NE(boxes->find("in progress"), std::string::npos) << *boxes;
                EXPECT_EQ(Changed(before), "");
            } else {
                EXPECT_EQ(*boxes, "stint 1, no race\n");
            }
        }
    }
}

// The entry file or the records file unreadable at the start of a race in
// progress: the offer is made as always, and whether the director keeps the
// race (Escape) or recovers it (OK), nothing stored changes: the file that
// cannot be read is never replaced by what the program holds instead.
TEST_F(UnreadableSettings, AnUnreadableEntryOrRecordsFileChangesNothingStored)
{
    if (const std::string strWhy = WhyOtherUserCannotOpenModules(); !strWhy.empty()) GTEST_SKIP() << strWhy;
    for (const char* pszFile : {"BrexovantEntry.ini", "BrexovantRecords.ini"}) {
        for (EKind e : {eNoPermission, eFolderKind, eFifo}) {
            for (int nAnswer : {IDCLOSE, IDOK}) {
                SCOPED_TRACE(std::string(pszFile) + ", " + KindName(e) + (nAnswer == IDOK ? ", OK" : ", Escape"));
                Fresh();
                const std::string strBytes = ReadBytes(m_bed.m_data.File(pszFile));
                ASSERT_NO_FATAL_FAILURE(MakeUnreadable(e, pszFile));
                m_strUnreadable = pszFile;
                const std::map<std::string, std::string> before = Stored();
                const std::optional<std::string> boxes = StartAs(e, {nAnswer});
                m_strUnreadable.clear();
                if (!boxes) continue;
                EXPECT_EQ(boxes->rfind(Text(541), 0), 0u) << *boxes;
                EXPECT_EQ(Changed(before), "");
                if (e != eNoPermission) continue;
                for (const auto& entry : fs::recursive_directory_iterator(m_bed.m_data.Path()))
                    EXPECT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
                EXPECT_EQ(ReadBytes(m_bed.m_data.File(pszFile)), strBytes);
            }
        }
    }
}

}  // namespace CheckPointRecoveryTests
