// Printing lists with Qt: straight to a PDF file (checked with the poppler
// tools), the print preview in both orientations, and no printer at all;
// the report-list window itself: its view of the list and its keys.
#include "Dialogs/Common/PrintListCtrl.h"

#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/QtListPrinting.h"
#include "Dialogs/Common/QtPrintMetrics.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace PrintListCtrlTests {

namespace {
// Runs a program with its arguments and returns what it printed.
std::string RunTool(const QString& strProgram, const QStringList& args)
{
    QProcess p;
    p.start(strProgram, args);
    // The wait allows 30 seconds. A program that fails to start, runs too long or exits non-zero
    // yields "failed: " plus its standard error. The callers' regex searches then fail, and the
    // assert prints that text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "failed: " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// The list the automatic print after a heat makes: six columns, lanes of drivers.
void FillList(CReportList& list, int nRows)
{
    list.InsertColumnAutoWidth("Lane", 0);
    // The heading is padded with 18 spaces because the automatic width is measured from the
    // heading text (its advance plus 15, as the view test checks). The padding makes the driver
    // column wider than the short word alone would.
    list.InsertColumnAutoWidth(std::string("Drivers name") + std::string(18, ' '), 1);
    // Only Laps and Totlaps pass an explicit format mask with LVCFMT_RIGHT, so these two columns
    // print right-aligned. The view test sees this on column 3 as Qt::AlignRight in the alignment
    // role.
    list.InsertColumnAutoWidth("Laps", 2, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_RIGHT);
    list.InsertColumnAutoWidth("Totlaps", 3, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_RIGHT);
    list.InsertColumnAutoWidth("Best time", 4);
    list.InsertColumnAutoWidth("Predicted", 5);
    // Row r gets lane r % 8 + 1, laps 20 + r % 7 and Totlaps 100.5 + r. So row 1 reads lane
    // "2-Red", "Driver 2", 21 laps and 101.5. With nRows 0 only the six headings exist.
    for (int r = 0; r < nRows; ++r) {
        list.PutItemText(r, 0, std::to_string(r % 8 + 1) + "-Red");
        list.PutItemText(r, 1, "Driver " + std::to_string(r + 1));
        list.PutItemInt(r, 2, 20 + r % 7);
        list.PutItemReal(r, 3, 100.5 + r);
        list.PutItemText(r, 4, "4.321");
        list.PutItemReal(r, 5, 150.0);
    }
}

// Copies the automatic print's layout: landscape, larger title, footer and list font sizes, all
// four corner texts filled by index 0 to 3, and a subtitle. The page model then lays out a full
// title block, as in the real heat print.
void SetupLikeAutoPrint(CPrintListLayout& print)
{
    print.SetLandscape(true);
    print.SetTitleFontSize(20);
    print.SetFooterFontSize(20);
    print.SetListFontSize(16);
    print.SetCornerText(0, "Open class");
    print.SetCornerText(1, "Home raceway");
    print.SetCornerText(2, "Round=1 Heat=2 Stint=3");
    print.SetCornerText(3, "Heat race 3:00");
    print.SetSubTitle("Club night");
}

// The page model's page count for a printer of that page.
int ModelPages(CPrintListLayout settings, CReportList& list, QPrinter& printer)
{
    // The metrics are built on the given printer, so the page list reflects that printer's paper
    // and orientation. The title is "Intermediate", the same one the tests hand to Print and
    // PrintDirect, so the count is comparable with the printed output.
    CQtPrintMetrics metrics(&printer);
    return static_cast<int>(settings.LayoutPages(list, "Intermediate", PrintDeviceOf(printer), metrics).size());
}

class PrintListCtrlTest : public testing::Test
{
protected:
    // Each test gets its own fixed calendar and a fresh temporary directory. m_dir supplies the
    // PDF and PNG paths and is scanned later for the rendered page.
    CFixedCalendar m_calendar{2026, 3, 7, 9, 5, 3};
    CTempDir m_dir;
};
}  // namespace

TEST_F(PrintListCtrlTest, PrintDirectToAPdfFileGivesTheModelsLandscapePages)
{
    CListCtrlEx list;
    FillList(list, 120);
    CPrintListCtrl print;
    SetupLikeAutoPrint(print);
    const std::string strPdf = m_dir.File("auto.pdf");
    print.UsePdfFile(strPdf);
    // With a PDF file set, PrintDirect writes into that file. It must succeed before the file can
    // be inspected with the command-line tools.
    ASSERT_TRUE(print.PrintDirect(&list, "Intermediate", true));

    // This printer is configured like the one that wrote the file: high resolution, PDF output,
    // landscape. The model's page count for it must therefore equal both GetPageCount and the page
    // count in the file. With 120 rows that count must be above one.
    QPrinter same(QPrinter::HighResolution);
    same.setOutputFormat(QPrinter::PdfFormat);
    same.setPageOrientation(QPageLayout::Landscape);
    const int nPages = ModelPages(print, list, same);
    EXPECT_GT(nPages, 1);
    EXPECT_EQ(print.GetPageCount(), nPages);

    // pdfinfo reports "Pages:" and "Page size: W x H" in points. A width larger than the height
    // confirms landscape. The Title line shows that the print title became the document title.
    const std::string strInfo = RunTool("pdfinfo", {QString::fromStdString(strPdf)});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strInfo, m, std::regex("Pages:\\s+(\\d+)"))) << strInfo;
    EXPECT_EQ(std::stoi(m[1]), nPages);
    ASSERT_TRUE(std::regex_search(strInfo, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+)"))) << strInfo;
    EXPECT_GT(std::stod(m[1]), std::stod(m[2])) << "landscape";
    EXPECT_NE(strInfo.find("Title:           Intermediate"), std::string::npos) << strInfo;
    // Arial is printed in its metric twin, embedded.
    const std::string strFonts = RunTool("pdffonts", {QString::fromStdString(strPdf)});
    EXPECT_NE(strFonts.find("LiberationSans"), std::string::npos) << strFonts;

    // The first page as a picture: the title block's frame is black at its top
    // left, the middle of the page has text, the margins are white.
    const std::string strPng = m_dir.File("page");
    // Only page 1 is rendered, at 50 dpi, to PNG. pdftoppm appends a page number to the "page"
    // prefix, so the directory is searched for any .png rather than a fixed name. The tool's
    // result is ignored here; a failed render shows up as a null image.
    RunTool("pdftoppm", {"-r", "50", "-png", "-f", "1", "-l", "1", QString::fromStdString(strPdf),
                     QString::fromStdString(strPng)});
    QImage page;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
        if (e.path().extension() == ".png") page.load(QString::fromStdString(e.path().string()));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    // When the artifacts variable is set, the rendered page is also saved there for inspection.
    // When it is unset, nothing extra is written.
    if (const char* pszArtifacts = std::getenv("BREXOVANT_ARTIFACTS")) {
        std::filesystem::create_directories(pszArtifacts);
        page.save(QString::fromStdString(std::string(pszArtifacts) + "/PrintListPage1.png"));
    }
    // Counts pixels with a gray value under 100 of 255. For a 600 by 400 image the count must lie
    // between 1200 and 60000. The lower bound rules out an empty page, the upper one a page mostly
    // filled black.
    int nDark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 100) ++nDark;
    EXPECT_GT(nDark, page.width() * 2);  // frames, rules and text
    EXPECT_LT(nDark, page.width() * page.height() / 4);
}

