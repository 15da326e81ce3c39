// Copies put in place together: each whole, what is there kept, and one
// sync for all of them, not one per file; a batch stopped at any step
// leaves each target whole or missing, and the next batch makes the rest.
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileCopyBatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace FileCopyBatchTests {

namespace {
namespace fs = std::filesystem;

// The steps a batch went through, counted by kind (and by target).
struct structStepCount
{
    std::map<EFileWriteStep, int> steps;
    std::map<std::string, int> folderSyncs;
};
structStepCount g_count;

void CountStep(EFileWriteStep eStep, const std::string& strTarget)
{
    ++g_count.steps[eStep];
    if (eStep == EFileWriteStep::FolderSyncCall) ++g_count.folderSyncs[strTarget];
}

// Temporary files left in a folder and its subfolders.
std::vector<std::string> TempFilesIn(const std::string& strFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(strFolder)) {
        std::string strFor;
        if (IsTempNameOf(entry.path().filename().string(), strFor)) names.push_back(entry.path().string());
    }
    return names;
}

class FileCopyBatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i) {
            // Sizes from nothing to more than one read's worth.
            std::string strBytes;
            for (int n = 0; n < i * 20000; ++n) strBytes += static_cast<char>('a' + (n * 7 + i) % 26);
            m_sources.push_back(m_source.File("file" + std::to_string(i)));
            WriteBytes(m_sources.back(), strBytes);
        }
    }
    // Six copies into two folders of the target, the second folder's from the first's.
    void AddAll(CFileCopyBatch& copies)
    {
        for (int i = 0; i < 6; ++i) {
            const std::string strName = "file" + std::to_string(i);
            if (i < 3) copies.Add(m_sources[static_cast<size_t>(i)], m_target.File("One/" + strName));
            else copies.Add(m_target.File("One/file" + std::to_string(i - 3)), m_target.File("Two/" + strName));
        }
    }
    // One batch of the six, its steps counted afresh; the number of copies made.
    int CommitCounted()
    {
        g_count = {};
        CScopedHook<CFileWriteStepHook> count(CountStep);
        CFileCopyBatch copies;
        AddAll(copies);
        EXPECT_TRUE(copies.Commit());
        return copies.Made();
    }
    std::string SourceOf(const std::string& strTargetName)
    {
        const int i = strTargetName.back() - '0';
        return ReadBytes(m_sources[static_cast<size_t>(i < 3 ? i : i - 3)]);
    }

    CTempDir m_source, m_target;
    std::vector<std::string> m_sources;
};
}  // namespace

TEST_F(FileCopyBatchTest, EachMissingCopyWholeWhatIsThereKeptAndOneSyncForAll)
{
    fs::create_directories(m_target.File("Two"));
    WriteBytes(m_target.File("Two/file4"), "ours");
    EXPECT_EQ(CommitCounted(), 5);
    for (const char* pszName : {"One/file0", "One/file1", "One/file2", "Two/file3", "Two/file5"}) {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(ReadBytes(m_target.File(pszName)), SourceOf(pszName));
        EXPECT_EQ(fs::status(m_target.File(pszName)).permissions(), static_cast<fs::perms>(0644));
    }
    EXPECT_EQ(ReadBytes(m_target.File("Two/file4")), "ours");
    // One sync of the data for the five files, each folder synced once after
    // its renames, no sync per file.
    EXPECT_EQ(g_count.steps[EFileWriteStep::DataSyncCall], 1);
    EXPECT_EQ(g_count.steps[EFileWriteStep::Synced], 5);
    EXPECT_EQ(g_count.steps[EFileWriteStep::Renamed], 5);
    EXPECT_EQ(g_count.folderSyncs, (std::map<std::string, int>{{m_target.File("One/"), 1}, {m_target.File("Two/"), 1}}));
    EXPECT_TRUE(TempFilesIn(m_target.Path()).empty());

    // Everything there: no copy, no sync.
    EXPECT_EQ(CommitCounted(), 0);
    EXPECT_TRUE(g_count.steps.empty());
}

