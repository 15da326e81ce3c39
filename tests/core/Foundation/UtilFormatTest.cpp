/*
 * Checks CUtil's text forms, its time parser, HTML escaping, replacing, title parts, input checks
 * and the environment the formatters read. Most cases run against a CTestEnvironment installed
 * through CScopedService<CUtilEnvironmentSeam>, so each case sets only the fields it needs on a
 * fresh environment. RunTextCases runs the whole table and the time-text table, and it is called
 * twice: once under the default locale and once under a German one where C formatting writes a
 * decimal comma, so each expected text must come out the same in both. The last test runs without
 * a test environment and points g_pSettings at a store, so the formatters read the settings
 * instead.
 */
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/InputValidator.h"
#include "CoreCode/Foundation/UnitTest.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Foundation/UtilEnvironment.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/PathUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <functional>

namespace UtilFormatTests {

namespace {
// Each override hands back a public field, so a case changes one answer by assigning it; the
// defaults give three decimals, 100 sections, factor 1, race type 0 and results in time.
class CTestEnvironment : public IUtilEnvironment
{
public:
    bool ShowTimeWith4Decimals() override { return m_bFourDecimals; }
    int TrackSections() override { return m_nSections; }
    double ResultFactor() override { return m_dFactor; }
    int CurrentRaceType() override { return m_nRaceType; }
    bool IsResultInLaps() override { return m_bInLaps; }

