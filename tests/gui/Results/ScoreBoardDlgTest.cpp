// The live scoreboard window on the offscreen platform, built by the main
// window at start-up: the button column toggle, heading clicks, Escape,
// Clear, a font step, and a picture of the window.
#include "Dialogs/Results/ScoreBoardDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/QtMainDlgServices.h"
#include "Dialogs/Results/ScoreBoardUploadOpener.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"
#include "Transfer/FTPProcessor.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace ScoreBoardDlgTests {

namespace {
// The real main window, built in a temporary data folder with its own ini, creates the scoreboard;
// m_pServices and m_pMain hold them until TearDown.
class ScoreBoardDlgTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The main window is given a raw pointer to the services, so it goes first and the
        // services after it.
        m_pMain.reset();
        m_pServices.reset();
    }
    CScoreBoardDlg& Open(const std::string& strExtraIni = std::string())
    {
        // The ini is written before the main window is made, so start-up reads it; strExtraIni
        // follows the [PgmSetup] section, so it can add whole sections.
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n" + strExtraIni);
        m_pServices = std::make_unique<CQtMainDlgServices>();
        m_pMain = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()},
                                                  m_pServices.get());
        m_pMain->OnInitDialog();
        CScoreBoardDlg* pBoard = m_pServices->GetScoreBoardDlg();
        EXPECT_NE(pBoard, nullptr);
        // Taken before show(), so a test can tell whether start-up showed the board itself.
        m_bShownAtStart = pBoard->isVisible();
        pBoard->show();
        // Lets pending show and layout events run before sizes and visibility are read.
        QApplication::processEvents();
        return *pBoard;
    }
    // The main window over the program's services with the opener given;
    // its scoreboard window (null when none was made).
    CScoreBoardDlg* OpenWithOpener(CScoreBoardUploadOpener& opener, const std::string& strExtraIni = std::string())
    {
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n" + strExtraIni);
        // Unlike Open, the services get the given upload opener, and the board is neither shown
        // nor checked for null here.
        m_pServices = std::make_unique<CQtMainDlgServices>(&opener);
        m_pMain = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()},
                                                  m_pServices.get());
        m_pMain->OnInitDialog();
        return m_pServices->GetScoreBoardDlg();
    }
    // Rows through the text import, as this copy's own.
    void Fill(CScoreBoardDlg& board, const std::string& strText)
    {
        const std::string strPath = m_data.File("rows.txt");
        WriteBytes(strPath, strText);
        ASSERT_TRUE(board.Logic().ImportScoreBoard(strPath));
        // One timer tick, as in the running window, brings the imported rows into the list;
        // processEvents lets the view catch up.
        board.Logic().ScoreboardTimerTick();
        QApplication::processEvents();
    }
    // Every row has the same score, laps, best time 4.000 and lane values; only the driver and the
    // time vary, and the position field is left empty.
    static std::string Line(const std::string& strDriver, const std::string& strTime)
    {
        // position, score, delta, total laps, laps, driver, comment, time, best, lane, start heat/lane, track, source, sort
        return "\t5\t\t5\t5\t" + strDriver + "\t\t" + strTime + "\t4.000\t1\t1\t1\t\t\t\t\r\n";
    }
    static void Click(CScoreBoardDlg& dlg, int nId)
    {
        auto* p = dlg.Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p, Qt::LeftButton);
    }
    // Reads one column's texts from top to bottom as shown in the list.
    static std::vector<std::string> Column(CScoreBoardDlg& dlg, int nColumn)
    {
        std::vector<std::string> cells;
        for (int r = 0; r < dlg.List()->GetItemCount(); ++r) cells.push_back(dlg.List()->GetItemText(r, nColumn));
        return cells;
    }
    // Pops and frees every queued link message and returns how many there were, so calling it also
    // empties the outbox.
    static int OutboxCount()
    {
        int n = 0;
        std::uint32_t nLength = 0;
        // The loop ends when PopMessage returns null; each popped buffer goes back through
        // FreeMessage.
        while (std::uint8_t* p = CLinkOutbox::GetInstance()->PopMessage(&nLength)) {
            ++n;
            CLinkOutbox::GetInstance()->FreeMessage(p);
        }
        return n;
    }

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    // User prompts go to m_prompt instead of a window; the upload test expects none were raised.
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    bool m_bShownAtStart = false;
    std::unique_ptr<CQtMainDlgServices> m_pServices;
    std::unique_ptr<CBrexovantDlg> m_pMain;
};
}  // namespace

