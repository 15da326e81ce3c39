// Texts of the windows that can be read whole: every caption of every
// dialog's control table fits its control in the dialog font, the windows
// that open carry a title of their own and no button without caption or
// tooltip, and pictures of the main window of a club evening with the race
// setup, result and WEB publish dialogs at the screen sizes of a club evening.
#include "TextFitCheck.h"

#include "ClubEveningFixture.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/EntryList/FieldEditDlg.h"
#include "Dialogs/Link/ChatDlg.h"
#include "Dialogs/Link/PersonalCommunicationServerDlg.h"
#include "Dialogs/Link/WEBConnectDlg.h"
#include "Dialogs/Logic/Common/LargeFieldLayout.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/FieldEditDlgLogic.h"
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/Logic/RaceDay/CheckPointDlgLogic.h"
#include "Dialogs/Logic/RaceDay/CorrectionDlgLogic.h"
#include "Dialogs/Logic/RaceDay/FactoryDlgLogic.h"
#include "Dialogs/Logic/RaceDay/ResetDlgLogic.h"
#include "Dialogs/Logic/RaceDay/StartDlgLogic.h"
#include "Dialogs/Logic/RaceDay/TimeSellerDlgLogic.h"
#include "Dialogs/Logic/RaceDay/TrackTestDlgLogic.h"
#include "Dialogs/Logic/RaceDay/ZoneCorrectionDlgLogic.h"
#include "Dialogs/Logic/Setup/AdvSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/RaceTypeTextsDlgLogic.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Dialogs/Logic/Setup/SimEditDlgLogic.h"
#include "Dialogs/Logic/Setup/TrkSetupDlgLogic.h"
#include "Dialogs/Logic/Setup/USNationalsDlgLogic.h"
#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/RaceDay/HistoryDlg.h"
#include "Dialogs/Results/ResultDlg.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "Dialogs/Results/StatisticsDlg.h"
#include "Dialogs/Setup/AdvSetupDlg.h"
#include "Dialogs/Setup/PgmSetupDlg.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "Dialogs/WebPages/WEBPublishDlg.h"
#include "Include/LargeField.h"
#include "MainWindowFixture.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace DialogTextsTests {

namespace {

// The main window's template font: Microsoft Sans Serif, 12 points.
QFont MainWindowFont()
{
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPixelSize(16);
    return font;
}

struct structTableCase
{
    const char* pszName;
    const std::vector<structControlDef>* pRows;
    QFont font;
    // Other dictionary texts a control shows at times (control id, text).
    std::vector<std::pair<int, int>> arrOtherTexts;
};

}  // namespace

// Every label, button, check box, radio button and group box of every
// dialog's control table holds its caption whole in the dialog's font, and so
// do the other texts the windows put into them.
TEST(DialogTexts, EveryCaptionOfEveryControlTableFitsItsControl)
{
    CFoundationFixture fixture;
    const QFont dialogFont = CControlTable::DialogFont();
    const std::vector<structTableCase> cases = {
        {"main window", &MainDlgControlTable(), MainWindowFont(), {{IDC_HEADER_TOTAL, 292}}},
        {"race setup", &SetupDlgControlTable(), dialogFont, {{IDC_RS_STINTTIME_LABEL, 220}}},
        {"advanced setup", &AdvSetupDlgControlTable(), dialogFont, {}},
        {"program setup", &PgmSetupDlgControlTable(), dialogFont, {}},
        {"WEB publish", &WEBPublishDlgControlTable(), dialogFont, {{IDC_WEB_FTP_ENABLE, 740}, {IDC_WEB_FTP_ENABLE, 825}}},
        {"entry list", &EntryDlgControlTable(), dialogFont, {}},
        {"field edit", &FieldEditDlgControlTable(), dialogFont, {}},
        {"connection", &WEBConnectDlgControlTable(), dialogFont, {}},
        {"chat", &ChatDlgControlTable(), dialogFont, {}},
        {"scoreboard", &ScoreBoardDlgControlTable(), dialogFont, {}},
        {"history viewer", &HistoryDlgControlTable(), dialogFont, {}},
        {"statistics", &StatisticsDlgControlTable(), dialogFont, {}},
        {"result", &ResultDlgControlTable(), dialogFont, {}},
        {"phone server", &PersonalCommunicationServerDlgControlTable(), dialogFont, {}},
        {"start lights", &StartDlgTemplate().arrControls, dialogFont, {}},
        {"lap correction", &CorrectionDlgTemplate().arrControls, dialogFont, {}},
        {"zone correction", &ZoneCorrectionDlgTemplate().arrControls, dialogFont, {}},
        {"simulator editor", &SimEditDlgTemplate().arrControls, dialogFont, {}},
        {"track setup", &TrkSetupDlgTemplate().arrControls, dialogFont, {}},
        {"message window", &MyMsgDlgTemplate().arrControls, dialogFont, {}},
        {"prompt", &PromptDlgTemplate().arrControls, dialogFont, {}},
        {"high-score prompt", &HighScorePromptDlgTemplate().arrControls, dialogFont, {}},
        {"error report", &RteDlgTemplate().arrControls, dialogFont, {}},
        {"checkpoints", &CheckPointDlgTemplate().arrControls, dialogFont, {}},
        {"service test", &FactoryDlgTemplate().arrControls, dialogFont, {}},
        {"time seller", &TimeSellerDlgTemplate().arrControls, dialogFont, {}},
        {"reset", &ResetDlgTemplate().arrControls, dialogFont, {}},
        {"track test", &TrackTestDlgTemplate().arrControls, dialogFont, {}},
        {"logon prompt", &FTPPromptDlgTemplate().arrControls, dialogFont, {}},
        {"Crash & Burn options",
         &CRaceTypeTextsDlgLogic(CRaceTypeTextsDlgLogic::EFormat::CrashAndBurn).Template().arrControls, dialogFont, {}},
        {"move-up options", &CRaceTypeTextsDlgLogic(CRaceTypeTextsDlgLogic::EFormat::MoveUp).Template().arrControls,
         dialogFont, {}},
        {"US Nationals options", &CUSNationalsDlgLogic::Template().arrControls, dialogFont, {}},
    };
    for (const structTableCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        QWidget window;
        CControlTable table;
        table.Build(&window, *c.pRows, c.font);
        for (const std::string& strWhy : TextsThatDoNotFit(window)) ADD_FAILURE() << strWhy;
        for (const auto& [nId, nText] : c.arrOtherTexts) {
            table.SetCaption(nId, QString::fromStdString(AppContext().GetText(nText)));
            const std::string strWhy = WhyTextDoesNotFit(table.Item(nId));
            EXPECT_TRUE(strWhy.empty()) << strWhy;
        }
    }
}