    bool m_bFourDecimals = false;
    // A section count of 100 gives two decimals in laps and distances ("12.37", " 3.25"), while 10
    // gives one ("12.5").
    int m_nSections = 100;
    double m_dFactor = 1.0;
    int m_nRaceType = 0;
    bool m_bInLaps = false;
};

// One table row: a name for the trace, a call to make and the exact text it must give.
struct structTextCase
{
    const char* name;
    // The function receives the environment already installed, so it can change fields before it
    // calls the formatter; non-text results are turned into text with std::to_string.
    std::function<std::string(CTestEnvironment&)> fn;
    // Compared exactly, blanks included: a race time under ten hours, a whole lap count and a
    // distance under ten start with a blank, as in " 1:01.250", " 12" and " 3.25".
    std::string strExpected;
};

// Every text form, with the environment each case needs.
std::vector<structTextCase> TextCases()
{
    using E = CTestEnvironment;
    // Returns the environment it changed so a lambda can call it and go on; the lambdas that use
    // it capture it by copy with [=].
    auto Sections = [](E& e, int n) -> E& { e.m_nSections = n; return e; };
    return {
        {"lap 99", [](E&) { return CUtil::FormatLapTime(99); }, "99.000"},
        {"lap 99.0001", [](E&) { return CUtil::FormatLapTime(99.0001); }, "---"},
        {"lap no time", [](E&) { return CUtil::FormatLapTime(static_cast<double>(99.999f)); }, "---"},
        {"lap -0.5", [](E&) { return CUtil::FormatLapTime(-0.5); }, "---"},
        {"lap 0", [](E&) { return CUtil::FormatLapTime(0); }, ""},
        {"lap 1.5", [](E&) { return CUtil::FormatLapTime(1.5); }, "1.500"},
        {"lap 4 decimals", [](E& e) { e.m_bFourDecimals = true; return CUtil::FormatLapTime(5.12345); }, "5.1235"},
        {"race -3", [](E&) { return CUtil::FormatRaceTime(-3); }, " 0.000"},
        {"race 61.25", [](E&) { return CUtil::FormatRaceTime(61.25); }, " 1:01.250"},
        {"race 3600", [](E&) { return CUtil::FormatRaceTime(3600); }, " 1:00:00.000"},
        {"race 59.9996", [](E&) { return CUtil::FormatRaceTime(59.9996); }, " 1:00.000"},
        {"race 3725.5", [](E&) { return CUtil::FormatRaceTime(3725.5); }, " 1:02:05.500"},
        {"race 0.0005 half up", [](E&) { return CUtil::FormatRaceTime(0.0005); }, " 0.001"},
        {"race 10 h", [](E&) { return CUtil::FormatRaceTime(36000); }, "10:00:00.000"},
        {"duration 59", [](E&) { return CUtil::FormatDuration(59); }, "59"},
        {"duration 60", [](E&) { return CUtil::FormatDuration(60); }, "1:00"},
        {"duration 3600", [](E&) { return CUtil::FormatDuration(3600); }, "1:00:00"},
        {"duration 3661", [](E&) { return CUtil::FormatDuration(3661); }, "1:01:01"},
        {"duration -5", [](E&) { return CUtil::FormatDuration(-5); }, "-5"},
        {"laps heat race", [](E& e) { e.m_nRaceType = 5; return CUtil::FormatLaps(12.0, false); }, " 12"},
        {"laps qualification", [](E& e) { e.m_nRaceType = 4; return CUtil::FormatLaps(12.0, false); }, "12.00"},
        {"laps Q1-Q2-Q3", [](E& e) { e.m_nRaceType = 15; return CUtil::FormatLaps(12.0, false); }, "12.00"},
        {"laps nearly whole", [](E&) { return CUtil::FormatLaps(12.0049, false); }, " 12"},
        {"laps sections 100", [](E&) { return CUtil::FormatLaps(12.37, false); }, "12.37"},
        {"laps sections 10", [=](E& e) { Sections(e, 10); return CUtil::FormatLaps(12.5, false); }, "12.5"},
        {"laps zero hidden", [](E&) { return CUtil::FormatLaps(0, false); }, ""},
        {"laps zero shown", [](E&) { return CUtil::FormatLaps(0, true); }, "  0"},
        {"distance sections 10", [=](E& e) { Sections(e, 10); return CUtil::FormatDistance(12.5); }, "12.5"},
        {"distance sections 100", [](E&) { return CUtil::FormatDistance(3.25); }, " 3.25"},
        {"two decimals", [](E&) { return CUtil::FormatTwoDecimals(-1.234); }, "-1.23"},
        {"count 0", [](E&) { return CUtil::FormatCountOrBlank(0); }, ""},
        {"count 7", [](E&) { return CUtil::FormatCountOrBlank(7); }, "7"},
        {"result modulo", [](E&) { return CUtil::FormatResultValue(100012.5, 2, false); }, "12.50"},
        {"result zero hidden", [](E&) { return CUtil::FormatResultValue(0, 0, false); }, ""},
        {"result zero laps shown", [](E&) { return CUtil::FormatResultValue(0, 4, true); }, "  0"},
        {"result race time", [](E&) { return CUtil::FormatResultValue(61.25, 1, false); }, " 1:01.250"},
        {"result lap time", [](E&) { return CUtil::FormatResultValue(7.5, 0, false); }, "7.500"},
        {"result distance", [](E&) { return CUtil::FormatResultValue(3.25, 3, false); }, " 3.25"},
        {"result bad kind", [](E&) { return CUtil::FormatResultValue(12.3, 9, false); }, "???"},
        {"best as time", [](E&) { return CUtil::FormatBestValue(12.345); }, "12.345"},
        {"best in laps", [](E& e) { e.m_bInLaps = true; return CUtil::FormatBestValue(12.5); }, "12.50"},
        {"best zero", [](E& e) { e.m_bInLaps = true; return CUtil::FormatBestValue(0); }, ""},
        {"best negative", [](E&) { return CUtil::FormatBestValue(-1); }, ""},
        {"pad", [](E&) { return CUtil::PadRight("ab", 5); }, "ab   "},
        {"pad longer", [](E&) { return CUtil::PadRight("abcdef", 3); }, "abcdef"},
        {"pad by characters", [](E&) { return CUtil::PadRight("B\xC3\xB8", 4); }, "B\xC3\xB8  "},
        {"trim white space", [](E&) { return CUtil::Trim(" \t a b\r\n"); }, "a b"},
        {"trim all white", [](E&) { return CUtil::Trim(" \r\n\t"); }, ""},
        {"trim blanks only", [](E&) { return CUtil::Trim("\t a \t", " "); }, "\t a \t"},
        {"trim C white space", [](E&) { return CUtil::Trim("\v a\f", " \t\r\n\v\f"); }, "a"},
        {"trim left", [](E&) { return CUtil::TrimLeft(" \t\ra ", " \t"); }, "\ra "},
        {"trim left all", [](E&) { return CUtil::TrimLeft(" \n"); }, ""},
        {"trim right", [](E&) { return CUtil::TrimRight(" a \t", " "); }, " a \t"},
        {"trim right blanks", [](E&) { return CUtil::TrimRight(" a  ", " "); }, " a"},
        {"trim right all", [](E&) { return CUtil::TrimRight("   ", " "); }, ""},
        {"key quoted", [](E&) { return CUtil::GetKeyValue("Name=x TrackName=\"Club track\" y", "TrackName="); }, "Club track"},
        {"key plain", [](E&) { return CUtil::GetKeyValue("Round=3 Heat=2", "Heat="); }, "2"},
        {"key at line end", [](E&) { return CUtil::GetKeyValue("Round=3\r\nHeat=2", "Round="); }, "3"},
        {"key open quote", [](E&) { return CUtil::GetKeyValue("Event=\"Club race", "Event="); }, "Club race"},
        {"key missing", [](E&) { return CUtil::GetKeyValue("Round=3", "Heat="); }, ""},
        {"key int", [](E&) { return std::to_string(CUtil::GetKeyValueInt("Round=3 Heat=12x", "Heat=")); }, "12"},
        {"key int no sign", [](E&) { return std::to_string(CUtil::GetKeyValueInt("Heat=-2", "Heat=")); }, "0"},
        {"key int missing", [](E&) { return std::to_string(CUtil::GetKeyValueInt("Round=3", "Heat=")); }, "0"},
        {"key int too long", [](E&) { return std::to_string(CUtil::GetKeyValueInt("Heat=99999999999", "Heat=")); },
         std::to_string(INT_MAX)},
        {"qual mode unknown", [](E&) { return std::to_string(CUtil::QualModeFromText("Fastest")); }, "0"},
        {"qual mode 2 drivers", [](E&) { return std::to_string(CUtil::QualModeFromText("No of Laps, 2 Drivers")); }, "4"},
        {"qual mode text", [](E&) { return CUtil::QualModeToText(2); }, "Lap time w/Bye round"},
        {"qual mode outside", [](E&) { return CUtil::QualModeToText(5); }, ""},
        {"race type Heat Race", [](E&) { return std::to_string(CUtil::RaceTypeFromEnglish("Heat Race")); }, "0"},
        {"race type Heat race", [](E&) { return std::to_string(CUtil::RaceTypeFromEnglish("Heat race")); }, "5"},
        {"race type US Nationals", [](E&) { return std::to_string(CUtil::RaceTypeFromText("US Nationals")); }, "16"},
        {"race type English", [](E&) { return CUtil::RaceTypeToEnglish(2); }, "Queued practice"},
        {"race type text", [](E&) { return CUtil::RaceTypeToText(11); }, "Crash & Burn"},
        {"race type outside", [](E&) { return CUtil::RaceTypeToText(17); }, ""},
        {"start mode", [](E&) { return std::to_string(CUtil::StartModeFromText("Direct start")); }, "4"},
        {"start mode text", [](E&) { return CUtil::StartModeToText(5); }, "Jump start detection"},
        {"start mode unknown", [](E&) { return std::to_string(CUtil::StartModeFromText("Go")); }, "0"},
    };
}

// The parser's results, exact to the bit.
const std::vector<std::pair<std::string, double>> kTimeTexts = {
    {" 12,5", 12.5}, {"12.5", 12.5},  {"-1.5", -1.5},   {"1-2", 1},       {"abc", 0},
    {"---", 0},      {"", 0},         {"   ", 0},       {"30", 30},       {"1:30", 90.00000238418579},
    {"1:30:00", 5400.000357627874},   {"2:05.5", 125.50000476837158}, {"12x5", 12},
};

// Every check in one function so that the locale test can repeat them unchanged.
void RunTextCases()
{
    for (const structTextCase& c : TextCases()) {
        SCOPED_TRACE(c.name);
        CTestEnvironment env;
        // Declared after env, so it is destroyed first and takes the environment out before env
        // itself goes at the end of each pass.
        CScopedService<CUtilEnvironmentSeam> environmentInstalled(&env);
        EXPECT_EQ(c.fn(env), c.strExpected);
    }
    // Comma and point both act as the decimal sign, parsing stops at the first character it cannot
    // use ("1-2" gives 1, "12x5" gives 12), and text with no number gives 0.
    for (const auto& [strText, dExpected] : kTimeTexts) {
        SCOPED_TRACE(strText);
        // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, so a colon result such as 90.00000238418579 must
        // match in every bit.
        EXPECT_EQ(ConvertCsTimeToNumber(strText), dExpected);
    }
}
}  // namespace

TEST(UtilFormat, TextFormsAndParsing)
{
    CFoundationFixture f;  // the shipped English dictionary
    RunTextCases();
    // No formatter may ask the user anything: the fixture's recording prompt stays at zero calls.
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    // Drops the dictionary singleton so the next test does not find it already built.
    CDictionary::DestroyInstance();
}

TEST(UtilFormat, SameTextsUnderAGermanLocale)
{
    CFoundationFixture f;
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call, and the name is needed to restore the locale at the end.
    const std::string strPrevious = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        SKIP_WITHOUT_TOOL() << "The locale de_DE.UTF-8 is not installed here "
                               "(scripts/install-deps.sh generates it with localedef); test skipped.";
    }
    char buf[16];
    // Checks that the switch took effect, so a pass below shows that the formatters do not follow
    // the locale's decimal sign.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");  // the locale really is in force
    RunTextCases();
    // The EXPECT checks above do not stop the test, so the locale is put back even when cases
    // fail.
    std::setlocale(LC_ALL, strPrevious.c_str());
    CDictionary::DestroyInstance();
}