TEST_F(ScoreBoardDlgTest, StartsWithItsColumnsTextsAndTheEngineKeepsTheBoard)
{
    CScoreBoardDlg& dlg = Open("[TrkSetup]\r\nRacewayName=Oak Hall\r\n");
    EXPECT_EQ(CScoreBoardDlg::GetInstance(), &dlg);
    // Without a stored placement the board shows itself.
    EXPECT_TRUE(m_bShownAtStart);
    // The engine's scoreboard pointer is this window's logic, so engine updates reach the window.
    EXPECT_EQ(g_pEngine->m_pScoreboard, &dlg.Logic());
    // Title is dictionary text 83, " - ", then the raceway name from the ini's [TrkSetup] section.
    EXPECT_EQ(dlg.windowTitle().toStdString(), CDictionary::GetInstance()->Get(83) + " - Oak Hall");
    ASSERT_EQ(dlg.List()->GetColumnCount(), eScoreBoardColumns);
    // The driver heading is padded to 35 characters.
    EXPECT_EQ(dlg.List()->GetColumn(eSBColDriver).strHeading, CUtil::PadRight(CDictionary::GetInstance()->Get(50), 35));
    // Without a multi-track link the track and source columns are hidden; column 14 always.
    EXPECT_EQ(dlg.List()->GetColumn(eSBColTrack).nWidth, 0);
    EXPECT_EQ(dlg.List()->GetColumn(eSBColSource).nWidth, 0);
    EXPECT_EQ(dlg.List()->GetColumn(eSBColSortValue).nWidth, 0);
    EXPECT_GT(dlg.List()->GetColumn(eSBColDriver).nWidth, 0);
    EXPECT_TRUE(dlg.List()->isColumnHidden(eSBColTrack));
    EXPECT_EQ(dlg.Controls().ItemAs<QAbstractButton>(IDC_SB_PRINTRESULT)->text().toStdString(),
              CDictionary::GetInstance()->Get(233));
    EXPECT_EQ(dlg.Controls().ItemAs<QAbstractButton>(IDC_SB_SETTINGS)->text(), QStringLiteral("..."));
    // The settings carry this version.
    EXPECT_EQ(g_pSettings->SetupVersion.Get(), CEngine::GetVersion());

    Fill(dlg, Line("Anna", "4.500") + Line("Bert", "4.100"));
    EXPECT_EQ(dlg.List()->GetItemCount(), 2);
    // The picture is saved only when BREXOVANT_ARTIFACTS names a folder; it is created if missing.
    if (const char* pszDir = std::getenv("BREXOVANT_ARTIFACTS")) {
        QDir().mkpath(pszDir);
        EXPECT_TRUE(dlg.grab().save(QString(pszDir) + "/ScoreBoard.png"));
    }
}

