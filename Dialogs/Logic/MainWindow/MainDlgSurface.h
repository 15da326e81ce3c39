// What the main window's logic and the race formats write to: the controls
// of the main window, found by their control ids. The Qt main window
// implements it; tests use a recording fake.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <string>

class IMainDlgSurface
{
public:
    virtual ~IMainDlgSurface() = default;

    // 0 hides, 4 shows disabled, 5 shows enabled; other codes do nothing.
    virtual void SetControlState(int nId, int nCode) = 0;
    virtual bool IsControlVisible(int nId) const = 0;
    // Caption of a button or text of a display field.
    virtual void SetText(int nId, const std::string& strText) = 0;
    virtual std::string GetText(int nId) const = 0;
    // The text of a display field, changed through the field's animation.
    virtual void SetTextAnimated(int nId, const std::string& strText) { SetText(nId, strText); }

    // Background of a display field, or the face of a coloured button.
    virtual void SetBkColor(int nId, COLORREF clr) = 0;
    // Display fields (large fields).
    virtual void SetTextColor(int nId, COLORREF clr) = 0;
    // Rows are taken when above 0; fit: 0 height only, -1 the shown text, N characters.
    virtual void SetSizing(int nId, int nRows, int nFitChars) = 0;
    virtual void SetSmallerSubLines(int nId, bool b) = 0;
    virtual void SetVerticalCentre(int nId, bool b) = 0;
    virtual void SetBold(int nId, bool b) = 0;
    virtual void SetItalic(int nId, bool b) = 0;
    // The face of every display field without a face of its own.
    virtual void SetDefaultFontName(const std::string& strName) = 0;

    // Coloured buttons.
    virtual void SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace) = 0;
    virtual void SetDefaultButtonColors(int nId) = 0;

    // Geometry in pixels of the client area.
    virtual structRect GetControlRect(int nId) const = 0;
    virtual void MoveControl(int nId, const structRect& rc) = 0;
    // Makes the window lower by the pixels (negative: higher).
    virtual void ShrinkWindowHeight(int nPixels) = 0;

    // The main list (printing): rows and columns of texts.
    virtual int GetListRowCount() const = 0;
    virtual int GetListColumnCount() const = 0;
    virtual std::string GetListText(int nRow, int nColumn) const = 0;
    virtual void SetListText(int nRow, int nColumn, const std::string& strText) = 0;
    // Empties the list of rows and columns.
    virtual void ClearList() {}
    // A column at the end, as wide as its heading plus a margin.
    virtual void AddListColumn(const std::string& /*strHeading*/) {}
    // An empty row at the end.
    virtual void AddListRow() {}
    virtual std::string GetListHeading(int /*nColumn*/) const { return std::string(); }

    virtual void SetWindowTitle(const std::string& strTitle) = 0;
    virtual std::string GetWindowTitle() const = 0;
};
