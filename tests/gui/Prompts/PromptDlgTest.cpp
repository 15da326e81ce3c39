// The program's own message window, prompts and file dialog, shown offscreen
// through the Qt form of the user-prompt service.
#include "CoreCode/Records/CheckPoint.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/FileDlg2.h"
#include "Dialogs/Logic/Common/UserErrorReport.h"
#include "Dialogs/Prompts/HighScorePromptDlg.h"
#include "Dialogs/Prompts/MyMsgDlg.h"
#include "Dialogs/Prompts/PromptDlg.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "Dialogs/Prompts/RTE_Dlg.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace PromptDlgTests {

namespace {
// The face of a button as drawn in a grab of its window.
QColor FaceIn(const QImage& img, QWidget* pButton)
{
    // Samples the pixel 4 pixels right of the button's left edge, halfway down its height;
    // geometry() is relative to the parent, so the point matches the grab only when the button
    // sits directly in the grabbed window. For example, a button at (10, 20) that is 30 high is
    // sampled at (14, 35).
    return img.pixelColor(pButton->geometry().topLeft() + QPoint(4, pButton->height() / 2));
}

// Lets a window that deleted itself on closing really go.
void FlushDeletes()
{
    // The first pass lets pending closes run and queue their deleteLater; the explicit
    // DeferredDelete send then carries out those deletions, so QPointer checks right after this
    // call see null.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Matches on the handle's pointer, not its text, so two windows with the same text stay apart.
// Returns nullptr while the window is not yet built on the GUI thread, and once it has been
// deleted.
CMyMsgDlg* MessageDlgOf(const std::shared_ptr<CMessageWindow>& pHandle)
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pDlg = qobject_cast<CMyMsgDlg*>(pWidget); pDlg && pDlg->Handle() == pHandle) return pDlg;
    return nullptr;
}
}  // namespace

TEST(MyMsgDlg, TwoWindowsStandAtTheSamePlaceAndEscapeClosesLikeOk)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    // The heat race's end-of-round notice: five lines, one of them long.
    auto pFirst = prompt.ShowMessageWindow(AppContext().GetText(146));
    auto pSecond = prompt.ShowMessageWindow("Line 1\nLine 2\nLine 3\nLine 4\nLine 5");
    // QPointer rather than raw pointers, because both windows delete themselves on closing and the
    // later isNull checks must not touch freed objects.
    QPointer<CMyMsgDlg> pDlg1 = MessageDlgOf(pFirst), pDlg2 = MessageDlgOf(pSecond);
    // Both stand at once, before any event was handled.
    ASSERT_TRUE(pDlg1 && pDlg2);
    EXPECT_TRUE(pDlg1->isVisible());
    EXPECT_TRUE(pDlg2->isVisible());
    EXPECT_FALSE(pDlg1->isModal());
    // Waits for exposure so the frame geometry includes the decoration before the positions are
    // compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg2));
    // Both frames share one top-left corner, so the second window is not shifted away from the
    // first.
    EXPECT_EQ(pDlg1->frameGeometry().topLeft(), QPoint(625, 400));
    EXPECT_EQ(pDlg2->frameGeometry().topLeft(), QPoint(625, 400));
    EXPECT_EQ(pDlg1->size(), pDlg2->size());  // the template's size is kept
    EXPECT_EQ(pDlg2->windowTitle(), QStringLiteral("Brexovant"));  // as the boxes, not the file's name
    // The second stands over the first.
    WaitUntil([&] { return QApplication::activeWindow() == pDlg2; }, 2000, PumpEvents);
    // Checked again after the wait, so a timeout in WaitUntil shows up as a failure here.
    EXPECT_EQ(QApplication::activeWindow(), pDlg2.data());
    // Both texts are shown in full.
    for (CMyMsgDlg* pDlg : {pDlg1.data(), pDlg2.data()}) {
        auto* pText = pDlg->Controls().ItemAs<QLabel>(IDC_MYMSG_TEXT);
        ASSERT_TRUE(pText);
        // heightForWidth at the label's current width is the height its wrapped text needs;
        // needing no more than the label has means no line is clipped.
        EXPECT_LE(pText->heightForWidth(pText->width()), pText->height());
    }
    EXPECT_EQ(pDlg2->GetDlgItemText(IDC_MYMSG_TEXT), "Line 1\nLine 2\nLine 3\nLine 4\nLine 5");
    EXPECT_EQ(pDlg1->GetDlgItemText(IDC_MYMSG_TEXT), AppContext().GetText(146));

    QImage img = pDlg1->grab().toImage();
    ASSERT_TRUE(img.save(ArtifactFile("message-window.png")));
    // Checks the OK button's face colour in the saved grab; the sample point comes from FaceIn.
    EXPECT_EQ(FaceIn(img, pDlg1->GetDlgItem(IDOK)), QColor(204, 255, 204));

    // Escape on the second: it goes, its handle says so, the first stays.
    QTest::keyClick(pDlg2, Qt::Key_Escape);
    // The handle already reports closed right after the key, before the deferred deletion; the
    // dialog pointer only goes null after FlushDeletes.
    EXPECT_TRUE(pSecond->IsClosed());
    FlushDeletes();
    EXPECT_TRUE(pDlg2.isNull());
    // Still closed after deletion, so the handle outlives the window it stood for.
    EXPECT_TRUE(pSecond->IsClosed());
    EXPECT_FALSE(pFirst->IsClosed());
    ASSERT_FALSE(pDlg1.isNull());
    // OK on the first.
    QTest::mouseClick(pDlg1->GetDlgItem(IDOK), Qt::LeftButton);
    FlushDeletes();
    EXPECT_TRUE(pDlg1.isNull());
    EXPECT_TRUE(pFirst->IsClosed());
}

