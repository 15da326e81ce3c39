// Looking at a history file: the conversion of a file's text into the cells
// of the history viewer, and the viewer as the history log fills it. The
// windows and programs the log opens the viewer by are the file services
// (HistoryFileServices.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CHistoryFileTable;

// One heading of the viewer: column (0-13), text, column flags, width in
// characters the heading is padded to (0: not padded).
struct structHistoryColumn
{
    int nColumn = 0;
    std::string strHeading;
    int nFlags = 0;
    int nWidth = 0;
};

// One cell of the viewer (row and column from 0).
struct structHistoryCell
{
    int nRow = 0;
    int nColumn = 0;
    std::string strText;
    bool operator==(const structHistoryCell&) const = default;
};

// The 14 viewer columns (the device time stamp is not one), headed by the
// translated titles of the history file.
std::vector<structHistoryColumn> HistoryViewerColumns();

// A history file's text as viewer cells: rows at LF (CR dropped), cells at
// tabs, a last row without LF kept, cells beyond the 14th column left out.
// Dates (yymmdd, yyyymmdd) and times (hhmmss, hhmmss.mmm) are made readable
// and the number columns from the 9th on get the local decimal separator
// (bEnglish: '.', else ','); title rows stay as they are.
std::vector<structHistoryCell> ConvertHistoryText(const std::string& strText, bool bEnglish);
// The same cells, each handed to fnCell as it is read (a day's file of a
// long race holds millions: they are not gathered first).
void ForEachHistoryCell(const std::string& strText, bool bEnglish,
                        const std::function<void(int nRow, int nColumn, const std::string& strCell)>& fnCell);

// One line of a history file (without its LF) as the viewer's cells: how
// many (at most 14) and the text of one as shown (empty beyond them).
int HistoryLineCellCount(std::string_view strLine);
std::string HistoryLineCell(std::string_view strLine, int nColumn, bool bEnglish);

// The decimal-separator rule of the history: English turns every ',' into
// '.', any other language every '.' into ','.
std::string ApplyHistorySeparator(const std::string& strText, bool bEnglish);

// The history viewer window as the log fills it, then runs it.
class IHistoryViewer
{
public:
    virtual ~IHistoryViewer() = default;
    virtual void AddTitle(const std::string& strTitle) = 0;
    // The heading is padded with blanks to nWidth characters.
    virtual void AddColumn(int nColumn, const std::string& strHeading, int nFlags, int nWidth) = 0;
    virtual void AddItem(int nRow, int nColumn, const std::string& strText) = 0;
    // A whole file's rows at once; a viewer that keeps the table shows its
    // cells from it. By default each cell is added with AddItem.
    virtual void AddRows(std::unique_ptr<CHistoryFileTable> pTable);
    // Shows the viewer and returns when the user closes it.
    virtual int DoModal() = 0;
};
