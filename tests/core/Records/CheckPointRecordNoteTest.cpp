// Checkpoints and their records: a slot whose record is gone, told from an
// older version's slot by our note beside the slots, and the note itself
// damaged in each way, rebuilt from the slots whole with their records.
#include "CheckPointFixture.h"

#include <gtest/gtest.h>

namespace CheckPointTests {

// A slot this program saved keeps its record; when the record is gone (a
// hand, a disk), the slot is not taken for one an older version saved
// without it: it is not offered, says why, and a restore of it replaces
// nothing, so an entry copy cut at a line end is not taken. Told apart by
// our note beside the slots, which names the header the save wrote: a slot
// an older version wrote (no note of it, or another header) is judged by its
// files alone, as before.
TEST_F(CheckPoint, ASlotWhoseRecordIsGoneIsRefusedAndAnOlderVersionsIsNot)
{
    AddEntries(12, "Then ");
    m_bed.m_pEngine->SetStint(1);
    g_pSettings->Stint.Set(2);
    ASSERT_TRUE(m_pCheckPoint->Save());
    const int nSlot = static_cast<int>(g_pSettings->CheckPointLatest.Get());
    const std::string strEntry = Slot("CheckPointEntry", nSlot), strRecord = Slot("CheckPointRecord", nSlot);
    const std::string strHeader = Slot("CheckPointHeader", nSlot);
    // The entry copy cut after its last driver: whole as an entry list.
    const std::string strWholeEntry = ReadBytes(strEntry);
    std::string strCut = strWholeEntry;
    strCut = strCut.substr(0, strCut.find('\n', strCut.rfind("\nDriver") + 1) + 1);
    WriteBytes(strEntry, strCut);
    ASSERT_EQ(CCheckPoint::KindDamage(CCheckPoint::eSlotEntry, strEntry, false), "");
    std::remove(strRecord.c_str());
    const std::set<std::string> files = FilesIn(m_pCheckPoint->GetFolder());

    AddEntries(2, "Now ");
    m_bed.m_prompt.Clear();
    EXPECT_EQ(m_pCheckPoint->GetDescription(nSlot), "");
    EXPECT_EQ(m_pCheckPoint->SetAsideDamagedSlot(nSlot), "");
    EXPECT_EQ(m_pCheckPoint->WhyNotOffered(nSlot),
              strRecord + ":\nIt is missing: the checkpoint was saved with this record of its files, and without it "
                          "they cannot be checked.");
    EXPECT_FALSE(m_pCheckPoint->Restore(nSlot));
    ASSERT_EQ(m_bed.m_prompt.Count(), 1u);
    EXPECT_NE(m_bed.m_prompt.Calls()[0].strText.find(strRecord + ":\nIt is missing"), std::string::npos)
        << m_bed.m_prompt.Calls()[0].strText;
    EXPECT_EQ(CEntryList::GetInstance()->GetCount(), 2);
    EXPECT_EQ(g_pSettings->Stint.Get(), 2);
    EXPECT_EQ(FilesIn(m_pCheckPoint->GetFolder()), files);  // nothing set aside

    // The slots as an older version writes them: no note of this slot, or
    // the note of a header written before, which it overwrote. Their whole
    // entry copy is taken.
    WriteBytes(strEntry, strWholeEntry);
    const std::string strNote = m_pCheckPoint->GetFolder() + CCheckPoint::kRecordNote;
    const std::string strNoted = ReadBytes(strNote);
    ASSERT_NE(strNoted.find(CUtil::FormatC("\n%02d=", nSlot)), std::string::npos) << strNoted;
    for (bool bOtherHeader : {false, true}) {
        SCOPED_TRACE(bOtherHeader ? "another header noted" : "no note");
        if (bOtherHeader) {
            WriteBytes(strNote, strNoted);
            std::string strOther = ReadBytes(strHeader);
            strOther.replace(strOther.find("Time=") + 5, 8, "21:05:00");
            WriteBytes(strHeader, strOther);
        } else {
            std::remove(strNote.c_str());
        }
        AddEntries(12, "Now ");
        m_bed.m_prompt.Clear();
        EXPECT_NE(m_pCheckPoint->GetDescription(nSlot), "");
        EXPECT_TRUE(m_pCheckPoint->Restore(nSlot));
        EXPECT_EQ(m_bed.m_prompt.Count(), 0u);
        EXPECT_EQ(CEntryList::GetInstance()->GetDriver(11), "Then 11");
    }
}

namespace {
// Opens a FIFO for writing after a bound, should a reader still wait on it
// then (a reader opening it without O_NONBLOCK), so that the test fails
// instead of hanging; Released() tells whether it had to.
class CFifoRelease
{
public:
    explicit CFifoRelease(std::string strFifo) : m_strFifo(std::move(strFifo))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_bDone; })) return;
            m_bReleased = true;
            const int fd = ::open(m_strFifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        });
    }
    ~CFifoRelease() { Stop(); }
    bool Released()
    {
        Stop();
        return m_bReleased;
    }

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bDone = true;
        }
        m_done.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    std::string m_strFifo;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_bDone = false;
    std::atomic<bool> m_bReleased{false};
    std::thread m_thread;
};
}  // namespace

