// Where the director's keys go when a window the program opened by itself
// over the race closes, under a window manager: back to the box that stood
// (Return answers the box, never a race command in the main window behind
// it), or to the main window when the director worked there. The windows
// are built as main() builds them, by the program's wiring.
#include "OtherProgram.h"
#include "PrivateDesktop.h"
#include "ProgramAsStarted.h"

#include "CoreCode/Foundation/Reports/MessageWindow.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/RaceControl/SplashScreen.h"
#include "CoreCode/RaceControl/StartSequence.h"
#include "CoreCode/RaceControl/TrackCallControl.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/Results/ResultDlgOpener.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Dialogs/Prompts/HighScorePromptDlg.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "Dialogs/RaceDay/StartDlg.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "RaceManagers/Formats/RaceManagerHighScoreList.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {
std::string NameOf(QWidget* pWindow, QWidget* pMain)
{
    if (!pWindow) return "none";
    if (pWindow == pMain) return "main window";
    const std::string strClass = pWindow->metaObject()->className();
    if (auto* pBox = qobject_cast<QMessageBox*>(pWindow)) return strClass + " \"" + pBox->text().toStdString() + "\"";
    return strClass;
}

// The window the keys go to, once it is the one the test waits for or 30 s
// have passed (a loaded machine's window manager may take seconds).
QWidget* WaitForKeys(QWidget* pWanted)
{
    WaitUntil([&] { return QApplication::activeWindow() == pWanted; }, 30000, PumpEvents);
    return QApplication::activeWindow();
}

// The director makes the window the active one (asked again while the
// window manager is still busy with a window that came just before); the
// window active then.
QWidget* Activate(QWidget* pWindow)
{
    for (int n = 0; n < 5 && QApplication::activeWindow() != pWindow; ++n) {
        pWindow->activateWindow();
        WaitUntil([&] { return QApplication::activeWindow() == pWindow; }, 3000, PumpEvents);
    }
    return QApplication::activeWindow();
}

// A box that does not wait, as the lap-timer link shows it; the box once the
// window manager gave it the keys (null after 30 s without).
QMessageBox* StandingBox(const std::string& strText, bool& bClosed)
{
    bClosed = false;
    UserPrompt().NonModalMessageUntilClosed(strText, "Brexovant", [&bClosed] { bClosed = true; });
    QMessageBox* pBox = nullptr;
    WaitUntil(
        [&] {
            pBox = qobject_cast<QMessageBox*>(QApplication::activeWindow());
            return pBox && pBox->text().toStdString() == strText;
        },
        30000, PumpEvents);
    return pBox;
}

class KeysBack : public testing::Test
{
protected:
    void TearDown() override { FrameReckoning().Forget(); }
};
}  // namespace

TEST_F(KeysBack, AfterAWindowThatOpenedByItselfTheKeysGoBackToTheBoxThatStood)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        ASSERT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
        const std::string strGone = "the lap timer on /dev/ttyUSB0 is gone: the device was unplugged\n"
                                    "No laps are counted until it is back; it is opened again as soon as it is.";

        struct structCase
        {
            const char* pszName;
            bool bDirectorInTheMainWindow;         // clicked back into the main window with the box standing
            std::function<void()> fnOpenAndClose;  // a window takes the keys and goes
        };
        bool bOtherClosed = false;
        const structCase cases[] = {
            {"the start lights", false, [] { StartSequence().StartDialogGo(false); }},
            {"a result page published at a stint's end", false,
             [] { ResultDlgOpener().OnButtonResultExecute(0, true, false); }},
            {"another box, answered", false,
             [&] {
                 QMessageBox* pOther = StandingBox("The upload failed.", bOtherClosed);
                 ASSERT_NE(pOther, nullptr);
                 QTest::keyClick(pOther, Qt::Key_Return);
                 ASSERT_TRUE(WaitUntil([&] { return bOtherClosed; }, 5000, PumpEvents));
             }},
            {"the start lights, the director in the main window", true, [] { StartSequence().StartDialogGo(false); }},
        };
        for (const structCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
            bool bClosed = false;
            QMessageBox* pBox = StandingBox(strGone, bClosed);
            ASSERT_NE(pBox, nullptr) << "the box took the keys";
            QWidget* pHadKeys = pBox;
            if (c.bDirectorInTheMainWindow) {
                ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
                pHadKeys = pMain.get();
            }

            c.fnOpenAndClose();
            EXPECT_EQ(NameOf(WaitForKeys(pHadKeys), pMain.get()), NameOf(pHadKeys, pMain.get()));
            // Return where the keys are now: it answers the box, or (in the main
            // window) presses its default button, Pause.
            EXPECT_FALSE(TrackCallControl().IsActive());
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
            PumpEvents();
            if (c.bDirectorInTheMainWindow) {
                EXPECT_TRUE(TrackCallControl().IsActive()) << "the director's Return is the race command";
                TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
                pBox->close();
            } else {
                EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
                if (TrackCallControl().IsActive()) TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
            }
            EXPECT_TRUE(WaitUntil([&] { return bClosed; }, 5000, PumpEvents)) << "the box stayed";
            if (!bClosed) pBox->close();
            WaitUntil([&] { return bClosed; }, 5000, PumpEvents);
        }
    });
    pMain.reset();
    QApplication::processEvents();
}

