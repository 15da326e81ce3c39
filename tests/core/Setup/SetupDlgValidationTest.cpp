// The race setup's field checks and change impact as tables over a working
// copy made from real settings.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Dictionary/LanguageSetting.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Setup/SetupDlgLogic.h"
#include "Dialogs/Logic/Setup/SetupDlgValidation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace SetupDlgValidationTests {

namespace {

// Tests ValidateSetupFields from the race setup dialog logic, using tables of cases. Each case
// starts from a copy of the dialog data, which is filled from a settings file with four lanes and
// a heat race, and changes one or more fields. The first test checks the validity, the message,
// the focused control and the max-round and round values the check hands back. The third test
// checks the change impact and the reset question, with a race running and without one. The second
// test installs a small translated dictionary to check how RoundMessage puts the number into a
// text. The fixture builds the settings first, then the logic, then fills the logic's m_data, so
// Data always copies the same baseline.
std::string Text(int n) { return CDictionary::GetInstance()->Get(n); }

class SetupDlgValidation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The four lanes bound the qualify-lane check ("5 of 4"), and the heat race is the race
        // type every case starts from unless it sets another one.
        WriteBytes(m_f.m_dir.File("Brexovant.ini"), "[TrkSetup]\r\nNumberOfLanes=4\r\n[Options]\r\nRaceType=Heat race\r\n");
        m_pLive = std::make_unique<CProgramSettings>(m_f.m_dir.File("Brexovant.ini"));
        // The logic is built from the same settings object that every validation call below
        // receives, and PopulateDialogData must run before Data copies m_data.
        m_pLogic = std::make_unique<CSetupDlgLogic>(*m_pLive);
        m_pLogic->PopulateDialogData(*m_pLive);
    }
    CSetupDlgData Data(const std::function<void(CSetupDlgData&)>& fnEdit)
    {
        // Each case edits a copy, so m_data is never changed and edits never carry over from one
        // table row to the next.
        CSetupDlgData d = m_pLogic->m_data;
        fnEdit(d);
        return d;
    }

    CFoundationFixture m_f;
    std::unique_ptr<CProgramSettings> m_pLive;
    std::unique_ptr<CSetupDlgLogic> m_pLogic;
};

// The data holds the race type as text, so the table's type numbers go through
// CUtil::RaceTypeToText.
void SetType(CSetupDlgData& d, int nType) { d.m_strRaceType = CUtil::RaceTypeToText(nType); }

}  // namespace

