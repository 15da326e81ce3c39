/*
 * Tests the trace ring and its assert and error-report paths. Records supplies sixty distinct
 * SourceLocation entries, and each ring test creates the CTraceLog singleton, feeds Enter with
 * pointers into those records, reads the result back through GetTrace or GetFullTrace, and
 * destroys the instance. The expected texts show the ring holds at most fifty slots, lists the
 * newest first, and folds a run of one record into a single slot with a #= count. The assert and
 * report tests run inside CFoundationFixture, so their prompts and report files land in its
 * folder, and CFixedCalendar pins the clock that names a report.
 */
#include "CoreCode/Foundation/Reports/ErrorReport.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace TraceLogTests {

namespace {
// Sixty distinct records named CRing::F0 ... CRing::F59 on lines 100 ...
struct Records {
    std::vector<std::string> names;
    std::vector<SourceLocation> locs;
    Records()
    {
        for (int i = 0; i < 60; ++i) names.push_back("CRing::F" + std::to_string(i));
        for (int i = 0; i < 60; ++i) locs.push_back({100 + i, names[i].c_str(), "Ring.cpp"});
    }
};

// Each trace line ends in a newline, so this is the line count, and an empty trace gives 0.
size_t Lines(const std::string& s)
{
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::string Read(const std::string& p) { return ReadBytes(p); }
}  // namespace

TEST(TraceLog, RingCases)
{
    struct Case {
        const char* name;
        std::vector<int> entries;  // record indexes entered in order
        int count;                 // slots asked for
        std::string expected;      // "" = check only the line count
        size_t lines;
    };
    // Only back-to-back repeats fold: five F7 entries give one slot shown as #=4, while F1 F2 F1
    // F2 keeps four slots, newest first.
    const std::vector<Case> cases = {
        {"five repeats occupy one slot", {7, 7, 7, 7, 7}, 50, "  CRing::F7  Ln=107  #=4\n", 1},
        {"A B A B fill four slots", {1, 2, 1, 2}, 50,
         "  CRing::F2  Ln=102\n  CRing::F1  Ln=101\n  CRing::F2  Ln=102\n  CRing::F1  Ln=101\n", 4},
        {"three of a fresh ring with one entry", {3}, 3, "  CRing::F3  Ln=103\n", 1},
        {"zero slots", {1, 2, 3}, 0, "", 0},
        {"negative count", {1, 2, 3}, -5, "", 0},
        {"sixty asked, fifty at most", {}, 60, "", 50},
    };
    Records r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceLog::CreateInstance();
        CTraceLog* p = CTraceLog::GetInstance();
        std::vector<int> entries = c.entries;
        // An empty entry list stands for all sixty records in order, enough to overflow the fifty
        // slots.
        if (entries.empty())
            for (int i = 0; i < 60; ++i) entries.push_back(i);
        for (int i : entries) p->Enter(&r.locs[i]);
        std::string s = p->GetTrace(c.count);
        // An empty expected text is compared only when zero lines are wanted, so the zero and
        // negative counts must give exactly "", while the sixty case checks only its line count.
        if (!c.expected.empty() || c.lines == 0) {
            EXPECT_EQ(s, c.expected);
        }
        EXPECT_EQ(Lines(s), c.lines);
        CTraceLog::DestroyInstance();
        EXPECT_EQ(g_pTraceLog, nullptr);
    }
}

TEST(TraceLog, FiftyOneDistinctDropTheFirst)
{
    Records r;
    CTraceLog::CreateInstance();
    // Fifty-one distinct entries push the oldest record, F0, out of the fifty slots.
    for (int i = 0; i < 51; ++i) g_pTraceLog->Enter(&r.locs[i]);
    std::string s = g_pTraceLog->GetFullTrace();
    EXPECT_EQ(Lines(s), 50u);
    EXPECT_EQ(s.find("CRing::F0 "), std::string::npos);
    // rfind from position 0 only matches at the start, so this checks that the newest record, F50,
    // is the first line.
    EXPECT_EQ(s.rfind("  CRing::F50  Ln=150\n", 0), 0u) << s;  // newest first
    CTraceLog::DestroyInstance();
}

TEST(TraceLog, ShortFunctionNames)
{
    // The return type and the parameter list are dropped, even a template return type whose text
    // holds a comma, and a bare name passes unchanged.
    EXPECT_EQ(CTraceLog::ShortFunctionName("void CEngine::PollLanes()"), "CEngine::PollLanes");
    EXPECT_EQ(CTraceLog::ShortFunctionName("static std::string CUtil::Format(int, const char*)"), "CUtil::Format");
    EXPECT_EQ(CTraceLog::ShortFunctionName("std::map<int, int> CX::Get(int)"), "CX::Get");
    EXPECT_EQ(CTraceLog::ShortFunctionName("CRing::F1"), "CRing::F1");
}

TEST(TraceLog, EnterFromEightThreads)
{
    Records r;
    CTraceLog::CreateInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // Each thread starts at a different record, and every thousandth entry it also
                // reads the trace while the other threads keep writing.
                g_pTraceLog->Enter(&r.locs[(t * 7 + i) % 60]);
                if (i % 1000 == 0) (void)g_pTraceLog->GetTrace(5);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(Lines(g_pTraceLog->GetFullTrace()), 50u);
    CTraceLog::DestroyInstance();
}

