// The race-format option windows and the advanced setup window offscreen:
// reached through the formats' race-config operation and the race setup's
// opener, Escape changes nothing, OK hands the values back (or, for US
// Nationals, stores them at once); the US Nationals window's captions come
// from its table in the language loaded. Pictures of the four go to the
// artifacts.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Dictionary/LanguageSetting.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Setup/AdvSetupDlg.h"
#include "Dialogs/Setup/QtRaceSetupOpeners.h"
#include "Dialogs/Setup/RaceTypeCrashAndBurnDlg.h"
#include "Dialogs/Setup/RaceTypeMoveUpDlg.h"
#include "Dialogs/Setup/RaceTypeOptionDlgs.h"
#include "Dialogs/Setup/RaceTypeUSNationalsDlg.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "EngineTestBed.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "RaceManagers/Formats/RaceManagerCrashAndBurn.h"
#include "RaceManagers/Formats/RaceManagerMoveUpHeatRace.h"
#include "RaceManagers/Formats/RaceManagerUSNationals.h"
#include "RaceManagers/RaceSetupValues.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace RaceTypeOptionDlgsTests {

namespace {
// The save must succeed, so a picture that cannot be written fails the test.
void Picture(QWidget* pWindow, const char* pszName) { EXPECT_TRUE(pWindow->grab().save(ArtifactFile(pszName))); }

template <class T>
T* Item(const CControlTable& controls, int nId)
{
    // A missing control is reported with its id. The pointer is returned whether or not it was
    // found.
    T* p = controls.ItemAs<T>(nId);
    EXPECT_NE(p, nullptr) << nId;
    return p;
}

// Focus moves only within the active window.
void Activate(QWidget* pDlg)
{
    // Waits until the window is really active, since the focus checks that follow depend on it.
    pDlg->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(pDlg));
}

void Type(QLineEdit* pEdit, const char* pszText)
{
    pEdit->setFocus();
    // Selecting everything first makes the typed text replace the field: "3" typed over "4" gives
    // "3", not "43".
    pEdit->selectAll();
    QTest::keyClicks(pEdit, pszText);
}

// Help pressed in the next modal window of type T; once the browser was
// started (the recording stand-in wrote its record), the window is closed.
template <class T>
void HelpThenClose(int nHelp, const std::string& strRecord)
{
    // The handler runs later, when the window opens after this function has returned, so it takes
    // nHelp and strRecord by value.
    WhenModalShows<T>([=](T* pDlg) {
        Item<QAbstractButton>(pDlg->Controls(), nHelp)->click();
        // Polls the record file for up to 3000 ms, pumping events, until the launched browser
        // command has written its "end" line.
        WaitUntil([&] { return ReadBytes(strRecord).find("end\n") != std::string::npos; }, 3000, PumpEvents);
        // Closes the window without OK once help has been opened.
        pDlg->reject();
    });
}

class RaceTypeOptionWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine starts with no serial port and eight lanes.
        m_bed.MakeEngine("[PgmSetup]\r\nCOM_A=(None)\r\n[TrkSetup]\r\nNumberOfLanes=8\r\n");
    }
    void TearDown() override
    {
        m_bed.DestroyEngine();
    }
    std::vector<long> StoredSizes()
    {
        // A new settings object reads the ini file, so the sizes are what was written to the file
        // rather than what is held in memory.
        CProgramSettings s(g_pSettings->GetIniFile());
        // The order is Stage, QToSemi, HeatsToSemi, HeatsToBunpHeat, BumpHeatToSemi, SemiToFinal,
        // as the expected vectors in the tests list them.
        return {s.USNationals_Stage.Get(),           s.USNationals_QToSemi.Get(),
                s.USNationals_HeatsToSemi.Get(),     s.USNationals_HeatsToBunpHeat.Get(),
                s.USNationals_BumpHeatToSemi.Get(), s.USNationals_SemiToFinal.Get()};
    }

    CEngineTestBed m_bed{false};
    CQtRaceTypeOptionDialogs m_dialogs;
    // Installs the Qt option windows for the fixture's lifetime. It is declared after m_dialogs,
    // so it is destroyed first, while m_dialogs still exists.
    CScopedService<CRaceTypeOptionDialogsSeam> m_raceTypeOptionDialogsInstalled{&m_dialogs};
};
}  // namespace

