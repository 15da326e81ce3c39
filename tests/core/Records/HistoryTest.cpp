/*
 * Tests the race history log, which writes tab-separated lines to a file for each day and shows
 * saved history files in a viewer. The fixture gives each test a temporary data folder, a settings
 * store and a calendar fixed at one moment, so every time stamp can be compared as exact bytes.
 * The tests check the line format, how each language writes numbers, what happens when a file
 * cannot be opened or the disk fills, UTF-16 files, writers on several threads, the pacing of the
 * flush thread, the viewer's conversion and the log as the engine runs it. The language must be
 * set before a CHistory is built, and the viewer's recorded results are static and must be cleared
 * before each use.
 */
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/LapServices.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/HistoryFileServices.h"
#include "CoreCode/Records/HistoryFileTable.h"
#include "CoreCode/Records/HistoryFlushClock.h"
#include "CoreCode/Records/HistoryViewer.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "EngineTestBed.h"
#include "FullDisk.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace HistoryTests {

namespace {
using Lines = std::vector<std::string>;

// The lines of a file, each with its CR LF.
Lines SplitLines(const std::string& strBytes)
{
    Lines lines;
    size_t nStart = 0;
    while (nStart < strBytes.size()) {
        size_t nEnd = strBytes.find('\n', nStart);
        // A last piece with no LF runs to the end of the string. Setting nEnd to the last index
        // makes substr take the rest and moves nStart to size(), which ends the loop; "a\nb" gives
        // "a\n" and "b", and an empty string gives no lines.
        if (nEnd == std::string::npos) nEnd = strBytes.size() - 1;
        lines.push_back(strBytes.substr(nStart, nEnd + 1 - nStart));
        nStart = nEnd + 1;
    }
    return lines;
}

// Splits on tabs and leaves any CR LF in the last cell, which the thread test relies on.
Lines SplitTabs(const std::string& strLine)
{
    Lines cells;
    std::string s;
    std::istringstream in(strLine);
    while (std::getline(in, s, '\t')) cells.push_back(s);
    // getline yields nothing for a trailing empty field, so it is added here; "a\t" gives "a" and
    // "", and an event line ending in "\t\t0.000" keeps its 15 cells.
    if (!strLine.empty() && strLine.back() == '\t') cells.push_back(std::string());
    return cells;
}

// The 15 column names of the day file. Only the padded names get a width in the viewer's columns,
// in the test that shows a file.
const char kTitle[] =
    "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
    "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";
// Start and End are event lines (type 1) with the eleven cells between text and time stamp empty
// and a hardware time stamp of 0.000, stamped with the fixture's fixed time.
const char kStart[] = "20260514\t210411.123\t1\t*** Start ***\t\t\t\t\t\t\t\t\t\t\t0.000\r\n";
const char kEnd[] = "20260514\t210411.123\t1\t*** End ***\t\t\t\t\t\t\t\t\t\t\t0.000\r\n";

// A temporary data folder with a settings store, and the calendar fixed at
// 14 May 2026, 21:04:11.123.
class HistoryFixture : public testing::Test, public CFoundationFixture
{
protected:
    // The settings exist before any log is made, since MakeLog and CHistory read the language from
    // g_pSettings.
    HistoryFixture()
    {
        g_pSettings = new CProgramSettings(m_context.GetIniFileName());
    }
    // The history and dictionary singletons go before the settings they may read. The ini cache is
    // then dropped, so a later test reads its own ini file.
    ~HistoryFixture() override
    {
        CHistory::DestroyInstance();
        CDictionary::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    // A new log with the language set first (the log keeps the language it starts with).
    std::unique_ptr<CHistory> MakeLog(const std::string& strLanguage = "English - Brexovant Team")
    {
        g_pSettings->Language.Set(strLanguage);
        auto p = std::make_unique<CHistory>();
        // Collects the lines the log hands to its lap line sink, which is where lap lines go to
        // the phones.
        p->SetLapLineSink([this](const std::string& s) { m_phoneLines.push_back(s); });
        return p;
    }
    // The day file is History/<year>/History<yymmdd>.txt, taken from the fixed calendar.
    std::string TodayFile() const { return m_dir.File("History/2026/History260514.txt"); }

    Lines m_phoneLines;
    // Every line stamped while this calendar stands reads "20260514" and "210411.123".
    CFixedCalendar m_calendar{2026, 5, 14, 21, 4, 11, 123};
};

// ---------------------------------------------------------------- lines

TEST_F(HistoryFixture, DayFileStartsWithTitleAndStartAndEndsWithEnd)
{
    auto pLog = MakeLog();
    ASSERT_EQ(pLog->GetPath(), TodayFile()) << "the folders are created on the way";
    EXPECT_TRUE(pLog->IsOpen());
    EXPECT_EQ(ReadBytes(TodayFile()), std::string(kTitle) + kStart);

    // Laps and total laps are written right-aligned in three characters (" 12"), the lap time with
    // three decimals, and the hardware time stamp rounded to three decimals (123.4567 gives
    // 123.457).
    pLog->WriteLap("Anna", "GT", 2, 1, 3, 12.0f, 15.0f, 4.567f, 1, 1, 7, 123.4567);
    // With zero laps, total laps and lap time, those three cells are empty rather than zeros.
    pLog->WriteLap("Bo", "", 0, 0, 4, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.3);
    pLog->WriteEvent("PowerOn mask=0f timestamp=1.500", 1.5);
    const std::string strLap = "20260514\t210411.123\t0\tAnna\tGT\t2\t1\t3\t 12\t 15\t4.567\t1\t1\t7\t123.457\r\n";
    const std::string strZeroLap = "20260514\t210411.123\t0\tBo\t\t0\t0\t4\t\t\t\t0\t0\t0\t0.300\r\n";
    const std::string strEvent =
        "20260514\t210411.123\t1\tPowerOn mask=0f timestamp=1.500\t\t\t\t\t\t\t\t\t\t\t1.500\r\n";
    EXPECT_EQ(ReadBytes(TodayFile()), std::string(kTitle) + kStart + strLap + strZeroLap + strEvent);
    const Lines cells = SplitTabs(strEvent);
    ASSERT_EQ(cells.size(), 15u) << "an event line has exactly 15 columns";
    // Cells 4 to 13 of an event line are all empty; only the date, time, type, text and time stamp
    // are filled.
    EXPECT_EQ(std::count(cells.begin() + 4, cells.begin() + 14, std::string()), 10);
    EXPECT_EQ(m_phoneLines, (Lines{strLap, strZeroLap})) << "lap lines go to the phones unchanged, events do not";

    // Deleting the log ends the day's part; the next start appends to the same file.
    pLog.reset();
    const std::string strFirstRun = std::string(kTitle) + kStart + strLap + strZeroLap + strEvent + kEnd;
    EXPECT_EQ(ReadBytes(TodayFile()), strFirstRun);
    // A second log on the same day appends a new title and Start and does not overwrite the first
    // run.
    pLog = MakeLog();
    EXPECT_EQ(ReadBytes(TodayFile()), strFirstRun + kTitle + kStart);

    // Past midnight the run keeps the file of the day it started.
    CFixedCalendar afterMidnight(2026, 5, 15, 0, 0, 0, 7);
    pLog->WriteEvent("after midnight", 0);
    EXPECT_EQ(SplitLines(ReadBytes(TodayFile())).back(),
              "20260515\t000000.007\t1\tafter midnight\t\t\t\t\t\t\t\t\t\t\t0.000\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("History/2026/History260515.txt")));
}

TEST_F(HistoryFixture, SeparatorRuleAndTextFieldsKeepTheirColumns)
{
    // Each case gives a language, the text for the driver and the event, and the lap and event
    // lines expected from them.
    struct Case {
        const char* language;
        const char* driver;
        const char* event;
        std::string lap, eventLine;
    };
    // Danish and "Englishman" write a comma as the decimal separator, while "English" and "English
    // - x" write a point. Points and commas in the text fields are swapped to match, and a tab, CR
    // or LF there becomes one space each, so "Ann\tBee\r\nCy" keeps the line at 15 columns.
    const std::vector<Case> cases = {
        {"Dansk - x", "A.B", "End Result=1.25 x",
         "20260514\t210411,123\t0\tA,B\tC\t1\t2\t3\t  4\t  5\t4,567\t1\t1\t1\t12,500\r\n",
         "20260514\t210411,123\t1\tEnd Result=1,25 x\t\t\t\t\t\t\t\t\t\t\t2,000\r\n"},
        {"English - x", "C,D", "a,b", "20260514\t210411.123\t0\tC.D\tC\t1\t2\t3\t  4\t  5\t4.567\t1\t1\t1\t12.500\r\n",
         "20260514\t210411.123\t1\ta.b\t\t\t\t\t\t\t\t\t\t\t2.000\r\n"},
        {"Englishman", "E.F", "x", "20260514\t210411,123\t0\tE,F\tC\t1\t2\t3\t  4\t  5\t4,567\t1\t1\t1\t12,500\r\n",
         "20260514\t210411,123\t1\tx\t\t\t\t\t\t\t\t\t\t\t2,000\r\n"},
        {"English", "Ann\tBee\r\nCy", "one\ttwo\r\nthree",
         "20260514\t210411.123\t0\tAnn Bee  Cy\tC\t1\t2\t3\t  4\t  5\t4.567\t1\t1\t1\t12.500\r\n",
         "20260514\t210411.123\t1\tone two  three\t\t\t\t\t\t\t\t\t\t\t2.000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Each case starts without a day file, so the file holds exactly title, Start, lap and
        // event.
        std::filesystem::remove(TodayFile());
        m_phoneLines.clear();
        auto pLog = MakeLog(c.language);
        pLog->WriteLap(c.driver, "C", 1, 2, 3, 4.0f, 5.0f, 4.567f, 1, 1, 1, 12.5);
        pLog->WriteEvent(c.event, 2.0);
        const Lines lines = SplitLines(ReadBytes(TodayFile()));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], kTitle) << "the title line keeps its own characters";
        EXPECT_EQ(lines[2], c.lap);
        EXPECT_EQ(lines[3], c.eventLine);
        EXPECT_EQ(SplitTabs(lines[2]).size(), 15u);
        EXPECT_EQ(m_phoneLines, Lines{c.lap});
    }
}

TEST_F(HistoryFixture, WithoutAFileTheProgramEndsAfterSayingWhy)
{
    // The "threadsafe" style runs the test binary anew in the child rather than forking a process
    // that may hold the log's other threads.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The data folder's "History" is a plain file: no folder, no day's file.
    WriteBytes(m_dir.File("History"), "x");
    CStdErrPrompt prompt;  // the box goes to standard error, where the test sees it
    // The program must exit with code 1, and standard error must hold the message with the file
    // name.
    EXPECT_EXIT(
        {
            CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
            MakeLog();
        },
        testing::ExitedWithCode(1), "Unable to generate the work file .*History260514.txt");
}

// A day's file that is there but cannot be opened leaves the history off for
// the run; the program goes on and the user is told once in a message window.
TEST_F(HistoryFixture, ADayFileThatCannotBeOpenedLeavesTheHistoryOffAndSaysSo)
{
    // The link's target lies outside the data folder, so writing through the link would show up in
    // a file the log never owns.
    CTempDir outside;
    const std::string strOutside = outside.File("elsewhere.txt");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // Each case puts something other than a plain file at the day file's path and gives the reason
    // expected in the message. A link is refused as with opening without following links, and a
    // FIFO or device is caught by the log's own check of the file type.
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); }, "Is a directory"},
        {"a link to a file elsewhere",
         [&](const std::string& p) {
             WriteBytes(strOutside, "kept\r\n");
             std::filesystem::create_directories(std::filesystem::path(p).parent_path());
             std::filesystem::create_symlink(strOutside, p);
         },
         "Too many levels of symbolic links"},
        {"a FIFO",
         [](const std::string& p) {
             std::filesystem::create_directories(std::filesystem::path(p).parent_path());
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         },
         "it is no plain file (a FIFO, a device or a socket)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the path before each case, so one case's folder, link or FIFO does not carry over
        // into the next.
        std::filesystem::remove_all(m_dir.File("History"));
        c.make(TodayFile());
        m_prompt.Clear();
        auto pLog = MakeLog();
        EXPECT_FALSE(pLog->IsOpen());
        // Writing while the history is off must neither fail nor raise another message.
        pLog->WriteEvent("lost", 0);
        // The log is destroyed before the prompts are counted, so the End it cannot write is
        // counted too; the user is told once in all.
        pLog.reset();
        const auto calls = m_prompt.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].eKind, EPromptKind::MessageWindow);
        EXPECT_EQ(calls[0].strText,
                  "The race history is not being written.\n" + TodayFile() + "\n" + c.reason);
    }
    EXPECT_EQ(ReadBytes(strOutside), "kept\r\n") << "nothing is written through the link";

    // A file this user may not open (another user runs the program).
    std::filesystem::remove_all(m_dir.File("History"));
    std::filesystem::create_directories(m_dir.File("History/2026"));
    // The file is readable only by its owner, while the data folder stays open to others. The
    // other user can reach the file but gets "Permission denied" on opening it.
    WriteBytes(TodayFile(), "theirs\r\n");
    ::chmod(TodayFile().c_str(), 0600);
    ::chmod(m_dir.Path().c_str(), 0755);
    // RunAsOtherUser gives back nothing when no other user can be used, and the test is then
    // skipped.
    const auto result = RunAsOtherUser([&] {
        m_prompt.Clear();
        auto pLog = MakeLog();
        std::string s = pLog->IsOpen() ? "open" : "off";
        pLog.reset();
        for (const structPromptCall& call : m_prompt.Calls()) s += "|" + call.strText;
        return s;
    });
    if (!result) GTEST_SKIP() << kNoOtherUser;
    EXPECT_EQ(*result, "off|The race history is not being written.\n" + TodayFile() + "\nPermission denied");
    // The other user's run leaves the file's bytes as they were.
    EXPECT_EQ(ReadBytes(TodayFile()), "theirs\r\n");
}