namespace {
// Where the keys are, sampled on every pass of the event loop (the nested
// loops of modal windows too) while it runs.
class CKeysSampler
{
public:
    explicit CKeysSampler(std::function<bool()> fnWhereWanted)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, fnWhereWanted] {
            ++m_nSamples;
            if (!fnWhereWanted()) ++m_nElsewhere;
        });
        m_timer.start(10);
    }
    int Samples() const { return m_nSamples; }
    int Elsewhere() const { return m_nElsewhere; }

    // Lets the event loop run for a second and at least nLooks looks (a
    // loaded machine runs it less often); false when the looks did not come
    // within 30 s.
    bool LookForASecond(int nLooks) const
    {
        const auto start = std::chrono::steady_clock::now();
        const int nBefore = m_nSamples;
        return WaitUntil(
            [&] {
                return std::chrono::steady_clock::now() - start >= std::chrono::seconds(1) &&
                       m_nSamples - nBefore >= nLooks;
            },
            30000, PumpEvents);
    }

private:
    QTimer m_timer;
    int m_nSamples = 0;
    int m_nElsewhere = 0;
};

// Answers the next modal window of type T once it has the keys on the X
// server (a question takes them), by fnAnswer; bHadKeys tells that it had
// them. Gives up after 30 s.
template <class T>
void AnswerOnceItHasTheKeys(bool& bHadKeys, std::function<void(T*)> fnAnswer)
{
    bHadKeys = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, &bHadKeys, fnAnswer, deadline] {
        auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
        const bool bLate = std::chrono::steady_clock::now() > deadline;
        if (pDlg && QApplication::activeWindow() == pDlg && InputFocusOnTheServer() == pDlg->winId()) {
            bHadKeys = true;
        } else if (!bLate) {
            return;
        }
        pTimer->stop();
        pTimer->deleteLater();
        if (!pDlg) return;
        QPointer<T> pGuard(pDlg);
        fnAnswer(pDlg);
        // An answer that went elsewhere leaves it standing: it goes, and the
        // test fails.
        QTimer::singleShot(5000, [pGuard] {
            if (!pGuard || !pGuard->isVisible()) return;
            ADD_FAILURE() << "the answer did not reach " << T::staticMetaObject.className();
            pGuard->reject();
        });
    });
    pTimer->start(10);
}

// The window of the program that has the keys on the X server, or the
// other program's; a name for the test's messages.
std::string WhoHasTheKeys(QWidget* pMain, QWidget* pBoard, const COtherProgram& editor)
{
    const unsigned long nFocus = InputFocusOnTheServer();
    if (nFocus == editor.Window()) return "the other program";
    if (nFocus == pMain->winId()) return "main window";
    if (nFocus == pBoard->winId()) return "scoreboard";
    for (QWidget* p : QApplication::topLevelWidgets())
        if (p->internalWinId() == nFocus) return p->metaObject()->className();
    return nFocus ? "window " + std::to_string(nFocus) : "none";
}
}  // namespace