TEST_F(SetupDlgValidation, FieldChecksInOrderWithTheirMessagesAndFocus)
{
    // pszMaxRound and pszRound are the round values the check reports, and they are compared for
    // refused rows too.
    struct structCase
    {
        const char* pszName;
        std::function<void(CSetupDlgData&)> fnEdit;
        std::string strMessage;  // empty: accepted
        // The control id that should get the focus, or 0 when the row is accepted.
        int nFocus;
        const char* pszMaxRound;
        const char* pszRound;
    };
    // Where two fields are bad, the message shows which check runs first. In "Q3 text before Q2
    // range", a Q2 time of 0 alone gives Text(213) at IDC_RS_QUALTIME2, but here Text(212) at
    // IDC_RS_QUALTIME3 wins. In "free practice", 7 and 3 are reported as 1 and 1 with no message.
    // In "US Nationals stores 4", 9 and 4 become 4 and 4. A refused heat race max round of 17
    // reports the baseline "1", while a non-numeric "x" under type 16 is reported as typed.
    const structCase cases[] = {
        {"free practice stores 1 and 1 silently",
         [](CSetupDlgData& d) { SetType(d, 0), d.m_strMaxRound = "7", d.m_strRound = "3"; }, "", 0, "1", "1"},
        {"heat race max round 17", [](CSetupDlgData& d) { d.m_strMaxRound = "17", d.m_strRound = "2"; },
         Text(330) + " 16.", IDC_RS_MAXROUND, "1", "1"},
        {"heat race round above max", [](CSetupDlgData& d) { d.m_strMaxRound = "3", d.m_strRound = "4"; }, Text(200),
         IDC_RS_ROUND, "3", "1"},
        {"max round not digits", [](CSetupDlgData& d) { SetType(d, 16), d.m_strMaxRound = "x"; }, Text(330) + " 4.",
         IDC_RS_MAXROUND, "x", "1"},
        {"US Nationals stores 4", [](CSetupDlgData& d) { SetType(d, 16), d.m_strMaxRound = "9", d.m_strRound = "4"; },
         "", 0, "4", "4"},
        {"US Nationals refuses round 5", [](CSetupDlgData& d) { SetType(d, 16), d.m_strRound = "5"; }, Text(200),
         IDC_RS_ROUND, "4", "1"},
        {"heat 257", [](CSetupDlgData& d) { d.m_strHeat = "257"; }, Text(201), IDC_RS_HEAT, "1", "1"},
        {"stint 0", [](CSetupDlgData& d) { d.m_strStint = "0"; }, Text(202), IDC_RS_STINT, "1", "1"},
        {"empty stint time", [](CSetupDlgData& d) { d.m_strStintTime = ""; }, Text(204), IDC_RS_STINTTIME, "1", "1"},
        {"stint time not a time", [](CSetupDlgData& d) { d.m_strStintTime = "1.5"; }, Text(203), IDC_RS_STINTTIME, "1",
         "1"},
        {"1:00 in a laps style", [](CSetupDlgData& d) { d.m_nRaceDurationStyle = 2, d.m_strStintTime = "1:00"; },
         Text(205), IDC_RS_STINTTIME, "1", "1"},
        {"zeros accepted",
         [](CSetupDlgData& d) {
             // For these four fields a zero is accepted, unlike the warm-up and qualification
             // times below, where 0 is refused.
             d.m_strIntermission = "0", d.m_strDriveHomeTime = "0", d.m_strQualIntermission = "0";
             d.m_strQualByeRoundPenalty = "0";
         },
         "", 0, "1", "1"},
        {"warm-up 0", [](CSetupDlgData& d) { d.m_strWarmUpTime = "0"; }, Text(210), IDC_RS_WARMUP, "1", "1"},
        {"qualification time 0", [](CSetupDlgData& d) { d.m_strQualTime = "0"; }, Text(213), IDC_RS_QUALTIME, "1", "1"},
        {"hidden Q2 time 0", [](CSetupDlgData& d) { d.m_strQualTime2 = "0"; }, Text(213), IDC_RS_QUALTIME2, "1", "1"},
        {"Q3 text before Q2 range", [](CSetupDlgData& d) { d.m_strQualTime2 = "0", d.m_strQualTime3 = "a"; },
         Text(212), IDC_RS_QUALTIME3, "1", "1"},
        {"drive home above an hour", [](CSetupDlgData& d) { d.m_strDriveHomeTime = "1:00:01"; }, Text(573),
         IDC_RS_DRIVEHOMETIME, "1", "1"},
        {"qualify lane 5 of 4", [](CSetupDlgData& d) { d.m_strQualLane = "5"; }, Text(214), IDC_RS_QUALLANE, "1", "1"},
        {"qualify lane Any", [](CSetupDlgData& d) { d.m_strQualLane = Text(245); }, "", 0, "1", "1"},
        {"min lap time 1,5", [](CSetupDlgData& d) { d.m_strMinLapTime = "1,5"; }, Text(216), IDC_RS_MINLAPTIME, "1",
         "1"},
        {"min lap time 60.5", [](CSetupDlgData& d) { d.m_strMinLapTime = "60.5"; }, Text(216), IDC_RS_MINLAPTIME, "1",
         "1"},
        {"empty min lap time", [](CSetupDlgData& d) { d.m_strMinLapTime = ""; }, "", 0, "1", "1"},
        {"result set with a blank", [](CSetupDlgData& d) { d.m_strResultSet = "Club 2026"; }, Text(667),
         IDC_RS_RESULTSET, "1", "1"},
        {"class with blanks", [](CSetupDlgData& d) { d.m_strRaceClass = "GT 1/32 open"; }, "", 0, "1", "1"},
    };
    // bValid must be true exactly when the row expects no message.
    for (const structCase& c : cases) {
        const structSetupCheck check = ValidateSetupFields(Data(c.fnEdit), *m_pLive);
        EXPECT_EQ(check.bValid, c.strMessage.empty()) << c.pszName;
        EXPECT_EQ(check.strMessage, c.strMessage) << c.pszName;
        EXPECT_EQ(check.nFocusId, c.nFocus) << c.pszName;
        EXPECT_EQ(check.strMaxRound, c.pszMaxRound) << c.pszName;
        EXPECT_EQ(check.strRound, c.pszRound) << c.pszName;
    }
}

