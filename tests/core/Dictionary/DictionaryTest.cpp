/*
 * Checks the translation dictionary singleton: its built-in English table, how language files from
 * the program folder are parsed, redirected and decoded, lookups in both directions, and renaming
 * of retired language names. The fixture gives the context a program folder prog/ under the
 * temporary folder and installs CTestLanguage as the language setting. The dictionary therefore
 * reads Language/<strLanguage>/Dictionary.txt, and any renaming is logged in vecWritten.
 * GetInstance builds the dictionary and reads the file at that moment, reporting problems through
 * the fixture's recording prompt. Tests destroy and re-create it after writing a file so the new
 * content is read.
 */
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Dictionary/LanguageSetting.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/PathUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace DictionaryTests {

namespace {
// A program folder of its own under the temporary folder, so that tests can
// place translation files where the dictionary looks for them.
class CProgramFolderContext : public CTestAppContext
{
public:
    // The program folder is prog/ inside the data folder.
    explicit CProgramFolderContext(const std::string& strDataPath) : CTestAppContext(strDataPath) {}
    std::string GetProgramPath() override { return GetDataPath() + "prog/"; }
};

class DictionaryTest : public ::testing::Test
{
protected:
    // m_f is declared first, so its temporary folder exists before m_context is built from it.
    // With language "Test" the dictionary looks for Language/Test/Dictionary.txt, which each test
    // writes or leaves absent.
    DictionaryTest() : m_context(m_f.m_dir.Path())
    {
        CreateFolders(m_context.GetProgramPath());
        UseLanguage("Test");
    }
    // Dropping the singleton makes the next test read its own file.
    ~DictionaryTest() override { CDictionary::DestroyInstance(); }

    // The language the dictionary reads, and what a migration writes.
    class CTestLanguage : public ILanguageSetting
    {
    public:
        std::string Get() override { return strLanguage; }
        // Each write is also logged in order, so a test can check that a renaming wrote exactly
        // once.
        void Set(const std::string& s) override
        {
            strLanguage = s;
            vecWritten.push_back(s);
        }
        std::string strLanguage;
        std::vector<std::string> vecWritten;
    };

    void UseLanguage(const std::string& strLanguage) { m_language.strLanguage = strLanguage; }
    // Writes a file relative to the program folder.
    void WriteProgramFile(const std::string& strRelative, const std::string& strBytes)
    {
        const std::string strPath = m_context.GetProgramPath() + strRelative;
        // The parent folder is everything up to and including the last '/'.
        CreateFolders(strPath.substr(0, strPath.rfind('/') + 1));
        WriteBytes(strPath, strBytes);
    }
    std::string ProgramPath() { return m_context.GetProgramPath(); }

    CFoundationFixture m_f;
    CProgramFolderContext m_context;
    CScopedService<CAppContextSeam> m_appContextInstalled{&m_context};
    CTestLanguage m_language;
    CScopedService<CLanguageSettingSeam> m_languageInstalled{&m_language};
};
}  // namespace

// The table is indexed from 1 to eTextCount. No text holds a tab, carriage return, double quote or
// backslash. Exactly 53 texts are empty and more than 100 span lines.
TEST(DictionaryTable, CountAndShape)
{
    int nEmpty = 0, nMultiLine = 0;
    for (int n = 1; n <= CDictionary::eTextCount; ++n) {
        const std::string strText = DefaultTextTable[n];
        SCOPED_TRACE(n);
        if (strText.empty()) ++nEmpty;
        if (strText.find('\n') != std::string::npos) ++nMultiLine;
        EXPECT_EQ(strText.find_first_of("\t\r\"\\"), std::string::npos);
    }
    EXPECT_EQ(nEmpty, 53);
    EXPECT_GT(nMultiLine, 100);

    // The texts are compared as stored, "&&" pairs included. Number 831, the last, is empty.
    const std::map<int, std::string> spot = {
        {1, "Entries"},
        {7, "Clear\n(except name)"},
        {8, "Random\nHeat && Lanes"},
        {22, ""},
        {35, "Track call from the remote, must be reset by the remote.\n\nYou can continue if you press CANCEL, but\n"
             "   THE REMOTE WILL BE IN THE WRONG POSITION !!!"},
        {49, "Pos"},
        {69, "You are about to shut down the Brexovant program.\nAre you really sure ?"},
        {72, " #"},
        {79, " is counted UP.\n"},
        {137, " is counted DOWN.\n"},
        {158, "Free practice"},
        {263, "On this screen you define the parameters of your track."},
        {423, "   *** A newer version of Brexovant is available for download. ***"},
        {499, "\nAre you sure ?"},
        {538, "  - Consider using 'Big rotation' for enduro racing\n"},
        {548, "Select"},
        {591, "<center><br>The [NTR] indicates that a 'New Track Record' was announced for this lane and class while "
              "racing.</center><br>"},
        {692, "Trace data will be written to ~/Brexovant/FTPTrace.txt - Use for debugging."},
        {715, "(Tip: Type first letter && down arrow)"},
        {777, "\n\nSelect YES to reset everything (Loosing data)\nSelect NO to reset all except your race statistics\n"
              "Select CANCEL if you do not want to do any reset\n"},
        {798, " is used, and therefor the modulus count for zone calculation is "},
        {802, " second intermission"},
        {830, "Scoreboard"},
        {831, ""},
    };
    for (const auto& [n, strText] : spot) {
        SCOPED_TRACE(n);
        EXPECT_EQ(DefaultTextTable[n], strText);
    }
    // The texts told in words keep their given beginnings and ends.
    EXPECT_EQ(std::string(DefaultTextTable[411]).rfind("Like: 'ftp.", 0), 0u);
    EXPECT_TRUE(std::string(DefaultTextTable[411]).ends_with("' Provided by your web host."));
    EXPECT_EQ(std::string(DefaultTextTable[422]).rfind("The web name or address of your website. Like: '", 0), 0u);
    EXPECT_EQ(std::string(DefaultTextTable[467]).rfind("Name of remote Brexovant server (E.g. ", 0), 0u);
    EXPECT_EQ(std::string(DefaultTextTable[540]).rfind("(You can download and install optional languages from ", 0), 0u);
    EXPECT_EQ(std::string(DefaultTextTable[699]).rfind("CORNER MARSHALS:\n\nTo ensure that you have enough corner marshals\n"
                                                       "when attendance is low, you can insert a number\nof GHOST drivers "
                                                       "in the mix.\n\nThen run the race as a single round-robin event\n"
                                                       "with a single driver replacement per stint.\n\n",
                                                       0),
              0u);
}

// Each case writes the main file and any linked files, rebuilds the dictionary, checks Get and
// expects at most one prompt. The reported count is the elements kept plus one: "A","B" reports 3.
// A complete file of 830 elements would report 831 and draw no message, while 840 elements are cut
// to 831, reporting 832.
TEST_F(DictionaryTest, TranslationFiles)
{
    const std::string strMain = "Language/Test/Dictionary.txt";
    struct Case
    {
        const char* name;
        std::string strFile;
        std::map<std::string, std::string> linked;  // further files under the program folder
        std::map<int, std::string> expect;          // number -> text of Get
        std::string strMessage;                     // the one message expected, or empty for none
    };
    auto Count = [&](const std::string& strPath, int n) {
        return "The language translation file " + ProgramPath() + strPath + "\nhas " + std::to_string(n) +
               " elements. 831 was expected.\n";
    };
    auto Missing = [&](const std::string& strPath) {
        return "Unable to locate the language translation file: " + ProgramPath() + strPath + "\n";
    };
    const std::string strLinked = "Language/Other/Dictionary.txt";
    // Text outside quotes is skipped, but a comma there still ends an element, so the comment's
    // comma pushes "A" to number 2. A first line starting "Link=", in any letter case, redirects
    // once to another file under the program folder, and the rest of the main file is ignored. A
    // link that is missing, leaves the folder or names a folder is reported as missing, with its
    // backslashes shown as slashes, and English is kept.
    const std::vector<Case> cases = {
        {"two elements", "\"Tilmeldte\",\r\n\"Heatfordeling\",\r\n", {},
         {{1, "Tilmeldte"}, {2, "Heatfordeling"}, {3, "Max drivers per heat"}}, Count(strMain, 3)},
        {"last element without comma", "\"A\",\"B\"", {}, {{1, "A"}, {2, "B"}}, Count(strMain, 3)},
        {"escapes", "\"a\\nb\",\"a\\qb\",\"x\\\\y\",\"say \\\"hi\\\"\",", {},
         {{1, "a\nb"}, {2, "aqb"}, {3, "x\\y"}, {4, "say \"hi\""}}, Count(strMain, 5)},
        {"text outside quotes ignored", "A comment line\n\"A\" trailing words\n,\"B\",", {},
         {{1, "A"}, {2, "B"}}, Count(strMain, 3)},
        {"comma outside quotes counts", "Comment, with a comma\n\"A\",", {},
         {{1, "Entries"}, {2, "A"}}, Count(strMain, 3)},
        {"empty elements keep English", "\"\",,\"C\",", {},
         {{1, "Entries"}, {2, "Heat distribution"}, {3, "C"}}, Count(strMain, 4)},
        {"link with CR LF", "Link=Language\\Other\\Dictionary.txt\r\n\"Ignored\",", {{strLinked, "\"Linked\","}},
         {{1, "Linked"}}, Count(strLinked, 2)},
        {"link in any case, LF alone", "lInK=Language/Other/Dictionary.txt\n", {{strLinked, "\"Linked\","}},
         {{1, "Linked"}}, Count(strLinked, 2)},
        {"link without a line feed", "LINK=Language/Other/Dictionary.txt", {{strLinked, "\"Linked\","}},
         {{1, "Linked"}}, Count(strLinked, 2)},
        {"only one redirection", "Link=Language/Other/Dictionary.txt\n",
         {{strLinked, "Link=Language/Third/Dictionary.txt\n\"X\","}}, {{1, "X"}}, Count(strLinked, 2)},
        {"missing linked file", "Link=Language/Gone/Dictionary.txt\r\n\"Ignored\",", {},
         {{1, "Entries"}}, Missing("Language/Gone/Dictionary.txt")},
        {"link leaving the program folder", "Link=..\\Outside\\Dictionary.txt\r\n", {{"../Outside/Dictionary.txt", "\"X\","}},
         {{1, "Entries"}}, Missing("../Outside/Dictionary.txt")},
        {"link to a folder", "Link=Language\r\n", {}, {{1, "Entries"}}, Missing("Language")},
        {"elements beyond the count dropped", std::string(), {}, {{830, "e830"}, {831, "e831"}}, Count(strMain, 832)},
    };
    // Taken by value so the generated case can fill its own strFile.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.strFile.empty())
            for (int n = 1; n <= 840; ++n) c.strFile += "\"e" + std::to_string(n) + "\",\n";
        WriteProgramFile(strMain, c.strFile);
        for (const auto& [strPath, strBytes] : c.linked) WriteProgramFile(strPath, strBytes);
        m_f.m_prompt.Clear();
        CDictionary::DestroyInstance();
        CDictionary* pDictionary = CDictionary::GetInstance();
        for (const auto& [n, strText] : c.expect) EXPECT_EQ(pDictionary->Get(n), strText) << n;
        const auto calls = m_f.m_prompt.Calls();
        if (c.strMessage.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].strText, c.strMessage);
            // Only the message-box type bits are checked, and they must be a plain OK box.
            EXPECT_EQ(calls[0].nFlags & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
        }
        // Linked files are removed so a later case that expects them missing really finds none;
        // the main file is simply overwritten.
        for (const auto& [strPath, strBytes] : c.linked) std::remove((ProgramPath() + strPath).c_str());
    }
}

