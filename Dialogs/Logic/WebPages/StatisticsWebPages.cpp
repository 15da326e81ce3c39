#include "Dialogs/Logic/WebPages/StatisticsWebPages.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Dialogs/Logic/WebPages/FTPPromptRunner.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Files/TextCodec.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/Publish.h"

#include <algorithm>
#include <ctime>

namespace {

std::string FillText(const std::string& strText, int x, int y)
{
    return CUtil::FormatC("ctx.fillText(\"%s\",%d,%d);\r\n", CUtil::ScriptStringEscape(strText).c_str(), x, y);
}

// Holds the upload queue while a batch of pages is queued; released however
// the batch ends.
class CUploadQueueHold
{
public:
    CUploadQueueHold() : m_pQueue(CFTPProcessor::GetInstance())
    {
        if (m_pQueue) m_pQueue->bReady = false;
    }
    ~CUploadQueueHold()
    {
        if (m_pQueue) m_pQueue->bReady = true;
    }
    CUploadQueueHold(const CUploadQueueHold&) = delete;
    CUploadQueueHold& operator=(const CUploadQueueHold&) = delete;

private:
    CFTPProcessor* m_pQueue;
};

// Puts the view back as the user left it, however the batch ends.
class CViewRestore
{
public:
    explicit CViewRestore(CStatisticsDlgLogic& dlg)
        : m_dlg(dlg), m_nSource(dlg.GetSource()), m_nDirection(dlg.GetDirection())
    {
    }
    ~CViewRestore() { m_dlg.ShowView(m_nSource, m_nDirection); }
    CViewRestore(const CViewRestore&) = delete;
    CViewRestore& operator=(const CViewRestore&) = delete;

private:
    CStatisticsDlgLogic& m_dlg;
    int m_nSource;
    int m_nDirection;
};

constexpr const char* kStrokeColours[16] = {"bisque", "red",     "black", "blue",  "yellow", "green",
                                            "purple", "white",   "maroon", "fuchsia", "lime",  "olive",
                                            "navy",   "orange",  "aqua",  "darkgreen"};
}  // namespace

const char* CStatisticsWebPages::StrokeColour(int nRow) { return kStrokeColours[((nRow % 16) + 16) % 16]; }

int CStatisticsWebPages::Placement(const std::string& strCell)
{
    const size_t nOpen = strCell.find('[');
    const size_t nClose = strCell.find(']');
    if (nOpen == std::string::npos || nClose == std::string::npos || nClose < nOpen) return 0;
    int nValue = 0;
    for (size_t i = nOpen + 1; i < nClose && strCell[i] >= '0' && strCell[i] <= '9'; ++i) {
        nValue = nValue * 10 + (strCell[i] - '0');
        if (nValue > 100000) return 100000;  // far beyond any field: held there
    }
    return nValue;
}

// ---------------------------------------------------------------- names and texts

std::string CStatisticsWebPages::GenerateFileName(const CStatisticsDlgLogic& dlg)
{
    static const char* const kSourceWords[4] = {"Time", "Laps", "Percent", "Position"};
    static const char* const kDirectionWords[3] = {"Overall", "Personal", ""};
    const int nSource = dlg.GetSource();
    const int nDirection = dlg.GetDirection();
    const char* pszSource = nSource >= 0 && nSource < 4 ? kSourceWords[nSource] : "";
    const char* pszDirection = nSource != CStatisticsDlgLogic::eSourceDevelopment && nDirection >= 0 && nDirection < 3
                                   ? kDirectionWords[nDirection]
                                   : "";
    // The heat the page holds, as its index line names it; a page of all
    // heats says so, and never takes the name of heat 1's page.
    const int nHeat = dlg.GetHeatFilter();
    const std::string strHeat = nHeat > 0 ? std::to_string(nHeat) : "All";
    const std::string strName =
        CUtil::FormatC("Stats%05d_%s%s_Round-%d_Heat-%s.htm", static_cast<int>(g_pSettings->RaceNumber.Get()),
                       pszSource, pszDirection, static_cast<int>(g_pSettings->Round.Get()), strHeat.c_str());
    return CPublish::IsAutoPublishOn() ? strName : "_" + strName;
}

