// A lap from the lap timer's byte to the repainted lane field, on the real
// main window (offscreen platform) with the device played on a
// pseudo-terminal.
//
// BM_LapToLaneField times three ways in one run, interleaved lap by lap in a
// shuffled order, each lap sent at a random point between two ticks:
// - bare: a plain Qt window that reads a second pseudo-terminal with a socket
//   notifier and shows a count in a label: what any Qt program needs;
// - arrival: the program, laps taken in as they arrive;
// - tick: the program with laps left to the 50 ms tick.
// The counters are the medians and 99th percentiles of each and the
// program's extra over the bare window (program minus bare).
#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "../../tests/support/Peers/PtyDevice.h"
#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Singletons/Chronzet.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Include/LargeField.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "bench/Quantile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QSocketNotifier>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Notes when a widget was last painted (after its paint is done).
class CPaintClock : public QObject
{
public:
    explicit CPaintClock(QWidget* pWidget) : m_pWidget(pWidget) { pWidget->installEventFilter(this); }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject != m_pWidget || pEvent->type() != QEvent::Paint || m_bInside) return false;
        m_bInside = true;
        static_cast<QObject*>(m_pWidget)->event(pEvent);  // the paint itself
        m_bInside = false;
        nPainted = NowNs();
        return true;
    }
    int64_t nPainted = 0;

private:
    QWidget* m_pWidget;
    bool m_bInside = false;
};

// Runs the event loop until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& condition, int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        const qint64 nLeft = nMilliseconds - clock.elapsed();
        if (nLeft <= 0) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(std::min<qint64>(nLeft, 5)));
    }
    return true;
}

// The bare window: a label that counts the device's six-byte reports.
class CBareWindow
{
public:
    CBareWindow()
    {
        m_fd = ::open(m_device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0) return;
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
        m_label.setText("0");
        m_label.resize(200, 80);
        m_label.show();
        m_pNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[256];
            ssize_t n = 0;
            while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) m_nBytes += static_cast<size_t>(n);
            m_label.setText(QString::number(m_nBytes / 6));
        });
        m_pClock = std::make_unique<CPaintClock>(&m_label);
    }
    ~CBareWindow()
    {
        m_pNotifier.reset();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool IsValid() const { return m_fd >= 0; }
    CPtyDevice& Device() { return m_device; }
    int64_t Painted() const { return m_pClock->nPainted; }

private:
    CPtyDevice m_device;
    int m_fd = -1;
    size_t m_nBytes = 0;
    QLabel m_label;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::unique_ptr<CPaintClock> m_pClock;
};

void BM_LapToLaneField(benchmark::State& state)
{
    CStdErrPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CPtyDevice device;
    CBareWindow bare;
    CDataFolder data;
    if (!device.IsValid() || !bare.IsValid() || !data.IsValid()) {
        state.SkipWithError("no pseudo-terminal or temporary folder");
        return;
    }
    device.StartAnswering("> ChronzetII - 2.3\n");
    const std::string strPath = data.Args()[1].substr(5);
    if (FILE* pFile = std::fopen((strPath + "Brexovant.ini").c_str(), "wb")) {
        // The glow never ends here, so the laps field is painted for laps only.
        const std::string strIni = "[PgmSetup]\r\nCOM_A=" + device.SlavePath() +
                                   "\r\n[TrkSetup]\r\nNumberOfLanes=2\r\nGlowTime=1000000\r\n[Options]\r\n"
                                   "MinLapTime=0.05\r\nStintTime=36000\r\n";
        std::fputs(strIni.c_str(), pFile);
        std::fclose(pFile);
    }
    CScopedHook<CRaceFormatFactoryHook> baseFormat([](int) { return new CRaceManagerBase(); });
    std::array<std::vector<double>, 3> samples;  // bare, arrival, tick
    {
        auto pDlg = std::make_unique<CBrexovantDlg>(data.Args());
        pDlg->OnInitDialog();
        pDlg->show();
        CEngine& engine = pDlg->Engine();
        engine.SetRaceType(eRaceTypeFreePractice);
        auto* pField = dynamic_cast<CLargeField*>(pDlg->GetDlgItem(MainLaneIds(0).nLaps));
        auto* pStart = qobject_cast<QAbstractButton*>(pDlg->GetDlgItem(IDC_START));
        if (!pField || !pStart || !RunUntil([] { return CChronzet::GetInstance()->IsReading(); }, 5000)) {
            state.SkipWithError("no lane field, start button or lap timer");
            pDlg.reset();
            return;
        }
        CPaintClock fieldClock(pField);
        pStart->click();
        RunUntil([&] { return engine.GetRaceState() == eRaceStateRacing; }, 10000);
        uint32_t nDevice = static_cast<uint32_t>(engine.m_lanes[0].dPreviousDetection * 1000.0) + 1000;
        device.Send(CPtyDevice::Report('1', nDevice));  // the first passing after go starts the first lap
        RunUntil([] { return false; }, 500);

        std::mt19937 random(89);
        std::uniform_int_distribution<int> phase(0, MAIN_TICK_MS - 1);
        std::array<int, 3> order = {0, 1, 2};
        bool bFailed = false;
        for (auto _ : state) {
            std::shuffle(order.begin(), order.end(), random);
            for (int nWay : order) {
                // The field quiet (the last lap's roll-in done), then a random point between ticks.
                RunUntil([&] { return NowNs() - std::max(fieldClock.nPainted, bare.Painted()) > 120'000'000; },
                         2000);
                RunUntil([] { return false; }, phase(random));
                pDlg->TakeLapsOnArrival(nWay == 1);
                const int64_t nBefore = nWay == 0 ? bare.Painted() : fieldClock.nPainted;
                const int64_t nSent = NowNs();
                if (nWay == 0) {
                    bare.Device().Send(CPtyDevice::Report('1', 0));
                } else {
                    nDevice += 4000;
                    device.Send(CPtyDevice::Report('1', nDevice));
                }
                const bool bShown = RunUntil(
                    [&] { return (nWay == 0 ? bare.Painted() : fieldClock.nPainted) != nBefore; }, 2000);
                if (!bShown) {
                    bFailed = true;
                    break;
                }
                const int64_t nAt = nWay == 0 ? bare.Painted() : fieldClock.nPainted;
                samples[static_cast<size_t>(nWay)].push_back(static_cast<double>(nAt - nSent) / 1e6);
            }
            if (bFailed) {
                state.SkipWithError("a lap did not reach the field");
                break;
            }
        }
        pDlg->TakeLapsOnArrival(true);
        pDlg.reset();
    }
    device.StopAnswering();
    const char* arrNames[] = {"bare", "arrival", "tick"};
    for (size_t i = 0; i < samples.size(); ++i) {
        state.counters[std::string(arrNames[i]) + "_p50_ms"] = Quantile(samples[i], 0.50);
        state.counters[std::string(arrNames[i]) + "_p99_ms"] = Quantile(samples[i], 0.99);
    }
    for (size_t i = 1; i < samples.size(); ++i) {
        state.counters[std::string(arrNames[i]) + "_extra_p50_ms"] =
            Quantile(samples[i], 0.50) - Quantile(samples[0], 0.50);
        state.counters[std::string(arrNames[i]) + "_extra_p99_ms"] =
            Quantile(samples[i], 0.99) - Quantile(samples[0], 0.99);
    }
}
BENCHMARK(BM_LapToLaneField)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
