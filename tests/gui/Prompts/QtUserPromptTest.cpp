#include "Dialogs/Prompts/QtUserPrompt.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <functional>
#include <thread>

namespace QtUserPromptTests {

namespace {
// Presses the button with the given text on the next modal box that shows.
void PressWhenShown(const QString& strButton, std::string* pSeenText = nullptr)
{
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, strButton, pSeenText]() {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox) return;
        if (pSeenText) *pSeenText = pBox->text().toStdString();
        for (QAbstractButton* b : pBox->buttons())
            if (b->text().remove('&') == strButton) b->click();
        pTimer->deleteLater();
    });
    pTimer->start(10);
}
}  // namespace

TEST(QtUserPrompt, QuestionOnGuiThreadAnswersTheButtonPressed)
{
    CQtUserPrompt prompt;
    std::string seen;
    PressWhenShown("No", &seen);
    EXPECT_EQ(prompt.MessageBox("Exit the program?", "Brexovant", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(seen, "Exit the program?");
    PressWhenShown("OK");
    EXPECT_EQ(prompt.MessageBox("Go on?", "Brexovant", MB_OKCANCEL), IDOK);
}

// A box whose Cancel keeps what is there (Cancel the default): Escape and
// Return both answer Cancel, so a key pressed in a hurry never takes OK.
TEST(QtUserPrompt, EscapeAndReturnAnswerCancelWhereCancelIsTheDefault)
{
    CQtUserPrompt prompt;
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
        auto* pTimer = new QTimer();
        QObject::connect(pTimer, &QTimer::timeout, [pTimer, key]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox) return;
            QTest::keyClick(pBox, key);
            pTimer->deleteLater();
        });
        pTimer->start(10);
        EXPECT_EQ(prompt.MessageBox("Keep the results?", "Brexovant", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2),
                  IDCANCEL);
    }
}

// A box whose Cancel clears what is stored (MB_CLOSEKEEPS): Escape and the
// window's close button are no answer (IDCLOSE), told apart from its
// buttons; a box without it takes them for Cancel, as before.
TEST(QtUserPrompt, EscapeAndTheCloseButtonAreNoAnswerWhereCancelClears)
{
    CQtUserPrompt prompt;
    enum EWay { eEscape, eClose, eCancel, eOk, eReturn };
    const struct
    {
        const char* pszCase;
        EWay eWay;
        unsigned nFlags;
        int nAnswer;
    } cases[] = {
        {"Escape", eEscape, MB_OKCANCEL | MB_CLOSEKEEPS, IDCLOSE},
        {"close button", eClose, MB_OKCANCEL | MB_CLOSEKEEPS, IDCLOSE},
        {"Cancel", eCancel, MB_OKCANCEL | MB_CLOSEKEEPS, IDCANCEL},
        {"OK", eOk, MB_OKCANCEL | MB_CLOSEKEEPS, IDOK},
        {"Return on OK", eReturn, MB_OKCANCEL | MB_CLOSEKEEPS, IDOK},
        {"Escape, no MB_CLOSEKEEPS", eEscape, MB_OKCANCEL, IDCANCEL},
        {"close button, no MB_CLOSEKEEPS", eClose, MB_OKCANCEL, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        auto* pTimer = new QTimer();
        QObject::connect(pTimer, &QTimer::timeout, [pTimer, eWay = c.eWay]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox) return;
            QWidget* pFocus = pBox->focusWidget() ? pBox->focusWidget() : pBox;
            switch (eWay) {
            case eEscape: QTest::keyClick(pFocus, Qt::Key_Escape); break;
            case eClose: pBox->close(); break;
            case eCancel: pBox->button(QMessageBox::Cancel)->click(); break;
            case eOk: pBox->button(QMessageBox::Ok)->click(); break;
            case eReturn: QTest::keyClick(pFocus, Qt::Key_Return); break;
            }
            pTimer->deleteLater();
        });
        pTimer->start(10);
        EXPECT_EQ(prompt.MessageBox("Click on CANCEL to reset Brexovant.", "Brexovant", c.nFlags), c.nAnswer);
    }
}