// The failed checkpoint's window: its text, a long path among its lines, is
// shown whole, the window taller than the template where it must be, the OK
// button below the text and inside the window; a text put in it later
// (another failed stint end) is shown whole too.
TEST(MyMsgDlg, TheFailedCheckpointsTextIsShownWholeWithItsLastLine)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    const std::string strPath = "/home/club-evening/Brexovant data of the club/CheckPoint/CheckPointSetup_02.txt";
    // The text comes from CCheckPoint::SlotFaultText with the long path and ENOSPC, so its length
    // and wrapping are those the real fault window gets.
    auto pHandle = prompt.ShowMessageWindow(CCheckPoint::SlotFaultText(strPath, ENOSPC, true, "22:40:59", 2));
    QPointer<CMyMsgDlg> pDlg = MessageDlgOf(pHandle);
    ASSERT_TRUE(pDlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg));
    // Three layout rules are checked: the label is not clipped, OK starts at or below the label's
    // bottom, and OK ends inside the window. An ASSERT failing here leaves only this lambda, not
    // the test.
    const auto expectWhole = [&] {
        auto* pText = pDlg->Controls().ItemAs<QLabel>(IDC_MYMSG_TEXT);
        ASSERT_TRUE(pText);
        EXPECT_LE(pText->heightForWidth(pText->width()), pText->height()) << "the last line is cut off";
        const QRect rcOk = pDlg->GetDlgItem(IDOK)->geometry();
        EXPECT_GE(rcOk.top(), pText->geometry().bottom());
        EXPECT_LE(rcOk.bottom(), pDlg->height());
    };
    expectWhole();
    ASSERT_TRUE(pDlg->grab().toImage().save(ArtifactFile("message-window-checkpoint.png")));
    // The doubled path makes the new text longer than the first one. SetText shows up only after
    // events are handled, so the wait polls the label for up to 10 s.
    pHandle->SetText(CCheckPoint::SlotFaultText(strPath + "/" + strPath, EACCES, false, "", 3));
    WaitUntil([&] { return pDlg->GetDlgItemText(IDC_MYMSG_TEXT).find("writable") != std::string::npos; }, 10000,
              PumpEvents);
    expectWhole();
    // Rejecting closes the window, and the flush deletes it before the fixture ends.
    pDlg->reject();
    FlushDeletes();
}