TEST_F(PrintListCtrlTest, ThePreviewLaysOutPortraitAndLandscapePages)
{
    CListCtrlEx list;
    FillList(list, 200);
    CPrintListCtrl print;
    SetupLikeAutoPrint(print);
    int nLandscape = 0, nPortrait = 0;
    QString strTitle;
    // A zero-delay single shot runs once an event loop spins, which happens inside the modal
    // preview that Print opens. The lambda finds the visible preview dialog and reads the page
    // count in landscape, then in portrait. It then rejects the dialog so that Print returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* pDlg = qobject_cast<QPrintPreviewDialog*>(p); pDlg && pDlg->isVisible()) {
                strTitle = pDlg->windowTitle();
                auto* pPreview = pDlg->findChild<QPrintPreviewWidget*>();
                if (!pPreview) break;
                // updatePreview re-runs the layout before pageCount is read. It is called again
                // after the switch to portrait, otherwise the landscape count would be read twice.
                pPreview->updatePreview();
                EXPECT_EQ(pPreview->orientation(), QPageLayout::Landscape);
                nLandscape = pPreview->pageCount();
                pPreview->setPortraitOrientation();
                pPreview->updatePreview();
                nPortrait = pPreview->pageCount();
                pDlg->reject();
            }
    });
    // Rejecting the preview does not make Print fail; it still returns true.
    EXPECT_TRUE(print.Print(&list, "Intermediate"));
    EXPECT_EQ(strTitle, QStringLiteral("Intermediate"));

    // A plain high-resolution printer is used, with only the orientation varied. Each preview
    // count must match the model count for its own orientation. With 200 rows the two counts must
    // differ.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    EXPECT_EQ(nLandscape, ModelPages(print, list, printer));
    printer.setPageOrientation(QPageLayout::Portrait);
    EXPECT_EQ(nPortrait, ModelPages(print, list, printer));
    EXPECT_GT(nPortrait, 0);
    EXPECT_NE(nPortrait, nLandscape);
}