namespace {
std::string Txt(int n) { return AppContext().GetText(n); }

// A window's texts, buttons and title, as the race director meets them.
void ExpectReadable(const QWidget& window, const char* pszName)
{
    SCOPED_TRACE(pszName);
    for (const std::string& strWhy : TextsThatDoNotFit(window)) ADD_FAILURE() << strWhy;
    for (int nId : ButtonsWithoutCaptionOrTooltip(window)) ADD_FAILURE() << "button " << nId << " has neither caption nor tooltip";
    const std::string strTitle = WhatIsWrongWithTheTitle(window);
    EXPECT_TRUE(strTitle.empty()) << strTitle;
}

// The main window of the program with the dialogs opened from it, at the
// screen sizes of a club evening: over the plain format defaults, or after
// the first heat of a club evening's heat race.
class DialogTextsWindows : public CClubEveningFixture
{
protected:
    CBrexovantDlg& Open(int nLanes)
    {
        m_pDlg.reset();
        m_formats.emplace([](int) { return new CRaceManagerBase(); });
        return CMainWindowFixture::Open("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=" +
                                        std::to_string(nLanes) + "\r\n");
    }
    // A picture of the screen: the main window filling it, a dialog in its middle.
    static void SaveScreen(CBrexovantDlg& main, QWidget* pDialog, const QString& strName)
    {
        QImage screen(main.size(), QImage::Format_RGB32);
        QPainter painter(&screen);
        painter.drawPixmap(0, 0, main.grab());
        if (pDialog) {
            const QPixmap dialog = pDialog->grab();
            painter.drawPixmap((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2, dialog);
        }
        painter.end();
        EXPECT_TRUE(screen.save(ArtifactFile(strName)));
    }
};

// Where the drawn text of a large field ends and begins, in the window's coordinates.
int TextLeft(const CLargeField& field) { return field.x() + LargeFieldTextX(field.height()); }
int TextRight(const CLargeField& field)
{
    return TextLeft(field) +
           CLargeField::DrawnTextWidth(field.FontForCellHeight(field.LastFontHeight()), field.GetText());
}
}  // namespace

// At 1280x800 and 1920x1080 with 4 and 8 lanes, after the first heat of a
// club evening's heat race: every caption of the main window, the race setup,
// the result and track-record pages and the WEB publish dialog fits its
// control, every button has a caption or a tooltip, every window a title of
// its own. Pictures of each go to the artifacts
// (Screen<size>_<lanes>Lanes_<window>.png); the result page holds the heat's
// results. Then, with long names on every lane, the lane and name headings
// keep a gap and the restart banner shows both its lines.
TEST_F(DialogTextsWindows, MainWindowAndItsDialogsAtTheScreenSizesOfAClubEvening)
{
    for (int nLanes : {4, 8})
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString strShot = QStringLiteral("Screen%1x%2_%3Lanes_").arg(size.width()).arg(size.height()).arg(nLanes);
            SCOPED_TRACE(strShot.toStdString());
            m_pDlg.reset();
            m_formats.reset();
            CBrexovantDlg& main = OpenClubEvening(nLanes, 20);
            main.resize(size);
            QApplication::processEvents();
            DriveHeat();
            ASSERT_FALSE(HasFailure());
            SettleDisplay();
            SaveScreen(main, nullptr, strShot + "MainWindow.png");
            ExpectReadable(main, "main window");

            {
                CSetupDlg setup(*g_pSettings, nullptr, &main);
                setup.OnInitDialog();
                setup.show();
                QApplication::processEvents();
                ExpectReadable(setup, "race setup");
                SaveScreen(main, &setup, strShot + "RaceSetup.png");
            }
            {
                g_pSettings->Excel.Set("");
                g_pSettings->WEBCam.Set(2);  // the embed codes and their buttons shown
                CWEBPublishDlg web(&main);
                web.OnInitDialog();
                web.show();
                QApplication::processEvents();
                ExpectReadable(web, "WEB publish");
                SaveScreen(main, &web, strShot + "WEBPublish.png");
            }
            for (const bool bRecords : {false, true}) {
                CResultDlg result(&main);
                if (bRecords) result.Logic().BuildLapRecordDataPage();
                else g_pEngine->GetRaceManager()->BuildResultPage(&result.Logic());
                result.OnInitDialog();
                result.show();
                QApplication::processEvents();
                ExpectReadable(result, bRecords ? "track records" : "result");
                SaveScreen(main, &result, strShot + (bRecords ? "TrackRecords.png" : "Result.png"));
            }

            for (int i = 0; i < nLanes; ++i) {
                main.Logic().DisplayName(i, i % 2 ? "Alexandra Winterbottom" : "Bob");
                main.Logic().ShowLapTime(i, 4.278 + i / 100.0);
            }
            // The banner of a race taken up again after a restart.
            auto* pTitle = main.Controls().ItemAs<CLargeField>(IDC_EVENT_TITLE);
            pTitle->SetTextColor(CLR_MAIN_RESTART);
            pTitle->SetSizing(2, -1);
            pTitle->SetText(QString::fromStdString(Txt(542)));
            main.grab();  // paints every field
            ExpectReadable(main, "main window with long names and the restart banner");
            // "Lane" ends well before "Name" begins.
            const auto* pLane = main.Controls().ItemAs<CLargeField>(IDC_HEADER_LANE);
            const auto* pName = main.Controls().ItemAs<CLargeField>(IDC_HEADER_NAME);
            EXPECT_GE(TextLeft(*pName) - TextRight(*pLane), pLane->LastFontHeight() / 4)
                << "\"Lane\" and \"Name\" run together";
            // The banner's two lines lie inside the title field.
            const int nBlock = 2 * pTitle->LastFontHeight();
            EXPECT_LE(LargeFieldCentreOffset(pTitle->height(), pTitle->LastFontHeight(), 2) + nBlock, pTitle->height());
        }
}