// A disk that fills and frees again and again: one message window follows it
// while it stands; a window the director closed is followed by a new one.
TEST_F(HistoryFixture, AFullDiskLeavesOnlyWholeLinesAndIsToldInOneWindowWithTheLinesLost)
{
    auto pLog = MakeLog();
    const std::string strBefore = ReadBytes(TodayFile());
    // An event line as it would be written at the fixed time with a time stamp of 0.
    const auto Event = [](const std::string& strText) {
        return "20260514\t210411.123\t1\t" + strText + "\t\t\t\t\t\t\t\t\t\t\t0.000\r\n";
    };
    const std::string strAgain5 = "The race history is written again: 5 lines were lost while it could not be written";
    const std::string strAgain1 = "The race history is written again: 1 line was lost while it could not be written";
    const std::string strFull = "The race history is not being written.\n" + TodayFile() + "\nNo space left on device";
    // Expects exactly one message window and gives its text as it is now. Later changes of state
    // change this window's text and do not open another window.
    const auto Window = [&]() -> std::string {
        const auto windows = m_prompt.MessageWindows();
        EXPECT_EQ(windows.size(), 1u);
        return windows.empty() ? std::string() : windows.back()->Text();
    };
    {
        // Room for the first ten bytes of the next line, then none.
        CFullDisk disk("History260514.txt", 10);
        pLog->WriteEvent("PowerOff", 0);
        for (int nLane = 1; nLane <= 4; ++nLane) pLog->WriteEvent("End Result=" + std::to_string(nLane), 0);
        EXPECT_EQ(ReadBytes(TodayFile()), strBefore);
        // The window says why the history stopped.
        EXPECT_EQ(Window(), strFull);
        // Space comes back: the next line stands on its own, after the one
        // that says how many were lost.
        disk.SetRoom(-1);
        pLog->WriteEvent("after", 0);
        EXPECT_EQ(ReadBytes(TodayFile()), strBefore + Event(strAgain5) + Event("after"));
        EXPECT_EQ(Window(), strAgain5 + ".\n" + TodayFile());
        // Each time the disk fills and frees again, one line is lost and counted. The same window
        // switches between the two texts each time.
        for (int nRound = 0; nRound < 3; ++nRound) {
            disk.SetRoom(0);
            pLog->WriteEvent("full again", 0);
            EXPECT_EQ(Window(), strFull);
            disk.SetRoom(-1);
            pLog->WriteEvent("after", 0);
            EXPECT_EQ(Window(), strAgain1 + ".\n" + TodayFile());
        }
        disk.SetRoom(0);
        pLog->WriteEvent("full again", 0);
        // The director closes the window: the end of the outage comes in a
        // new one.
        m_prompt.CloseMessageWindows();
    }
    // The scope of the full disk has ended, so the End goes to disk after the line counting the
    // one line lost last.
    pLog.reset();
    EXPECT_EQ(ReadBytes(TodayFile()), strBefore + Event(strAgain5) + Event("after") +
                                          (Event(strAgain1) + Event("after")) + (Event(strAgain1) + Event("after")) +
                                          (Event(strAgain1) + Event("after")) + Event(strAgain1) + kEnd);
    const auto calls = m_prompt.Calls();
    // Only two windows were ever made: the first with the full-disk text and the one after it was
    // closed, which tells that writing goes on.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) EXPECT_EQ(call.eKind, EPromptKind::MessageWindow);
    EXPECT_EQ(calls[0].strText, strFull);
    EXPECT_EQ(calls[1].strText, strAgain1 + ".\n" + TodayFile());
    m_prompt.CloseMessageWindows();
}