TEST_F(DictionaryTest, MissingFileKeepsEnglishAndRangeChecks)
{
    CDictionary* pDictionary = CDictionary::GetInstance();
    const auto calls = m_f.m_prompt.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strText,
              "Unable to locate the language translation file: " + ProgramPath() + "Language/Test/Dictionary.txt\n");
    EXPECT_EQ(pDictionary->GetCount(), 831);
    EXPECT_EQ(pDictionary->Get(1), "Entries");
    EXPECT_EQ(pDictionary->Get(0), "???");
    EXPECT_EQ(pDictionary->Get(-5), "???");
    EXPECT_EQ(pDictionary->Get(832), "???");
    EXPECT_EQ(pDictionary->Get(831), "");
    EXPECT_EQ(pDictionary->GetEnglish(0), "???");
    EXPECT_EQ(pDictionary->GetEnglish(832), "???");
    EXPECT_EQ(pDictionary->GetEnglish(152), "Red");
}

TEST_F(DictionaryTest, EncodingsOfTranslationFiles)
{
    // "Rød", "Blå", "Hvid", "Ærø" in UTF-16LE with a byte-order mark.
    const std::string strUtf16 = std::string("\xFF\xFE", 2) +
                                 std::string("\"\0R\0\xF8\0d\0\"\0,\0\"\0B\0l\0\xE5\0\"\0,\0\"\0\xC6\0r\0\xF8\0\"\0,\0", 36);
    WriteProgramFile("Language/Test/Dictionary.txt", strUtf16);
    CDictionary* pDictionary = CDictionary::GetInstance();
    // The UTF-16 file with a byte-order mark comes back as UTF-8.
    EXPECT_EQ(pDictionary->Get(1), "R\xC3\xB8" "d");
    EXPECT_EQ(pDictionary->Get(2), "Bl\xC3\xA5");
    EXPECT_EQ(pDictionary->Get(3), "\xC3\x86r\xC3\xB8");

    // The same texts in Windows-1252.
    WriteProgramFile("Language/Test/Dictionary.txt", "\"R\xF8" "d\",\"Bl\xE5\",\"\xC6r\xF8\",\"\x80\",");
    CDictionary::DestroyInstance();
    pDictionary = CDictionary::GetInstance();
    EXPECT_EQ(pDictionary->Get(1), "R\xC3\xB8" "d");
    EXPECT_EQ(pDictionary->Get(2), "Bl\xC3\xA5");
    EXPECT_EQ(pDictionary->Get(3), "\xC3\x86r\xC3\xB8");
    EXPECT_EQ(pDictionary->Get(4), "\xE2\x82\xAC");
}