TEST_F(FileCopyBatchTest, AnEmptyFileIsReplacedOnlyWhenTheBatchSaysSo)
{
    for (bool bReplaceEmpty : {false, true}) {
        SCOPED_TRACE(bReplaceEmpty);
        fs::remove_all(m_target.File("One"));
        fs::create_directories(m_target.File("One"));
        WriteBytes(m_target.File("One/file1"), "");
        WriteBytes(m_target.File("One/file2"), "x");
        CFileCopyBatch copies(bReplaceEmpty);
        for (int i = 1; i < 3; ++i)
            copies.Add(m_sources[static_cast<size_t>(i)], m_target.File("One/file" + std::to_string(i)));
        EXPECT_TRUE(copies.Commit());
        EXPECT_EQ(copies.Made(), bReplaceEmpty ? 1 : 0);
        EXPECT_EQ(ReadBytes(m_target.File("One/file1")), bReplaceEmpty ? SourceOf("file1") : "");
        EXPECT_EQ(ReadBytes(m_target.File("One/file2")), "x");
    }
}

TEST_F(FileCopyBatchTest, ACopyWhoseSourceIsMissingFailsAloneAndLeavesNothing)
{
    CFileCopyBatch copies;
    copies.Add(m_source.File("missing"), m_target.File("One/missing"));
    copies.Add(m_sources[1], m_target.File("One/file1"));
    copies.Add(m_target.File("One/missing"), m_target.File("Two/missing"));
    errno = 0;
    EXPECT_FALSE(copies.Commit());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(copies.Made(), 1);
    EXPECT_EQ(ReadBytes(m_target.File("One/file1")), SourceOf("file1"));
    EXPECT_FALSE(fs::exists(m_target.File("One/missing")));
    EXPECT_FALSE(fs::exists(m_target.File("Two/missing")));
    EXPECT_TRUE(TempFilesIn(m_target.Path()).empty());
}

TEST_F(FileCopyBatchTest, KilledAtAnyStepEachTargetIsWholeOrMissingAndTheNextBatchMakesTheRest)
{
    struct structCase
    {
        EFileWriteStep eStep;
        int nAt;           // killed the nAt-th time the step is reached
        int nWhole;        // targets in place afterwards
    };
    const std::vector<structCase> cases = {
        {EFileWriteStep::TempCreated, 4, 0},    // three copies written, none synced
        {EFileWriteStep::DataSyncCall, 1, 0},   // all on the disk, none renamed
        {EFileWriteStep::Synced, 6, 0},
        {EFileWriteStep::Renamed, 2, 2},        // two in place, the folders not synced
        {EFileWriteStep::FolderSyncCall, 1, 6}, // all in place
    };
    static EFileWriteStep s_eStep;
    static int s_nLeft;
    for (const structCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.eStep));
        fs::remove_all(m_target.Path());
        fs::create_directories(m_target.Path());
        s_eStep = c.eStep;
        s_nLeft = c.nAt;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CScopedHook<CFileWriteStepHook> kill([](EFileWriteStep eStep, const std::string&) {
                if (eStep == s_eStep && --s_nLeft == 0) ::raise(SIGKILL);
            });
            CFileCopyBatch copies;
            AddAll(copies);
            copies.Commit();
            ::_exit(0);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the batch ended before it was stopped";
        int nWhole = 0;
        for (const char* pszName : {"One/file0", "One/file1", "One/file2", "Two/file3", "Two/file4", "Two/file5"}) {
            if (!fs::exists(m_target.File(pszName))) continue;
            ++nWhole;
            EXPECT_EQ(ReadBytes(m_target.File(pszName)), SourceOf(pszName)) << pszName;
        }
        EXPECT_EQ(nWhole, c.nWhole);

        EXPECT_EQ(CommitCounted(), 6 - c.nWhole);
        for (const char* pszName : {"One/file0", "One/file1", "One/file2", "Two/file3", "Two/file4", "Two/file5"})
            EXPECT_EQ(ReadBytes(m_target.File(pszName)), SourceOf(pszName)) << pszName;
        EXPECT_TRUE(TempFilesIn(m_target.Path()).empty());
    }
}

}  // namespace FileCopyBatchTests