TEST(TraceLog, AssertTrueDoesNothing)
{
    CFoundationFixture f;
    CTraceLog::Assert(true, "never", nullptr);
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

TEST(TraceLogDeathTest, AssertFalseEndsWithCodeEightAfterReport)
{
    // The child must share this test's data folder: fork, do not re-run.
    GTEST_FLAG_SET(death_test_style, "fast");
    CFoundationFixture f;
    {
        // The fixed clock values make up the report name below as two-digit year, month and day,
        // then hour, minute and second.
        CFixedCalendar calendar(2026, 3, 7, 9, 5, 3);
        WriteBytes(f.m_dir.File("Brexovant.ini"),
                   "[PgmSetup]\r\nRacewayName=Home\r\nFTPPassword=hunter2\r\n[Link]\r\n password = s3cret\r\n");
        WriteBytes(f.m_dir.File("BrexovantEntry.ini"), "[EntryList]\r\nDriver1=Ann\r\n");
        EXPECT_EXIT(CTraceLog::Assert(false, "", nullptr), testing::ExitedWithCode(8), "");
    }

    const std::string strReport = Read(f.m_dir.File("ErrorReport_260307_090503.txt"));
    ASSERT_FALSE(strReport.empty());
    const std::vector<std::string> order = {"This is an automated error report: " + f.m_dir.File("ErrorReport_260307_090503.txt"),
                                            "\nMade from Brexovant version = 3.37.4",
                                            "\n(Please mail this file to '",
                                            "\nError: Assert\n",
                                            "\n*** Trace ***\n",
                                            "\n\n*** Brexovant.ini ***\n[PgmSetup]",
                                            "RacewayName=Home",
                                            "\n\n*** BrexovantEntry.ini ***\n[EntryList]\r\nDriver1=Ann"};
    // Each part is searched from the end of the previous match, so the loop proves order as well
    // as presence.
    size_t nPos = 0;
    for (const std::string& part : order) {
        size_t n = strReport.find(part, nPos);
        ASSERT_NE(n, std::string::npos) << "missing or out of order: " << part;
        nPos = n + part.size();
    }
    // An assert with no location writes no File line, and password values are hidden while their
    // keys stay.
    EXPECT_EQ(strReport.find("\nFile: "), std::string::npos);
    EXPECT_EQ(strReport.find("hunter2"), std::string::npos);
    EXPECT_EQ(strReport.find("s3cret"), std::string::npos);
    EXPECT_NE(strReport.find("FTPPassword="), std::string::npos);
}

TEST(TraceLog, AssertBoxText)
{
    CFoundationFixture f;
    std::string s = CTraceLog::BuildAssertText("", nullptr);
    EXPECT_EQ(s.rfind("A critical programming error has been detected!\n\nPlease mail the error report named at the bottom,\nto '", 0), 0u);
    EXPECT_NE(s.find("', so that the problem might be fixed.\n\n(The program will be terminated)\n\nError: Assert\n\nTrace from Brexovant version=3.37.4:\n"),
              std::string::npos);
    static const SourceLocation where{42, "int CEngine::Run(int)", "Engine.cpp"};
    // With a location the text adds File, the shortened function name and Ln.
    s = CTraceLog::BuildAssertText("nLane out of bounds", &where);
    EXPECT_NE(s.find("Error: nLane out of bounds\n\nFile: Engine.cpp\nFunction: CEngine::Run\nLn: 42\n"), std::string::npos);
}

TEST(TraceLog, ReportNamesAndUserReport)
{
    CFoundationFixture f;
    {
        CFixedCalendar calendar(2026, 3, 7, 9, 5, 3);
        EXPECT_EQ(CErrorReport::MakeReportFileName(), f.m_dir.File("ErrorReport_260307_090503.txt"));
    }

    // An empty description gives the user-generated line, and a non-empty one follows "User
    // description:".
    CErrorReport::WriteUserErrorReport(f.m_dir.File("u1.txt"), "");
    std::string s = Read(f.m_dir.File("u1.txt"));
    EXPECT_NE(s.find("\nError: (User generated error report)\n"), std::string::npos);
    EXPECT_EQ(s.find("\nFile: "), std::string::npos);
    CErrorReport::WriteUserErrorReport(f.m_dir.File("u2.txt"), "Clock froze");
    EXPECT_NE(Read(f.m_dir.File("u2.txt")).find("\nError: User description:\nClock froze\n"), std::string::npos);
    // A report that cannot be written shows nothing.
    CErrorReport::WriteErrorReport(f.m_dir.File("missing/folder/r.txt"), "x", nullptr);
    EXPECT_EQ(f.m_prompt.Count(), 0u);
}

TEST(TraceLog, HideSecretsKeepsKeysAndLineEnds)
{
    // The value after '=' is replaced, the spaces before '=' stay, and each line keeps its own
    // ending, so "Password = y" becomes "Password =(not shown)".
    EXPECT_EQ(CErrorReport::HideSecrets("a=1\r\nFTPPassword=x\r\nPassword = y\nb=2"),
              "a=1\r\nFTPPassword=(not shown)\r\nPassword =(not shown)\nb=2");
}

}  // namespace TraceLogTests