std::string CStatisticsWebPages::GenerateIndexName(const CStatisticsDlgLogic& dlg)
{
    // 1. The race time stamp, its date as the windows show one.
    const std::string strTime =
        CUtil::FormatDateAndTime(static_cast<std::time_t>(g_pEngine ? g_pEngine->m_nStartTime : 0));
    // 2. and 3. Round and heat.
    std::string strRound;
    if (g_pSettings->Round.Get() > 1)
        strRound = CUtil::FormatC("%s %d", AppContext().GetText(197).c_str(), g_pEngine ? g_pEngine->GetRound() : 0);
    std::string strHeat;
    if (dlg.GetHeatFilter() != 0) strHeat = CUtil::FormatC("%s %d", AppContext().GetText(190).c_str(), dlg.GetHeatFilter());
    // 4. The source.
    std::string strSource;
    switch (dlg.GetSource()) {
    case CStatisticsDlgLogic::eSourceLapTime: strSource = AppContext().GetText(21); break;
    case CStatisticsDlgLogic::eSourceLaps: strSource = EveryLaneDrivesTheLaps() ? AppContext().GetText(55) : AppContext().GetText(19); break;
    case CStatisticsDlgLogic::eSourcePotential: strSource = AppContext().GetText(407); break;
    case CStatisticsDlgLogic::eSourceDevelopment: strSource = AppContext().GetText(529); break;
    default: break;
    }
    // 5. The direction of the lane views.
    std::string strDirection;
    if (dlg.GetSource() >= CStatisticsDlgLogic::eSourceLapTime && dlg.GetSource() <= CStatisticsDlgLogic::eSourcePotential) {
        if (dlg.GetDirection() == CStatisticsDlgLogic::eDirectionOverall) strDirection = AppContext().GetText(374);
        if (dlg.GetDirection() == CStatisticsDlgLogic::eDirectionPersonal) strDirection = AppContext().GetText(375);
    }
    // 6. The line; a part that is empty is left out with its separator.
    const std::string strView = CUtil::JoinNonEmpty({strSource, strDirection}, " / ");
    return AppContext().GetText(370) + ": " +
           CUtil::JoinNonEmpty({strTime, g_pSettings->Event.Get(), strRound, strHeat, strView,
                                g_pSettings->RaceClass.Get(),
                                g_pEngine ? g_pEngine->GetRaceTypeAndDurationXlateText() : std::string()},
                               " - ");
}

std::string CStatisticsWebPages::GenerateTrailerText(const CStatisticsDlgLogic& dlg)
{
    switch (dlg.GetSource()) {
    case CStatisticsDlgLogic::eSourceLaps: {
        const int nSections = static_cast<int>(g_pSettings->TrackSections.Get());
        std::string strText =
            CUtil::FormatC("%s%d%s%d%s", AppContext().GetText(797).c_str(), nSections - 1, AppContext().GetText(798).c_str(), nSections, AppContext().GetText(799).c_str());
        const int nStartLine = g_pEngine ? g_pEngine->GetStartLinePos() : 0;
        if (nStartLine != 0)
            strText += CUtil::FormatC("%s %d, %s %s %s", AppContext().GetText(809).c_str(), nStartLine, AppContext().GetText(810).c_str(),
                                      g_pEngine->GetStartLineSectionText().c_str(), AppContext().GetText(811).c_str());
        return strText;
    }
    case CStatisticsDlgLogic::eSourcePotential:
        return CLinkRole::GetInstance()->IsConvertToPoints() ? AppContext().GetText(657) : AppContext().GetText(508);
    case CStatisticsDlgLogic::eSourceDevelopment: return AppContext().GetText(530);
    default: return std::string();
    }
}

// ---------------------------------------------------------------- the page