TEST_F(RaceTypeOptionWindows, CrashAndBurnEscapeKeepsAndOkReturnsTheTexts)
{
    CRaceManagerCrashAndBurn format;
    CRaceSetupValues setup;
    setup.strCrashAndBurnNumbersPerStint = "3";
    setup.strCrashAndBurnDuration = "30";
    // Escape (there is no Cancel button) leaves the working values as they were.
    WhenModalShows<CRaceTypeCrashAndBurnDlg>([](CRaceTypeCrashAndBurnDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle().toStdString(), CUtil::RaceTypeToText(11));
        // The window has no Cancel control at all.
        EXPECT_EQ(pDlg->Controls().ItemAs<QWidget>(IDCANCEL), nullptr);
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST), "9");
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    // Returns when the window closes. The setup values change only on OK.
    format.ShowRaceConfigDialog(&setup);
    EXPECT_EQ(setup.strCrashAndBurnNumbersPerStint, "3");
    EXPECT_EQ(setup.strCrashAndBurnDuration, "30");
    // OK: both texts come back as typed, a duration of 0 included.
    WhenModalShows<CRaceTypeCrashAndBurnDlg>([](CRaceTypeCrashAndBurnDlg* pDlg) {
        EXPECT_EQ(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST)->text().toStdString(), "3");
        EXPECT_FALSE(Item<QWidget>(pDlg->Controls(), IDC_RTO_SECOND)->toolTip().isEmpty());
        // Free text is handed back as typed; "5 calls" is not cut down to a number here.
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST), "5 calls");
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_SECOND), "0");
        Picture(pDlg, "racetype_crashandburn_dlg.png");
        Item<QAbstractButton>(pDlg->Controls(), IDOK)->click();
    });
    format.ShowRaceConfigDialog(&setup);
    EXPECT_EQ(setup.strCrashAndBurnNumbersPerStint, "5 calls");
    EXPECT_EQ(setup.strCrashAndBurnDuration, "0");
}

TEST_F(RaceTypeOptionWindows, MoveUpFocusesSeedingAndReturnsAfterOkOnly)
{
    CRaceManagerMoveUpHeatRace format;
    CRaceSetupValues setup;
    setup.strPromotingSeeding = "4";
    setup.strPromotingAdvancing = "4";
    WhenModalShows<RaceTypeMoveUpDlg>([](RaceTypeMoveUpDlg* pDlg) {
        // Focus moves only within the active window, so the focus check below needs it.
        Activate(pDlg);
        EXPECT_EQ(pDlg->windowTitle().toStdString(), CUtil::RaceTypeToText(7));
        EXPECT_EQ(QApplication::focusWidget(), pDlg->GetDlgItem(IDC_RTO_FIRST));
        // Typed straight into the focused field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), "2");
        pDlg->close();  // the close box cancels
    });
    format.ShowRaceConfigDialog(&setup);
    EXPECT_EQ(setup.strPromotingSeeding, "4");
    WhenModalShows<RaceTypeMoveUpDlg>([](RaceTypeMoveUpDlg* pDlg) {
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST), "3");
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_SECOND), "2");
        Picture(pDlg, "racetype_moveup_dlg.png");
        // Return in the second field confirms the window like OK.
        QTest::keyClick(pDlg->GetDlgItem(IDC_RTO_SECOND), Qt::Key_Return);
    });
    format.ShowRaceConfigDialog(&setup);
    EXPECT_EQ(setup.strPromotingSeeding + "/" + setup.strPromotingAdvancing, "3/2");
}