TEST(QtUserPrompt, BoxFromAnotherThreadIsShownOnTheGuiThread)
{
    CQtUserPrompt prompt;
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    PressWhenShown("Yes");
    std::thread worker([&] {
        answer = prompt.MessageBox("From the worker", "Brexovant", MB_YESNO | MB_DEFBUTTON2);
        done = true;
    });
    WaitUntil([&] { return done.load(); }, 10000, PumpEvents);
    worker.join();
    EXPECT_EQ(answer.load(), IDYES);
}

TEST(QtUserPrompt, FatalBoxFallsBackWhenTheGuiThreadIsBlocked)
{
    CQtUserPrompt prompt;
    prompt.m_nFatalWaitMs = 200;
    // The GUI thread (this one) waits on the worker and shows nothing.
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { prompt.FatalMessage("fatal text"); });
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The queued box must not show later: drop it by pressing OK if it does.
    PressWhenShown("OK");
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(QtUserPrompt, NonModalMessageNeverBlocks)
{
    CQtUserPrompt prompt;
    std::thread worker([&] { prompt.NonModalMessage("Port lost", "Brexovant"); });
    worker.join();
    QApplication::processEvents();
    bool found = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pBox = qobject_cast<QMessageBox*>(w); pBox && pBox->text() == "Port lost") {
            found = true;
            pBox->close();
        }
    EXPECT_TRUE(found);
}

// Message windows, and boxes that do not wait shown before any window of the
// program stands (at start-up), belong to the main window, so the window
// manager keeps them above it: they are handed to it when it first becomes
// active.
TEST(QtUserPrompt, StartUpMessagesStandOverTheMainWindow)
{
    CQtUserPrompt prompt;
    QWidget owner;
    owner.setWindowTitle("Main");
    prompt.SetOwnerWindow(&owner);
    std::shared_ptr<CMessageWindow> pEarly = prompt.ShowMessageWindow("The race history is not being written.");
    prompt.NonModalMessage("It is kept as Brexovant.ini.bad", "Brexovant");
    QApplication::processEvents();
    auto findWindow = [](const QString& strText) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* pBox = qobject_cast<QMessageBox*>(w); pBox && pBox->text() == strText) return w;
            for (QLabel* pLabel : w->findChildren<QLabel*>())
                if (pLabel->text() == strText && pLabel->window() == w) return w;
        }
        return nullptr;
    };
    auto transientParent = [](QWidget* w) {
        return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    };
    QWidget* pWindow = findWindow("The race history is not being written.");
    QWidget* pBox = findWindow("It is kept as Brexovant.ini.bad");
    ASSERT_NE(pWindow, nullptr);
    ASSERT_NE(pBox, nullptr);
    owner.show();
    EXPECT_EQ(transientParent(pWindow), nullptr) << "not before the main window stands";
    owner.activateWindow();
    for (QWidget* w : {pWindow, pBox}) {
        ASSERT_TRUE(WaitUntil([&] { return transientParent(w) == owner.windowHandle(); }, 2000, PumpEvents));
        EXPECT_EQ(w->parentWidget(), &owner);
        EXPECT_TRUE(w->isVisible());
    }
    // A message window shown later belongs to it at once.
    std::shared_ptr<CMessageWindow> pLater = prompt.ShowMessageWindow("Later");
    QWidget* pLaterWindow = findWindow("Later");
    ASSERT_NE(pLaterWindow, nullptr);
    EXPECT_EQ(pLaterWindow->parentWidget(), &owner);
    // Its owner puts a new text in it, from any thread: the same window shows it.
    std::thread([&] { pLater->SetText("The race history is written again."); }).join();
    EXPECT_TRUE(
        WaitUntil([&] { return findWindow("The race history is written again.") == pLaterWindow; }, 2000, PumpEvents));
    EXPECT_EQ(findWindow("Later"), nullptr);
    pBox->close();
    pEarly->Close();
    pLater->Close();
    QApplication::processEvents();
    prompt.SetOwnerWindow(nullptr);
}