// The other windows the race setup and the entry list open show their texts
// whole too, each with a title of its own: the statistics title has no line
// break, the field edit popup names the column it edits.
TEST_F(DialogTextsWindows, OtherWindowsHaveTitlesAndReadableButtons)
{
    CBrexovantDlg& main = Open(8);
    {
        CPgmSetupDlg pgm(&main);
        pgm.OnInitDialog();
        pgm.show();
        ExpectReadable(pgm, "program setup");
    }
    {
        CAdvSetupDlg adv(&main);
        adv.OnInitDialog();
        adv.show();
        ExpectReadable(adv, "advanced setup");
    }
    {
        CStatisticsDlg stats(&main);
        stats.OnInitDialog();
        stats.show();
        QApplication::processEvents();
        ExpectReadable(stats, "statistics");
        EXPECT_EQ(stats.windowTitle().toStdString().rfind(Txt(370) + " (", 0), 0u) << stats.windowTitle().toStdString();
    }
    for (const char* pszHeading : {"Driver                             ", "Lane", ""}) {
        structFieldEditRequest request;
        request.strColumn = pszHeading;
        request.strRowLabel = "3:";
        CFieldEditDlg popup(request, &main);
        popup.show();
        QApplication::processEvents();
        ExpectReadable(popup, "field edit");
        const std::string strHeading = CUtil::Trim(pszHeading);
        EXPECT_EQ(popup.windowTitle().toStdString(), strHeading.empty() ? Txt(1) : Txt(1) + " - " + strHeading);
    }
}

}  // namespace DialogTextsTests