TEST_F(RaceTypeOptionWindows, USNationalsDefaultsAtOnceOkStoresCancelDoesNot)
{
    CRaceManagerUSNationals format;
    // -1 here means the format has stored no sizes yet.
    ASSERT_EQ(StoredSizes()[0], -1);
    // First use: the defaults are stored even though the window is cancelled,
    // and leaving an edited field updates the semi-final's size at once.
    WhenModalShows<CRaceTypeUSNationalsDlg>([](CRaceTypeUSNationalsDlg* pDlg) {
        Activate(pDlg);
        const CControlTable& c = pDlg->Controls();
        EXPECT_EQ(pDlg->windowTitle().toStdString(), "US Nationals - Setup");
        // In these numbers the semi-final's size is QToSemi plus HeatsToSemi plus BumpHeatToSemi:
        // 4 + 9 + 3 = 16.
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_SEMI_SIZE)->text().toStdString(), "16");
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_FINAL_SIZE)->text().toStdString(), "8");
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_BUMP_SIZE)->text().toStdString(), "8");
        Type(Item<QLineEdit>(c, IDC_USN_QTOSEMI), "5");
        // Typing alone leaves the size as it was; it changes only when focus leaves the field.
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_SEMI_SIZE)->text().toStdString(), "16");
        Item<QLineEdit>(c, IDC_USN_HEATSTOSEMI)->setFocus();
        // With 5 typed in, 5 + 9 + 3 = 17.
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_SEMI_SIZE)->text().toStdString(), "17");
        Item<QAbstractButton>(c, IDCANCEL)->click();
    });
    format.ShowRaceConfigDialog(nullptr);
    // The defaults are stored, with QToSemi still 4: the 5 typed before Cancel is not kept.
    EXPECT_EQ(StoredSizes(), (std::vector<long>{0, 4, 9, 8, 3, 8}));
    // A preset, then an edit, then OK: stored at once.
    WhenModalShows<CRaceTypeUSNationalsDlg>([](CRaceTypeUSNationalsDlg* pDlg) {
        const CControlTable& c = pDlg->Controls();
        EXPECT_EQ(Item<QLineEdit>(c, IDC_USN_QTOSEMI)->text().toStdString(), "4");
        // The four-lane preset fills the fields with 2, 5, 4 and 1, and the size becomes 2 + 5 + 1
        // = 8.
        Item<QAbstractButton>(c, IDC_USN_4LANE)->click();
        EXPECT_EQ(Item<QLabel>(c, IDC_USN_SEMI_SIZE)->text().toStdString(), "8");
        EXPECT_EQ(Item<QLineEdit>(c, IDC_USN_HEATSTOSEMI)->text().toStdString(), "5");
        Type(Item<QLineEdit>(c, IDC_USN_SEMITOFINAL), "6");
        Picture(pDlg, "racetype_usnationals_dlg.png");
        Item<QAbstractButton>(c, IDOK)->click();
    });
    format.ShowRaceConfigDialog(nullptr);
    // SemiToFinal is the 6 typed in; the other values come from the preset.
    EXPECT_EQ(StoredSizes(), (std::vector<long>{0, 2, 5, 4, 1, 6}));
}

namespace {
// A program folder of its own, where a test puts a translation file.
class CProgramFolderContext : public CTestAppContext
{
public:
    explicit CProgramFolderContext(const std::string& strDataPath) : CTestAppContext(strDataPath) {}
    // The program folder lies under the data folder, where the test can write the translation
    // file.
    std::string GetProgramPath() override { return GetDataPath() + "prog/"; }
};
}  // namespace

// Its labels and buttons are captioned by its table alone, in the language
// loaded: with a translation that gives number n the text "#n", each shows
// its number once the window is open.
TEST(USNationalsWindow, CaptionsComeFromTheTableInTheLoadedLanguage)
{
    CFoundationFixture f;
    CProgramFolderContext context(f.m_dir.Path());
    CScopedService<CAppContextSeam> contextInstalled{&context};
    std::vector<std::string> translation;
    // One text for each number from 1 to below eTextCount, text n being "#n".
    for (int n = 1; n < CDictionary::eTextCount; ++n) translation.push_back("#" + std::to_string(n));
    const std::string strFolder = context.GetProgramPath() + "Language/Test/";
    CreateFolders(strFolder);
    WriteBytes(strFolder + "Dictionary.txt", CDictionary::FormatElements(translation));
    // A language setting that always answers "Test" and ignores Set.
    class CTestLanguage : public ILanguageSetting
    {
    public:
        std::string Get() override { return "Test"; }
        void Set(const std::string&) override {}
    } language;
    CScopedService<CLanguageSettingSeam> languageInstalled(&language);
    // The dictionary is created only after both services are installed, so it loads the Test
    // language from the program folder.
    CDictionary::GetInstance();
    CProgramSettings store(f.m_dir.File("Brexovant.ini"));
    // The window reads the settings through g_pSettings; it is cleared again at the end of the
    // test.
    g_pSettings = &store;
    bool bSeen = false;
    WhenModalShows<CRaceTypeUSNationalsDlg>([&bSeen](CRaceTypeUSNationalsDlg* pDlg) {
        bSeen = true;
        // Each pair is a control id and the text number expected as its caption.
        const std::pair<int, int> captions[] = {
            {IDC_USN_LABEL_QUICK, 793}, {IDC_USN_LABEL_QUAL, 794}, {IDC_USN_LABEL_HEATS, 788},
            {IDC_USN_LABEL_BUMP, 789},  {IDC_USN_LABEL_SEMI, 790}, {IDC_USN_LABEL_FINAL, 791},
            {IDOK, 43},                 {IDCANCEL, 12},            {IDC_USN_HELP, 4}};
        for (const auto& [nId, nText] : captions)
            EXPECT_EQ(pDlg->GetDlgItemText(nId), "#" + std::to_string(nText)) << nId;
        pDlg->reject();
    });
    {
        // Inside its own block, so the window is destroyed before the checks and before the
        // dictionary.
        CRaceTypeUSNationalsDlg dlg;
        dlg.DoModal();
    }
    EXPECT_TRUE(bSeen);
    // No prompt was raised while the window was loaded and shown.
    EXPECT_EQ(f.m_prompt.Count(), 0u);
    // Undoes the globals this test set, so they do not reach later tests.
    g_pSettings = nullptr;
    CDictionary::DestroyInstance();
}

