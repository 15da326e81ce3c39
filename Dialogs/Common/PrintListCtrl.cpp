/*
 * Lays out a report list into pages (LayoutPages) for the printer's printable area and fonts, then
 * draws each page item by item with a QPainter. Print prefers the preview dialog, which calls
 * PaintPages again for every redraw; when the preview cannot be shown, it falls back to
 * PrintDirect with the print dialog. PrintDirect reuses a kept printer, else takes the default
 * printer, silently or after the print dialog. The orientation and paper settings are applied to
 * every printer made here.
 */
#include "Dialogs/Common/PrintListCtrl.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/QtString.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// structRect holds right and bottom edges, while QRect wants width and height.
QRect ToQRect(const structRect& rc) { return QRect(rc.left, rc.top, rc.Width(), rc.Height()); }

// Paper-size codes of the printer settings and their Qt sizes; a code not
// known here leaves the printer's own paper.
bool PageSizeOf(int nCode, QPageSize::PageSizeId& eId)
{
    switch (nCode) {
    case 1: eId = QPageSize::Letter; return true;
    case 3: eId = QPageSize::Tabloid; return true;
    case 5: eId = QPageSize::Legal; return true;
    case 7: eId = QPageSize::Executive; return true;
    case 8: eId = QPageSize::A3; return true;
    case 9: eId = QPageSize::A4; return true;
    case 11: eId = QPageSize::A5; return true;
    case 12: eId = QPageSize::B4; return true;
    case 13: eId = QPageSize::B5; return true;
    default: return false;
    }
}
}  // namespace

// ---------------------------------------------------------------- metrics and drawing

void DrawPrintPage(QPainter& painter, const structPrintPage& page, const CQtPrintMetrics& metrics)
{
    for (const structPrintItem& item : page.arrItems) {
        switch (item.eKind) {
        case structPrintItem::Fill: painter.fillRect(ToQRect(item.rc), ColorFromRef(item.clr)); break;
        case structPrintItem::Frame: {
            QPen pen(ColorFromRef(item.clr));
            pen.setWidth(item.nPen);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The pen is centred on the outline, so the rectangle is inset by half the pen to keep
            // the stroke inside item.rc. E.g. a 4-pixel pen on a 100-pixel box draws a 96-pixel
            // rectangle starting 2 pixels in.
            const double d = item.nPen / 2.0;
            painter.drawRect(QRectF(item.rc.left + d, item.rc.top + d, item.rc.Width() - item.nPen,
                                    item.rc.Height() - item.nPen));
            break;
        }
        case structPrintItem::Line: {
            QPen pen(ColorFromRef(item.clr));
            pen.setWidth(item.nPen);
            // Flat caps end the line exactly at its end points.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(item.rc.left, item.rc.top, item.rc.right, item.rc.bottom);
            break;
        }
        case structPrintItem::Text: {
            const Qt::Alignment eAlign = item.eAlign == EPrintAlign::Center  ? Qt::AlignHCenter
                                         : item.eAlign == EPrintAlign::Right ? Qt::AlignRight
                                                                             : Qt::AlignLeft;
            // Save and restore keep the clip and font local, so text never spills past its cell
            // and later items get the painter as it was.
            painter.save();
            painter.setClipRect(ToQRect(item.rc));
            painter.setFont(metrics.Font(item.font));
            painter.setPen(ColorFromRef(item.clr));
            painter.drawText(ToQRect(item.rc), static_cast<int>(eAlign | Qt::AlignVCenter | Qt::TextSingleLine),
                             ToQString(item.strText));
            painter.restore();
            break;
        }
        }
    }
}

structPrintDevice PrintDeviceOf(const QPrinter& printer)
{
    const int nDpi = printer.resolution();
    // The size of the paintable rectangle at the printer's own resolution, used for both axes.
    const QRect rc = printer.pageLayout().paintRectPixels(nDpi);
    return {rc.width(), rc.height(), nDpi, nDpi};
}