// A day's file begun in UTF-16 (with its byte-order mark) gets its lines in
// UTF-16 too, so the program's own reader reads it back whole.
TEST_F(HistoryFixture, ADayFileInUtf16GetsUtf16Lines)
{
    std::filesystem::create_directories(m_dir.File("History/2026"));
    const std::string strOld = "20260514\t090000.000\t1\tEarlier \xC3\xA6\t\t\t\t\t\t\t\t\t\t\t0.000\r\n";
    // A UTF-16LE byte-order mark followed by an older line in UTF-16LE, with non-ASCII text in it.
    WriteBytes(TodayFile(), "\xFF\xFE" + Utf8ToUtf16Le(strOld));
    auto pLog = MakeLog();
    // A driver name with non-ASCII UTF-8 letters, to check that the text is converted and not
    // copied byte for byte.
    pLog->WriteLap("B\xC3\xB8rge", "GT", 2, 1, 3, 12.0f, 15.0f, 4.567f, 1, 1, 7, 123.4567);
    pLog.reset();
    const std::string strLap = "20260514\t210411.123\t0\tB\xC3\xB8rge\tGT\t2\t1\t3\t 12\t 15\t4.567\t1\t1\t7\t123.457\r\n";
    const std::string strText = strOld + kTitle + kStart + strLap + kEnd;
    // The new title, Start, lap and End are appended in UTF-16LE after the old line, and no second
    // byte-order mark is written.
    EXPECT_EQ(ReadBytes(TodayFile()), "\xFF\xFE" + Utf8ToUtf16Le(strText));
    // Read back through the program's own reader, the file gives the UTF-8 text of every line.
    EXPECT_EQ(ReadWholeTextFile(TodayFile()), strText);
}

