// The single-shot Qt timer that carries the main tick, on the offscreen
// platform with the real event loop.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/MainWindow/MainTickTimer.h"
#include "MainTickFakes.h"
#include "Platform/TimeAndThreads/MillisecondTimer.h"
#include "ServiceWiring/CoreWiring.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace MainTickTimerTests {

namespace {
void RunEventLoop(int nMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

class MainTickTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = std::make_unique<CCoreWiring>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        m_pEngine = &m_pCore->Engine();
        m_pTick = std::make_unique<CMainTick>(*m_pEngine, m_view, m_core, m_services, m_timer);
        m_timer.SetHandler([this](unsigned nHandle) { m_pTick->OnTimer(nHandle); });
    }
    void TearDown() override
    {
        m_pTick.reset();
        m_pEngine = nullptr;
        m_pCore.reset();
    }
    CScopedHook<CMillisecondTimerFactoryHook> m_manualClock{[] { return std::make_unique<CManualMillisecondTimer>(); }};
    CTempDir m_data;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    std::unique_ptr<CCoreWiring> m_pCore;
    CEngine* m_pEngine = nullptr;
    CFakeTickView m_view;
    CFakeTickCore m_core;
    CFakeTickServices m_services;
    CMainTickTimer m_timer;
    std::unique_ptr<CMainTick> m_pTick;
};
}  // namespace

// Ticks come about every 50 ms under timer 1025, each killed and armed again.
TEST_F(MainTickTimerTest, TicksEveryFiftyMilliseconds)
{
    m_pTick->StartTimer();
    EXPECT_TRUE(m_timer.IsArmed());
    EXPECT_EQ(m_timer.GetId(), 1025);
    RunEventLoop(520);
    // Ten periods; generous bounds for a loaded machine.
    EXPECT_GE(m_core.nPolls, 3);
    EXPECT_LE(m_core.nPolls, 11);
    EXPECT_EQ(m_core.nPolls, m_services.nScoreboardTicks);
    EXPECT_TRUE(m_timer.IsArmed());
}

// A slow tick stretches the period: no tick queues behind it, none overlaps.
TEST_F(MainTickTimerTest, SlowTickDoesNotPileUp)
{
    int nDepth = 0, nMaxDepth = 0;
    m_core.onPoll = [&] {
        ++nDepth;
        nMaxDepth = std::max(nMaxDepth, nDepth);
        EXPECT_FALSE(m_timer.IsArmed());  // killed while the tick runs
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        QCoreApplication::processEvents();
        --nDepth;
    };
    m_pTick->StartTimer();
    QElapsedTimer clock;
    clock.start();
    RunEventLoop(700);
    const qint64 nElapsed = clock.elapsed();
    EXPECT_EQ(nMaxDepth, 1);
    EXPECT_GE(m_core.nPolls, 1);
    // Each tick takes 120 ms plus a 50 ms period at least.
    EXPECT_LE(m_core.nPolls, nElapsed / 170 + 1);
}

// Killing the armed timer stops the ticks; a stale handle is ignored.
TEST_F(MainTickTimerTest, KillStopsTheTicks)
{
    const unsigned nHandle = m_timer.SetTimer(1025, 30);
    m_timer.KillTimer(nHandle + 1);
    EXPECT_TRUE(m_timer.IsArmed());
    m_timer.KillTimer(nHandle);
    EXPECT_FALSE(m_timer.IsArmed());
    RunEventLoop(120);
    EXPECT_EQ(m_core.nPolls, 0);
}

}  // namespace MainTickTimerTests