// A box from background work (a worker thread) stands over the window the
// director is using: a child of the modal dialog in front, shown and in front
// of it; when that dialog closes, the box stays open over the window below.
TEST(QtUserPrompt, BoxFromBackgroundWorkStandsOverTheWindowInUse)
{
    CQtUserPrompt prompt;
    QWidget main;
    main.setWindowTitle("main");
    main.show();
    QDialog setup(&main);
    setup.setWindowTitle("race setup");
    bool bChecked = false;
    QTimer::singleShot(0, [&] {
        std::thread worker([&] {
            prompt.NonModalMessage("FTP error - Uploading has been suspended.", "Brexovant");
        });
        worker.join();
        QMessageBox* pBox = nullptr;
        WaitUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* p = qobject_cast<QMessageBox*>(w); p && p->text().startsWith("FTP error")) pBox = p;
                return pBox != nullptr;
            },
            2000, PumpEvents);
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->parentWidget(), &setup);
        EXPECT_TRUE(pBox->isVisible());
        EXPECT_TRUE(pBox->isWindow());
        EXPECT_FALSE(pBox->isModal());
        // The dialog closes; the box stays, now over the main window.
        setup.accept();
        QApplication::processEvents();
        EXPECT_TRUE(pBox->isVisible());
        EXPECT_EQ(pBox->parentWidget(), &main);
        pBox->close();
        bChecked = true;
    });
    setup.exec();
    EXPECT_TRUE(bChecked);
}

// While a box stands (a checkpoint that could not be saved), the boxes in
// front of it (settings files that could not be saved, shown before it opened
// and while it runs, and a message window) take the director's keys and
// clicks, sent as the window system sends them: the box in front is the one
// that answers, and the box behind answers after them.
TEST(QtUserPrompt, BoxesInFrontOfAStandingBoxTakeKeysAndClicks)
{
    CQtUserPrompt prompt;
    QWidget main;
    main.setWindowTitle("main");
    main.show();
    const auto Find = [](const QString& strText) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* p = qobject_cast<QMessageBox*>(w); p && p->text() == strText) return w;
            for (QLabel* pLabel : w->findChildren<QLabel*>())
                if (pLabel->text() == strText && pLabel->window() == w) return w;
        }
        return nullptr;
    };
    // The settings file's box and the history's window stand already.
    prompt.NonModalMessage("Unable to save the file Brexovant.ini", "Brexovant");
    std::shared_ptr<CMessageWindow> pHistory = prompt.ShowMessageWindow("The race history is not being written.");
    QPointer<QWidget> pSettings, pWindow, pEntry;
    ASSERT_TRUE(WaitUntil(
        [&] {
            pSettings = Find("Unable to save the file Brexovant.ini");
            pWindow = Find("The race history is not being written.");
            return pSettings && pWindow;
        },
        2000, PumpEvents));
    bool bChecked = false;
    QTimer::singleShot(0, [&] {
        // Another comes while the failed save's box stands.
        std::thread worker([&] { prompt.NonModalMessage("Unable to save the file BrexovantEntry.ini", "Brexovant"); });
        worker.join();
        ASSERT_TRUE(
            WaitUntil([&] { return (pEntry = Find("Unable to save the file BrexovantEntry.ini")); }, 2000, PumpEvents));
        auto* pFailedSave = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(pFailedSave, nullptr);
        // A key to each box, a click on the window's OK.
        QTest::keyClick(pSettings->windowHandle(), Qt::Key_Return);
        QTest::keyClick(pEntry->windowHandle(), Qt::Key_Return);
        auto* pOk = pWindow->findChild<QPushButton*>();
        ASSERT_NE(pOk, nullptr);
        QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, {}, pOk->mapTo(pWindow, pOk->rect().center()));
        EXPECT_TRUE(WaitUntil([&] { return !pSettings && !pEntry && pHistory->IsClosed(); }, 2000, PumpEvents));
        // The box behind still stands, and answers now.
        EXPECT_TRUE(pFailedSave->isVisible());
        QTest::keyClick(pFailedSave->windowHandle(), Qt::Key_Return);
        bChecked = true;
    });
    EXPECT_EQ(prompt.MessageBox("Unable to save the checkpoint of this lane change", "Brexovant", MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_TRUE(bChecked);
    if (pSettings) pSettings->close();
    if (pEntry) pEntry->close();
    pHistory->Close();
    QApplication::processEvents();
}

}  // namespace QtUserPromptTests