std::string CStatisticsWebPages::GridToHTML(CStatisticsDlgLogic& dlg, const std::string& strFileName,
                                            const std::string& strIndexText, const std::string& strTrailer)
{
    const CStatGrid& grid = dlg.GetGrid();
    const int nDriverColumn = dlg.PhysCol(CStatisticsDlgLogic::eColDriver);
    std::string strPage;
    strPage.reserve(static_cast<size_t>(grid.GetRowCount()) * static_cast<size_t>(grid.GetColumnCount()) * 110 + 4096);
    // 1. to 5. The head, the logo and the share button.
    strPage += "<html>\r\n<head>\r\n</head>\r\n<body bgColor=\"" + HtmlColour(CLR_STAT_GRID_BACK) + "\">\r\n";
    strPage += CPublish::ReadSnippet("facebookScript.txt");
    strPage += "\r\n<center><img src=\"../../YourLogo.png\" border=\"0\"></center>\r\n<p><center>\r\n";
    std::string strButton = CPublish::ReadSnippet("facebookButtonStatistics.txt");
    CUtil::ReplaceAll(strButton, "[FILENAMEONLY]", strFileName);
    strPage += strButton;
    strPage += "\r\n</center></p>\r\n<table align=\"center\">\r\n<tbody>\r\n";
    // 6. The index line as the heading.
    if (!strIndexText.empty())
        strPage += "<center><b><p>" + CUtil::HtmlEscapeText(strIndexText) + "</p></b></center><br />\r\n";
    // 7. Every row of the grid, the headings and the summary row included.
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        strPage += "<tr bgColor=\"#999999\">\r\n";
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            const structStatCell& cell = grid.Cell(r, c);
            COLORREF clrBack = cell.clrBack;
            if (clrBack == CLR_STAT_DEFAULT) clrBack = grid.IsFixed(r) ? CLR_STAT_FIXED_DEFAULT : RGB(255, 255, 255);
            int nWidth = grid.GetColumnWidth(c);
            if (nWidth == 95) nWidth = 150;
            const bool bBold = cell.nWeight >= 700;
            std::string strText = CUtil::HtmlEscapeText(cell.strText);
            // Team members on lines of their own.
            if (c == nDriverColumn) CUtil::ReplaceAll(strText, "/", "<br />");
            strPage += "<td bgcolor=\"" + HtmlColour(clrBack) + "\" width=\"" + std::to_string(nWidth) +
                       "\"> <div align=\"center\"> <font face=\"Verdana\">";
            if (bBold) strPage += "<b>";
            if (cell.bItalic) strPage += "<i>";
            strPage += strText;
            if (cell.bItalic) strPage += "</i>";
            if (bBold) strPage += "</b>";
            strPage += "</font></div></td>\r\n";
        }
        strPage += "</tr>\r\n";
    }
    strPage += "</tbody>\r\n</table>\r\n";
    // 9. The graph of the race development.
    if (dlg.GetSource() == CStatisticsDlgLogic::eSourceDevelopment) strPage += GridToGraph(dlg);
    // 10. to 12. The explanation and the way back.
    strPage += strTrailer + "</br>\r\n";
    const std::string strEpilog = CPublish::ReadSnippet("facebookEpilog.txt");
    strPage += !strEpilog.empty() ? strEpilog
                                  : "<div align=\"center\">\n<a href=\"../../BrexovantResultLink.htm\">\n"
                                    "<img src=\"../../BackArrow.png\" border=\"0\" alt=\"Return to Results\">\n"
                                    "</a>\n</div>\n";
    strPage += "\r\n</body>\r\n</html>\r\n";
    return CUtil::HtmlEscape(strPage);
}

