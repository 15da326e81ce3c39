// The result dialog's page as the race formats fill it: a title, columns
// named by logical column, and cells by row and logical column. The dialog
// places each column where its column manager says, sorts the rows afterwards
// and opens each HTML row with the format's row tag. The Qt result dialog
// implements it; tests use a recording fake. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class IColManager;

class IResultPageSink
{
public:
    virtual ~IResultPageSink() = default;
    virtual void AddTitle(const std::string& strTitle) = 0;
    // Adds a column the column manager shows: its heading is padded with
    // blanks to nMinWidth characters; nFormat as the entry grid's.
    virtual void AddColumn(int nLogical, const std::string& strHeading, uint8_t nFormat, int nMinWidth) = 0;
    // Stores one cell; a cell of a column that is not shown is not stored.
    virtual void AddItem(int nRow, int nLogical, const std::string& strText) = 0;
    // The number of rows added (highest row + 1).
    virtual int GetCount() = 0;
    virtual IColManager& GetColManager() = 0;
    // Set once the page holds its rows: a format then adds nothing.
    virtual bool IsFilled() = 0;
};