int ShowListPrintDialog(QWidget* pOwner, const std::string& strTitle, bool bLandscapeFirst,
                        const std::function<void(QPrinter&)>& fnPaint)
{
    TRACE_ENTER();
    // The preview needs a widget application and a valid printer; without them, -1 tells the
    // caller to take the other road.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) return -1;
    // An empty title gets a fixed document name.
    printer.setDocName(ToQString(strTitle.empty() ? std::string("PrintListCtrl") : strTitle));
    printer.setPageOrientation(bLandscapeFirst ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog dlg(&printer, pOwner ? pOwner->window() : nullptr);
    dlg.setWindowTitle(printer.docName());
    // The dialog may ask several times, e.g. after an orientation change, and each call repaints
    // the whole document on the printer it passes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&fnPaint](QPrinter* p) { fnPaint(*p); });
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

// ---------------------------------------------------------------- the list printer

CPrintListCtrl::CPrintListCtrl() = default;
CPrintListCtrl::~CPrintListCtrl() = default;

void CPrintListCtrl::ApplyPageSettings(QPrinter& printer) const
{
    // 1 forces portrait and 2 landscape; any other value keeps the printer's orientation.
    if (m_nOrientation == 1) printer.setPageOrientation(QPageLayout::Portrait);
    if (m_nOrientation == 2) printer.setPageOrientation(QPageLayout::Landscape);
    QPageSize::PageSizeId eId = QPageSize::A4;
    // Paper code 0, or an unknown code, keeps the printer's paper; A4 is only the initial value
    // handed to PageSizeOf.
    if (m_nPaperSize != 0 && PageSizeOf(m_nPaperSize, eId)) printer.setPageSize(QPageSize(eId));
}

void CPrintListCtrl::DropPrinter() { m_pPrinter.reset(); }

bool CPrintListCtrl::UseDefaultPrinter()
{
    DropPrinter();
    // A silent setup takes the default printer with no dialog and fails when there is none.
    return PrinterSetup(nullptr, true);
}

void CPrintListCtrl::UsePdfFile(const std::string& strPath)
{
    // A PDF printer replaces any kept printer; PrintPages then writes the file.
    m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
    m_pPrinter->setOutputFileName(ToQString(strPath));
    ApplyPageSettings(*m_pPrinter);
}

bool CPrintListCtrl::PrinterSetup(QWidget* pOwner, bool bSilent)
{
    TRACE_ENTER();
    DropPrinter();
    // The default printer first, without showing anything.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return false;  // no printer: nothing is printed
    auto pPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!pPrinter->isValid()) return false;
    ApplyPageSettings(*pPrinter);
    if (!bSilent) {
        QPrintDialog dlg(pPrinter.get(), pOwner);
        dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dlg.exec() != QDialog::Accepted) return false;  // cancelled: no error, no printer
    }
    // Only a fully set-up printer is kept, so a failure or cancel leaves none (DropPrinter ran
    // first).
    m_pPrinter = std::move(pPrinter);
    return true;
}

bool CPrintListCtrl::PaintPages(QPrinter& printer, CReportList& list, const std::string& strTitle)
{
    TRACE_ENTER();
    CQtPrintMetrics metrics(&printer);
    const std::vector<structPrintPage> arrPages = LayoutPages(list, strTitle, PrintDeviceOf(printer), metrics);
    // The page count is recorded before drawing, even if the drawing later fails.
    m_nPages = static_cast<int>(arrPages.size());
    if (arrPages.empty()) return true;  // nothing to print
    printer.setDocName(ToQString(strTitle));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (size_t i = 0; i < arrPages.size(); ++i) {
        // Every page but the first starts with a new page.
        if (i > 0 && !printer.newPage()) return false;
        DrawPrintPage(painter, arrPages[i], metrics);
    }
    return painter.end();
}

bool CPrintListCtrl::PrintPages(const std::string& strTitle)
{
    TRACE_ENTER();
    if (!m_pList || !m_pPrinter) return false;
    return PaintPages(*m_pPrinter, *m_pList, strTitle);
}

bool CPrintListCtrl::PrintDirect(CReportList* pList, const std::string& strTitle, bool bSilent, QWidget* pOwner)
{
    TRACE_ENTER();
    m_pList = pList;
    if (!m_pList) return false;
    if (!pOwner)
        if (auto* pWidget = dynamic_cast<CListCtrlEx*>(pList)) pOwner = pWidget->window();
    // A printer kept from an earlier setup or from UsePdfFile is reused without asking.
    if (!m_pPrinter && !PrinterSetup(pOwner, bSilent)) return false;
    return PrintPages(strTitle);
}

bool CPrintListCtrl::Print(CReportList* pList, const std::string& strTitle, QWidget* pOwner)
{
    TRACE_ENTER();
    m_pList = pList;
    if (!m_pList) return false;
    if (!pOwner)
        if (auto* pWidget = dynamic_cast<CListCtrlEx*>(pList)) pOwner = pWidget->window();
    // The preview makes its own printer; the kept one is dropped, so later direct prints set up
    // afresh.
    DropPrinter();
    bool bPainted = true;
    const int nResult = ShowListPrintDialog(pOwner, strTitle, m_nOrientation == 2, [&](QPrinter& printer) {
        // Once any repaint fails, bPainted stays false.
        bPainted = PaintPages(printer, *m_pList, strTitle) && bPainted;
    });
    // With the preview unavailable, the print dialog road is taken, never silently.
    if (nResult < 0) return PrintDirect(pList, strTitle, false, pOwner);
    // When the preview is closed without printing, the result is still whether its pages painted.
    return bPainted;
}
