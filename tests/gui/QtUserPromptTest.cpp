#include "QtUserPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <functional>
#include <thread>

namespace {
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && !condition(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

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

// Boxes that do not wait and message windows belong to the main window, so
// the window manager keeps them above it: those shown before it stood (before
// it first became active) are handed to it then.
TEST(QtUserPrompt, WindowsThatDoNotWaitStandOverTheOwnerWindow)
{
    CQtUserPrompt prompt;
    QWidget owner;
    owner.setWindowTitle("Main");
    std::shared_ptr<CMessageWindow> pEarly = prompt.ShowMessageWindow("Shown at start-up");
    auto findWindow = [](const QString& strText) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* pBox = qobject_cast<QMessageBox*>(w); pBox && pBox->text() == strText) return w;
            for (QLabel* pLabel : w->findChildren<QLabel*>())
                if (pLabel->text() == strText && pLabel->window() == w) return w;
        }
        return nullptr;
    };
    QWidget* pEarlyWindow = findWindow("Shown at start-up");
    ASSERT_NE(pEarlyWindow, nullptr);
    prompt.SetOwnerWindow(&owner);
    owner.show();
    auto transientParent = [](QWidget* w) {
        return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    };
    EXPECT_EQ(transientParent(pEarlyWindow), nullptr) << "not before the owner stands";
    owner.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return transientParent(pEarlyWindow) == owner.windowHandle(); }));
    EXPECT_TRUE(pEarlyWindow->isVisible());

    std::thread worker([&] { prompt.NonModalMessage("Unable to save the file", "Brexovant"); });
    worker.join();
    QApplication::processEvents();
    QWidget* pBox = findWindow("Unable to save the file");
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->parentWidget(), &owner);
    EXPECT_EQ(transientParent(pBox), owner.windowHandle());
    EXPECT_TRUE(pBox->isVisible());
    pBox->close();
    pEarly->Close();
    QApplication::processEvents();
    prompt.SetOwnerWindow(nullptr);
}