// Both functions write each non-ASCII character as one decimal reference, write control bytes
// other than tab, newline and carriage return as three-digit references ("&#001;", "&#127;"), and
// keep NUL. Only HtmlEscapeText also escapes the markup characters and both quotes. A single byte
// that is not valid UTF-8 still becomes one reference.
TEST(UtilFormat, HtmlEscapes)
{
    struct Case
    {
        const char* name;
        // strEscape is what HtmlEscape must give, strEscapeText what HtmlEscapeText must give.
        std::string strText, strEscape, strEscapeText;
    };
    const std::vector<Case> cases = {
        {"markup", "<b>B\xC3\xB8 & co</b>", "<b>B&#248; & co</b>", "&lt;b&gt;B&#248; &amp; co&lt;/b&gt;"},
        {"euro, one reference per character", "\xE2\x82\xAC", "&#8364;", "&#8364;"},
        {"Windows-1252 byte", "Caf\xE9", "Caf&#233;", "Caf&#233;"},
        {"quotes", "'\"x\"'", "'\"x\"'", "&#39;&quot;x&quot;&#39;"},
        {"controls", std::string("a\x01\t\n\r\x7F", 6), std::string("a&#001;\t\n\r&#127;"),
         std::string("a&#001;\t\n\r&#127;")},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"plain", "Lane 1: 12.345", "Lane 1: 12.345", "Lane 1: 12.345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CUtil::HtmlEscape(c.strText), c.strEscape);
        EXPECT_EQ(CUtil::HtmlEscapeText(c.strText), c.strEscapeText);
    }
}