TEST_F(KeysBack, TheStartLightsLeaveTheKeysInAnotherProgramsWindow)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        // The main window has the keys first, as at a start (and the program has
        // heard so before the director goes elsewhere).
        ASSERT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
        COtherProgram editor;
        ASSERT_TRUE(editor.Start(0, 0));
        ASSERT_TRUE(editor.TakeTheKeys());

        // Two starts, and a second after them: the lights stand in front
        // (modal: clicks on the program's other windows are not taken) while the
        // other program keeps the keys throughout.
        std::string strLightsTitle;
        bool bLightsStood = false;
        {
            CKeysSampler sampler([&] {
                if (auto* pLights = qobject_cast<CStartDlg*>(QApplication::activeModalWidget())) {
                    bLightsStood = bLightsStood || IsMappedOnTheServer(pLights->winId());
                    if (strLightsTitle.empty()) strLightsTitle = WindowTitleOnTheServer(pLights->winId());
                }
                return editor.HasTheKeys() && !QApplication::activeWindow();
            });
            StartSequence().StartDialogGo(false);
            StartSequence().StartDialogGo(false);
            EXPECT_TRUE(sampler.LookForASecond(100)) << sampler.Samples() << " looks";
            EXPECT_EQ(sampler.Elsewhere(), 0) << "of " << sampler.Samples() << " looks, the keys were elsewhere";
        }
        EXPECT_TRUE(bLightsStood);
        EXPECT_EQ(strLightsTitle, "Brexovant") << "the lights' frame is named as the program's boxes";
        EXPECT_EQ(editor.TimesTheKeysWent(), 0);
        EXPECT_EQ(WhoHasTheKeys(pMain.get(), pMain.get(), editor), "the other program");
    });
    pMain.reset();
    QApplication::processEvents();
}

// A box that comes by itself while the director types in another program
// (the end of a round, the lap timer gone) stands in front without taking
// his keys: nothing he types there is lost to it or answers it. A click on
// the box gives it the keys, Return answers it, and they go back to where
// he typed.
TEST_F(KeysBack, ABoxThatComesByItselfLeavesTheKeysInAnotherProgramsWindow)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        // The main window has the keys first, as at a start (and the program has
        // heard so before the director goes elsewhere).
        ASSERT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
        COtherProgram editor;
        ASSERT_TRUE(editor.Start(0, 0));

        struct structCase
        {
            const char* pszName;
            std::function<void()> fnShow;
        };
        std::shared_ptr<CMessageWindow> pMessage;
        bool bBoxClosed = false;
        const structCase cases[] = {
            {"a box that does not wait",
             [&] {
                 UserPrompt().NonModalMessageUntilClosed("The lap timer is gone.", "Brexovant",
                                                         [&bBoxClosed] { bBoxClosed = true; });
             }},
            {"the message window", [&] { pMessage = UserPrompt().ShowMessageWindow("The round has completed."); }},
        };
        for (const structCase& c : cases) {
            SCOPED_TRACE(c.pszName);
            ASSERT_TRUE(editor.TakeTheKeys());
            const int nWentBefore = editor.TimesTheKeysWent();
            QPointer<QWidget> pBox;
            {
                std::string strFirstMiss;
                CKeysSampler sampler([&] {
                    const bool bThere = editor.HasTheKeys() && !QApplication::activeWindow();
                    if (!bThere && strFirstMiss.empty())
                        strFirstMiss = WhoHasTheKeys(pMain.get(), pMain.get(), editor) +
                                       " (the program's view: " + NameOf(QApplication::activeWindow(), pMain.get()) +
                                       ")";
                    return bThere;
                });
                c.fnShow();
                WaitUntil(
                    [&] {
                        for (QWidget* p : QApplication::topLevelWidgets())
                            if ((p->inherits("CMyMsgDlg") || p->inherits("QMessageBox")) && p->isVisible() &&
                                IsMappedOnTheServer(p->winId()))
                                pBox = p;
                        return !pBox.isNull();
                    },
                    5000, PumpEvents);
                ASSERT_FALSE(pBox.isNull()) << "the box did not stand";
                EXPECT_TRUE(sampler.LookForASecond(50)) << sampler.Samples() << " looks";
                EXPECT_EQ(sampler.Elsewhere(), 0)
                    << "of " << sampler.Samples() << " looks, the keys were elsewhere, first with " << strFirstMiss;
            }
            EXPECT_EQ(editor.TimesTheKeysWent(), nWentBefore);
            EXPECT_EQ(WhoHasTheKeys(pMain.get(), pMain.get(), editor), "the other program");

            // The director clicks the box and answers it with Return.
            ActivateAsTheDirector(pBox->winId());
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == pBox; }, 5000, PumpEvents));
            QTest::keyClick(pBox, Qt::Key_Return);
            EXPECT_TRUE(WaitUntil([&] { return pBox.isNull() || !pBox->isVisible(); }, 5000, PumpEvents))
                << "Return did not answer the box";
            EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
            EXPECT_TRUE(WaitUntil([&] { return editor.HasTheKeys(); }, 5000, PumpEvents))
                << "the keys went to " << WhoHasTheKeys(pMain.get(), pMain.get(), editor);
            if (pBox && pBox->isVisible()) pBox->close();
            // The window manager gave them back by itself: the program's own
            // way back settles before the next box (it waits a moment for the
            // window manager's choice).
            EXPECT_TRUE(WaitUntil([] { return !CKeysBack::IsGivingBack(); }, 10000, PumpEvents));
        }
        EXPECT_TRUE(bBoxClosed);
    });
    pMain.reset();
    QApplication::processEvents();
}