TEST_F(ScoreBoardDlgTest, ButtonColumnOffShowsOnlyTheToggleAndAWiderList)
{
    CScoreBoardDlg& dlg = Open("[ScoreBoard]\r\nShowSettings=0\r\n");
    // Read while the button column is hidden; the test expects the list to narrow by exactly this
    // width when the column comes back.
    const int nHelpWidth = dlg.GetDlgItem(IDC_SB_HELP)->width();
    EXPECT_TRUE(dlg.GetDlgItem(IDC_SB_SETTINGS)->isVisible());
    for (int nId : {IDC_SB_PRINTRESULT, IDC_SB_FONT, IDC_SB_FONT_PLUS, IDC_SB_FONT_MINUS, IDC_SB_CLEAR,
                    IDC_SB_WEBCONNECT, IDC_SB_CHAT, IDC_SB_SAVEASWEB, IDC_SB_HELP})
        EXPECT_FALSE(dlg.GetDlgItem(nId)->isVisible()) << nId;
    const int nWide = dlg.List()->width();

    Click(dlg, IDC_SB_SETTINGS);
    EXPECT_TRUE(g_pSettings->ShowSettings.Get());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_SB_HELP)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_SB_CLEAR)->isEnabled());
    // E.g. a 600-pixel list with a 100-pixel help button becomes 500 wide.
    EXPECT_EQ(dlg.List()->width(), nWide - nHelpWidth);
    // The list still follows the window.
    dlg.resize(dlg.width() + 40, dlg.height());
    QApplication::processEvents();
    // With the column shown, widening the window by 40 widens the list by 40.
    EXPECT_EQ(dlg.List()->width(), nWide - nHelpWidth + 40);

    Click(dlg, IDC_SB_SETTINGS);
    EXPECT_FALSE(g_pSettings->ShowSettings.Get());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_SB_HELP)->isVisible());
    // Turning the column off again gives back the help button's width on top of the 40.
    EXPECT_EQ(dlg.List()->width(), nWide + 40);
}

TEST_F(ScoreBoardDlgTest, HeadingClicksSortEmptyCellsLastThenReverse)
{
    CScoreBoardDlg& dlg = Open();
    // Bert has no time and Dora 10.000, so a text order would differ from the number order
    // expected below.
    Fill(dlg, Line("Anna", "4.500") + Line("Bert", "") + Line("Cleo", "4.100") + Line("Dora", "10.000"));
    ASSERT_EQ(dlg.List()->GetItemCount(), 4);
    QHeaderView* pHeader = dlg.List()->horizontalHeader();
    // The middle of the time heading in the header's viewport coordinates, where the click lands.
    const int x = pHeader->sectionViewportPosition(eSBColTime) + pHeader->sectionSize(eSBColTime) / 2;
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, QPoint(x, pHeader->height() / 2));
    // Times sort as numbers, 4.100, 4.500, 10.000, with Bert's empty time last.
    EXPECT_EQ(Column(dlg, eSBColDriver), (std::vector<std::string>{"Cleo", "Anna", "Dora", "Bert"}));
    EXPECT_EQ(Column(dlg, eSBColPosition), (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
    // The second click reverses the three timed rows; Bert's place after it is not checked.
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {}, QPoint(x, pHeader->height() / 2));
    EXPECT_EQ(Column(dlg, eSBColDriver).front(), "Dora");
    EXPECT_EQ(Column(dlg, eSBColDriver)[1], "Anna");
    EXPECT_EQ(Column(dlg, eSBColDriver)[2], "Cleo");
}

TEST_F(ScoreBoardDlgTest, EscapeAndTheCloseBoxOnlyMinimise)
{
    CScoreBoardDlg& dlg = Open();
    // Escape only minimises; the services still hold the same window.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isMinimized());
    EXPECT_EQ(m_pServices->GetScoreBoardDlg(), &dlg);
    dlg.showNormal();
    // close() returning false means the close was refused and the window minimised instead.
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.isMinimized());
    // At program exit the window goes and keeps its placement.
    m_pServices->CloseScoreBoard();
    EXPECT_EQ(m_pServices->GetScoreBoardDlg(), nullptr);
    EXPECT_EQ(CScoreBoardDlg::GetInstance(), nullptr);
    EXPECT_EQ(g_pEngine->m_pScoreboard, nullptr);
    EXPECT_FALSE(GetPrivateProfileString("ScoreBoardDlg", "show", "", g_pSettings->GetIniFile()).empty());
}