TEST_F(DictionaryTest, TranslateAndToEnglish)
{
    // Numbers 150 to 152: "Blue", "White", "Red"; 151 left untranslated.
    std::string strFile;
    // 149 empty elements place the next three at numbers 150 to 152.
    for (int n = 1; n <= 149; ++n) strFile += ",";
    strFile += "\"Bl\xC3\xA5\",\"\",\"R\xC3\xB8" "d\",";
    WriteProgramFile("Language/Test/Dictionary.txt", strFile);
    CDictionary* pDictionary = CDictionary::GetInstance();
    // Translate matches the English text exactly, case included. An untranslated or unknown text
    // is returned unchanged; ToEnglish works the same way in reverse.
    EXPECT_EQ(pDictionary->Translate("Red"), "R\xC3\xB8" "d");
    EXPECT_EQ(pDictionary->Translate("White"), "White");
    EXPECT_EQ(pDictionary->Translate("No such text"), "No such text");
    EXPECT_EQ(pDictionary->Translate("red"), "red");
    EXPECT_EQ(pDictionary->ToEnglish("R\xC3\xB8" "d"), "Red");
    EXPECT_EQ(pDictionary->ToEnglish("Bl\xC3\xA5"), "Blue");
    EXPECT_EQ(pDictionary->ToEnglish("White"), "White");
    EXPECT_EQ(pDictionary->ToEnglish("Nothing"), "Nothing");
    // Untranslated numbers are not "translated to the empty text".
    EXPECT_EQ(pDictionary->ToEnglish(""), "");
    EXPECT_EQ(pDictionary->Translate(""), "");
}