// ---------------------------------------------------------------- threads

TEST_F(HistoryFixture, ConcurrentWritersLoseNoLineAndBreakNone)
{
    auto pLog = MakeLog();
    // Four threads write events while this thread writes laps, so lines from several threads
    // interleave in the file.
    constexpr int kThreads = 4, kEvents = 10000, kLaps = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&pLog, t] {
            for (int i = 0; i < kEvents; ++i) pLog->WriteEvent(CUtil::FormatC("T%d E%d", t, i), i);
        });
    for (int i = 0; i < kLaps; ++i) pLog->WriteLap(CUtil::FormatC("Lap%d", i), "", 1, 1, 1, 1.0f, 1.0f, 2.5f, 1, 1, 1, i);
    for (std::thread& t : writers) t.join();
    pLog.reset();

    const Lines lines = SplitLines(ReadBytes(TodayFile()));
    // Three more lines than were written: the title, Start and End.
    ASSERT_EQ(lines.size(), 3u + kThreads * kEvents + kLaps);
    std::set<std::string> texts;
    // Starts at 1 to skip the title. Each line must have 15 cells and end in CR LF, so no line was
    // cut or merged with another.
    for (size_t i = 1; i < lines.size(); ++i) {
        const Lines cells = SplitTabs(lines[i]);
        ASSERT_EQ(cells.size(), 15u) << lines[i];
        ASSERT_EQ(cells[14].substr(cells[14].size() - 2), "\r\n") << lines[i];
        // Cell 3 is the text column; each event and each lap name must be there.
        texts.insert(cells[3]);
    }
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEvents; ++i) ASSERT_TRUE(texts.count(CUtil::FormatC("T%d E%d", t, i))) << t << " " << i;
    for (int i = 0; i < kLaps; ++i) ASSERT_TRUE(texts.count(CUtil::FormatC("Lap%d", i))) << i;
}