std::string CStatisticsWebPages::GridToGraph(CStatisticsDlgLogic& dlg)
{
    const CStatGrid& grid = dlg.GetGrid();
    const int nDriverColumn = dlg.PhysCol(CStatisticsDlgLogic::eColDriver);
    const int nFirstStint = dlg.PhysCol(CStatisticsDlgLogic::eColLane);
    // S stints (never fewer than none), R rows with the headings.
    int S = grid.GetColumnCount() - nFirstStint - 1 - (g_pEngine ? g_pEngine->GetNumberOfUnusedLanes() : 0);
    if (g_pSettings->HalfTrackUsed.Get()) S /= 2;
    S = std::clamp(S, 0, std::max(grid.GetColumnCount() - nFirstStint, 0));
    const int R = grid.GetRowCount();
    auto text = [&](int r, int c) -> const std::string& {
        static const std::string s_strNone;
        return c >= 0 && c < grid.GetColumnCount() ? grid.Cell(r, c).strText : s_strNone;
    };
    auto point = [](const char* pszVerb, int x, int y) { return CUtil::FormatC("ctx.%s(%d,%d);\r\n", pszVerb, x, y); };

    std::string strOut;
    strOut.reserve(static_cast<size_t>(R) * (static_cast<size_t>(S) * 24 + 120) + 1024);
    // 1. The canvas and the script's start.
    strOut += "<br>\r\n<center>\r\n";
    strOut += CUtil::FormatC("<canvas id=\"myCanvas\" width=\"%d\" height=\"%d\" style=\"border:1px solid #000000;\">\r\n",
                             S * 100 + 320, R * 30 + 50);
    strOut += "Your browser does not support the HTML canvas tag.</canvas>\r\n</center>\r\n<script>\r\n"
              "var c = document.getElementById(\"myCanvas\");\r\nvar ctx = c.getContext(\"2d\");\r\n";
    strOut += CUtil::FormatC("ctx.font = \"%dpx Arial\";\r\n", 30);
    // 2. The driver column's heading.
    strOut += FillText(text(0, nDriverColumn), S * 100 + 10, 30);
    // 3. The grid lines.
    strOut += "ctx.beginPath();\r\nctx.lineWidth = 1;\r\nctx.strokeStyle = 'black';\r\n";
    for (int k = 0; k < S; ++k) {
        strOut += point("moveTo", k * 100 + 60, 40);
        strOut += point("lineTo", k * 100 + 60, R * 30);
    }
    for (int j = 0; j + 2 <= R; ++j) {
        strOut += point("moveTo", S * 100 - 30, j * 30 + 50);
        strOut += point("lineTo", 50, j * 30 + 50);
    }
    strOut += "ctx.stroke();\r\n";
    // 4. The stint headings.
    for (int k = 0; k < S; ++k) strOut += FillText(text(0, nFirstStint + k), k * 100 + 10, 30);
    // 5. and 6. One thick line per driver at his placement after each stint.
    strOut += "ctx.lineWidth = 10;\r\n";
    for (int r = 1; r < R; ++r) {
        strOut += "ctx.beginPath();\r\n";
        strOut += CUtil::FormatC("ctx.strokeStyle = '%s';\r\n", StrokeColour(r));
        strOut += FillText(CutUtf8Chars(text(r, nDriverColumn), 18), S * 100 + 10, r * 30 + 30);
        strOut += CUtil::FormatC("ctx.fillText(\"%d\",%d,%d);\r\n", r, 10, r * 30 + 30);
        for (int k = 0; k < S; ++k)
            strOut += point(k == 0 ? "moveTo" : "lineTo", k * 100 + 60, Placement(text(r, nFirstStint + k)) * 30 + 20);
        strOut += "ctx.stroke();\r\n";
    }
    // 7.
    strOut += "</script>\r\n";
    return strOut;
}

// ---------------------------------------------------------------- publishing

void CStatisticsWebPages::GridToWEB(CStatisticsDlgLogic& dlg, const std::string& /*strRemoteFolder*/,
                                    const std::string& strFileName, const std::string& strIndexText,
                                    const std::string& strTrailer, bool bUpload)
{
    TRACE_ENTER();
    const std::string strPage = GridToHTML(dlg, strFileName, strIndexText, strTrailer);
    CPublish::PublishRawData(strPage, CPublish::GetLocalStatisticsYearPath(), strFileName,
                             CPublish::GetRemoteStatisticsYearPath(), bUpload);
}