// The end of a round shows its box and publishes its page at once, while
// the director works in the main window (running as the program runs it):
// the page takes the keys before the window manager has given them to the
// box. As the page goes they go to the
// box, and Return answers it; none reaches Pause in the main window.
TEST_F(KeysBack, TheBoxOfARoundsEndHasTheKeysAfterThePagePublishedWithIt)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        for (int nTry = 0; nTry < 3; ++nTry) {
            SCOPED_TRACE(nTry);
            ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
            std::shared_ptr<CMessageWindow> pMessage = UserPrompt().ShowMessageWindow("The round has completed.");
            ResultDlgOpener().OnButtonResultExecute(0, true, false);
            QWidget* pBox = nullptr;
            for (QWidget* p : QApplication::topLevelWidgets())
                if (p->inherits("CMyMsgDlg") && p->isVisible()) pBox = p;
            ASSERT_NE(pBox, nullptr);
            EXPECT_EQ(NameOf(WaitForKeys(pBox), pMain.get()), "CMyMsgDlg");
            QTest::keyClick(QApplication::activeWindow() ? QApplication::activeWindow() : pMain.get(), Qt::Key_Return);
            EXPECT_TRUE(WaitUntil([&] { return pMessage->IsClosed(); }, 5000, PumpEvents))
                << "Return did not answer the box";
            EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
            if (TrackCallControl().IsActive()) TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
            pMessage->Close();
            WaitUntil([&] { return !pBox->isVisible(); }, 5000, PumpEvents);
            // The keys go back to the main window; the next round ends
            // minutes later, long after they are there.
            EXPECT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
            EXPECT_TRUE(WaitUntil([] { return !CKeysBack::IsGivingBack(); }, 10000, PumpEvents));
        }
    });
    pMain.reset();
    QApplication::processEvents();
}

// On a busy machine the box's request for the keys reaches the window
// manager only once the page published with it stands, modal, over the
// program, and the page and its statistics go before the window manager gave
// them the keys: the box asks again as they go, and Return answers it.
TEST_F(KeysBack, TheBoxOfARoundsEndHasTheKeysWhenThePageWentBeforeTheWindowManagerCame)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        ASSERT_EQ(NameOf(Activate(pMain.get()), pMain.get()), "main window");
        struct structResume
        {
            ~structResume() { Desktop().ResumeWindowManager(); }
        } resume;
        ASSERT_TRUE(Desktop().HoldWindowManager());
        std::shared_ptr<CMessageWindow> pMessage = UserPrompt().ShowMessageWindow("The round has completed.");
        QPointer<QWidget> pBox;
        for (QWidget* p : QApplication::topLevelWidgets())
            if (p->inherits("CMyMsgDlg") && p->isVisible()) pBox = p;
        ASSERT_NE(pBox, nullptr);
        // The box is mapped; the program has not heard it yet (it asks for
        // the keys once it has).
        Desktop().ResumeWindowManager();
        ASSERT_TRUE(WaitUntil([&] { return IsMappedOnTheServer(pBox->winId()); }, 30000, [] {}));
        ASSERT_TRUE(Desktop().HoldWindowManager());
        ResultDlgOpener().OnButtonResultExecute(0, true, false);
        ASSERT_EQ(NameOf(QApplication::activeWindow(), pMain.get()), "main window");
        Desktop().ResumeWindowManager();
        EXPECT_EQ(NameOf(WaitForKeys(pBox), pMain.get()), "CMyMsgDlg");
        QTest::keyClick(QApplication::activeWindow() ? QApplication::activeWindow() : pMain.get(), Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return pMessage->IsClosed(); }, 5000, PumpEvents))
            << "Return did not answer the box";
        EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
        if (TrackCallControl().IsActive()) TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
        pMessage->Close();
        WaitUntil([&] { return !pBox || !pBox->isVisible(); }, 5000, PumpEvents);
    });
    pMain.reset();
    QApplication::processEvents();
}