// Our note of the slots saved with their record, damaged in each way (larger
// than a note of ours can be, cut inside its title, random bytes within its
// bound, lines lost, a FIFO or a device at its name): the next save rebuilds
// it from the slots whole with their records, not from the new slot alone,
// so a slot saved before whose record goes later is still refused, not
// judged as an older version's. A slot not whole with its record is left
// out. Nothing waits on a FIFO: the save, the look at a slot whose record is
// missing.
TEST_F(CheckPoint, ADamagedNoteIsRebuiltFromTheSlotsWholeWithTheirRecords)
{
    AddEntries(4, "Then ");
    m_bed.m_pEngine->SetStint(1);
    g_pSettings->Stint.Set(2);
    const std::string strNote = m_pCheckPoint->GetFolder() + CCheckPoint::kRecordNote;
    const auto NoteLine = [](const std::string& strText, int nSlot) {
        const size_t nAt = strText.find(CUtil::FormatC("\n%02d=", nSlot));
        return nAt == std::string::npos ? std::string() : strText.substr(nAt + 1, strText.find('\n', nAt + 1) - nAt);
    };
    enum EKind { eBytes, eFifo, eDevice };
    const struct
    {
        const char* pszCase;
        EKind eKind;
        std::function<std::string(const std::string&)> fnDamage;
    } cases[] = {
        {"larger than a note can be", eBytes,
         [](const std::string& s) { return s + std::string(5 << 20, 'x') + "\r\n"; }},
        {"cut inside its title", eBytes, [](const std::string& s) { return s.substr(0, 20); }},
        {"random bytes within its bound", eBytes,
         [](const std::string&) {
             std::mt19937 random(129);
             std::string strBytes(3000, '\0');
             for (char& c : strBytes) c = static_cast<char>(random());
             return strBytes;
         }},
        {"the lines of slots 1 and 3 lost", eBytes,
         [&](const std::string& s) {
             std::string strText = s;
             for (int nSlot : {1, 3}) strText.erase(strText.find(NoteLine(s, nSlot)), NoteLine(s, nSlot).size());
             return strText;
         }},
        {"a FIFO at its name", eFifo, nullptr},
        {"a link to /dev/zero", eDevice, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        std::filesystem::remove_all(m_pCheckPoint->GetFolder());
        std::filesystem::create_directories(m_pCheckPoint->GetFolder());
        g_pSettings->CheckPointLatest.Set(0);
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(m_pCheckPoint->Save());
        ASSERT_EQ(g_pSettings->CheckPointLatest.Get(), 3);
        const std::string strNoted = ReadBytes(strNote);
        for (int nSlot : {1, 2, 3}) ASSERT_NE(NoteLine(strNoted, nSlot), "") << nSlot;
        // Slot 2's statistics are no longer the ones saved.
        std::string strStats = ReadBytes(Slot("CheckPointStats", 2));
        strStats.insert(0, "\r\n");
        WriteBytes(Slot("CheckPointStats", 2), strStats);
        std::remove(strNote.c_str());
        if (c.eKind == eFifo) ASSERT_EQ(::mkfifo(strNote.c_str(), 0644), 0);
        else if (c.eKind == eDevice) std::filesystem::create_symlink("/dev/zero", strNote);
        else WriteBytes(strNote, c.fnDamage(strNoted));

        CFifoRelease release(strNote);
        ASSERT_TRUE(m_pCheckPoint->Save());
        EXPECT_FALSE(release.Released()) << "the save waited on the note";
        const std::string strRebuilt = ReadBytes(strNote);
        EXPECT_EQ(strRebuilt.rfind(strNoted.substr(0, strNoted.find('\n') + 1), 0), 0u) << strRebuilt;  // its title
        EXPECT_EQ(NoteLine(strRebuilt, 1), NoteLine(strNoted, 1));
        // Slot 2 keeps a line that names its header (its record is there,
        // a file is not the one saved: it stays refused either way).
        const bool bLinesLost = c.pszCase == std::string("the lines of slots 1 and 3 lost");
        EXPECT_EQ(NoteLine(strRebuilt, 2), bLinesLost ? NoteLine(strNoted, 2) : "");
        EXPECT_EQ(NoteLine(strRebuilt, 3), NoteLine(strNoted, 3));
        EXPECT_NE(NoteLine(strRebuilt, 4), "");
        EXPECT_EQ(std::count(strRebuilt.begin(), strRebuilt.end(), '\n'), bLinesLost ? 5 : 4) << strRebuilt;

        std::remove(Slot("CheckPointRecord", 1).c_str());
        m_bed.m_prompt.Clear();
        EXPECT_EQ(m_pCheckPoint->GetDescription(1), "");
        EXPECT_EQ(m_pCheckPoint->WhyNotOffered(1),
                  Slot("CheckPointRecord", 1) +
                      ":\nIt is missing: the checkpoint was saved with this record of its files, and without it they "
                      "cannot be checked.");
        // A FIFO at the note while a record is missing: the start's look at
        // the slot does not wait on it (nothing then says the slot had a
        // record: it is judged by its files).
        std::remove(strNote.c_str());
        ASSERT_EQ(::mkfifo(strNote.c_str(), 0644), 0);
        CFifoRelease releaseAtStart(strNote);
        m_pCheckPoint->WhyNotOffered(1);
        EXPECT_FALSE(releaseAtStart.Released()) << "the look at the slot waited on the note";
        std::remove(strNote.c_str());
    }
}

}  // namespace CheckPointTests
