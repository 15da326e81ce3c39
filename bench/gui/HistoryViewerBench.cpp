// The history viewer on the day file of a 24-hour race (240,001 lines, 20 MB),
// on the offscreen platform, beside a plain QTableView over a model of the
// same rows, interleaved in one run.
//
// BM_HistoryViewerVsPlainTable: each round opens the file both ways, from the
// file on disk to the window shown with its first events handled, and closes
// it again. Counters: the medians of both, their ratio (viewer / plain), and
// for each the memory above the program's before opening: the peak while it
// opens and stands, and what stays after it closed, before and after the
// heap gives back its free pages (all in MB).
#include "Dialogs/RaceDay/HistoryDlg.h"

#include "BenchDataFolder.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Records/HistoryFileServices.h"
#include "Dialogs/RaceDay/QtHistoryFileServices.h"
#include "ServiceWiring/CoreWiring.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

void WriteDayFile(const std::string& strPath)
{
    std::string strText =
        "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
        "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";
    char szLine[256];
    for (int i = 0; i < 240000; ++i) {
        const int nSecond = static_cast<int>(i * 86400LL / 240000);
        std::snprintf(szLine, sizeof szLine,
                      "20261214\t%02d%02d%02d.%03d\t0\tDriver number %02d\tTeam %02d\t%d\t%d\t%d\t%d\t%d\t4,%03d\t1\t1\t%d"
                      "\t%d,%03d\r\n",
                      nSecond / 3600, nSecond / 60 % 60, nSecond % 60, i % 1000, i % 8, i % 8, i / 8000 + 1,
                      i / 1000 % 8 + 1, i % 8 + 1, i / 8, i, 100 + i % 900, i / 30000 + 1, nSecond, i % 1000);
        strText += szLine;
    }
    std::ofstream(strPath, std::ios::binary) << strText;
}

// Resident and peak memory of the process in kB; the peak starts again from
// the resident memory when asked.
long StatusKb(const char* pszField)
{
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.rfind(pszField, 0) == 0) return std::stol(strLine.substr(std::strlen(pszField)));
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct structOpening
{
    double dMs = 0;
    double dPeakMb = 0;
    double dKeptMb = 0;     // after the heap gave back what it could (malloc_trim)
    double dUntrimmedMb = 0;  // before that
};

// The baseline: the file's lines in a list, a table model over them that
// cuts a line at its tabs when a cell is shown, in a QTableView.
class CPlainRows : public QAbstractTableModel
{
public:
    QStringList lines;
    int rowCount(const QModelIndex&) const override { return static_cast<int>(lines.size()); }
    int columnCount(const QModelIndex&) const override { return 14; }
    QVariant data(const QModelIndex& index, int nRole) const override
    {
        if (nRole != Qt::DisplayRole) return {};
        return lines[index.row()].section(QLatin1Char('\t'), index.column(), index.column());
    }
};

template <class Fn>
structOpening Measure(Fn fnOpen)
{
    malloc_trim(0);
    const long nBefore = StatusKb("VmRSS:");
    ResetPeak();
    const Clock::time_point t0 = Clock::now();
    double dMs = 0;
    fnOpen([&] { dMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); });
    const long nPeak = StatusKb("VmHWM:");
    const long nUntrimmed = StatusKb("VmRSS:");
    malloc_trim(0);
    const long nAfter = StatusKb("VmRSS:");
    return {dMs, (nPeak - nBefore) / 1024.0, (nAfter - nBefore) / 1024.0, (nUntrimmed - nBefore) / 1024.0};
}

structOpening OpenPlain(const std::string& strPath)
{
    return Measure([&](const std::function<void()>& fnShown) {
        QFile file(QString::fromStdString(strPath));
        if (!file.open(QIODevice::ReadOnly)) return;
        auto* pModel = new CPlainRows;
        pModel->lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!pModel->lines.isEmpty() && pModel->lines.last().isEmpty()) pModel->lines.removeLast();
        for (QString& strLine : pModel->lines)
            if (strLine.endsWith(QLatin1Char('\r'))) strLine.chop(1);
        QTableView view;
        view.setModel(pModel);
        view.resize(800, 500);
        view.show();
        QApplication::processEvents();
        fnShown();
        view.close();
        view.setModel(nullptr);
        delete pModel;
    });
}

class CBenchFileServices : public CQtHistoryFileServices
{
public:
    std::string ChooseFile(const std::string&, const std::string&, const std::string&) override { return strChosen; }
    std::string strChosen;
};

structOpening OpenViewer(CHistory& log)
{
    return Measure([&](const std::function<void()>& fnShown) {
        QTimer::singleShot(0, [&] {
            QApplication::processEvents();
            fnShown();
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pDlg = qobject_cast<CHistoryDlg*>(p); pDlg && pDlg->isVisible()) pDlg->reject();
        });
        log.ShowHistoryFile();
    });
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_HistoryViewerVsPlainTable(benchmark::State& state)
{
    const CDataFolder data;
    if (!data.IsValid()) return state.SkipWithError("no temporary folder");
    CStdErrPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    CCoreWiring core(data.Args());
    const std::string strPath = data.Args()[1].substr(5) + "Day.txt";
    WriteDayFile(strPath);
    CBenchFileServices services;
    services.strChosen = strPath;
    CScopedService<CHistoryFileServicesSeam> servicesInstalled(&services);
    CHistory* pLog = CHistory::GetInstance();
    std::vector<double> plainMs, viewerMs, plainPeak, viewerPeak, plainKept, viewerKept, plainUntrimmed,
        viewerUntrimmed;
    for (auto _ : state) {
        // Interleaved: the order alternates so that neither always goes first.
        const bool bPlainFirst = plainMs.size() % 2 == 0;
        structOpening plain, viewer;
        if (bPlainFirst) plain = OpenPlain(strPath);
        viewer = OpenViewer(*pLog);
        if (!bPlainFirst) plain = OpenPlain(strPath);
        plainMs.push_back(plain.dMs), viewerMs.push_back(viewer.dMs);
        plainPeak.push_back(plain.dPeakMb), viewerPeak.push_back(viewer.dPeakMb);
        plainKept.push_back(plain.dKeptMb), viewerKept.push_back(viewer.dKeptMb);
        plainUntrimmed.push_back(plain.dUntrimmedMb), viewerUntrimmed.push_back(viewer.dUntrimmedMb);
    }
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["viewer_ms"] = Median(viewerMs);
    state.counters["ratio"] = Median(viewerMs) / std::max(Median(plainMs), 1e-9);
    state.counters["plain_peak_MB"] = Median(plainPeak);
    state.counters["viewer_peak_MB"] = Median(viewerPeak);
    state.counters["plain_kept_MB"] = Median(plainKept);
    state.counters["viewer_kept_MB"] = Median(viewerKept);
    state.counters["plain_kept_untrimmed_MB"] = Median(plainUntrimmed);
    state.counters["viewer_kept_untrimmed_MB"] = Median(viewerUntrimmed);
}
BENCHMARK(BM_HistoryViewerVsPlainTable)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
