// The entry grid and the world around it: entry-list files, the editor, the
// spreadsheet and the user program, the clipboard that cannot be opened,
// linked copies, the driver catalogue and the printed list.
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Logic/Common/Clipboard.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/EntryList/EntryDlgLogic.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "EngineTestBed.h"
#include "EntryDlgFakes.h"
#include "FormatFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace EntryDlgLogicExchangeTests {

namespace fs = std::filesystem;

namespace {
// Drives the entry dialog logic against what lies outside the grid. Those partners are entry-list
// files chosen through a scripted file dialog, an external program that edits a temporary copy of
// the list, a clipboard with no installed service, the link outbox that carries the board, a
// picture catalogue that supplies driver names, and the list printer. CFileDialogSurface stands in
// for the dialog's window: it answers every file prompt with preset paths and records each
// request. CRecordingListPrinting captures what the print path hands over and lays the pages out
// with a fixed text-width rule. The fixture fixes lane and heat sizes, empties the shared outbox
// around each test, and rebuilds the entry list and dialog through Open, so every test starts from
// a known grid.
std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

// The surface with scripted file dialogs that records what it was asked.
class CFileDialogSurface : public CRecordingEntrySurface
{
public:
    // One recorded file prompt: whether it asked for a save, plus the folder key, title and filter
    // it was called with, so tests can check each against the expected key and dictionary text.
    struct structAsk
    {
        bool bSave;
        std::string strKey, strTitle, strFilter;
    };
    // Records the request and returns strChosen as it stands, so an empty strChosen plays a
    // cancelled dialog and a path plays the director's choice; the same answer comes back on every
    // call until a test changes it.
    std::string ChooseFile(bool bSave, const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override
    {
        asks.push_back({bSave, strKey, strTitle, strFilter});
        return strChosen;
    }
    // Catalogue prompts are recorded as non-save asks and answered with all of arrCatalog; the
    // paths need not exist, since only their names are used.
    std::vector<std::string> ChooseCatalogFiles(const std::string& strKey, const std::string& strTitle,
                                                const std::string& strFilter) override
    {
        asks.push_back({false, strKey, strTitle, strFilter});
        return arrCatalog;
    }
    std::string strChosen;
    std::vector<std::string> arrCatalog;
    // Every prompt in call order, save, load and catalogue alike, so its size counts all three
    // kinds together.
    std::vector<structAsk> asks;
};

// What the list printer was handed, laid out on a page where every
// character is half the font's height wide.
class CRecordingListPrinting : public IListPrinting, public IPrintTextMetrics
{
public:
    // Records the orientation, title and four corner texts it was given, then lays out a copy of
    // the layout on a fixed page description; it always reports success.
    bool Print(const CPrintListLayout& settings, CReportList& list, const std::string& strTitle) override
    {
        CPrintListLayout print = settings;
        nOrientation = settings.GetOrientation();
        strPrintTitle = strTitle;
        for (int c = 0; c < 4; ++c) arrCorners[c] = settings.GetCornerText(c);
        // Passing *this as the text metrics makes every width come from TextWidth below, so the
        // layout does not depend on real fonts.
        pages = print.LayoutPages(list, strTitle, {1400, 1000, 96, 96}, *this);
        return true;
    }
    int TextWidth(const structPrintFont& font, const std::string& strText) const override
    {
        // Example: a 10-character string in a font 20 high measures 10 * 20 / 2 = 100.
        return static_cast<int>(strText.size()) * font.nHeight / 2;
    }
    // Searches every text item on every laid-out page for an exact match, so a test can see that
    // titles, corners and the last driver reached the pages.
    bool HasText(const std::string& strText) const
    {
        for (const structPrintPage& page : pages)
            for (const structPrintItem& item : page.arrItems)
                if (item.eKind == structPrintItem::Text && item.strText == strText) return true;
        return false;
    }
    int nOrientation = 0;
    std::string strPrintTitle;
    std::string arrCorners[4];
    std::vector<structPrintPage> pages;
};

class EntryDlgLogicExchangeTest : public CFormatTest
{
protected:
    // Eight lanes and eight drivers per heat are set before every test, and any leftover link
    // message is discarded so the remote-setup test sees only its own.
    void SetUp() override
    {
        CFormatTest::SetUp();
        g_pSettings->NumberOfLanes.Set(8);
        g_pSettings->MaxDriversPerHeat.Set(8);
        DrainOutbox();
    }
    void TearDown() override
    {
        // The outbox is drained again and the dialog released before the base class tears down, so
        // nothing from one test reaches the next.
        DrainOutbox();
        m_pDlg.reset();
        CFormatTest::TearDown();
    }
    // Pops and frees messages until PopMessage returns null, leaving the shared outbox empty.
    static void DrainOutbox()
    {
        while (std::uint8_t* p = CLinkOutbox::GetInstance()->PopMessage()) CLinkOutbox::GetInstance()->FreeMessage(p);
    }
    // The dialog opened over these drivers (an empty name keeps its row with a comment).
    CEntryDlgLogic& Open(const std::vector<std::string>& names)
    {
        // Rebuilds the shared entry list; SetCount comes first so that indices 0 to n-1 exist for
        // the per-row setters.
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(static_cast<int>(names.size()), true);
        for (size_t i = 0; i < names.size(); ++i) {
            pEntries->SetDriver(static_cast<int>(i), names[i]);
            if (names[i].empty()) pEntries->SetComment(static_cast<int>(i), "note");
        }
        // The format is applied before the dialog is built, so Setup and OnInitDialog see it.
        UseFormat(*m_bed.m_pEngine, {});
        // The old dialog is destroyed before the report list it was built over is replaced, and
        // the new one is built over the fresh list and the same surface.
        m_pDlg.reset();
        m_list = CReportList();
        m_pDlg = std::make_unique<CEntryDlgLogic>(m_list, m_surface);
        m_pDlg->Setup();
        EXPECT_FALSE(m_pDlg->OnInitDialog());
        return *m_pDlg;
    }
    int DriverCol() { return m_pDlg->GetColManager().GetPhysCol(eEntryDriver, false); }
    std::vector<std::string> Drivers(int nRows)
    {
        std::vector<std::string> v;
        // Reads list texts rather than cell data, so checks see what the grid shows.
        for (int r = 0; r < nRows; ++r) v.push_back(m_pDlg->GetListText(r, DriverCol()));
        return v;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> v;
        // Texts of the message boxes the test bed's prompt was asked to show, in order.
        for (const structPromptCall& call : m_bed.m_prompt.Calls()) v.push_back(call.strText);
        return v;
    }
    // A program that adds a driver's row to the file it is given.
    std::string AppendingProgram()
    {
        // The script appends Cy, a tab and CR LF to the file named by its first argument; it is
        // made executable for its owner so the program buttons can run it in place of a real
        // editor.
        const std::string strPath = m_tools.File("append-row");
        WriteBytes(strPath, "#!/bin/sh\nprintf 'Cy\\t\\r\\n' >> \"$1\"\n");
        ::chmod(strPath.c_str(), 0700);
        return strPath;
    }