// Text that has been inserted is not searched again, so replacing "[A]" with "[A][A]" ends; an
// empty search text leaves the string as it was, and an empty replacement deletes each match.
TEST(UtilFormat, ReplaceAllReplacesEachOccurrenceOnce)
{
    struct Case
    {
        std::string strText, strFrom, strTo, strResult;
    };
    const std::vector<Case> cases = {
        {"[A]x[A][A", "[A]", "[A][A]", "[A][A]x[A][A][A"},  // the replacement is not searched again
        {"aaa", "a", "", ""},
        {"abc", "", "x", "abc"},  // nothing to look for: unchanged
        {"a/b/c", "/", "<br />", "a<br />b<br />c"},
    };
    for (const Case& c : cases) {
        std::string s = c.strText;
        CUtil::ReplaceAll(s, c.strFrom, c.strTo);
        EXPECT_EQ(s, c.strResult) << c.strText;
    }
}

// Titles made of parts: an empty part leaves no empty place between two
// separators; the other parts and other texts stay as they are.
TEST(UtilFormat, TitlePartsLeaveOutEmptyOnes)
{
    struct Case
    {
        const char* pszEvent;
        const char* pszClass;
        std::string strResult;
    };
    // Each placeholder appears twice. With an empty value, ReplacePart removes a neighbouring " -
    // " along with the placeholder, but a lone blank stays, which is why an empty event leaves
    // "<p> Open".
    const std::string strTemplate = "<title>[TRACK] - [EVENT] - [CLASS]</title><p>[EVENT] [CLASS] - [DATE]</p>";
    const Case cases[] = {
        {"Club night", "Open", "<title>Harbour - Club night - Open</title><p>Club night Open - 16/12/26</p>"},
        {"", "Open", "<title>Harbour - Open</title><p> Open - 16/12/26</p>"},
        {"Club night", "", "<title>Harbour - Club night</title><p>Club night 16/12/26</p>"},
        {"", "", "<title>Harbour</title><p> 16/12/26</p>"},
    };
    for (const Case& c : cases) {
        std::string s = strTemplate;
        CUtil::ReplacePart(s, "[TRACK]", "Harbour");
        CUtil::ReplacePart(s, "[EVENT]", c.pszEvent);
        CUtil::ReplacePart(s, "[CLASS]", c.pszClass);
        CUtil::ReplacePart(s, "[DATE]", CUtil::FormatDate(2026, 12, 16));
        EXPECT_EQ(s, c.strResult) << c.pszEvent << "|" << c.pszClass;
    }
    // Empty parts are skipped before joining, so no separator is doubled; when every part is empty
    // the result is "".
    EXPECT_EQ(CUtil::JoinNonEmpty({"", "a", "", "b", ""}, " - "), "a - b");
    EXPECT_EQ(CUtil::JoinNonEmpty({"", ""}, " - "), "");
}

