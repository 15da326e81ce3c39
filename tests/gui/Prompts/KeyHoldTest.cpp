// Keys held for a window on its way to having them: once that window has
// closed, nothing is held any more, so the keys typed next reach the window
// they are typed in at once (not only after the hold's time runs out).
#include "Dialogs/Prompts/KeyHold.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace KeyHoldTests {

TEST(KeyHold, AWindowThatClosedHoldsTheKeysNoLonger)
{
    auto pTarget = std::make_unique<QWidget>();
    pTarget->show();
    QLineEdit edit;
    edit.show();
    CKeyHold::Start(pTarget.get(), 60000);
    QTest::keyClicks(&edit, "a");
    EXPECT_EQ(edit.text(), "");  // held for the target
    EXPECT_TRUE(CKeyHold::IsHolding());

    pTarget.reset();
    QTest::keyClicks(&edit, "b");
    // What was held for the closed window is dropped, not given to another.
    EXPECT_EQ(edit.text(), "b");
    EXPECT_FALSE(CKeyHold::IsHolding());
    CKeyHold::Stop();
}

}  // namespace KeyHoldTests
