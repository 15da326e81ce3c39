// The "unexpected reset" box of the lap-timer link as the race director sees
// it: a real pseudo-terminal plays a device that keeps restarting, the boxes
// are real windows.
#include "CoreCode/Records/HistoryLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Prompts/QtUserPrompt.h"
#include "PtyDevice.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace ResetBoxTests {

namespace {
const QString kReset = "Unexpected Chronzet reset";

class CCountingHistory : public IHistoryLog
{
public:
    void WriteEvent(const std::string&, double) override { ++nEvents; }
    std::atomic<int> nEvents{0};
};

std::vector<QMessageBox*> OpenResetBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pBox = qobject_cast<QMessageBox*>(w); pBox && pBox->isVisible() && pBox->text() == kReset)
            boxes.push_back(pBox);
    return boxes;
}

// Lets the GUI thread show what the reader handed it until nEvents resets were seen.
bool RunUntil(const CCountingHistory& history, int nEvents)
{
    WaitUntil([&] { return history.nEvents.load() >= nEvents; }, 10000, PumpEvents);
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return history.nEvents.load() == nEvents;
}

// The reset boxes once the GUI thread has shown what was handed to it (at most 5 s).
std::vector<QMessageBox*> ShownResetBoxes()
{
    WaitUntil([] { return !OpenResetBoxes().empty(); }, 5000, PumpEvents);
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return OpenResetBoxes();
}

void CloseAll(const std::vector<QMessageBox*>& boxes)
{
    for (QMessageBox* pBox : boxes) pBox->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}
}  // namespace

TEST(ResetBox, ADeviceSendingTwoHundredBootLinesLeavesOneBoxOpen)
{
    CFoundationFixture f;
    CQtUserPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CCountingHistory history;
    CScopedService<CHistoryLogSeam> historyLogInstalled(&history);
    CProgramSettings store(f.m_dir.File("Brexovant.ini"));
    g_pSettings = &store;
    {
        CPtyDevice device;
        ASSERT_TRUE(device.IsValid());
        device.StartAnswering("> ChronzetII - 2.3\n");
        g_pSettings->COM_A.Set(device.SlavePath());
        structLane lanes[LANE_RECORD_COUNT];
        ASSERT_TRUE(CChronzet::GetInstance()->Open(lanes, true));

        std::string strBoots;
        for (int i = 0; i < 200; ++i) strBoots += "> ChronzetII - 2.3\n";
        ASSERT_TRUE(device.Send(strBoots));
        EXPECT_TRUE(RunUntil(history, 200));
        auto boxes = ShownResetBoxes();
        EXPECT_EQ(boxes.size(), 1u);

        // Closed by the director, the next restart shows a box again.
        CloseAll(boxes);
        ASSERT_TRUE(OpenResetBoxes().empty());
        ASSERT_TRUE(device.Send("> ChronzetII - 2.3\n"));
        EXPECT_TRUE(RunUntil(history, 201));
        boxes = ShownResetBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        CloseAll(boxes);
        CChronzet::DestroyInstance();
    }
    CWatch::DestroyInstance();
    g_pSettings = nullptr;
}

}  // namespace ResetBoxTests