TEST(UtilFormat, ScannerTextAndResultFactor)
{
    // Text that is already valid UTF-8 passes through unchanged; in the next two lines a single
    // byte that is not UTF-8 is turned into a multi-byte UTF-8 sequence.
    EXPECT_EQ(CUtil::Utf8ToAnsi("J\xC3\xB8rgen"), "J\xC3\xB8rgen");
    EXPECT_EQ(CUtil::Utf8ToAnsi("J\xF8rgen"), "J\xC3\xB8rgen");
    EXPECT_EQ(CUtil::Utf8ToAnsi("\x80 5"), "\xE2\x82\xAC 5");

    CTestEnvironment env;
    CScopedService<CUtilEnvironmentSeam> environmentInstalled(&env);
    // A factor of 2 doubles the value, 12.5 to 25.0, which is exact in binary, so EXPECT_EQ is
    // enough.
    env.m_dFactor = 2.0;
    EXPECT_EQ(CUtil::ApplyResultFactor(12.5), 25.0);  // 50 of 100 sections
    env.m_dFactor = 1.0;
    // The digits after the point count sections and become a fraction of a lap: 3.4 with 8
    // sections is 3 laps and 4/8, which gives 3.5.
    env.m_nSections = 8;
    EXPECT_DOUBLE_EQ(CUtil::ApplyResultFactor(3.4), 3.5);  // 4 of 8 sections
    env.m_nSections = 20;
    // 3.10 with 20 sections reads as 10 of 20 sections, so 3.5 again; EXPECT_DOUBLE_EQ allows for
    // 3.4 and 3.1 having no exact binary form.
    EXPECT_DOUBLE_EQ(CUtil::ApplyResultFactor(3.10), 3.5);  // 10 of 20 sections
}

