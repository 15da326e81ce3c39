// Printing a report list: the pages laid out by CPrintListLayout, drawn with
// a painter on a printer, a PDF file or a picture. Two roads: Print shows the
// print preview dialog (portrait or landscape, pages laid out afresh for the
// page the dialog shows), and PrintDirect prints on the current printer, the
// default printer without a dialog when silent, else after the print dialog.
#pragma once

#include "Dialogs/Common/QtPrintMetrics.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPrinter;
class QWidget;

// Draws one laid-out page at the painter's origin.
void DrawPrintPage(QPainter& painter, const structPrintPage& page, const CQtPrintMetrics& metrics);
// The printable area and resolution of a printer.
structPrintDevice PrintDeviceOf(const QPrinter& printer);

// The print preview dialog for the window: the pages are laid out and drawn
// by fnPaint whenever the dialog asks (a change of orientation included).
// Returns the dialog's result (0 closed, 1 printed), negative when it cannot
// be shown.
int ShowListPrintDialog(QWidget* pOwner, const std::string& strTitle, bool bLandscapeFirst,
                        const std::function<void(QPrinter&)>& fnPaint);

class CPrintListCtrl : public CPrintListLayout
{
public:
    CPrintListCtrl();
    ~CPrintListCtrl() override;

    // The interactive road: the preview dialog, or the print dialog when
    // the preview cannot be shown. The owner defaults to the list's window.
    bool Print(CReportList* pList, const std::string& strTitle, QWidget* pOwner = nullptr);
    // The current printer, else the default printer (silent) or the print dialog.
    bool PrintDirect(CReportList* pList, const std::string& strTitle, bool bSilent, QWidget* pOwner = nullptr);
    // Takes the default printer with the orientation and paper size set here;
    // without silent the print dialog lets the user change it (cancel: no printer).
    bool PrinterSetup(QWidget* pOwner, bool bSilent);
    // Prints every page of the list on the current printer.
    bool PrintPages(const std::string& strTitle);

    // Drops the printer; the next print takes one afresh.
    void DropPrinter();
    // Drops the printer and takes the default one silently.
    bool UseDefaultPrinter();
    // A PDF file as the printer, with the orientation and paper size set here.
    void UsePdfFile(const std::string& strPath);
    QPrinter* GetPrinter() const { return m_pPrinter.get(); }
    // Pages of the last print.
    int GetPageCount() const { return m_nPages; }

    // Lays out and draws the list's pages on a printer (false: nothing drawn).
    bool PaintPages(QPrinter& printer, CReportList& list, const std::string& strTitle);

private:
    void ApplyPageSettings(QPrinter& printer) const;
    CReportList* m_pList = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    int m_nPages = 0;
};