// A flush clock stepped by the test, paced as the real one: Step returns
// once the flush thread has handled every second that passed and waits for
// the next one, or for lines to be written.
class CSteppedFlushClock : public IHistoryFlushClock
{
public:
    // Waits first for written lines or for cancelling, so an idle log does not wake each second.
    // It then waits until the stepped time reaches the next due second.
    bool WaitNextSecond() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_bIdle = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bCancelled || m_bWritten; });
        // Clears the flag before the wait for the second. Lines written during that wait set it
        // again and wake the next call at once.
        m_bIdle = m_bWritten = false;
        if (m_bCancelled) return false;
        ++m_nWakes;
        // Keeps a grid of whole seconds and starts anew after a gap. With due 5000 and a line at
        // 8000, 6000 is behind 8000, so due becomes 8000 and then 9000, and the missed seconds do
        // not fire one after another.
        if (!m_bStarted || m_nDue + 1000 < m_nNow) m_nDue = m_nNow;
        m_bStarted = true;
        m_nDue += 1000;
        m_bWaiting = true;
        m_changed.notify_all();
        // The flush thread leaves the clock only when the stepped time reaches due or the clock is
        // cancelled; a false return ends its loop.
        m_changed.wait(lock, [this] { return m_bCancelled || m_nNow >= m_nDue; });
        m_bWaiting = false;
        return !m_bCancelled;
    }
    void Written() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bWritten = true;
        m_changed.notify_all();
    }
    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bCancelled = true;
        m_changed.notify_all();
    }
    // Waits until the flush thread is waiting for a second or idle with no lines pending, and only
    // then moves time on. Without that wait, a step could pass before the thread had taken in the
    // last write.
    void Step(int nMs, bool bWaitForFlush = true)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_bWaiting || (m_bIdle && !m_bWritten); });
        m_nNow += nMs;
        m_changed.notify_all();
        // Waits until the thread has handled the due second and waits for a later one, or is idle
        // again. The caller that turns this off knows the thread is held in a sync.
        if (bWaitForFlush)
            m_changed.wait(lock, [this] { return (m_bWaiting && m_nNow < m_nDue) || (m_bIdle && !m_bWritten); });
    }
    int Now()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nNow;
    }
    // How often the flush thread woke for written lines.
    int Wakes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nWakes;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Time in stepped milliseconds, the next due time and the count of wakes for written lines;
    // all are guarded by m_lock.
    int m_nNow = 0, m_nDue = 0, m_nWakes = 0;
    bool m_bWaiting = false, m_bIdle = false, m_bWritten = false, m_bCancelled = false, m_bStarted = false;
};

TEST_F(HistoryFixture, FlushOncePerSecondWhileLinesAreWrittenAndOnceMoreAtTheEnd)
{
    g_pSettings->Language.Set("English");
    auto pClockOwned = std::make_unique<CSteppedFlushClock>();
    CSteppedFlushClock* pClock = pClockOwned.get();
    std::mutex lock;
    std::vector<int> syncTimes;
    std::vector<std::string> lastLines;
    // The sync callback records the stepped time of each sync and the file's last line at that
    // moment, and returns 0 as a sync that worked.
    auto pLog = std::make_unique<CHistory>(std::move(pClockOwned), [&](int fd) {
        EXPECT_GE(fd, 0);
        std::lock_guard<std::mutex> g(lock);
        syncTimes.push_back(pClock->Now());
        lastLines.push_back(SplitLines(ReadBytes(TodayFile())).back());
        return 0;
    });
    // Lines over 3.5 s (the first ones at the start), then none for 3 s.
    for (int i = 0; i < 7; ++i) {
        if (i > 0) pLog->WriteEvent("line", 0);
        pClock->Step(500);
    }
    for (int i = 0; i < 3; ++i) pClock->Step(500);
    for (int i = 0; i < 3; ++i) pClock->Step(1000);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(syncTimes, (std::vector<int>{1000, 2000, 3000, 4000}));
    }
    EXPECT_EQ(pClock->Wakes(), 4) << "no wake-up while no lines are written";
    // A line after the quiet time is on the disk a second later.
    pLog->WriteEvent("late", 0);
    // The line came at 8000 while the thread was idle. At 8999 no second has yet passed since the
    // write.
    pClock->Step(999);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(syncTimes.size(), 4u);
    }
    // At 9000 the late line gets its sync, one second after it was written.
    pClock->Step(1);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(syncTimes, (std::vector<int>{1000, 2000, 3000, 4000, 9000}));
    }
    // Destroying the log writes End and syncs once more, so the last sync sees the End line.
    pLog.reset();
    ASSERT_EQ(syncTimes.size(), 6u) << "one more sync at the end";
    EXPECT_EQ(lastLines.back(), kEnd) << "after the end event";
}