TEST(UtilFormat, InputChecks)
{
    struct Case
    {
        std::string strText;
        bool bNumber, bIdentifier, bTime, bDigits;
    };
    // Empty text passes all four checks. A lone sign or point counts as a number, but a second
    // point or a minus inside does not. A time allows at most two colons, an identifier takes
    // letters, digits and underscores, and "0123" passes everything.
    const std::vector<Case> cases = {
        {"", true, true, true, true},
        {"-", true, false, false, false},
        {".", true, false, false, false},
        {"-12.5", true, false, false, false},
        {"1.2.3", false, false, false, false},
        {"1-2", false, false, false, false},
        {"1:02:03", false, false, true, false},
        {"1:2:3:4", false, false, false, false},
        {"a_Z9", false, true, false, false},
        {"a b", false, false, false, false},
        {"0123", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strText);
        EXPECT_EQ(CInputValidator::IsNumber(c.strText), c.bNumber);
        EXPECT_EQ(CInputValidator::IsIdentifier(c.strText), c.bIdentifier);
        EXPECT_EQ(CInputValidator::IsTimeText(c.strText), c.bTime);
        EXPECT_EQ(CInputValidator::IsDigitsOnly(c.strText), c.bDigits);
    }
}

TEST(UtilFormat, CreateFolderPathAndSelfTest)
{
    CFoundationFixture f;
    // Backslash separators and a trailing separator are accepted: the folders are then found under
    // forward-slash names.
    CUtil::CreateFolderPath(f.m_dir.Path() + "History\\2026\\Day\\");
    EXPECT_TRUE(FileExists(f.m_dir.Path() + "History/2026/Day"));
    CUtil::CreateFolderPath(f.m_dir.Path() + "History\\2026\\Day");  // exists: nothing happens

    CUnitTest test;
    // Run reports its result as text and also sets m_bPassed.
    EXPECT_EQ(test.Run(), "Test OK\n");
    EXPECT_TRUE(test.m_bPassed);
}

TEST(UtilFormat, DefaultEnvironmentReadsTheSettingsStore)
{
    CFoundationFixture f;
    // With neither a test environment nor a store, the default environment uses 100 sections, so
    // two decimals.
    EXPECT_EQ(CUtil::FormatDistance(12.5), "12.50");  // no store: TrackSections 100
    CProgramSettings store(f.m_dir.File("Brexovant.ini"));
    // The store is local, so g_pSettings is set back to null at the end, before the store is
    // destroyed.
    g_pSettings = &store;
    // Changes made through the store take effect on the next CUtil call, with no restart.
    store.TrackSections.Set(10);
    store.ResultFactor.Set(2.0);
    EXPECT_EQ(CUtil::FormatDistance(12.5), "12.5");
    EXPECT_EQ(CUtil::FormatLaps(12.5, false), "12.5");
    // 3.4 with 10 sections is 3 laps and 4/10, which is 3.4; times the factor 2 that gives 6.8.
    EXPECT_DOUBLE_EQ(CUtil::ApplyResultFactor(3.4), 6.8);  // 3 laps and 4 of 10 sections, times 2
    EXPECT_EQ(CUtil::FormatLaps(12.0, false), " 12");      // free practice
    EXPECT_EQ(CUtil::FormatLapTime(5.12345), "5.123");
    store.ShowTimeWith4Decimals.Set(true);
    // With four decimals, 5.12345 rounds to 5.1235.
    EXPECT_EQ(CUtil::FormatLapTime(5.12345), "5.1235");
    g_pSettings = nullptr;
}

}  // namespace UtilFormatTests