// The translated text has a "%s", two "%d" and a "%n". Only the first "%d" is replaced, and the
// rest come back as literal text.
TEST_F(SetupDlgValidation, TranslatedRoundMessageGetsTheNumberByHandOnly)
{
    // A translation is outside input: "%s" stays text, the first "%d" takes the number.
    class CProgramFolder : public CTestAppContext
    {
    public:
        using CTestAppContext::CTestAppContext;
        // The program path points inside the fixture's folder, so the Language/Test folder created
        // below lives there.
        std::string GetProgramPath() override { return GetDataPath() + "prog/"; }
    } context(m_f.m_dir.Path());
    {
        CScopedService<CAppContextSeam> appContextInstalled(&context);
        std::filesystem::create_directories(context.GetProgramPath() + "Language/Test");
        // Text number 200 sits at index 199. The last check of this test compares RoundMessage
        // with DefaultText(200), and that is the same text.
        std::vector<std::string> texts(200);
        texts[199] = "Runde %s ungueltig: 1 bis %d (%d %n)";
        WriteBytes(context.GetProgramPath() + "Language/Test/Dictionary.txt", CDictionary::FormatElements(texts));
        class CTestLanguage : public ILanguageSetting
        {
        public:
            std::string Get() override { return "Test"; }
            void Set(const std::string&) override {}
        } language;
        // The language service reports "Test", which selects the Language/Test folder written
        // above.
        CScopedService<CLanguageSettingSeam> languageInstalled(&language);
        // Destroying the instance makes the next use load the test dictionary. The second call
        // drops it again before the scoped services go, so the final check sees the default text.
        CDictionary::DestroyInstance();
        EXPECT_EQ(RoundMessage(7), "Runde %s ungueltig: 1 bis 7 (%d %n)");
        CDictionary::DestroyInstance();
    }
    // The English text has no place for the number and shows unchanged.
    EXPECT_EQ(RoundMessage(7), CDictionary::DefaultText(200));
}

TEST_F(SetupDlgValidation, ChangeImpactAndTheResetQuestion)
{
    struct structCase
    {
        const char* pszName;
        std::function<void(CSetupDlgData&)> fnEdit;
        int nImpact;
    };
    // As the table shows, the impact is 0 with no edit or only a warm-up change, and 2 when only
    // the class changes. It is 1 for every other edit, including class together with event.
    const structCase cases[] = {
        {"nothing", [](CSetupDlgData&) {}, 0},
        {"class only", [](CSetupDlgData& d) { d.m_strRaceClass = "F1"; }, 2},
        {"class and event", [](CSetupDlgData& d) { d.m_strRaceClass = "F1", d.m_strEvent = "Cup"; }, 1},
        {"format", [](CSetupDlgData& d) { SetType(d, 4); }, 1},
        {"round", [](CSetupDlgData& d) { d.m_strRound = "2", d.m_strMaxRound = "2"; }, 1},
        {"heat", [](CSetupDlgData& d) { d.m_strHeat = "3"; }, 1},
        {"stint", [](CSetupDlgData& d) { d.m_strStint = "2"; }, 1},
        {"style", [](CSetupDlgData& d) { d.m_nRaceDurationStyle = 1, d.m_strStintTime = "20"; }, 1},
        {"half track", [](CSetupDlgData& d) { d.m_bHalfTrackUsed = 1; }, 1},
        {"challenge", [](CSetupDlgData& d) { d.m_bChallengeMode = 1; }, 1},
        {"qualify lane", [](CSetupDlgData& d) { d.m_strQualLane = Text(245); }, 1},
        {"prediction", [](CSetupDlgData& d) { d.m_bPrediction = 0; }, 1},
        {"prediction on main", [](CSetupDlgData& d) { d.m_bPredictionOnMain = 1; }, 1},
        {"warm-up only", [](CSetupDlgData& d) { d.m_strWarmUpTime = "2:00"; }, 0},
    };
    // Both race states run the same rows. RaceInProgress changes only bAskReset, not
    // nChangeImpact.
    for (bool bRacing : {false, true}) {
        m_pLive->RaceInProgress.Set(bRacing);
        for (const structCase& c : cases) {
            const structSetupCheck check = ValidateSetupFields(Data(c.fnEdit), *m_pLive);
            EXPECT_TRUE(check.bValid) << c.pszName;
            EXPECT_EQ(check.nChangeImpact, c.nImpact) << c.pszName;
            // The reset question comes only while racing and only with impact 1. A class-only
            // change, with impact 2, never asks.
            EXPECT_EQ(check.bAskReset, bRacing && c.nImpact == 1) << c.pszName;
        }
    }
}

}  // namespace SetupDlgValidationTests
