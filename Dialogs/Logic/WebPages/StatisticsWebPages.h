// The statistics window's published pages: the grid as it stands on screen
// (rows in their order, texts, colours, bold and italic, widths) written as an
// HTML table, the race-development view with its line graph on a canvas, the
// page's file name, its line in the result index and the text below the
// table; one page by hand after the logon prompt, or the fixed batch of pages
// of the automatic run with the upload queue held until the whole batch is
// queued.
//
// Outside texts (driver names, comments, classes, the event) are escaped
// where they meet markup: HTML references in the table, script-string
// escapes in the graph. The finished page carries every non-ASCII character
// as a numeric reference.
//
// GUI thread only.
#pragma once

#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"
#include "Dialogs/Logic/Results/StatisticsDlgServices.h"

#include <string>

class CStatisticsWebPages : public IStatisticsDlgServices
{
public:
    // ---- the seam of the statistics window
    void AutoToWeb(CStatisticsDlgLogic& dlg) override { OnBnClickedStatsAutoToWeb(dlg); }
    void ManualSaveToWeb(CStatisticsDlgLogic& dlg) override { OnBnClickedStatManualSaveToWEB(dlg); }

    // "Stats%05d_%s%s_Round-%d_Heat-%d.htm", with a leading "_" when
    // automatic publishing is off.
    static std::string GenerateFileName(const CStatisticsDlgLogic& dlg);
    // The line in the result index, also the heading above the table.
    static std::string GenerateIndexName(const CStatisticsDlgLogic& dlg);
    // The explanation below the table (dictionary markup).
    static std::string GenerateTrailerText(const CStatisticsDlgLogic& dlg);
    // The whole page.
    static std::string GridToHTML(CStatisticsDlgLogic& dlg, const std::string& strFileName,
                                  const std::string& strIndexText, const std::string& strTrailer);
    // The canvas and its script (race-development view).
    static std::string GridToGraph(CStatisticsDlgLogic& dlg);
    // Builds the page, writes it into the statistics folder of the year in the
    // local mirror and queues its upload when bUpload (the batch asks for it
    // when automatic publishing is on, the page by hand always). The page
    // always goes to that folder; strRemoteFolder is not used.
    static void GridToWEB(CStatisticsDlgLogic& dlg, const std::string& strRemoteFolder, const std::string& strFileName,
                          const std::string& strIndexText, const std::string& strTrailer, bool bUpload);
    // The current view as one page of the batch, with its index entry when
    // automatic publishing is on and the opener did not ask for no index.
    static void SaveOneWEBPage(CStatisticsDlgLogic& dlg, int nSpacing, bool bUpload);
    // "As WEB page": the logon prompt, then the page and its index entry,
    // both sent whatever automatic publishing says.
    static void OnBnClickedStatManualSaveToWEB(CStatisticsDlgLogic& dlg);
    // "Auto WEB": race development and actual/potential (race duration
    // styles 0 and 3), lap times, laps or results; each overall, with the
    // dialog's heat filter. Source and direction are restored afterwards.
    static void OnBnClickedStatsAutoToWeb(CStatisticsDlgLogic& dlg);

    // The graph's stroke colour of a row.
    static const char* StrokeColour(int nRow);
    // The placement in a stint cell: the leading digits between the first
    // "[" and the first "]" (0 when there are none or a bracket is missing).
    static int Placement(const std::string& strCell);
};