TEST_F(ScoreBoardDlgTest, ClearEmptiesTheListAndPostsNothing)
{
    CScoreBoardDlg& dlg = Open();
    Fill(dlg, Line("Anna", "4.500") + Line("Bert", "4.100"));
    ASSERT_EQ(dlg.List()->GetItemCount(), 2);
    // Drains what the import queued, so the count after the click covers only Clear.
    OutboxCount();
    Click(dlg, IDC_SB_CLEAR);
    EXPECT_EQ(dlg.List()->GetItemCount(), 0);
    EXPECT_EQ(dlg.Logic().GetRowCount(), 0);
    EXPECT_EQ(OutboxCount(), 0);
}

TEST_F(ScoreBoardDlgTest, FontStepKeepsRowsAsThisCopysOwnAndStoresTheHeight)
{
    CScoreBoardDlg& dlg = Open();
    Fill(dlg, Line("Anna", "4.500") + Line("Bert", "4.100"));
    const int nBefore = dlg.List()->font().pixelSize();
    Click(dlg, IDC_SB_FONT_PLUS);
    // One step up stores -17; two steps down reach -13, so each step moves the stored height by 2.
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfHeight", 0, g_pSettings->GetIniFile()), -17);
    EXPECT_GT(dlg.List()->font().pixelSize(), nBefore);
    dlg.Logic().ScoreboardTimerTick();
    QApplication::processEvents();
    ASSERT_EQ(dlg.List()->GetItemCount(), 2);
    // Rows imported by this copy carry no source after the tick.
    EXPECT_EQ(Column(dlg, eSBColSource), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(std::filesystem::exists(g_pEngine->GetDataPath() + "tempxyz.txt"));
    Click(dlg, IDC_SB_FONT_MINUS);
    Click(dlg, IDC_SB_FONT_MINUS);
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfHeight", 0, g_pSettings->GetIniFile()), -13);
}

TEST_F(ScoreBoardDlgTest, ADraggedWidthIsStoredWhenTheDragEnds)
{
    CScoreBoardDlg& dlg = Open();
    QHeaderView* pHeader = dlg.List()->horizontalHeader();
    const QPoint at(pHeader->sectionViewportPosition(eSBColLaps) + 3, pHeader->height() / 2);
    // The press starts a drag on the header; the two resizes stand for the divider moving while
    // the button is down.
    QTest::mousePress(pHeader->viewport(), Qt::LeftButton, {}, at);
    pHeader->resizeSection(eSBColDriver, 160);
    pHeader->resizeSection(eSBColDriver, 200);
    // Nothing is written while the divider moves.
    EXPECT_EQ(g_pSettings->ColCharWidth[eSBColDriver].Get(), 0);
    QTest::mouseRelease(pHeader->viewport(), Qt::LeftButton, {}, at);
    const int w = dlg.GetAverageCharWidth();
    // The width is stored as a character count from the pixels and the window's average character
    // width.
    EXPECT_EQ(g_pSettings->ColCharWidth[eSBColDriver].Get(), ColCharWidthFromPixels(200, w));
    // The stored width comes back at the next headings.
    dlg.List()->SetColumnWidth(eSBColDriver, 50);
    dlg.UpdateAllScoreBoardHeadings();
    EXPECT_EQ(dlg.List()->GetColumn(eSBColDriver).nWidth, PixelsFromColCharWidth(ColCharWidthFromPixels(200, w), w));
}

namespace {
// The font dialog's answer, fixed by the test.
class CFixedFontChooser : public IScoreBoardFontChooser
{
public:
    // Counts every call; when bAccept is false it returns false and leaves font and color as they
    // were.
    bool Choose(QWidget*, QFont& font, QColor& color) override
    {
        ++nCalls;
        if (!bAccept) return false;
        font = chosen;
        color = chosenColor;
        return true;
    }
    bool bAccept = true;
    int nCalls = 0;
    QFont chosen;
    QColor chosenColor;
};
}  // namespace

TEST_F(ScoreBoardDlgTest, SelectFontStoresFaceSizeEffectsAndColour)
{
    CScoreBoardDlg& dlg = Open();
    Fill(dlg, Line("Anna", "4.500"));
    CFixedFontChooser chooser;
    dlg.SetFontChooser(&chooser);
    const std::string strIni = g_pSettings->GetIniFile();
    // Cancel keeps everything.
    chooser.bAccept = false;
    Click(dlg, IDC_SB_FONT);
    EXPECT_EQ(chooser.nCalls, 1);
    // The "none" default shows the cancelled choice wrote no height.
    EXPECT_EQ(GetPrivateProfileString("ScoreBoardDlg", "lfHeight", "none", strIni), "none");

    chooser.bAccept = true;
    chooser.chosen = QFont(QStringLiteral("DejaVu Sans"));
    chooser.chosen.setPixelSize(21);
    chooser.chosen.setItalic(true);
    chooser.chosen.setWeight(QFont::Normal);
    chooser.chosenColor = QColor(200, 10, 20);
    Click(dlg, IDC_SB_FONT);
    // Pixel size 21 is stored as -21, italic as 1 and QFont::Normal as weight 400.
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfHeight", 0, strIni), -21);
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfItalic", 0, strIni), 1);
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "lfWeight", 0, strIni), 400);
    EXPECT_EQ(GetPrivateProfileString("ScoreBoardDlg", "lfFaceName", "", strIni), "DejaVu Sans");
    // Red in the low byte, green in the next, blue in the third: 200 + 2560 + 1310720 = 1313480.
    EXPECT_EQ(GetPrivateProfileInt("ScoreBoardDlg", "Color", 0, strIni), 200 + 10 * 256 + 20 * 65536);
    EXPECT_EQ(dlg.List()->font().pixelSize(), 21);
    EXPECT_TRUE(dlg.List()->font().italic());
    EXPECT_EQ(dlg.List()->palette().color(QPalette::Text), QColor(200, 10, 20));
    // The rows stay.
    dlg.Logic().ScoreboardTimerTick();
    EXPECT_EQ(dlg.List()->GetItemCount(), 1);
}