TEST_F(PrintListCtrlTest, WithoutAPrinterNothingIsPrinted)
{
    // The test runs only where no default printer exists, because otherwise PrintDirect would send
    // a real job.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
    CListCtrlEx list;
    FillList(list, 3);
    CPrintListCtrl print;
    print.SetLandscape(true);
    // Without a PDF file and without a printer, PrintDirect returns false and GetPrinter stays
    // null.
    EXPECT_FALSE(print.PrintDirect(&list, "Intermediate", true));
    EXPECT_EQ(print.GetPrinter(), nullptr);
    // The window logic's printer: the same road, the same answer.
    CQtListPrinting printing;
    {
        // CScopedService installs the Qt list printing only inside the braces. The call inside and
        // the call after the block must both return false for the printerless machine.
        CScopedService<CListPrintingSeam> listPrintingInstalled(&printing);
        EXPECT_FALSE(ListPrinting().PrintDirect(print, list, "Intermediate", true));
    }
    EXPECT_FALSE(ListPrinting().PrintDirect(print, list, "Intermediate", true));
}

TEST_F(PrintListCtrlTest, AnEmptyListPrintsNoPage)
{
    CListCtrlEx list;
    FillList(list, 0);
    CPrintListCtrl print;
    const std::string strPdf = m_dir.File("empty.pdf");
    print.UsePdfFile(strPdf);
    // An empty list is still a success, but it makes zero pages and the PDF file is never created.
    EXPECT_TRUE(print.PrintDirect(&list, "Nothing", true));
    EXPECT_EQ(print.GetPageCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(strPdf));
}

TEST_F(PrintListCtrlTest, AFileThatCannotBeWrittenIsAFailure)
{
    CListCtrlEx list;
    FillList(list, 3);
    CPrintListCtrl print;
    // The target's folder does not exist. PrintDirect fails, and it does not create the folder on
    // the way.
    print.UsePdfFile(m_dir.File("missing-folder/list.pdf"));
    EXPECT_FALSE(print.PrintDirect(&list, "Intermediate", true));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing-folder")));
}