void CStatisticsWebPages::SaveOneWEBPage(CStatisticsDlgLogic& dlg, int nSpacing, bool bUpload)
{
    TRACE_ENTER();
    const std::string strName = GenerateFileName(dlg);
    const std::string strIndex = GenerateIndexName(dlg);
    const std::string strTrailer = GenerateTrailerText(dlg);
    GridToWEB(dlg, CPublish::GetRemoteStatisticsYearPath(), strName, strIndex, strTrailer, CPublish::IsAutoPublishOn());
    // The publisher escapes the link text itself.
    if (CPublish::IsAutoPublishOn() && !dlg.m_bNoIndex)
        CPublish::AddToIndex(CPublish::GetRemoteStatisticsYearPath() + strName, strIndex, "stats", bUpload, nSpacing);
}

void CStatisticsWebPages::OnBnClickedStatsAutoToWeb(CStatisticsDlgLogic& dlg)
{
    TRACE_ENTER();
    // The upload worker takes no unit until every page and the index are
    // queued; released last, whatever a page step did.
    CUploadQueueHold hold;
    // The view the user left, shown again before the queue is released.
    CViewRestore restore(dlg);
    const long nStyle = g_pSettings->RaceDurationStyle.Get();
    if (nStyle == 0 || nStyle == 3) {
        dlg.ShowView(CStatisticsDlgLogic::eSourceDevelopment, CStatisticsDlgLogic::eDirectionOverall);
        SaveOneWEBPage(dlg, 0, false);
        dlg.ShowView(CStatisticsDlgLogic::eSourcePotential, CStatisticsDlgLogic::eDirectionOverall);
        SaveOneWEBPage(dlg, 0, false);
    }
    dlg.ShowView(CStatisticsDlgLogic::eSourceLapTime, CStatisticsDlgLogic::eDirectionOverall);
    SaveOneWEBPage(dlg, 0, false);
    // The index is uploaded with the last entry only.
    dlg.ShowView(CStatisticsDlgLogic::eSourceLaps, CStatisticsDlgLogic::eDirectionOverall);
    SaveOneWEBPage(dlg, 0, true);
}

void CStatisticsWebPages::OnBnClickedStatManualSaveToWEB(CStatisticsDlgLogic& dlg)
{
    TRACE_ENTER();
    // 1. The prompt, filled.
    structFTPPromptData data = structFTPPromptData::FromSettings();
    data.subPath = CPublish::GetRemoteStatisticsYearPath();
    data.fileName = GenerateFileName(dlg);
    data.autoIndex = GenerateIndexName(dlg);
    data.bShowAutoIndex = true;
    // 2. Nothing more without OK.
    IFTPPromptRunner& prompt = FTPPromptRunner();
    if (!prompt.RunFTPPrompt(data)) return;
    // The page is written under the typed name: it must stay a plain name
    // inside the statistics folder.
    if (!data.CheckTypedFileName()) return;
    // 3. The logon settings in one replace of the settings file, then the page.
    prompt.BusyWhile([&] {
        data.StoreLogon(true);
        if (CFTPProcessor* pQueue = CFTPProcessor::PeekInstance()) pQueue->RefreshSettings();
        const std::string strTrailer = GenerateTrailerText(dlg);
        // Asked for by hand: the page and its index line go out whatever
        // automatic publishing says, and the line links the page where it
        // goes (the statistics folder of the year, whatever sub path was
        // typed), so the site never links a page it lacks.
        GridToWEB(dlg, data.subPath, data.fileName, data.autoIndex, strTrailer, true);
        if (!data.autoIndex.empty())
            CPublish::AddToIndex(CPublish::GetRemoteStatisticsYearPath() + data.fileName, data.autoIndex, "stats", true,
                                 0);
    });
}