TEST_F(ScoreBoardDlgTest, TheProgramsOpenerLoadsThePageTemplatesAndRunsTheUploadQueueWithTheWindow)
{
    CScoreBoardUploadOpener opener;
    CScoreBoardDlg* pBoard = OpenWithOpener(opener);
    ASSERT_NE(pBoard, nullptr);
    // Start-up put the shipped web files in place before the window loaded
    // its templates from them.
    EXPECT_TRUE(std::filesystem::exists(m_data.File("MultiMedia/Factory/ScoreBoardLine.htm")));
    EXPECT_TRUE(std::filesystem::exists(m_data.File("MultiMedia/GetBrexovantInfo.php")));
    EXPECT_TRUE(std::filesystem::exists(m_data.File("WebMirror/BrexovantResultLink.htm")));
    EXPECT_NE(pBoard->Logic().BuildScoreboardInHTML().find("<table class=\"live\">"), std::string::npos);
    // The queue runs with the window and takes the flags of its uploads.
    CFTPProcessor* pQueue = CFTPProcessor::PeekInstance();
    ASSERT_NE(pQueue, nullptr);
    // The queue's state reads 0 while the window is open and 2 after CloseScoreBoard.
    EXPECT_EQ(pQueue->nState.load(), 0);
    // RefreshSettings lets the queue pick up the disabled FTP setting before the uploads below.
    g_pSettings->FTPEnable.Set(false);
    pQueue->RefreshSettings();
    pBoard->ScoreBoardToWEB("live/", "ZeruRudado.htm", true, false);
    // Each call sets both flags from its last two arguments: keep true, close false here, then
    // close true.
    EXPECT_TRUE(pQueue->bUploadKeep.load());
    EXPECT_FALSE(pQueue->bUploadClose.load());
    pBoard->ScoreBoardToWEB("live/", "ZeruRudado.htm", true, true);
    EXPECT_TRUE(pQueue->bUploadClose.load());
    // The window's end stops the worker; the engine deletes the queue later.
    m_pServices->CloseScoreBoard();
    // Closing the window leaves the queue object in place; it is gone only once the main window is
    // destroyed.
    EXPECT_EQ(CFTPProcessor::PeekInstance(), pQueue);
    EXPECT_EQ(pQueue->nState.load(), 2);
    m_pMain.reset();
    EXPECT_EQ(CFTPProcessor::PeekInstance(), nullptr);
    EXPECT_EQ(m_prompt.Count(), 0u);
}