    CTempDir m_tools;
    CReportList m_list;
    CFileDialogSurface m_surface;
    // Rebuilt by Open over m_list and m_surface; it is declared last, so it is destroyed before
    // the members it uses.
    std::unique_ptr<CEntryDlgLogic> m_pDlg;
};
}  // namespace

TEST_F(EntryDlgLogicExchangeTest, SaveAndLoadEntryListFiles)
{
    CEntryDlgLogic& dlg = Open({"Ann", "", "Bob"});
    // Blanking every column also removes the comment, so row 1 holds no data at all and is closed
    // up on reload.
    for (int c = 0; c <= dlg.GetLastCol(); ++c) dlg.SetItem(1, c, "");  // row 1 entirely empty
    const std::string strFolder = m_bed.m_data.Path() + "Lists/";
    fs::create_directories(strFolder);
    const std::string strFile = strFolder + "club.txt";

    // Cancelled: nothing written, nothing remembered.
    dlg.OnButtonSave();
    // With nothing chosen, one save prompt was asked under the EntryLists key, and the remembered
    // start folder keeps its default under the data path.
    ASSERT_EQ(m_surface.asks.size(), 1u);
    EXPECT_TRUE(m_surface.asks[0].bSave);
    EXPECT_EQ(m_surface.asks[0].strKey, "EntryLists");
    EXPECT_EQ(m_surface.asks[0].strTitle, Text(178));
    EXPECT_EQ(m_surface.asks[0].strFilter, "All Files (*.*)|*.*||");
    EXPECT_FALSE(fs::exists(strFile));
    EXPECT_EQ(FileDialogStartFolder("EntryLists"), AppContext().GetDataPath() + "EntryLists/");

    // Saved without heading line; the folder is remembered.
    m_surface.strChosen = strFile;
    // With a path chosen, the file holds exactly SaveToText(false), beginning with the first
    // driver, and the chosen folder becomes the EntryLists start folder.
    dlg.OnButtonSave();
    const std::string strSaved = ReadBytes(strFile);
    EXPECT_EQ(strSaved, dlg.SaveToText(false));
    EXPECT_EQ(strSaved.rfind("Ann\t", 0), 0u);
    EXPECT_EQ(FileDialogStartFolder("EntryLists"), strFolder);
    // One wait cursor was shown during the save, and none is left open.
    EXPECT_EQ(m_surface.nWaits, 1);
    EXPECT_EQ(m_surface.nWaitDepth, 0);

    // Loaded back: the same rows in order, the empty row closed up, the same bytes saved again.
    dlg.OnBnClickedClearall();
    dlg.OnBnClickedButtonLoad();
    EXPECT_EQ(m_surface.asks.back().strTitle, Text(179));
    EXPECT_FALSE(m_surface.asks.back().bSave);
    // Ann, Bob and then an empty row: the blank row 1 was never written, so Bob moves up to row 1.
    EXPECT_EQ(Drivers(3), (std::vector<std::string>{"Ann", "Bob", ""}));
    // Saving the loaded grid reproduces the earlier file byte for byte.
    dlg.SaveEntryList(strFile, false);
    EXPECT_EQ(ReadBytes(strFile), strSaved);

    // A list written by the Windows program: Windows-1252 with CR LF lines.
    WriteBytes(strFile, "S\xf8ren \xc6" "bel\t\r\nJ\xe5" "ge\t\r\n");
    // The expected names are the same text re-encoded as UTF-8, and the CR LF endings leave no
    // carriage return in the cells; the count control shows the two drivers read.
    dlg.OnBnClickedButtonLoad();
    EXPECT_EQ(Drivers(3), (std::vector<std::string>{"S\xc3\xb8ren \xc3\x86" "bel", "J\xc3\xa5" "ge", ""}));
    EXPECT_EQ(CUtil::Trim(m_surface.texts[IDC_ENT_ENTRIES_COUNT]), "2");

    // A file that cannot be read loads as an empty grid.
    m_surface.strChosen = strFolder + "missing.txt";
    // Loading a path that does not exist clears the grid and shows no message box.
    dlg.OnBnClickedButtonLoad();
    EXPECT_EQ(Drivers(2), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EntryDlgLogicExchangeTest, OtherProgramsEditTheListAndItIsLoadedBack)
{
    // One program button, the setting that names its program, and whether its temporary file
    // starts with a heading line.
    struct structCase
    {
        const char* pszName;
        void (CEntryDlgLogic::*pfnButton)();
        CPersistCString CProgramSettings::*pSetting;
        bool bHeadings;
    };
    const structCase cases[] = {
        {"notepad", &CEntryDlgLogic::OnBnClickedButtonNotepad, &CProgramSettings::Notepad, false},
        {"spreadsheet", &CEntryDlgLogic::OnBnClickedButtonSpreadsheet, &CProgramSettings::Excel, true},
        {"user program", &CEntryDlgLogic::OnBnClickedUserEntry, &CProgramSettings::UserEntry, false},
    };
    // One appending script serves all three buttons.
    const std::string strProgram = AppendingProgram();
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case reopens the grid, so the row added in an earlier case does not carry over.
        CEntryDlgLogic& dlg = Open({"Ann", "Bob"});
        (g_pSettings->*c.pSetting).Set(strProgram);
        // Earlier messages are cleared so each case checks only its own confirmation.
        m_bed.m_prompt.Clear();
        (dlg.*c.pfnButton)();
        // The script appended Cy, and the reloaded grid shows it after the two drivers, followed
        // by an empty row.
        EXPECT_EQ(Drivers(4), (std::vector<std::string>{"Ann", "Bob", "Cy", ""}));
        // The spreadsheet button uses its own temporary file; both files live under EntryLists in
        // the data path.
        const std::string strFile =
            c.bHeadings ? CEntryDlgLogic::TempSpreadsheetPath() : CEntryDlgLogic::TempNotepadPath();
        EXPECT_EQ(strFile, AppContext().GetDataPath() + (c.bHeadings ? "EntryLists/TempSpreadsheet.txt"
                                                              : "EntryLists/TempNotepad.txt"));
        const std::string strEdited = ReadBytes(strFile);
        // A file with headings starts with an asterisk line; the others start with the first
        // driver's row.
        EXPECT_EQ(strEdited.rfind(c.bHeadings ? "*" : "Ann\t", 0), 0u);
        // The last five bytes are the script's row: C, y, tab, CR, LF.
        EXPECT_EQ(strEdited.substr(strEdited.size() - 5), "Cy\t\r\n");
        // The quick program made the director confirm the end of the edit.
        EXPECT_EQ(Boxes(), std::vector<std::string>{CExternalProgram::ConfirmEditText(strFile)});
        (g_pSettings->*c.pSetting).Set("");
    }
}

TEST_F(EntryDlgLogicExchangeTest, ProgramIsNotRunWhenTheTemporaryFileCannotBeWritten)
{
    CEntryDlgLogic& dlg = Open({"Ann", "Bob"});
    g_pSettings->Notepad.Set(AppendingProgram());
    // A folder where the temporary file belongs: it can be neither written nor read back.
    fs::create_directories(CEntryDlgLogic::TempNotepadPath());
    // The grid keeps its two drivers, since nothing was read back.
    dlg.OnBnClickedButtonNotepad();
    EXPECT_EQ(Drivers(3), (std::vector<std::string>{"Ann", "Bob", ""}));
    // Only the write failure is told: no edit ran that would need confirming.
    ASSERT_EQ(Boxes().size(), 1u);
    // The single message names the temporary path that could not be written.
    EXPECT_NE(Boxes()[0].find(CEntryDlgLogic::TempNotepadPath()), std::string::npos);
}

TEST_F(EntryDlgLogicExchangeTest, ClipboardThatCannotBeOpenedChangesNothing)
{
    CEntryDlgLogic& dlg = Open({"Ann", "Bob"});
    // With the clipboard service removed, both copy and paste leave the grid as it was and show no
    // message.
    CClipboardSeam::RemoveInstalled();
    dlg.OnBnClickedButtonToClipboard();
    dlg.OnBnClickedButtonFromClipboard();
    EXPECT_EQ(Drivers(3), (std::vector<std::string>{"Ann", "Bob", ""}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EntryDlgLogicExchangeTest, RemoteSetupPostsTheBoardOnceOrTellsItIsTooLarge)
{
    CEntryDlgLogic& dlg = Open({"Ann", "", "Bob"});
    // One message is posted; it decodes to the driver entry data sub-command, and its text equals
    // CurrentBoardToText.
    dlg.OnBnClickedRemoteSetup();
    std::uint32_t nLength = 0;
    std::uint8_t* pMessage = CLinkOutbox::GetInstance()->PopMessage(&nLength);
    ASSERT_NE(pMessage, nullptr);
    structRemoteCommand cmd;
    EXPECT_TRUE(DecodeRemoteCommand(pMessage, nLength, cmd));
    CLinkOutbox::GetInstance()->FreeMessage(pMessage);
    EXPECT_EQ(cmd.nSubCommand, eREMOTE_COMMAND_DRIVER_ENTRY_DATA);
    EXPECT_EQ(cmd.strText, dlg.CurrentBoardToText());
    EXPECT_EQ(cmd.strText.rfind("Ann\t", 0), 0u);
    // A single pop empties the outbox, so exactly one message was posted.
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
    EXPECT_TRUE(Boxes().empty());

    // 350 rows of 200 characters: more than one message holds.
    for (int r = 0; r < CEntryDlgLogic::eRows; ++r) dlg.SetItem(r, DriverCol(), std::string(200, 'x'));
    // When the board is too large, nothing is posted and one message box says so.
    dlg.OnBnClickedRemoteSetup();
    EXPECT_TRUE(CLinkOutbox::GetInstance()->IsEmpty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("too large"), std::string::npos);
}

TEST_F(EntryDlgLogicExchangeTest, CatalogueFillsTheEmptyDriverCells)
{
    // Only the folder and the last extension are cut off: Bob.Smith.bmp gives Bob.Smith, and a dot
    // in a folder name such as x.y does not shorten Cy.
    EXPECT_EQ(CEntryDlgLogic::CatalogDriverName("/home/club/Drivers/Bob.Smith.bmp"), "Bob.Smith");
    EXPECT_EQ(CEntryDlgLogic::CatalogDriverName("Ann.jpg"), "Ann");
    EXPECT_EQ(CEntryDlgLogic::CatalogDriverName("/x.y/Cy"), "Cy");

    CEntryDlgLogic& dlg = Open({"D0", "", "D2"});
    const std::string strFolder = m_bed.m_data.Path() + "Pictures/";
    m_surface.arrCatalog = {strFolder + "Ann.jpg", strFolder + "Bob.Smith.bmp"};
    // Names fill the empty driver rows in order: row 1 takes Ann, the next free row 3 takes
    // Bob.Smith, and row 4 stays empty.
    dlg.OnBnClickedButtonCatalog();
    ASSERT_EQ(m_surface.asks.size(), 1u);
    EXPECT_EQ(m_surface.asks[0].strKey, "Drivers");
    EXPECT_EQ(m_surface.asks[0].strTitle, Text(5));
    EXPECT_EQ(m_surface.asks[0].strFilter, "Drivers|*.jpg;*.bmp;*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(Drivers(5), (std::vector<std::string>{"D0", "Ann", "D2", "Bob.Smith", ""}));
    // The cell store agrees with the list text, and the list is marked changed.
    EXPECT_EQ(dlg.GetPreLoadData(3, eEntryDriver), "Bob.Smith");
    EXPECT_TRUE(dlg.IsListChanged());
    // The catalogue folder is remembered under the Drivers key, and the count shows the four
    // drivers.
    EXPECT_EQ(FileDialogStartFolder("Drivers"), strFolder);
    EXPECT_EQ(CUtil::Trim(m_surface.texts[IDC_ENT_ENTRIES_COUNT]), "4");

    // No empty row left: the names are dropped.
    std::vector<std::string> full;
    for (int i = 0; i < CEntryDlgLogic::eRows; ++i) full.push_back("N" + std::to_string(i));
    CEntryDlgLogic& fullDlg = Open(full);
    // Only row 348 is freed, so Ann takes it and Bob.bmp has nowhere to go; row 349 keeps N349 and
    // no message is shown.
    fullDlg.SetItem(348, DriverCol(), "");
    m_surface.arrCatalog = {"Ann.jpg", "Bob.bmp"};
    fullDlg.OnBnClickedButtonCatalog();
    EXPECT_EQ(fullDlg.GetListText(348, DriverCol()), "Ann");
    EXPECT_EQ(fullDlg.GetListText(349, DriverCol()), "N349");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EntryDlgLogicExchangeTest, PrintShowsTheDriversWithTheRaceHeaders)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("Driver" + std::to_string(i));
    CEntryDlgLogic& dlg = Open(names);
    g_pSettings->Event.Set("Club night");
    g_pSettings->RaceClass.Set("GT");
    g_pSettings->RacewayName.Set("Hill raceway");
    g_pSettings->Round.Set(2);
    g_pSettings->Heat.Set(3);
    g_pSettings->Stint.Set(1);
    CRecordingListPrinting printing;
    // The recorder is installed as the list printer for this scope only.
    CScopedService<CListPrintingSeam> listPrintingInstalled(&printing);
    dlg.OnBnClickedButtonPrint();

    EXPECT_EQ(printing.nOrientation, 2);
    // The title is the list name, then " - " and the event.
    EXPECT_EQ(printing.strPrintTitle, "Entry / Qualify - Club night");
    EXPECT_EQ(printing.arrCorners[0], "GT");
    EXPECT_EQ(printing.arrCorners[1], "Hill raceway");
    // Corner 2 gives round, heat and stint as name=value pairs separated by spaces.
    EXPECT_EQ(printing.arrCorners[2], Text(197) + "=2 " + Text(190) + "=3 " + Text(191) + "=1");
    EXPECT_EQ(printing.arrCorners[3], m_bed.m_pEngine->GetRaceTypeAndDurationXlateText());
    // Every header text and the last driver reach the laid-out pages.
    for (const std::string& strText : {std::string("Entry / Qualify - Club night"), std::string("Club night"),
                                       std::string("GT"), std::string("Hill raceway"), printing.arrCorners[2],
                                       printing.arrCorners[3], std::string("Driver19")})
        EXPECT_TRUE(printing.HasText(strText)) << strText;
    int nRows = 0;
    // Rows summed over all pages give the 20 drivers and no empty rows.
    for (const structPrintPage& page : printing.pages) nRows += page.nRows;
    EXPECT_EQ(nRows, 20);

    // Without an event the title is the text alone.
    g_pSettings->Event.Set("");
    CPrintListLayout print;
    std::string strTitle;
    // PreparePrint alone fills in the layout and the title without printing anything.
    dlg.PreparePrint(print, strTitle);
    EXPECT_EQ(strTitle, Text(26));
}

}  // namespace EntryDlgLogicExchangeTests