TEST_F(KeysBack, KeysTypedBeforeTheyAreBackReachTheWindowTheyGoTo)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        ASSERT_EQ(NameOf(WaitForKeys(pMain.get()), pMain.get()), "main window");
        bool bClosed = false;
        QMessageBox* pBox = StandingBox("The upload failed.", bClosed);
        ASSERT_NE(pBox, nullptr) << "the box took the keys";

        // The lights take the keys from the box (the program had them). The
        // director's Return, typed as they go, reaches the main window before
        // the keys are back in the box (the X server hands it to the window the
        // window manager chose meanwhile; here: as the lights have gone, before
        // any event of the window manager is taken up).
        bool bLightsHadKeys = false;
        {
            CKeysSampler sampler([&] {
                auto* pLights = qobject_cast<CStartDlg*>(QApplication::activeModalWidget());
                bLightsHadKeys = bLightsHadKeys || (pLights && InputFocusOnTheServer() == pLights->winId());
                return true;
            });
            StartSequence().StartDialogGo(false);
            QTest::keyClick(pMain.get(), Qt::Key_Return);
        }
        ASSERT_TRUE(bLightsHadKeys);
        EXPECT_TRUE(WaitUntil([&] { return bClosed; }, 5000, PumpEvents)) << "the Return did not answer the box";
        EXPECT_FALSE(TrackCallControl().IsActive()) << "Return meant for the box reached Pause";
        if (TrackCallControl().IsActive()) TrackCallControl().TrackCallEnd(eTrackCallPauseButton);
        if (!bClosed) pBox->close();
        WaitUntil([&] { return bClosed; }, 5000, PumpEvents);
    });
    pMain.reset();
    QApplication::processEvents();
}