// The program's Save to WEB: the logon prompt without the auto-index row;
// OK stores the three logon settings and sends the page without keeping or
// closing the connection, Cancel stores and sends nothing.
TEST_F(ScoreBoardDlgTest, SaveToWebPromptsForTheLogonWithoutTheAutoIndexRow)
{
    CScoreBoardUploadOpener opener;
    // FTP starts disabled, with a server and user id but no password in the ini.
    CScoreBoardDlg* pBoard = OpenWithOpener(opener, "[ScoreBoard]\r\nFTPEnable=0\r\nFTPServer=old.example\r\nFTPUserid=old\r\n");
    ASSERT_NE(pBoard, nullptr);
    CFTPProcessor* pQueue = CFTPProcessor::PeekInstance();
    ASSERT_NE(pQueue, nullptr);
    // Cancel runs first, then OK; each pass first queues an upload with keep and close set, so
    // after Cancel both flags stay true.
    for (bool bOk : {false, true}) {
        SCOPED_TRACE(bOk);
        pBoard->ScoreBoardToWEB("live/", "ZeruRudado.htm", true, true);
        bool bShown = false;
        WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pDlg) {
            bShown = true;
            EXPECT_FALSE(pDlg->GetDlgItem(IDC_FTPPROMPT_AUTOINDEX)->isVisible());
            EXPECT_FALSE(pDlg->GetDlgItem(IDC_FTPPROMPT_LABEL_AUTOINDEX)->isVisible());
            EXPECT_TRUE(pDlg->GetDlgItem(IDC_FTPPROMPT_FILENAME)->isVisible());
            auto* pAllow = pDlg->Controls().ItemAs<QAbstractButton>(IDC_FTPPROMPT_ALLOW_EDIT);
            // The allow-edit box is clicked before the server, user id and password fields are
            // filled.
            QTest::mouseClick(pAllow, Qt::LeftButton);
            pDlg->Controls().ItemAs<QLineEdit>(IDC_FTPPROMPT_SERVER)->setText("ftp.club.example");
            pDlg->Controls().ItemAs<QLineEdit>(IDC_FTPPROMPT_USERID)->setText("club");
            pDlg->Controls().ItemAs<QLineEdit>(IDC_FTPPROMPT_PASSWORD)->setText("Sesame-4711");
            QTest::mouseClick(pDlg->Controls().ItemAs<QAbstractButton>(bOk ? IDOK : IDCANCEL), Qt::LeftButton);
        });
        // SaveToWeb shows the prompt armed above; the checks after it compare the stored logon and
        // queue flags with the button pressed.
        opener.SaveToWeb(*pBoard);
        EXPECT_TRUE(bShown);
        EXPECT_EQ(g_pSettings->FTPServer.Get(), bOk ? "ftp.club.example" : "old.example");
        EXPECT_EQ(g_pSettings->FTPUserid.Get(), bOk ? "club" : "old");
        EXPECT_EQ(g_pSettings->FTPPassword.Get(), bOk ? "Sesame-4711" : "");
        // OK sends the page with keep and close both false, so both flags equal !bOk.
        EXPECT_EQ(pQueue->bUploadKeep.load(), !bOk);
        EXPECT_EQ(pQueue->bUploadClose.load(), !bOk);
    }
    m_pMain.reset();
}

}  // namespace ScoreBoardDlgTests
