// List printing and the history viewer, on the offscreen platform.
//
// BM_LayoutListPages: laying out 350 rows of 6 columns on a landscape A4
// page at 1200 dots per inch with the printer's own text metrics, widths
// fitted to the texts (the most measuring a print does). Goal: under 100 ms.
//
// BM_OpenHistoryViewer: a 70,000-line history file read, turned into cells,
// put into the viewer and the window shown with its first events handled.
// Goal: under 2 s.
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/PrintListCtrl.h"
#include "Dialogs/RaceDay/HistoryDlg.h"
#include "bench/BenchTemp.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Records/HistoryViewer.h"
#include "Dialogs/Common/QtPrintMetrics.h"

#include <QApplication>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Fills the list once outside the timed loop, so each iteration times only the page layout. The
// printer settings are also fixed before the loop, and only the metrics object is rebuilt each
// time.
void BM_LayoutListPages(benchmark::State& state)
{
    CReportList list;
    const char* headings[] = {"Lane", "Drivers name                  ", "Laps", "Totlaps", "Best time", "Predicted"};
    for (int c = 0; c < 6; ++c) list.InsertColumnAutoWidth(headings[c], c);
    // Lanes cycle through 1 to 8 and laps through 20 to 26, and the driver names grow longer, so
    // column widths vary from row to row. For example, row 9 gives "2-Red", "Driver number 10", 22
    // and 109.5.
    for (int r = 0; r < 350; ++r) {
        list.PutItemText(r, 0, std::to_string(r % 8 + 1) + "-Red");
        list.PutItemText(r, 1, "Driver number " + std::to_string(r + 1));
        list.PutItemInt(r, 2, 20 + r % 7);
        list.PutItemReal(r, 3, 100.5 + r);
        list.PutItemText(r, 4, "4.321");
        list.PutItemReal(r, 5, 150.25);
    }
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the printer's text metrics be used without any installed printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    CPrintListLayout layout;
    layout.SetFitColumns(true);
    layout.SetTitleFontSize(20);
    layout.SetListFontSize(16);
    // Declared outside the loop so that the count from the last layout is reported. It stays 0 if
    // the loop never runs.
    size_t nPages = 0;
    for (auto _ : state) {
        CQtPrintMetrics metrics(&printer);  // fonts measured afresh each time
        nPages = layout.LayoutPages(list, "Intermediate", PrintDeviceOf(printer), metrics).size();
        benchmark::DoNotOptimize(nPages);
    }
    state.counters["pages"] = static_cast<double>(nPages);
}
BENCHMARK(BM_LayoutListPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the history file once, untimed. Each iteration then times the read, the split into cells,
// filling the viewer and showing it.
void BM_OpenHistoryViewer(benchmark::State& state)
{
    std::string strDirTemplate = BenchTempTemplate("brexovant-bench-XXXXXX");
    // mkdtemp rewrites the XXXXXX in this buffer in place, so the string must stay alive while
    // szDir is in use.
    char* szDir = strDirTemplate.data();
    if (!::mkdtemp(szDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string strFolder = std::string(szDir) + "/";
    CDefaultAppContext context(strFolder);
    // Installs the context so that the program's folder is the temporary one for as long as this
    // scope lasts.
    CScopedService<CAppContextSeam> appContextInstalled(&context);
    CStdErrPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    std::string strText =
        "Date          \tTime              \tType\tDriver                             \tComment\tHeat\tStint\tLane\t"
        "Laps  \tTotlaps\tLapTime\tValid\tRound\tRaceId\tHW Timestamp\r\n";
    // Each line has the heading's 15 tab-separated fields. For example, i = 17 gives "Driver 17",
    // lane 2 and laps 2.
    for (int i = 1; i <= 70000; ++i)
        strText += "20260514\t210411.123\t0\tDriver " + std::to_string(i % 40) + "\t\t1\t1\t" +
                   std::to_string(i % 8 + 1) + "\t" + std::to_string(i / 8) + "\t" + std::to_string(i / 8) +
                   "\t4.567\t1\t1\t7\t123.457\r\n";
    const std::string strPath = strFolder + "History260514.txt";
    // If the file can't be written, the first read in the loop fails and the run is skipped with
    // an error.
    if (FILE* pFile = std::fopen(strPath.c_str(), "wb")) {
        std::fwrite(strText.data(), 1, strText.size(), pFile);
        std::fclose(pFile);
    }
    for (auto _ : state) {
        std::string strRead;
        CTextFile file;
        if (!file.Open(strPath, CTextFile::modeRead) || !file.ReadAll(strRead)) {
            state.SkipWithError("history file not readable");
            break;
        }
        CHistoryDlg dlg;
        dlg.AddTitle(strPath);
        for (const structHistoryColumn& c : HistoryViewerColumns())
            dlg.AddColumn(c.nColumn, c.strHeading, c.nFlags, c.nWidth);
        ForEachHistoryCell(strRead, true,
                           [&dlg](int nRow, int nColumn, const std::string& strCell) { dlg.AddItem(nRow, nColumn, strCell); });
        dlg.OnInitDialog();
        dlg.show();
        // Handles the events that the show queued, so the first layout and paint fall inside the
        // timing.
        QApplication::processEvents();
        benchmark::DoNotOptimize(dlg.List()->GetItemCount());
        // Keeps the hide out of the measured time.
        state.PauseTiming();
        dlg.hide();
        state.ResumeTiming();
    }
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(strFolder, ec);
}
BENCHMARK(BM_OpenHistoryViewer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}  // namespace