TEST_F(HistoryFixture, WritersNeverWaitForTheDisk)
{
    g_pSettings->Language.Set("English");
    auto pClockOwned = std::make_unique<CSteppedFlushClock>();
    CSteppedFlushClock* pClock = pClockOwned.get();
    std::mutex lock;
    std::condition_variable changed;
    bool bInSync = false, bRelease = false, bTimedOut = false;
    int nSyncs = 0;
    // Only the first sync is held, for at most ten seconds; later syncs return at once.
    auto pLog = std::make_unique<CHistory>(std::move(pClockOwned), [&](int) {
        std::unique_lock<std::mutex> g(lock);
        if (nSyncs++ > 0) return 0;
        // The first sync holds the disk until the test lets it go.
        bInSync = true;
        changed.notify_all();
        bTimedOut = !changed.wait_for(g, std::chrono::seconds(10), [&] { return bRelease; });
        return 0;
    });
    // No wait for the flush here: the thread will be held in the sync and never gets back to
    // waiting on the clock.
    pClock->Step(1000, false);
    {
        std::unique_lock<std::mutex> g(lock);
        ASSERT_TRUE(changed.wait_for(g, std::chrono::seconds(10), [&] { return bInSync; }));
    }
    // Three writers on other threads finish while the sync is held.
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&pLog, t] {
            for (int i = 0; i < 1000; ++i) pLog->WriteEvent(CUtil::FormatC("W%d-%d", t, i), 0);
        });
    // All writers finish before the sync is let go. If a write waited on the sync, the joins would
    // wait for the ten seconds to pass and bTimedOut would be set.
    for (std::thread& t : writers) t.join();
    {
        std::lock_guard<std::mutex> g(lock);
        bRelease = true;
        changed.notify_all();
    }
    pLog.reset();
    EXPECT_FALSE(bTimedOut) << "the writers waited for the sync";
    // Title, Start, the 3000 events and End are all in the file.
    EXPECT_EQ(SplitLines(ReadBytes(TodayFile())).size(), 3u + 3000u);
}

// ---------------------------------------------------------------- looking at a file

// A viewer that keeps what it is given; while it "shows", a lap is driven.
class CRecordingViewer : public IHistoryViewer
{
public:
    explicit CRecordingViewer(std::function<void()> fnWhileShown) : m_fnWhileShown(std::move(fnWhileShown)) {}
    void AddTitle(const std::string& s) override { strTitle = s; }
    void AddColumn(int nColumn, const std::string& s, int nFlags, int nWidth) override
    {
        // Each column is kept as "column|name|flags|width" so a whole list can be compared at
        // once.
        columns.push_back(CUtil::FormatC("%d|%s|%d|%d", nColumn, s.c_str(), nFlags, nWidth));
    }
    void AddItem(int nRow, int nColumn, const std::string& s) override { cells.push_back({nRow, nColumn, s}); }
    // Runs the callback while the viewer is shown and returns 1.
    int DoModal() override
    {
        ++nShown;
        if (m_fnWhileShown) m_fnWhileShown();
        return 1;
    }
    // Static, because ShowHistoryFile makes and drops the viewer through CreateViewer and the test
    // reads the results after it is gone. Each test must clear them first.
    static inline std::string strTitle;
    static inline Lines columns;
    static inline std::vector<structHistoryCell> cells;
    static inline int nShown = 0;

private:
    std::function<void()> m_fnWhileShown;
};

class CRecordingFileServices : public IHistoryFileServices
{
public:
    // Gives back strChosen; an empty string stands for a cancelled choice.
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle, const std::string& strFilter) override
    {
        calls.push_back("Choose " + strKey + "|" + strTitle + "|" + strFilter);
        return strChosen;
    }
    void RememberFileDialogFolder(const std::string& strPath, const std::string& strKey) override
    {
        calls.push_back("Remember " + strPath + "|" + strKey);
    }
    // Each viewer made here gets the callback that runs while it is shown.
    std::unique_ptr<IHistoryViewer> CreateViewer() override { return std::make_unique<CRecordingViewer>(fnWhileShown); }
    void OpenInSpreadsheet(const std::string& strPath) override { calls.push_back("Spreadsheet " + strPath); }

    std::string strChosen;
    std::function<void()> fnWhileShown;
    Lines calls;
};