TEST_F(RaceTypeOptionWindows, AdvancedSetupEscapeReturnsNothingOkReturnsTheValues)
{
    // With four lanes the controls for lanes 1 to 4 are shown and those from lane 5 on are hidden.
    g_pSettings->NumberOfLanes.Set(4);
    CSetupDlgData data;
    // A penalty given in seconds: 90 is shown as "1:30", and "0:45" typed later gives 45.
    data.m_nJumpStartPenalty = 90;
    data.m_strScale = "1:32";
    data.m_nStartSound = 1;
    // Bits 0 and 7 set, that is lanes 1 and 8, the second of which is hidden with four lanes.
    data.m_nAnnounceLapTimesMask = 0x81;
    // With auto publish off, the in-race control is disabled, and its value 1 is handed back
    // unchanged.
    data.m_bAutoPublish = 0;
    data.m_bAutoPublishInRace = 1;
    const CSetupDlgData original = data;
    CQtRaceSetupOpeners openers;
    WhenModalShows<CAdvSetupDlg>([](CAdvSetupDlg* pDlg) {
        // Toggle all, then Escape: the mask comes back as it was.
        Item<QAbstractButton>(pDlg->Controls(), IDC_ADV_TOGGLE_ALL)->click();
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(openers.RunAdvancedSetup(nullptr, data));
    EXPECT_EQ(data.m_nAnnounceLapTimesMask, original.m_nAnnounceLapTimesMask);
    // Cancel keeps no placement; OK does.
    const std::string strIni = AppContext().GetIniFileName();
    EXPECT_EQ(GetPrivateProfileString(ADVSETUP_PLACEMENT_SECTION, "Right", "", strIni), "");
    WhenModalShows<CAdvSetupDlg>([](CAdvSetupDlg* pDlg) {
        const CControlTable& c = pDlg->Controls();
        EXPECT_EQ(pDlg->windowTitle().toStdString(), "Advanced setup");
        EXPECT_EQ(Item<QLineEdit>(c, IDC_ADV_PENALTY)->text().toStdString(), "1:30");
        EXPECT_TRUE(Item<QWidget>(c, IDC_ADV_LANE1 + 3)->isVisible());
        EXPECT_FALSE(Item<QWidget>(c, IDC_ADV_LANE1 + 4)->isVisible());
        EXPECT_FALSE(Item<QWidget>(c, IDC_ADV_AUTOPUBLISH_IN_RACE)->isEnabled());
        EXPECT_EQ(Item<QComboBox>(c, IDC_ADV_SCALE)->currentText().toStdString(), "1:32");
        EXPECT_EQ(Item<QComboBox>(c, IDC_ADV_START_OPTIONS)->currentIndex(), 1);
        // Lane 1 ticked: Toggle all clears every lane, the hidden lane 8 too.
        Item<QAbstractButton>(c, IDC_ADV_TOGGLE_ALL)->click();
        // Penalty typed and OK pressed while the field still has the focus.
        Type(Item<QLineEdit>(c, IDC_ADV_PENALTY), "0:45");
        Picture(pDlg, "advsetup_dlg.png");
        Item<QAbstractButton>(c, IDOK)->click();
    });
    EXPECT_TRUE(openers.RunAdvancedSetup(nullptr, data));
    // OK has written the placement.
    EXPECT_NE(GetPrivateProfileString(ADVSETUP_PLACEMENT_SECTION, "Right", "", strIni), "");
    // Toggle all cleared both bits, the hidden lane's too: 0x81 becomes 0.
    EXPECT_EQ(data.m_nAnnounceLapTimesMask, 0);
    EXPECT_EQ(data.m_nJumpStartPenalty, 45);
    EXPECT_EQ(data.m_strScale, "1:32");
    EXPECT_EQ(data.m_nStartSound, 1);
    EXPECT_EQ(data.m_bAutoPublishInRace, 1);
}

TEST_F(RaceTypeOptionWindows, AdvancedSetupSoundFileGoesIntoTheAnnouncement)
{
    CTempDir folder;
    const std::string strSound = folder.File("start.wav");
    // The content only has to exist, so the file can be picked.
    WriteBytes(strSound, "RIFF");
    CSetupDlgData data;
    data.m_strRaceStartAnnouncement = "Next race";
    CQtRaceSetupOpeners openers;
    WhenModalShows<CAdvSetupDlg>([&](CAdvSetupDlg* pDlg) {
        const CControlTable& c = pDlg->Controls();
        auto* pText = Item<QLineEdit>(c, IDC_ADV_RACESTART);
        // Cancelled: the words stay.
        WhenModalShows<QFileDialog>([](QFileDialog* pFiles) { pFiles->reject(); });
        Item<QAbstractButton>(c, IDC_ADV_FINDFILE)->click();
        EXPECT_EQ(pText->text().toStdString(), "Next race");
        // Chosen: the full path, and a tick made before survives.
        Item<QAbstractButton>(c, IDC_ADV_ANNOUNCE_WINNER)->click();
        WhenModalShows<QFileDialog>([&](QFileDialog* pFiles) {
            // The title is dictionary text 768 in the language loaded.
            EXPECT_EQ(pFiles->windowTitle().toStdString(), CDictionary::GetInstance()->Get(768));
            EXPECT_TRUE(pFiles->nameFilters().join(";").contains("*.wav"));
            ChooseInFileDialog(pFiles, QString::fromStdString(strSound));
        });
        Item<QAbstractButton>(c, IDC_ADV_FINDFILE)->click();
        EXPECT_EQ(pText->text().toStdString(), strSound);
        EXPECT_TRUE(Item<QAbstractButton>(c, IDC_ADV_ANNOUNCE_WINNER)->isChecked());
        Item<QAbstractButton>(c, IDOK)->click();
    });
    EXPECT_TRUE(openers.RunAdvancedSetup(nullptr, data));
    // The chosen file's full path replaces the announcement words.
    EXPECT_EQ(data.m_strRaceStartAnnouncement, strSound);
    EXPECT_EQ(data.m_bAnnounceWinner, 1);
}

// Help of each window opens its page in the browser (the recording stand-in).
TEST_F(RaceTypeOptionWindows, HelpOpensEachWindowsPage)
{
    CTempDir tools;
    const std::string strRecord = tools.File("record.txt");
    ::setenv("BXREC_FILE", strRecord.c_str(), 1);
    // The help page each window must open, and how to open that window.
    struct Case { const char* pszPage; std::function<void()> fnOpen; };
    CRaceSetupValues setup;
    CSetupDlgData data;
    CQtRaceSetupOpeners openers;
    const Case cases[] = {
        {"BrexovantHelp_RaceFormats.htm", [&] {
             HelpThenClose<CRaceTypeCrashAndBurnDlg>(IDC_RTO_HELP, strRecord);
             CRaceManagerCrashAndBurn().ShowRaceConfigDialog(&setup);
         }},
        {"BrexovantHelp_RaceFormats.htm", [&] {
             HelpThenClose<RaceTypeMoveUpDlg>(IDC_RTO_HELP, strRecord);
             CRaceManagerMoveUpHeatRace().ShowRaceConfigDialog(&setup);
         }},
        {"BrexovantHelp_RaceFormats.htm", [&] {
             HelpThenClose<CRaceTypeUSNationalsDlg>(IDC_USN_HELP, strRecord);
             CRaceManagerUSNationals().ShowRaceConfigDialog(nullptr);
         }},
        {"BrexovantHelp_AdvRaceSetup.htm", [&] {
             HelpThenClose<CAdvSetupDlg>(IDC_ADV_HELP, strRecord);
             openers.RunAdvancedSetup(nullptr, data);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPage);
        // Each case starts without a record, so it can see only its own launch.
        std::filesystem::remove(strRecord);
        c.fnOpen();
        const std::string strPage = AppContext().GetProgramPath() + "BrexovantHelp/" + c.pszPage;
        // The browser was given the page's full path under the program folder.
        EXPECT_NE(ReadBytes(strRecord).find("arg=" + strPage + "\n"), std::string::npos);
    }
    ::unsetenv("BXREC_FILE");
}

// ---- through the race setup dialog: its Advanced and Config buttons

namespace {
class RaceSetupOpensOptionWindows : public RaceTypeOptionWindows
{
protected:
    void SetUp() override
    {
        RaceTypeOptionWindows::SetUp();
    }
    void TearDown() override
    {
        // The race setup dialog is destroyed before the engine it was built over is torn down.
        m_pDlg.reset();
        RaceTypeOptionWindows::TearDown();
    }
    // The race setup dialog with the program's own openers; the format
    // chosen in its list as the user does.
    void Open(int nRaceType)
    {
        m_pDlg = std::make_unique<CSetupDlg>(*g_pSettings);
        // Not run modally, so the dialog is set up by hand and shown.
        m_pDlg->OnInitDialog();
        m_pDlg->show();
        QApplication::processEvents();
        auto* pType = Item<QComboBox>(m_pDlg->Controls(), IDC_RS_RACETYPE);
        const int nIndex = pType->findText(QString::fromStdString(CUtil::RaceTypeToText(nRaceType)));
        ASSERT_GE(nIndex, 0) << nRaceType;
        pType->setCurrentIndex(nIndex);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice;
        // emitting it runs the dialog's reaction to the chosen format.
        emit pType->activated(nIndex);
    }
    void Click(int nId)
    {
        auto* p = m_pDlg->Controls().ItemAs<QAbstractButton>(nId);
        ASSERT_NE(p, nullptr) << nId;
        // A hidden button fails here instead of being clicked where no user could click it.
        ASSERT_TRUE(p->isVisible()) << nId;
        p->click();
    }

    CRecordingPrompt m_prompt;
    // Prompts go to the recorder for the fixture's lifetime, and answers are queued on it.
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    std::unique_ptr<CSetupDlg> m_pDlg;
};

// Crash & Burn's window: both texts typed, then OK.
void TypeCrashAndBurn(const char* pszCalls, const char* pszDuration)
{
    // The text pointers are copied into the handler, which runs when the window later opens.
    WhenModalShows<CRaceTypeCrashAndBurnDlg>([=](CRaceTypeCrashAndBurnDlg* pDlg) {
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST), pszCalls);
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_SECOND), pszDuration);
        Item<QAbstractButton>(pDlg->Controls(), IDOK)->click();
    });
}
}  // namespace