TEST(MyMsgDlg, OpeningFromAnotherThreadReturnsAtOnceAndItsOwnerCanCloseIt)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    // The GUI thread handles no event while the worker opens the window, so
    // a call that waited for it would not return.
    auto future = std::async(std::launch::async, [&prompt]() { return prompt.ShowMessageWindow("*** End of Q1 ***"); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::shared_ptr<CMessageWindow> pHandle = future.get();
    EXPECT_FALSE(pHandle->IsClosed());
    // The window is built only once this thread pumps events, so it is searched for in a loop.
    WaitUntil([&] { return MessageDlgOf(pHandle) != nullptr; }, 5000, PumpEvents);
    QPointer<CMyMsgDlg> pDlg = MessageDlgOf(pHandle);
    ASSERT_TRUE(pDlg);
    EXPECT_EQ(pDlg->Controls().ItemAs<QLabel>(IDC_MYMSG_TEXT)->text(), "*** End of Q1 ***");

    // The owner replaces its message: the window goes from the worker's call.
    std::thread owner([pHandle]() { pHandle->Close(); });
    owner.join();
    EXPECT_TRUE(pHandle->IsClosed());
    WaitUntil(
        [&] {
            FlushDeletes();
            return pDlg.isNull();
        },
        5000, PumpEvents);
    EXPECT_TRUE(pDlg.isNull());

    // A window its owner closed before it stood is never shown.
    std::shared_ptr<CMessageWindow> pLate;
    // Opening and closing both happen before the GUI thread handles any event, so after the flush
    // no window with this handle exists.
    std::thread worker([&]() {
        pLate = prompt.ShowMessageWindow("never seen");
        pLate->Close();
    });
    worker.join();
    FlushDeletes();
    EXPECT_EQ(MessageDlgOf(pLate), nullptr);
    EXPECT_TRUE(pLate->IsClosed());
}

TEST(PromptDlg, EnterReturnsTheTypedAnswerAndCancelKeepsTheDefault)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    QString strSeenText, strFocusText;
    bool bFocusOnEdit = false;
    QColor clrOk, clrCancel;
    // The callback runs once the prompt shows; PromptText blocks in its modal loop, so the
    // callback records what it sees and answers with keys.
    WhenModalShows<CPromptDlg>([&](CPromptDlg* pDlg) {
        auto* pEdit = pDlg->Controls().ItemAs<QLineEdit>(IDC_PROMPT_ANSWER);
        bFocusOnEdit = pDlg->focusWidget() == pEdit;
        strSeenText = pEdit->text();
        strFocusText = pDlg->Controls().ItemAs<QLabel>(IDC_PROMPT_TEXT)->text();
        EXPECT_EQ(pDlg->windowTitle(), "Diploma");
        EXPECT_EQ(pDlg->GetDlgItemText(IDOK), "OK");
        EXPECT_EQ(pDlg->GetDlgItemText(IDCANCEL), "Cancel");
        QImage img = pDlg->grab().toImage();
        img.save(ArtifactFile("prompt.png"));
        clrOk = FaceIn(img, pDlg->GetDlgItem(IDOK));
        clrCancel = FaceIn(img, pDlg->GetDlgItem(IDCANCEL));
        // Selecting all first makes the typed "12" replace the default "3" rather than being added
        // to it.
        pEdit->selectAll();
        QTest::keyClicks(pEdit, "12");
        QTest::keyClick(pEdit, Qt::Key_Return);
    });
    // Return confirms the dialog, so the typed text comes back wrapped in the optional.
    EXPECT_EQ(prompt.PromptText("Diploma", "Please enter position", "3"), std::optional<std::string>("12"));
    EXPECT_TRUE(bFocusOnEdit);
    EXPECT_EQ(strSeenText, "3");
    EXPECT_EQ(strFocusText, "Please enter position");
    EXPECT_EQ(clrOk, QColor(153, 255, 153));
    EXPECT_EQ(clrCancel, QColor(255, 153, 153));

    // Cancel after typing: nothing comes back, the caller's default stays.
    WhenModalShows<CPromptDlg>([](CPromptDlg* pDlg) {
        QTest::keyClicks(pDlg->GetDlgItem(IDC_PROMPT_ANSWER), "99");
        QTest::mouseClick(pDlg->GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    std::string strPosition = "4";
    // Cancel yields an empty optional even after typing, so the caller's "4" is left untouched.
    if (auto answer = prompt.PromptText("Diploma", "Please enter position", strPosition)) strPosition = *answer;
    EXPECT_EQ(strPosition, "4");
}

TEST(HighScorePromptDlg, ShowsItsTextsAndTheLaneAndReturnsTheName)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    WhenModalShows<CHighScorePromptDlg>([](CHighScorePromptDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "High Score");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_HIGHSCORE_CONGRATULATIONS), "Congratulations on making the high-score list");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_HIGHSCORE_ENTER_NAME), "Please enter your name, tag or initials:");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_HIGHSCORE_LANE), "Lane = 3 (Yellow)");
        EXPECT_EQ(pDlg->GetDlgItemText(IDOK), "OK");
        EXPECT_EQ(pDlg->focusWidget(), pDlg->GetDlgItem(IDC_HIGHSCORE_NAME));
        QImage img = pDlg->grab().toImage();
        img.save(ArtifactFile("highscore-prompt.png"));
        EXPECT_EQ(FaceIn(img, pDlg->GetDlgItem(IDOK)), QColor(153, 255, 153));
        QTest::keyClicks(pDlg->GetDlgItem(IDC_HIGHSCORE_NAME), "AJB");
        QTest::keyClick(pDlg->GetDlgItem(IDC_HIGHSCORE_NAME), Qt::Key_Return);
    });
    // Asked from another thread: shown on the GUI thread, the worker waits.
    std::optional<std::string> name;
    // Atomic because the worker writes it while this thread reads it inside WaitUntil; name is
    // read only after join.
    std::atomic<bool> bDone{false};
    std::thread worker([&]() {
        name = prompt.PromptHighScoreName("Lane = 3 (Yellow)");
        bDone = true;
    });
    // This thread must pump events so that the dialog asked for by the worker can show and be
    // answered; without pumping, the worker would never finish.
    WaitUntil([&] { return bDone.load(); }, 10000, PumpEvents);
    worker.join();
    EXPECT_EQ(name, std::optional<std::string>("AJB"));
}

