/*
 * Turns history file text into viewer cells. A line is cut at tabs into at most 14 cells, CRs are
 * dropped, and the date, time and number columns are rewritten for display. The same cell rules
 * serve the lazily cut table, the whole-text walkers and the viewer's base row filling.
 * ApplyHistorySeparator is shared with the writing side.
 */
#include "CoreCode/Records/HistoryViewer.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Records/HistoryFileTable.h"

#include <algorithm>

namespace {
// Columns of the viewer: the file's first 14.
constexpr int kViewerColumns = 14;

// A title cell (a heading row of the file) begins with a letter or the like.
bool IsTitleCell(const std::string& s)
{
    // Digits, '.', ',', '-' and '/' all sort at or below '9', so data cells are never titles;
    // letters and ':' sort above.
    return !s.empty() && static_cast<unsigned char>(s[0]) > '9';
}

// The characters of s at the positions given, those beyond its end left out.
std::string Pick(const std::string& s, std::initializer_list<size_t> positions)
{
    std::string strOut;
    for (size_t n : positions)
        if (n < s.size()) strOut += s[n];
    return strOut;
}

std::string ConvertDate(const std::string& s)
{
    if (IsTitleCell(s)) return s;
    // Example: 240315 becomes 24/03/15, and 20240315 becomes 2024/03/15; a five-character cell
    // yields 24/03/1.
    if (s.size() == 5 || s.size() == 6)  // yymmdd
        return Pick(s, {0, 1}) + "/" + Pick(s, {2, 3}) + "/" + Pick(s, {4, 5});
    if (s.size() > 6)  // yyyymmdd
        return Pick(s, {0, 1, 2, 3}) + "/" + Pick(s, {4, 5}) + "/" + Pick(s, {6, 7});
    return s;  // too short to be a date: shown as it stands
}

std::string ConvertTime(const std::string& s, bool bEnglish)
{
    if (IsTitleCell(s)) return s;
    const std::string strHms = Pick(s, {0, 1}) + ":" + Pick(s, {2, 3}) + ":" + Pick(s, {4, 5});
    if (s.size() == 5 || s.size() == 6) return strHms;                                       // hhmmss
    // Position 6 holds the file's separator, so 143005.123 shows as 14:30:05.123, or as
    // 14:30:05,123 when not English. Seven or eight characters stay as written.
    if (s.size() >= 9) return strHms + (bEnglish ? "." : ",") + Pick(s, {7, 8, 9});  // hhmmss.mmm
    return s;  // shown as it stands
}

std::string ConvertCell(int nColumn, const std::string& s, bool bEnglish)
{
    if (nColumn == 0) return ConvertDate(s);
    if (nColumn == 1) return ConvertTime(s, bEnglish);
    // Columns 2 to 7 keep their text; from column 8 on, the decimal separator becomes the
    // language's.
    if (nColumn >= 8) return ApplyHistorySeparator(s, bEnglish);
    return s;
}
}  // namespace

std::vector<structHistoryColumn> HistoryViewerColumns()
{
    static const int kTexts[kViewerColumns] = {186, 187, 188, 50, 627, 190, 191, 16, 193, 194, 195, 196, 197, 399};
    IAppContext& ctx = AppContext();
    std::vector<structHistoryColumn> vecColumns;
    for (int i = 0; i < kViewerColumns; ++i) {
        // The headings are fetched anew on each call, so a changed language shows in the next
        // list.
        const int nWidth = i == 0 ? 14 : i == 1 ? 18 : i == 3 ? 35 : i == 8 ? 6 : 0;
        vecColumns.push_back({i, ctx.GetText(kTexts[i]), 1, nWidth});
    }
    return vecColumns;
}

std::string ApplyHistorySeparator(const std::string& strText, bool bEnglish)
{
    std::string s = strText;
    // English turns every ',' into '.', any other language every '.' into ','. The whole string
    // changes, text included.
    const char cFrom = bEnglish ? ',' : '.';
    const char cTo = bEnglish ? '.' : ',';
    for (char& c : s)
        if (c == cFrom) c = cTo;
    return s;
}

std::vector<structHistoryCell> ConvertHistoryText(const std::string& strText, bool bEnglish)
{
    std::vector<structHistoryCell> vecCells;
    ForEachHistoryCell(strText, bEnglish, [&vecCells](int nRow, int nColumn, const std::string& strCell) {
        vecCells.push_back({nRow, nColumn, strCell});
    });
    return vecCells;
}

int HistoryLineCellCount(std::string_view strLine)
{
    // There is one cell more than tabs, capped at 14: an empty line has one cell, and a line of 20
    // tabs has 14.
    int nCells = 1;
    for (char c : strLine)
        if (c == '\t' && ++nCells == kViewerColumns) break;
    return nCells;
}

std::string HistoryLineCell(std::string_view strLine, int nColumn, bool bEnglish)
{
    if (nColumn < 0 || nColumn >= kViewerColumns) return std::string();
    size_t nStart = 0;
    for (int c = 0; c < nColumn; ++c) {
        const size_t nTab = strLine.find('\t', nStart);
        // With too few tabs the cell is returned empty at once, without conversion.
        if (nTab == std::string_view::npos) return std::string();
        nStart = nTab + 1;
    }
    const size_t nEnd = std::min(strLine.find('\t', nStart), strLine.size());
    std::string strCell;
    strCell.reserve(nEnd - nStart);
    for (size_t i = nStart; i < nEnd; ++i)
        if (strLine[i] != '\r') strCell += strLine[i];  // CR is dropped wherever it stands
    return ConvertCell(nColumn, strCell, bEnglish);
}

void ForEachHistoryCell(const std::string& strText, bool bEnglish,
                        const std::function<void(int nRow, int nColumn, const std::string& strCell)>& fnCell)
{
    const std::string_view text(strText);
    int nRow = 0;
    size_t nStart = 0;
    while (nStart < text.size()) {
        size_t nEnd = text.find('\n', nStart);
        const bool bLast = nEnd == std::string_view::npos;
        if (bLast) nEnd = text.size();
        const std::string_view line = text.substr(nStart, nEnd - nStart);
        // A last row without its line end counts when it holds more than CRs.
        if (bLast && line.find_first_not_of('\r') == std::string_view::npos) break;
        const int nCells = HistoryLineCellCount(line);
        for (int c = 0; c < nCells; ++c) fnCell(nRow, c, HistoryLineCell(line, c, bEnglish));
        ++nRow;
        nStart = nEnd + 1;
    }
}

void IHistoryViewer::AddRows(std::unique_ptr<CHistoryFileTable> pTable)
{
    // This base form copies each cell through AddItem in the table's present order. The table is
    // freed on return.
    if (!pTable) return;
    for (int r = 0; r < pTable->GetRowCount(); ++r)
        for (int c = 0; c < pTable->GetCellCount(r); ++c) AddItem(r, c, pTable->GetCellText(r, c));
}