TEST_F(HistoryFixture, ShowingAFileKeepsTodaysFileWritten)
{
    auto pLog = MakeLog();
    const std::string strOld = m_dir.File("Old.txt");
    // An old file with the title and one row whose date has six digits and whose last field is a
    // hardware time stamp.
    WriteBytes(strOld, std::string(kTitle) + "260513\t093000.250\t0\tAnna\t\t1\t1\t2\t3\t3\t4.500\t1\t1\t1\t9.000");
    CRecordingFileServices services;
    services.strChosen = strOld;
    // A lap is written while the viewer is shown, so the day file must stay open and written
    // during the display.
    services.fnWhileShown = [&] { pLog->WriteLap("Driven", "", 0, 0, 1, 1.0f, 0.0f, 3.25f, 1, 0, 0, 5.0); };
    CScopedService<CHistoryFileServicesSeam> historyFileServicesInstalled(&services);
    CRecordingViewer::cells.clear();
    CRecordingViewer::nShown = 0;
    pLog->ShowHistoryFile();

    EXPECT_EQ(services.calls, (Lines{"Choose History|Select the history file to display|"
                                     "History files|*.txt|All Files (*.*)|*.*||",
                                     "Remember " + strOld + "|History"}));
    EXPECT_EQ(CRecordingViewer::nShown, 1);
    EXPECT_EQ(CRecordingViewer::strTitle, strOld);
    // Each column has flags 1; only the padded names Date, Time, Driver and Laps get a width, and
    // the time stamp column has none.
    EXPECT_EQ(CRecordingViewer::columns,
              (Lines{"0|Date|1|14", "1|Time|1|18", "2|Type|1|0", "3|Driver|1|35", "4|Comment|1|0", "5|Heat|1|0",
                     "6|Stint|1|0", "7|Lane|1|0", "8|Laps|1|6", "9|Totlaps|1|0", "10|LapTime|1|0", "11|Valid|1|0",
                     "12|Round|1|0", "13|RaceId|1|0"}));
    ASSERT_EQ(CRecordingViewer::cells.size(), 28u) << "two rows of 14 cells, the time stamps left out";
    // Row 1 is the data row. Its six-digit date is shown as yy/mm/dd and its time as hh:mm:ss with
    // the milliseconds.
    EXPECT_EQ(CRecordingViewer::cells[14], (structHistoryCell{1, 0, "26/05/13"}));
    EXPECT_EQ(CRecordingViewer::cells[15], (structHistoryCell{1, 1, "09:30:00.250"}));
    // The lap driven meanwhile is in today's file.
    const Lines lines = SplitLines(ReadBytes(TodayFile()));
    // Title, Start and the lap driven while the viewer was shown.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(SplitTabs(lines[2])[3], "Driven");
    EXPECT_TRUE(pLog->IsOpen());
}

TEST_F(HistoryFixture, UnreadableFileSpreadsheetAndCancel)
{
    auto pLog = MakeLog();
    m_prompt.Clear();
    CRecordingFileServices services;
    CScopedService<CHistoryFileServicesSeam> historyFileServicesInstalled2(&services);
    CRecordingViewer::nShown = 0;
    // Cancelled: nothing remembered, nothing shown.
    pLog->ShowHistoryFile();
    pLog->OpenInSpreadsheet();
    EXPECT_EQ(services.calls.size(), 2u);
    // A file that cannot be read: text 185, no viewer.
    services.calls.clear();
    services.strChosen = m_dir.File("Missing.txt");
    // A missing file gives one message and no viewer.
    pLog->ShowHistoryFile();
    EXPECT_EQ(CRecordingViewer::nShown, 0);
    ASSERT_EQ(m_prompt.Count(), 1u);
    EXPECT_EQ(m_prompt.Calls()[0].strText, "Unable to open the selected history file.");
    // The spreadsheet gets the chosen file; its folder is remembered.
    services.calls.clear();
    // Unlike the viewer, the spreadsheet is handed the chosen file without reading it. The calls
    // are Choose, Remember, then Spreadsheet.
    pLog->OpenInSpreadsheet();
    EXPECT_EQ(services.calls[1], "Remember " + services.strChosen + "|History");
    EXPECT_EQ(services.calls[2], "Spreadsheet " + services.strChosen);
    // The failed display leaves the day file written.
    pLog->WriteEvent("still written", 0);
    EXPECT_EQ(SplitTabs(SplitLines(ReadBytes(TodayFile())).back())[3], "still written");
}