TEST_F(PrintListCtrlTest, PaperSizeAndOrientationReachThePrinter)
{
    CPrintListCtrl print;
    print.SetPaperSize(1);  // letter
    print.SetLandscape(false);
    print.UsePdfFile(m_dir.File("letter.pdf"));
    // GetPrinter is already non-null after UsePdfFile, before anything is printed. It carries the
    // paper size and orientation set before that call.
    ASSERT_NE(print.GetPrinter(), nullptr);
    EXPECT_EQ(print.GetPrinter()->pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(print.GetPrinter()->pageLayout().orientation(), QPageLayout::Portrait);
    // A code not known here keeps the printer's own paper.
    QPrinter plain(QPrinter::HighResolution);
    // Code 999 is compared against the default page size of a fresh high-resolution QPrinter. The
    // orientation setting still applies.
    print.SetPaperSize(999);
    print.SetLandscape(true);
    print.UsePdfFile(m_dir.File("other.pdf"));
    EXPECT_EQ(print.GetPrinter()->pageLayout().pageSize().id(), plain.pageLayout().pageSize().id());
    EXPECT_EQ(print.GetPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrintListCtrlTest, ThePreviewOfAnUntitledListIsNamedAfterTheListPrinter)
{
    CListCtrlEx list;
    FillList(list, 1);
    CPrintListCtrl print;
    QString strTitle;
    // No SetLandscape here, so the preview opens in portrait. The empty title passed to Print
    // gives the window the title "PrintListCtrl".
    QTimer::singleShot(0, [&] {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* pDlg = qobject_cast<QPrintPreviewDialog*>(p); pDlg && pDlg->isVisible()) {
                strTitle = pDlg->windowTitle();
                // The printer default orientation: portrait.
                EXPECT_EQ(pDlg->findChild<QPrintPreviewWidget*>()->orientation(), QPageLayout::Portrait);
                pDlg->reject();
            }
    });
    EXPECT_TRUE(print.Print(&list, ""));
    EXPECT_EQ(strTitle, QStringLiteral("PrintListCtrl"));
}

TEST(ListCtrlExTest, TheViewShowsTheListAndItsHiddenColumns)
{
    CListCtrlEx list;
    FillList(list, 3);
    // A column width of 0 hides column 4 in the view, but the model still reports all six columns.
    list.SetColumnWidth(4, 0);
    QAbstractItemModel* pModel = list.model();
    EXPECT_EQ(pModel->rowCount(), 3);
    EXPECT_EQ(pModel->columnCount(), 6);
    EXPECT_EQ(pModel->data(pModel->index(1, 1)).toString(), QStringLiteral("Driver 2"));
    // PutItemReal(1, 3, 101.5) is shown as the text "101.5".
    EXPECT_EQ(pModel->data(pModel->index(1, 3)).toString(), QStringLiteral("101.5"));
    EXPECT_TRUE(pModel->data(pModel->index(1, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(list.isColumnHidden(4));
    EXPECT_FALSE(list.isColumnHidden(3));
    // Auto width: the heading's width in the list's font + 15.
    EXPECT_EQ(list.GetColumn(0).nWidth, QFontMetrics(list.font()).horizontalAdvance("Lane") + 15);
    // SetItemText on an existing cell is visible through the same model pointer at once.
    list.SetItemText(2, 1, "Changed");
    EXPECT_EQ(pModel->data(pModel->index(2, 1)).toString(), QStringLiteral("Changed"));
    list.DeleteAllItems();
    EXPECT_EQ(pModel->rowCount(), 0);
}

TEST(ListCtrlExTest, TreeInsertAndImage)
{
    QTreeWidget tree;
    // The arguments are tree, parent, item to insert after, image and text. A null parent makes a
    // top-level item. A null "after" appends: Bob goes first, Ann after him. Ben, inserted after
    // Bob, lands between them at index 1.
    const structTreeCursor root = CListCtrlEx::TreeInsert(tree, nullptr, nullptr, 3, "Drivers");
    const structTreeCursor second = CListCtrlEx::TreeInsert(tree, root.pItem, nullptr, -1, "Bob");
    const structTreeCursor first = CListCtrlEx::TreeInsert(tree, root.pItem, nullptr, 5, "Ann");
    const structTreeCursor middle = CListCtrlEx::TreeInsert(tree, root.pItem, second.pItem, 6, "Ben");
    EXPECT_EQ(root.pTree, &tree);
    EXPECT_EQ(CListCtrlEx::TreeImage(root), 3);
    EXPECT_EQ(CListCtrlEx::TreeImage(second), -1);
    EXPECT_EQ(CListCtrlEx::TreeImage(first), 5);
    ASSERT_EQ(root.pItem->childCount(), 3);
    EXPECT_EQ(root.pItem->child(0)->text(0), QStringLiteral("Bob"));
    EXPECT_EQ(root.pItem->child(1), middle.pItem);
    EXPECT_EQ(root.pItem->child(2)->text(0), QStringLiteral("Ann"));
    // An empty cursor has no item, and its image reads as -1, the same as an item inserted with
    // image -1.
    EXPECT_EQ(CListCtrlEx::TreeImage(structTreeCursor{}), -1);
}

// A report list in a dialog, between two buttons: Tab walks its cells (not
// the hidden one) and leaves after the last, Shift+Tab before the first,
// Ctrl+Tab at once. A list that is only read keeps F2, Return and typing as
// a list has them (Return is the dialog's default button); a list whose
// cells are edited asks for an edit instead.
TEST(ListCtrlExTest, TabLeavesAtTheEndsAndEditKeysOnlyWhereCellsAreEdited)
{
    // The widgets are created in the order Before, list, OK, and that creation order gives the Tab
    // focus chain.
    QDialog dlg;
    auto* pBefore = new QPushButton("Before", &dlg);
    auto* pList = new CListCtrlEx(&dlg);
    auto* pDefault = new QPushButton("OK", &dlg);
    pDefault->setDefault(true);
    QObject::connect(pDefault, &QPushButton::clicked, &dlg, &QDialog::accept);
    // Three columns with the middle one hidden by width 0. The cells read "anna0" to "anna2" in
    // row 0 and "bert0" to "bert2" in row 1.
    for (int c = 0; c < 3; ++c) pList->InsertColumnAutoWidth("Col" + std::to_string(c), c);
    pList->SetColumnWidth(1, 0);  // hidden
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) pList->PutItemText(r, c, (r ? "bert" : "anna") + std::to_string(c));
    pBefore->setGeometry(0, 0, 60, 20);
    pList->setGeometry(0, 20, 300, 100);
    pDefault->setGeometry(0, 120, 60, 20);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QAbstractItemModel* pModel = pList->model();

    // Each case gives the starting cell, the key with its modifiers, the widget that should have
    // focus afterwards and the cell that should be current.
    struct structCase
    {
        const char* pszName;
        int nRow, nColumn;
        Qt::Key eKey;
        Qt::KeyboardModifiers mods;
        QWidget* pFocus;  // where the focus is after the key
        int nToRow, nToColumn;
    };
    const structCase cases[] = {
        {"Tab over the hidden column", 0, 0, Qt::Key_Tab, Qt::NoModifier, pList, 0, 2},
        {"Tab to the next row", 0, 2, Qt::Key_Tab, Qt::NoModifier, pList, 1, 0},
        {"Tab at the last cell", 1, 2, Qt::Key_Tab, Qt::NoModifier, pDefault, 1, 2},
        {"Shift+Tab to the row above", 1, 0, Qt::Key_Backtab, Qt::ShiftModifier, pList, 0, 2},
        {"Shift+Tab at the first cell", 0, 0, Qt::Key_Backtab, Qt::ShiftModifier, pBefore, 0, 0},
        {"Ctrl+Tab", 0, 0, Qt::Key_Tab, Qt::ControlModifier, pDefault, 0, 0},
        {"Ctrl+Shift+Tab", 1, 2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, pBefore, 1, 2},
    };
    // Focus and the current cell are reset before every key, so each case starts from its own cell
    // whatever the previous one did.
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        pList->setFocus();
        pList->setCurrentIndex(pModel->index(c.nRow, c.nColumn));
        QTest::keyClick(pList, c.eKey, c.mods);
        EXPECT_EQ(QApplication::focusWidget(), c.pFocus);
        EXPECT_EQ(pList->currentIndex(), pModel->index(c.nToRow, c.nToColumn));
    }

    // Each EditRequested emission is recorded with its row, column and text arguments.
    QSignalSpy edits(pList, &CListCtrlEx::EditRequested);
    pList->setFocus();
    pList->setCurrentIndex(pModel->index(0, 0));
    // Only read: typing finds a row, F2 does nothing, Return is the dialog's.
    QTest::keyClick(pList, 'b');
    EXPECT_EQ(pList->currentIndex().row(), 1);
    QTest::keyClick(pList, Qt::Key_F2);
    EXPECT_TRUE(edits.isEmpty());
    // Return clicks the default OK button, which accepts the dialog and so hides it. That is why
    // the dialog is shown and activated again below.
    QTest::keyClick(pList, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(edits.isEmpty());

    // Edited: the keys ask for an edit of the current cell and stay in the list.
    dlg.setResult(QDialog::Rejected);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // With keyboard editing on, F2, Return and 'x' each request an edit of cell (1, 2). Only 'x'
    // passes its text; the other two pass an empty string. Ctrl+C requests none, since the count
    // stays at 3. The dialog is not accepted and stays visible.
    pList->SetKeyboardEditing(true);
    pList->setFocus();
    pList->setCurrentIndex(pModel->index(1, 2));
    QTest::keyClick(pList, Qt::Key_F2);
    QTest::keyClick(pList, Qt::Key_Return);
    QTest::keyClick(pList, 'x');
    QTest::keyClick(pList, 'c', Qt::ControlModifier);
    ASSERT_EQ(edits.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(edits[i][0].toInt(), 1);
        EXPECT_EQ(edits[i][1].toInt(), 2);
        EXPECT_EQ(edits[i][2].toString(), i == 2 ? "x" : "");
    }
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace PrintListCtrlTests
