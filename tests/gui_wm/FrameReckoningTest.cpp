// The frame a window not yet shown is reckoned with, under a real window
// manager: the one a window of the program at its own size has, never the
// thinner one the window manager gives a maximised window (no borders), or a
// dialog placed at the screen's edge would stand past it.
#include "PrivateDesktop.h"

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"

#include <QDialog>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

TEST(FrameReckoningUnderAWindowManager, AMaximisedWindowsFrameIsNotTheOneAnotherIsReckonedWith)
{
    REQUIRE_DESKTOP();
    FrameReckoning().Forget();
    QWidget main;
    main.resize(400, 300);
    main.showMaximized();
    ASSERT_TRUE(WaitFramed(main));
    ASSERT_TRUE(WaitUntil([&] { return main.isMaximized(); }, 5000, PumpEvents));
    ASSERT_TRUE(WaitPlacedByTheWindowManager(main));
    // The maximised window is reckoned with its own frame.
    const QMargins maximisedFrame = main.windowHandle()->frameMargins();
    EXPECT_EQ(ReckonedFrameMargins(&main), maximisedFrame);

    QDialog shown;
    shown.resize(300, 200);
    shown.show();
    ASSERT_TRUE(WaitFramed(shown));
    const QMargins plainFrame = shown.windowHandle()->frameMargins();
    ASSERT_NE(plainFrame, maximisedFrame) << "this window manager frames a maximised window as any other";
    // A dialog about to be placed is reckoned with the frame of a window at
    // its own size, though the maximised one told its frame first.
    QDialog next;
    EXPECT_EQ(ReckonedFrameMargins(&next), plainFrame);
    FrameReckoning().Forget();
}