TEST(HistoryViewer, ConversionOfAFilesText)
{
    using Cells = std::vector<structHistoryCell>;
    struct Case {
        const char* name;
        std::string text;
        bool bEnglish;
        Cells expected;
    };
    // From these cases: the first column's six and eight-digit dates and the second column's times
    // get separators, and CRs are dropped. Columns 8 to 10 take the language's decimal separator,
    // and from the time stamp column on nothing is kept. A comma in the driver column stays as it
    // is in English.
    const std::vector<Case> cases = {
        {"title rows kept", "Date          \tTime              \tType\r\n", true,
         {{0, 0, "Date          "}, {0, 1, "Time              "}, {0, 2, "Type"}}},
        {"six- and eight-digit dates", "260514\n20260514\n", true, {{0, 0, "26/05/14"}, {1, 0, "2026/05/14"}}},
        {"times with and without milliseconds", "x\t210411\r\nx\t210411.123\r\n", true,
         {{0, 0, "x"}, {0, 1, "21:04:11"}, {1, 0, "x"}, {1, 1, "21:04:11.123"}}},
        {"milliseconds with the local separator", "x\t210411.123\n", false, {{0, 0, "x"}, {0, 1, "21:04:11,123"}}},
        {"the local separator", "x\t210411,123\tz\t\t\t\t\t\t1.5\t2.5\t4.567\n", false,
         {{0, 0, "x"}, {0, 1, "21:04:11,123"}, {0, 2, "z"}, {0, 3, ""}, {0, 4, ""}, {0, 5, ""}, {0, 6, ""},
          {0, 7, ""}, {0, 8, "1,5"}, {0, 9, "2,5"}, {0, 10, "4,567"}}},
        {"English numbers", "\t\t\t4,5\t\t\t\t\t4,5\n", true,
         {{0, 0, ""}, {0, 1, ""}, {0, 2, ""}, {0, 3, "4,5"}, {0, 4, ""}, {0, 5, ""}, {0, 6, ""}, {0, 7, ""},
          {0, 8, "4.5"}}},
        {"a last row without LF", "260514\n260515", true, {{0, 0, "26/05/14"}, {1, 0, "26/05/15"}}},
        {"short or odd cells stand as they are", "2605\t2104\n2026051\t2104111\n26051\t21041\n", true,
         {{0, 0, "2605"}, {0, 1, "2104"}, {1, 0, "2026/05/1"}, {1, 1, "2104111"}, {2, 0, "26/05/1"},
          {2, 1, "21:04:1"}}},
        {"the time stamp and beyond are no viewer columns",
         "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\t1.5\textra\t\t\n", true,
         {{0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"}, {0, 3, "d"}, {0, 4, "e"}, {0, 5, "f"}, {0, 6, "g"}, {0, 7, "h"},
          {0, 8, "i"}, {0, 9, "j"}, {0, 10, "k"}, {0, 11, "l"}, {0, 12, "m"}, {0, 13, "n"}}},
        {"an empty line is an empty row", "a\n\nb\n", true, {{0, 0, "a"}, {1, 0, ""}, {2, 0, "b"}}},
        {"a CR is dropped wherever it stands", "a\rb\t2\r10411\r\n", true, {{0, 0, "ab"}, {0, 1, "21:04:11"}}},
        {"a last row of CRs alone is none", "a\r\n\r\r", true, {{0, 0, "a"}}},
        {"nothing", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertHistoryText(c.text, c.bEnglish), c.expected);
        // The viewer's table over the file's one copy cuts the same cells.
        const CHistoryFileTable table(std::string(c.text), c.bEnglish);
        Cells fromTable;
        for (int r = 0; r < table.GetRowCount(); ++r)
            for (int n = 0; n < table.GetCellCount(r); ++n) fromTable.push_back({r, n, table.GetCellText(r, n)});
        EXPECT_EQ(fromTable, c.expected);
        // Asking for a row past the last gives an empty string.
        EXPECT_EQ(table.GetCellText(table.GetRowCount(), 0), "");
    }
}
}  // namespace

namespace {
TEST(HistoryInTheEngine, TheEnginesLogFromStartToEnd)
{
    CFixedCalendar calendar(2026, 5, 14, 21, 4, 11, 123);
    // Builds an engine on a test data folder; making the engine installs the history log as the
    // shared instance.
    CEngineTestBed bed(true);
    bed.MakeEngine();
    const std::string strFile = bed.m_data.File("History/2026/History260514.txt");
    ASSERT_NE(CHistory::PeekInstance(), nullptr);
    EXPECT_EQ(&HistoryLog(), CHistory::PeekInstance());
    Lines lines = SplitLines(ReadBytes(strFile));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], kTitle);
    EXPECT_EQ(lines[1], kStart);
    // The third line is the race type event the engine writes after the log has started.
    EXPECT_EQ(SplitTabs(lines[2])[3], "New RaceType(0)=Free practice") << "the race type comes after the start";
    // Lap processing's lap line reaches the file through the default lap services.
    LapServices().WriteLap("Anna", "", 0, 0, 2, 1.0f, 0.0f, 3.5f, 1, 0, 0, 1.0);
    EXPECT_EQ(SplitLines(ReadBytes(strFile)).back(),
              "20260514\t210411.123\t0\tAnna\t\t0\t0\t2\t  1\t\t3.500\t1\t0\t0\t1.000\r\n");
    // Ending the engine writes End and uninstalls the history log and the track record store.
    bed.DestroyEngine();
    EXPECT_EQ(SplitLines(ReadBytes(strFile)).back(), kEnd);
    EXPECT_FALSE(CHistoryLogSeam::IsInstalled());
    EXPECT_FALSE(CTrackRecordStoreSeam::IsInstalled());
}
}  // namespace

}  // namespace HistoryTests
