#include "QtUserPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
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

// A message from background work that comes while the program starts (the
// sound device cannot play) was covered by the main window as that showed.
// It waits for the main window and then stands over it, as a window of it;
// one that comes later stands over it at once, and so does a message window.
TEST(QtUserPrompt, NonModalMessagesStandOverTheMainWindow)
{
    auto boxWithText = [](const QString& strText) -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* pBox = qobject_cast<QMessageBox*>(w); pBox && pBox->text() == strText) return pBox;
        return nullptr;
    };
    CQtUserPrompt prompt;
    {
        QWidget main;
        prompt.SetMainWindow(&main);
        std::thread worker([&] { prompt.NonModalMessage("Sound is silent", "Brexovant"); });
        worker.join();
        QApplication::processEvents();
        QMessageBox* pEarly = boxWithText("Sound is silent");
        EXPECT_TRUE(pEarly == nullptr || !pEarly->isVisible()) << "shown before the main window";
        main.show();
        QApplication::processEvents();
        QApplication::processEvents();
        pEarly = boxWithText("Sound is silent");
        ASSERT_NE(pEarly, nullptr);
        EXPECT_TRUE(pEarly->isVisible());
        EXPECT_EQ(pEarly->parentWidget(), &main);
        EXPECT_TRUE(pEarly->isWindow());

        prompt.NonModalMessage("Port lost", "Brexovant");
        QApplication::processEvents();
        QMessageBox* pLater = boxWithText("Port lost");
        ASSERT_NE(pLater, nullptr);
        EXPECT_TRUE(pLater->isVisible());
        EXPECT_EQ(pLater->parentWidget(), &main);
        pLater->close();
        // So does the message window a race stage shows.
        std::shared_ptr<CMessageWindow> pStage = prompt.ShowMessageWindow("Q1 is over");
        QApplication::processEvents();
        QWidget* pStageWindow = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("CMyMsgDlg") && w->isVisible()) pStageWindow = w;
        ASSERT_NE(pStageWindow, nullptr);
        EXPECT_EQ(pStageWindow->parentWidget(), &main);
        pStage->Close();
        QApplication::processEvents();
        prompt.SetMainWindow(nullptr);
    }
    // The main window took its boxes with it; without one a box stands alone.
    EXPECT_EQ(boxWithText("Sound is silent"), nullptr);
    prompt.NonModalMessage("Alone", "Brexovant");
    QApplication::processEvents();
    QMessageBox* pAlone = boxWithText("Alone");
    ASSERT_NE(pAlone, nullptr);
    EXPECT_EQ(pAlone->parentWidget(), nullptr);
    pAlone->close();
    QApplication::processEvents();
}