TEST_F(RaceSetupOpensOptionWindows, CrashAndBurnTextsAreStoredOnlyByTheRaceSetupsOk)
{
    // The stored values before the test, which a cancelled race setup must leave alone.
    const long nCalls = g_pSettings->CrashAndBurnNumbersPerStint.Get();
    const long nDuration = g_pSettings->CrashAndBurnDuration.Get();
    // Confirmed in the option window, then the race setup cancelled: nothing stored.
    Open(eRaceTypeCrashAndBurn);
    TypeCrashAndBurn("5 calls", "0");
    Click(IDC_RS_CONFIG);
    // The option window's OK only hands the texts to the race setup; nothing reaches the settings
    // yet.
    EXPECT_EQ(g_pSettings->CrashAndBurnNumbersPerStint.Get(), nCalls);
    // Config again shows the texts the first run returned.
    WhenModalShows<CRaceTypeCrashAndBurnDlg>([](CRaceTypeCrashAndBurnDlg* pDlg) {
        EXPECT_EQ(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_FIRST)->text().toStdString(), "5 calls");
        EXPECT_EQ(Item<QLineEdit>(pDlg->Controls(), IDC_RTO_SECOND)->text().toStdString(), "0");
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    // The second Config opens the window with the texts the first run returned; Escape leaves
    // them.
    Click(IDC_RS_CONFIG);
    Click(IDC_RS_CANCEL);
    EXPECT_EQ(g_pSettings->CrashAndBurnNumbersPerStint.Get(), nCalls);
    EXPECT_EQ(g_pSettings->CrashAndBurnDuration.Get(), nDuration);
    // The race setup's OK stores their leading integers; a duration of 0 is kept.
    Open(eRaceTypeCrashAndBurn);
    TypeCrashAndBurn("5 calls", "0");
    Click(IDC_RS_CONFIG);
    // Answers queued ahead for up to four OK prompts the format may raise.
    for (int i = 0; i < 4; ++i) m_prompt.QueueAnswer(IDOK);  // the format's warnings, if any
    Click(IDC_RS_OK);
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    CProgramSettings stored(g_pSettings->GetIniFile());
    // The leading integer of "5 calls" is 5.
    EXPECT_EQ(stored.CrashAndBurnNumbersPerStint.Get(), 5);
    EXPECT_EQ(stored.CrashAndBurnDuration.Get(), 0);
}

TEST_F(RaceSetupOpensOptionWindows, USNationalsOkOutlivesTheRaceSetupsCancel)
{
    Open(eRaceTypeUSNationals);
    WhenModalShows<CRaceTypeUSNationalsDlg>([](CRaceTypeUSNationalsDlg* pDlg) {
        Type(Item<QLineEdit>(pDlg->Controls(), IDC_USN_QTOSEMI), "5");
        Item<QAbstractButton>(pDlg->Controls(), IDOK)->click();
    });
    Click(IDC_RS_CONFIG);
    Click(IDC_RS_CANCEL);
    // The US Nationals window stored at once on its own OK, so the race setup's Cancel cannot undo
    // the 5 typed in.
    EXPECT_EQ(StoredSizes(), (std::vector<long>{0, 5, 9, 8, 3, 8}));
}

TEST_F(RaceSetupOpensOptionWindows, AdvancedSetupTwiceShowsTheFirstRunsScale)
{
    const std::string strStored = g_pSettings->Scale.Get();
    Open(eRaceTypeNamedPractice);
    // Velocity on, another scale chosen, OK.
    WhenModalShows<CAdvSetupDlg>([](CAdvSetupDlg* pDlg) {
        const CControlTable& c = pDlg->Controls();
        auto* pVelocity = Item<QAbstractButton>(c, IDC_ADV_SHOW_VELOCITY);
        // Clicked only when unticked, so the click turns velocity on rather than off.
        if (!pVelocity->isChecked()) pVelocity->click();
        auto* pScale = Item<QComboBox>(c, IDC_ADV_SCALE);
        // The scale can be chosen once velocity is on.
        EXPECT_TRUE(pScale->isEnabled());
        const int nIndex = pScale->findText("1:87");
        ASSERT_GE(nIndex, 0);
        pScale->setCurrentIndex(nIndex);
        // As in Open, the activated signal is emitted by hand to run the dialog's reaction to the
        // choice.
        emit pScale->activated(nIndex);
        Item<QAbstractButton>(c, IDOK)->click();
    });
    Click(IDC_RS_ADVANCED);
    // Opened again before the race setup is confirmed: the chosen scale.
    WhenModalShows<CAdvSetupDlg>([](CAdvSetupDlg* pDlg) {
        const CControlTable& c = pDlg->Controls();
        EXPECT_EQ(Item<QComboBox>(c, IDC_ADV_SCALE)->currentText().toStdString(), "1:87");
        EXPECT_TRUE(Item<QAbstractButton>(c, IDC_ADV_SHOW_VELOCITY)->isChecked());
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    Click(IDC_RS_ADVANCED);
    Click(IDC_RS_CANCEL);
    // Cancel leaves the stored scale unchanged, even though Advanced accepted 1:87.
    EXPECT_EQ(g_pSettings->Scale.Get(), strStored);
}

}  // namespace RaceTypeOptionDlgsTests