TEST(RTE_Dlg, ConfirmedWithoutTypingGivesAnEmptyDescriptionAndCancelNothing)
{
    CFoundationFixture fixture;
    CQtUserPrompt prompt;
    WhenModalShows<CRTE_Dlg>([](CRTE_Dlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "RunTime Error - Dialog");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_RTE_PROMPT), "Please enter description...");
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_RTE_DESCRIPTION), "");
        QImage img = pDlg->grab().toImage();
        img.save(ArtifactFile("error-description.png"));
        QTest::mouseClick(pDlg->GetDlgItem(IDOK), Qt::LeftButton);
    });
    // Confirming without typing yields an empty string, not nullopt, so a caller can tell
    // confirming from cancelling.
    EXPECT_EQ(prompt.PromptErrorDescription(), std::optional<std::string>(""));

    // The race setup's request: the whole prompt fits above the field.
    const std::string strPrompt = UserErrorReportPrompt("/home/anna/Brexovant/ErrorReport_260307_090503.txt");
    WhenModalShows<CRTE_Dlg>([strPrompt](CRTE_Dlg* pDlg) {
        EXPECT_EQ(pDlg->GetDlgItemText(IDC_RTE_PROMPT), strPrompt);
        auto* pLabel = pDlg->Controls().ItemAs<QLabel>(IDC_RTE_PROMPT);
        EXPECT_LE(pLabel->heightForWidth(pLabel->width()), pLabel->height());
        pDlg->grab().save(ArtifactFile("error-report-request.png"));
        QTest::keyClicks(pDlg->GetDlgItem(IDC_RTE_DESCRIPTION), "Clock froze");
        // Return in the description field adds a line break instead of confirming, which is why
        // the expected answer is two lines.
        QTest::keyClick(pDlg->GetDlgItem(IDC_RTE_DESCRIPTION), Qt::Key_Return);
        QTest::keyClicks(pDlg->GetDlgItem(IDC_RTE_DESCRIPTION), "after the red flag");
        // Tab leaves the field for OK, where Enter confirms.
        EXPECT_TRUE(QTest::qWaitForWindowActive(pDlg));
        EXPECT_EQ(pDlg->focusWidget(), pDlg->GetDlgItem(IDC_RTE_DESCRIPTION));
        QTest::keyClick(pDlg->GetDlgItem(IDC_RTE_DESCRIPTION), Qt::Key_Tab);
        EXPECT_EQ(pDlg->focusWidget(), pDlg->GetDlgItem(IDOK));
        QTest::keyClick(pDlg->GetDlgItem(IDOK), Qt::Key_Return);
    });
    EXPECT_EQ(prompt.PromptErrorDescription(strPrompt),
              std::optional<std::string>("Clock froze\nafter the red flag"));

    WhenModalShows<CRTE_Dlg>([](CRTE_Dlg* pDlg) {
        QTest::keyClicks(pDlg->GetDlgItem(IDC_RTE_DESCRIPTION), "typed");
        // Escape gives nullopt even though text was typed.
        QTest::keyClick(pDlg, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt.PromptErrorDescription(), std::nullopt);
}

TEST(FileDlg2, ThumbnailCommandShowsPicturesAsLargeIcons)
{
    CTempDir dir;
    // Two pictures of different sizes and formats, each one colour, so an icon's centre pixel
    // shows which picture it came from.
    QImage red(200, 100, QImage::Format_RGB32), blue(80, 80, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(red.save(QString::fromStdString(dir.File("anna.png"))));
    ASSERT_TRUE(blue.save(QString::fromStdString(dir.File("bert.jpg"))));

    CFileDlg2 dlg(FILEDLG_VIEW_THUMBNAILS);
    dlg.setDirectory(QString::fromStdString(dir.Path()));
    dlg.resize(640, 420);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* pList = dlg.findChild<QListView*>("listView");
    ASSERT_TRUE(pList);
    auto* pModel = qobject_cast<QFileSystemModel*>(pList->model());
    ASSERT_TRUE(pModel);
    // QFileSystemModel lists a directory in the background, so the rows are waited for before they
    // are counted.
    WaitUntil([&] { return pModel->rowCount(pList->rootIndex()) == 2; }, 5000, PumpEvents);
    ASSERT_EQ(pModel->rowCount(pList->rootIndex()), 2);
    EXPECT_EQ(pList->viewMode(), QListView::IconMode);
    EXPECT_GE(pList->iconSize().width(), 64);
    // Each picture's icon is the picture itself.
    QSize sizeIcon = pList->iconSize();
    // Thumbnails arrive after the listing; waiting for the red picture's icon to turn red keeps
    // the loop below from checking placeholder icons.
    WaitUntil(
        [&] {
            QModelIndex index = pModel->index(QString::fromStdString(dir.File("anna.png")));
            QIcon icon = pModel->data(index, Qt::DecorationRole).value<QIcon>();
            QImage img = icon.pixmap(sizeIcon).toImage();
            return !img.isNull() && img.pixelColor(img.width() / 2, img.height() / 2) == QColor(255, 0, 0);
        },
        5000, PumpEvents);
    for (const auto& [name, color] : {std::pair{"anna.png", QColor(255, 0, 0)}, std::pair{"bert.jpg", QColor(0, 0, 255)}}) {
        SCOPED_TRACE(name);
        QModelIndex index = pModel->index(QString::fromStdString(dir.File(name)));
        QImage img = pModel->data(index, Qt::DecorationRole).value<QIcon>().pixmap(sizeIcon).toImage();
        ASSERT_FALSE(img.isNull());
        QColor centre = img.pixelColor(img.width() / 2, img.height() / 2);
        // A tolerance of 8 per channel allows for colour shifts from JPEG compression of the blue
        // picture.
        EXPECT_NEAR(centre.red(), color.red(), 8);
        EXPECT_NEAR(centre.green(), color.green(), 8);
        EXPECT_NEAR(centre.blue(), color.blue(), 8);
    }
    QApplication::processEvents();
    ASSERT_TRUE(dlg.grab().save(ArtifactFile("file-dialog-thumbnails.png")));
    dlg.reject();

    // Any other view command: the plain list.
    CFileDlg2 plain(28715);
    plain.setDirectory(QString::fromStdString(dir.Path()));
    plain.show();
    auto* pPlainList = plain.findChild<QListView*>("listView");
    ASSERT_TRUE(pPlainList);
    EXPECT_EQ(pPlainList->viewMode(), QListView::ListMode);
    // Both the inner list view and the dialog's own view mode must be the plain list.
    EXPECT_EQ(plain.viewMode(), QFileDialog::List);
    plain.reject();
}

}  // namespace PromptDlgTests