TEST_F(KeysBack, AfterTheHighScorePromptsAndTheirQuestionTheKeysAreBackWhereTheyWere)
{
    REQUIRE_DESKTOP();
    CProgramAsStarted program;
    std::unique_ptr<CBrexovantDlg> pMain = program.CreateMainWindow();
    pMain->show();
    CScoreBoardDlg* pBoard = program.Wiring().MainDlgServices().GetScoreBoardDlg();
    ASSERT_NE(pBoard, nullptr);
    ASSERT_TRUE(WaitFramed(*pMain));
    CProgramAsStarted::RunAsTheProgram(*pMain, [&] {
        ASSERT_TRUE(WaitFramed(*pBoard));
        ASSERT_TRUE(program.WaitScoreBoardShownAgain());
        COtherProgram editor;
        ASSERT_TRUE(editor.Start(0, 0));
        const std::string strResumed =
            "The web server answers again: uploading has resumed.\n3 pages kept while it did "
            "not answer are being sent now.";

        // A run's end: the flag waves while two drivers type their names; a box
        // that does not wait is told during the first. Or the question whether
        // the high-score list takes the place of the entry list, answered Yes.
        const auto highScores = [&] {
            std::unique_ptr<ISplashWindow> pSplash =
                SplashScreen().ShowSplash(program.DataPath() + "MultiMedia/WavingFlag.gif", 3000, 0.6f, 0.0f);
            for (const char* pszName : {"Anna", "Ben"}) {
                bool bHadKeys = false, bKeptThem = true;
                AnswerOnceItHasTheKeys<CHighScorePromptDlg>(bHadKeys, [&, pszName](CHighScorePromptDlg* pPrompt) {
                    if (std::string(pszName) == "Anna") {
                        UserPrompt().NonModalMessage(strResumed, "Brexovant");
                        // Judged once the box stands on the screen, and a
                        // while after.
                        const bool bStood = WaitUntil(
                            [&] {
                                for (QWidget* p : QApplication::topLevelWidgets())
                                    if (auto* pBox = qobject_cast<QMessageBox*>(p);
                                        pBox && pBox->isVisible() && pBox->text().toStdString() == strResumed)
                                        return IsMappedOnTheServer(pBox->winId());
                                return false;
                            },
                            30000, PumpEvents);
                        QTest::qWait(500);
                        bKeptThem = bStood && QApplication::activeWindow() == pPrompt &&
                                    InputFocusOnTheServer() == pPrompt->winId();
                    }
                    // Typed where the keys are.
                    QWidget* pKeys = QApplication::focusWidget() ? QApplication::focusWidget() : pPrompt;
                    QTest::keyClicks(pKeys, pszName);
                    QTest::keyClick(pKeys, Qt::Key_Return);
                });
                EXPECT_EQ(UserPrompt().PromptHighScoreName("Lane = 1 (Red)").value_or("(none)"), pszName);
                EXPECT_TRUE(bHadKeys) << "the name prompt asks for a name: it takes the keys";
                EXPECT_TRUE(bKeptThem) << "a box that does not wait took the prompt's keys";
            }
        };
        const auto replaceQuestion = [&] {
            bool bHadKeys = false;
            AnswerOnceItHasTheKeys<QMessageBox>(
                bHadKeys, [](QMessageBox* pBox) { QTest::keyClick(pBox->button(QMessageBox::Yes), Qt::Key_Space); });
            EXPECT_EQ(UserPrompt().MessageBox(CUtil::FormatC(CRaceManagerHighScoreList::kReplaceListQuestion, 12),
                                              "Brexovant", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
                      IDYES);
            EXPECT_TRUE(bHadKeys);
        };
        struct structCase
        {
            const char* pszHolder;  // where the director's keys are
            std::function<bool()> fnTakeTheKeys;
            const char* pszAsked;
            std::function<void()> fnAsk;
        };
        const std::function<bool()> toEditor = [&] { return editor.TakeTheKeys(); };
        // The director clicks into a window of the program: it has the keys on
        // the X server, and the program knows.
        const auto takeTheKeys = [](QWidget* pWindow) {
            const auto has = [pWindow] {
                return InputFocusOnTheServer() == pWindow->winId() && QApplication::activeWindow() == pWindow;
            };
            for (int n = 0; n < 5 && !has(); ++n) {
                ActivateAsTheDirector(pWindow->winId());
                WaitUntil(has, 1000, PumpEvents);
            }
            return has();
        };
        const std::function<bool()> toMain = [&] { return takeTheKeys(pMain.get()); };
        const std::function<bool()> toBoard = [&] { return takeTheKeys(pBoard); };
        const structCase cases[] = {
            {"the other program", toEditor, "high-score prompts", highScores},
            {"main window", toMain, "high-score prompts", highScores},
            {"scoreboard", toBoard, "high-score prompts", highScores},
            {"the other program", toEditor, "the replace question", replaceQuestion},
            {"main window", toMain, "the replace question", replaceQuestion},
        };
        for (const structCase& c : cases) {
            SCOPED_TRACE(std::string(c.pszAsked) + ", the keys in: " + c.pszHolder);
            ASSERT_TRUE(c.fnTakeTheKeys());
            ASSERT_EQ(WhoHasTheKeys(pMain.get(), pBoard, editor), c.pszHolder);
            c.fnAsk();
            WaitUntil([&] { return WhoHasTheKeys(pMain.get(), pBoard, editor) == c.pszHolder; }, 5000, PumpEvents);
            QTest::qWait(500);  // and they stay there
            EXPECT_EQ(WhoHasTheKeys(pMain.get(), pBoard, editor), c.pszHolder);
            // The box told meanwhile still stands, unanswered.
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pBox = qobject_cast<QMessageBox*>(p); pBox && pBox->isVisible()) pBox->close();
            PumpEvents();
        }
    });
    pMain.reset();
    QApplication::processEvents();
}