TEST_F(DictionaryTest, RetiredLanguageNamesMigrate)
{
    struct Case
    {
        std::string strOld, strNew, strMessage;
    };
    const std::vector<Case> cases = {
        {"Dansk dame stemme", "Dansk dame stemme - Voxa",
         "Version update: 'Dansk dame stemme' er udg\xC3\xA5" "et.\nBrexovant skifter til 'Dansk dame stemme - Voxa'"},
        {"English female voice", "English female voice - Voxa",
         "Version update: 'English female voice' is no longer supported.\nBrexovant will change to 'English female "
         "voice - Voxa'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strOld);
        UseLanguage(c.strOld);
        m_language.vecWritten.clear();
        m_f.m_prompt.Clear();
        // The file sits under the new name, so the load that follows the renaming finds it. Its
        // single element also draws the short-file prompt.
        WriteProgramFile("Language/" + c.strNew + "/Dictionary.txt", CDictionary::FormatElements({"X"}));
        CDictionary::DestroyInstance();
        CDictionary* pDictionary = CDictionary::GetInstance();
        // The setting is written exactly once, with the new name.
        EXPECT_EQ(m_language.vecWritten, std::vector<std::string>{c.strNew});
        const auto calls = m_f.m_prompt.Calls();
        ASSERT_EQ(calls.size(), 2u);  // the migration, then the short file
        EXPECT_EQ(calls[0].strText, c.strMessage);
        // The whole flag word is compared, so the renaming notice carries no icon or other bits.
        EXPECT_EQ(calls[0].nFlags, static_cast<unsigned>(MB_OK));
        EXPECT_EQ(pDictionary->Get(1), "X");
    }
    // A current name is left alone.
    UseLanguage("Dansk dame stemme - Voxa");
    m_language.vecWritten.clear();
    CDictionary::DestroyInstance();
    CDictionary::GetInstance();
    // A current name causes no write.
    EXPECT_TRUE(m_language.vecWritten.empty());
}

TEST(DictionaryShipped, EnglishFileLoadsWithoutMessagesAndMatchesTheTable)
{
    // The shipped resources serve as the program folder here, so the real English file is read.
    CFoundationFixture f;  // program folder: the shipped resources
    CDictionary* pDictionary = CDictionary::GetInstance();
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    for (int n = 1; n <= CDictionary::eTextCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(TranslatedTextTable[n], DefaultTextTable[n]);
        EXPECT_EQ(pDictionary->Get(n), DefaultTextTable[n]);
    }
    // The file is exactly the table written as elements 1 to 830.
    std::vector<std::string> vecTexts(DefaultTextTable + 1, DefaultTextTable + CDictionary::eTextCount);
    EXPECT_EQ(ReadBytes(CDictionary::TranslationFilePath(CDictionary::DefaultLanguage())),
              CDictionary::FormatElements(vecTexts));
    CDictionary::DestroyInstance();
}

TEST(DictionaryElements, FormatThenParseGivesTheTextsBack)
{
    const std::vector<std::string> vecTexts = {"", "a\\b", "\"q\"", "two\nlines", " x ", "\\n", "\xC3\xA6"};
    std::vector<std::string> vecRead;
    // FormatElements output parses back to the same texts, including backslashes, quotes, line
    // feeds, spaces and UTF-8. The limit argument caps how many elements are kept.
    EXPECT_EQ(CDictionary::ParseElements(CDictionary::FormatElements(vecTexts), vecRead, 831), 7);
    EXPECT_EQ(vecRead, vecTexts);
    EXPECT_EQ(CDictionary::ParseElements("\"a\",\"b\",\"c\"", vecRead, 2), 2);
    EXPECT_EQ(vecRead, (std::vector<std::string>{"a", "b"}));
    // A backslash at the very end takes nothing; an open quote keeps what it holds.
    EXPECT_EQ(CDictionary::ParseElements("\"ab\\", vecRead, 831), 1);
    EXPECT_EQ(vecRead, std::vector<std::string>{"ab"});
}

TEST(DictionaryContext, DefaultContextUsesTheTable)
{
    CFoundationFixture f;
    CDefaultAppContext context(f.m_dir.Path());
    EXPECT_EQ(context.GetText(242), "Unable to generate the work file");
    EXPECT_EQ(context.GetText(69), "You are about to shut down the Brexovant program.\nAre you really sure ?");
    EXPECT_EQ(context.GetText(0), "");
    EXPECT_EQ(context.GetText(832), "");
}

TEST(DictionarySettings, LanguageSettingNamesTheShippedFolderAndMigrates)
{
    CFoundationFixture f;
    const std::string strIni = f.m_dir.File("Brexovant.ini");
    {
        // The default language is the folder shipped with the program.
        CProgramSettings store(strIni);
        EXPECT_EQ(store.Language.GetDefaultText(), CDictionary::DefaultLanguage());
        // The default language's file must exist among the shipped resources.
        EXPECT_TRUE(FileExists(CDictionary::TranslationFilePath(store.Language.Get())));
        g_pSettings = &store;
        CDictionary::GetInstance();
        EXPECT_EQ(f.m_prompt.Count(), 0u);
        CDictionary::DestroyInstance();
        g_pSettings = nullptr;
    }
    // A retired name stored in the ini file is renamed when the dictionary loads. The new name is
    // written back to the file on disk, and the first prompt is the renaming notice.
    WriteBytes(strIni, "[PgmSetup]\r\nLanguage=English female voice\r\n");
    CProgramSettings store(strIni);
    g_pSettings = &store;
    CDictionary::GetInstance();
    EXPECT_EQ(store.Language.Get(), "English female voice - Voxa");
    EXPECT_NE(ReadBytes(strIni).find("Language=English female voice - Voxa"), std::string::npos);
    ASSERT_GE(f.m_prompt.Count(), 1u);
    EXPECT_EQ(f.m_prompt.Calls()[0].strText.rfind("Version update: 'English female voice'", 0), 0u);
    CDictionary::DestroyInstance();
    // Cleared before store goes out of scope, so no global points at freed settings.
    g_pSettings = nullptr;
}

}  // namespace DictionaryTests
