/*
 * Tests a dialog base that builds controls from a table in dialog units and then keeps them placed
 * as the window resizes, either by corner anchors or by proportional scaling of rectangles and
 * fonts. Each test builds CTestDlg, which creates the controls, runs OnInitDialog, registers
 * anchors or scaling and shows the size grip. Further tests cover the quarter-size minimum, the
 * control state codes and the grip. Placement tests route storage through an in-memory store
 * installed as a service, while the profile and maximised tests read and write the real ini file.
 */
#include "Dialogs/Common/ResizableDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Include/LargeField.h"
#include "PlacementFakes.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace ResizableDlgTests {

namespace {
// These are the control ids of the table that GetDlgItem looks up. The id 4711 used below is not
// among them, so it exercises the unknown-id paths.
enum { IDOK_ = 1, IDCANCEL_ = 2, IDC_LIST = 1001, IDC_TITLE = 1002, IDC_FIELD = 1003 };

const std::vector<structControlDef>& Table()
{
    // Each row gives id, kind, x, y, width and height in dialog units, then a caption dictionary
    // id, text, style and two anchors. The first anchor pins the control's top-left corner. A
    // second anchor of NOANCHOR keeps its size, so OK follows the bottom and Cancel the
    // bottom-right corner. The list pins both corners and grows.
    static const std::vector<structControlDef> table = {
        {IDC_TITLE, EControlKind::Label, 7, 7, 100, 10, 0, "History", 0, TOP_LEFT, NOANCHOR},
        {IDC_LIST, EControlKind::ListBox, 7, 20, 286, 140, 0, nullptr, 0, TOP_LEFT, BOTTOM_RIGHT},
        {IDC_FIELD, EControlKind::LargeField, 200, 5, 93, 12, 0, "12", 0, TOP_RIGHT, NOANCHOR},
        {IDOK_, EControlKind::ColorButton, 7, 170, 50, 14, 0, "OK", BXS_DEFAULT, BOTTOM_LEFT, NOANCHOR},
        {IDCANCEL_, EControlKind::ColorButton, 243, 170, 50, 14, 0, "Cancel", 0, BOTTOM_RIGHT, NOANCHOR},
    };
    return table;
}

class CTestDlg : public CResizableDlg
{
public:
    explicit CTestDlg(bool bScaled = false)
    {
        // The template is 300 by 190 dialog units; every size test compares against the size that
        // produces.
        CreateControls(Table(), 300, 190);
        OnInitDialog();
        if (bScaled)
            AddTableScaled();
        else
            AddTableAnchors();
        ShowSizeGrip(true);
    }
};

class ResizableDlgPlacement : public ::testing::Test
{
protected:
    CMapPlacementStore m_store;
    // The in-memory store is installed for the fixture's lifetime. Saves land in m_store.m_values,
    // keyed by file, section and key.
    CScopedService<CPlacementStoreSeam> m_placementStoreInstalled{&m_store};
};
}  // namespace

TEST(ResizableDlg, AnchoredControlsFollowTheDialog)
{
    CTestDlg dlg;
    QWidget* pList = dlg.GetDlgItem(IDC_LIST);
    QWidget* pOk = dlg.GetDlgItem(IDOK_);
    QWidget* pCancel = dlg.GetDlgItem(IDCANCEL_);
    QWidget* pTitle = dlg.GetDlgItem(IDC_TITLE);
    const QRect rcList = pList->geometry(), rcOk = pOk->geometry(), rcCancel = pCancel->geometry();
    const QRect rcTitle = pTitle->geometry();
    const QSize size0 = dlg.size();
    dlg.show();

    dlg.resize(size0.width() + 100, size0.height() + 60);
    // Growing by 100 by 60 grows the list by the same amount. OK moves down 60 and Cancel moves
    // 100 right and 60 down, both keeping their size, while the title stays put.
    EXPECT_EQ(pList->geometry(), rcList.adjusted(0, 0, 100, 60));  // grows
    EXPECT_EQ(pOk->geometry(), rcOk.translated(0, 60));            // keeps size and bottom distance
    EXPECT_EQ(pCancel->geometry(), rcCancel.translated(100, 60));
    EXPECT_EQ(pTitle->geometry(), rcTitle);

    // AdjustAnchor moves the margins of one control; an unknown id does nothing.
    dlg.AdjustAnchor(IDOK_, 5, 0, 5, 0);
    EXPECT_EQ(pOk->geometry(), rcOk.translated(5, 60));
    dlg.AdjustAnchor(4711, 5, 5, 5, 5);
    EXPECT_EQ(pOk->geometry(), rcOk.translated(5, 60));

    // Back to the first size: everything returns.
    dlg.AdjustAnchor(IDOK_, -5, 0, -5, 0);
    dlg.resize(size0);
    EXPECT_EQ(pList->geometry(), rcList);
    EXPECT_EQ(pCancel->geometry(), rcCancel);
}

TEST(ResizableDlg, MinimumSizeIsAQuarterOfTheInitialWindow)
{
    CTestDlg dlg;
    QSize sizeWindow = dlg.frameGeometry().size();
    QSize sizeFrame = sizeWindow - dlg.size();
    // The quarter applies to the outer frame, and the client minimum subtracts the frame
    // thickness. A 460 by 320 frame with a 10 by 30 border gives a minimum client size of 105 by
    // 50, and a frame that cannot shrink below 115 by 80.
    QSize sizeMin(sizeWindow.width() / 4 - sizeFrame.width(), sizeWindow.height() / 4 - sizeFrame.height());
    EXPECT_EQ(dlg.minimumSize(), sizeMin);
    dlg.show();
    dlg.resize(10, 10);
    EXPECT_EQ(dlg.frameGeometry().size(), QSize(sizeWindow.width() / 4, sizeWindow.height() / 4));
}

TEST(ResizableDlg, ProportionalModeHalvesRectanglesAndFonts)
{
    CTestDlg dlg(true);
    QWidget* pList = dlg.GetDlgItem(IDC_LIST);
    QWidget* pOk = dlg.GetDlgItem(IDOK_);
    const QRect rcList = pList->geometry();
    const QRect rcOk = pOk->geometry();
    const int nFont = dlg.ReferenceFontHeight();
    ASSERT_EQ(nFont, 11);
    const QSize size0 = dlg.size();
    dlg.show();
    // The minimum size would stop a halving of an odd size; it is switched off here.
    dlg.UseMinTrack(false);
    dlg.resize(size0.width() / 2, size0.height() / 2);
    // Integer halving makes the scale factor slightly below 0.5 for an odd size: 451 gives
    // 225/451. The right and bottom edges are compared as right()+1 and bottom()+1, since those
    // are the exclusive edges that get scaled.
    double sx = (size0.width() / 2) / double(size0.width());
    double sy = (size0.height() / 2) / double(size0.height());
    EXPECT_EQ(pList->geometry().left(), int(rcList.left() * sx));
    EXPECT_EQ(pList->geometry().top(), int(rcList.top() * sy));
    EXPECT_EQ(pList->geometry().right() + 1, int((rcList.right() + 1) * sx));
    EXPECT_EQ(pOk->geometry().bottom() + 1, int((rcOk.bottom() + 1) * sy));
    // The font is scaled by the smaller factor and truncated. The 11-pixel font halved is 5.5,
    // which becomes the 5 expected for the list.
    EXPECT_EQ(pOk->font().pixelSize(), int(nFont * std::min(sx, sy)));
    EXPECT_EQ(pList->font().pixelSize(), 5);

    // Growing again scales from the reference, not from the last size.
    dlg.resize(size0);
    // Back at the first size, the rectangles and the 11-pixel font return exactly, with no
    // rounding carried over from the halved step.
    EXPECT_EQ(pList->geometry(), rcList);
    EXPECT_EQ(pOk->font().pixelSize(), 11);
}

TEST(ResizableDlg, ControlStatesAndSizeGrip)
{
    CTestDlg dlg;
    QWidget* pOk = dlg.GetDlgItem(IDOK_);
    // Code 0 hides the control, 4 shows it disabled and 5 enables it. The unknown id 4711 is
    // passed just to see the call return.
    dlg.SetControlState(IDOK_, 0);
    EXPECT_TRUE(pOk->isHidden());
    dlg.SetControlState(IDOK_, 4);
    EXPECT_FALSE(pOk->isHidden());
    EXPECT_FALSE(pOk->isEnabled());
    dlg.SetControlState(IDOK_, 3);  // no such code: nothing changes
    EXPECT_FALSE(pOk->isEnabled());
    dlg.SetControlState(IDOK_, 5);
    EXPECT_TRUE(pOk->isEnabled());
    dlg.SetControlState(4711, 0);  // unknown control

    dlg.show();
    QApplication::processEvents();
    auto grips = dlg.findChildren<QSizeGrip*>();
    ASSERT_EQ(grips.size(), 1);
    EXPECT_TRUE(grips[0]->isVisible());
    // The single size grip sits flush in the dialog's bottom-right corner and hides when
    // ShowSizeGrip(false) is called.
    EXPECT_EQ(grips[0]->geometry().bottomRight(), dlg.rect().bottomRight());
    dlg.ShowSizeGrip(false);
    EXPECT_FALSE(grips[0]->isVisible());
}

TEST_F(ResizableDlgPlacement, PlacementIsSavedAndRestored)
{
    CTempDir dir;
    const std::string strIni = dir.File("Brexovant.ini");
    QRect rcScreen = QGuiApplication::primaryScreen()->geometry();
    {
        CTestDlg dlg;
        dlg.LoadWindowPlacement(strIni, "HistoryDlg");  // nothing stored: template placement, centred
        QApplication::processEvents();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(rcScreen.contains(dlg.frameGeometry()));
        dlg.move(rcScreen.left() + 20, rcScreen.top() + 30);
        dlg.resize(dlg.width() + 40, dlg.height() + 20);
        QApplication::processEvents();
        dlg.SaveWindowPlacement(strIni, "HistoryDlg");
    }
    EXPECT_EQ((m_store.m_values[{strIni, "HistoryDlg", "show"}]), SW_SHOWNORMAL);
    // Saving writes ten values into the store, including "show" as SW_SHOWNORMAL for a normal
    // window.
    EXPECT_EQ(m_store.m_values.size(), 10u);
    {
        CTestDlg dlg;
        QSize size0 = dlg.size();
        dlg.LoadWindowPlacement(strIni, "HistoryDlg");
        QApplication::processEvents();
        EXPECT_EQ(dlg.size(), QSize(size0.width() + 40, size0.height() + 20));
        EXPECT_EQ(dlg.frameGeometry().topLeft(), QPoint(rcScreen.left() + 20, rcScreen.top() + 30));
        // The controls follow the restored size.
        EXPECT_EQ(dlg.GetDlgItem(IDCANCEL_)->geometry().right(), dlg.width() - 1 - (size0.width() - 1 -
                  CTestDlg().GetDlgItem(IDCANCEL_)->geometry().right()));
    }
}

TEST_F(ResizableDlgPlacement, PlacementOffEveryScreenFallsBackToTheTemplate)
{
    const std::string strIni = "/nowhere/Brexovant.ini";
    QRect rcScreen = QGuiApplication::primaryScreen()->geometry();
    CTestDlg probe;
    // The stored normal rectangle (left, top, right, bottom) is moved 2000 pixels past the primary
    // screen's right edge. Loading then ignores it and keeps the template size, centred on screen.
    structWindowPlacement stored = probe.CurrentPlacement();
    stored.rcNormal = {rcScreen.right() + 2000, 100, rcScreen.right() + 2000 + probe.width() + 50,
                       100 + probe.height() + 50};
    WriteWindowPlacement(m_store, strIni, "EntryDlg", stored);

    CTestDlg dlg;
    QSize size0 = dlg.size();
    dlg.LoadWindowPlacement(strIni, "EntryDlg");
    QApplication::processEvents();
    EXPECT_EQ(dlg.size(), size0);
    EXPECT_TRUE(rcScreen.contains(dlg.frameGeometry()));

    // Partly off the right edge: shifted inside, size kept.
    stored.rcNormal = {rcScreen.right() - 100, 50, rcScreen.right() - 100 + size0.width() + 10,
                       50 + size0.height() + 10};
    WriteWindowPlacement(m_store, strIni, "EntryDlg", stored);
    CTestDlg dlg2;
    dlg2.LoadWindowPlacement(strIni, "EntryDlg");
    QApplication::processEvents();
    EXPECT_EQ(dlg2.frameGeometry().size(), QSize(size0.width() + 10, size0.height() + 10));
    EXPECT_EQ(dlg2.frameGeometry().right(), rcScreen.right());

    // A reset placement opens at the template size.
    CTestDlg dlg3;
    // After ResetWindowPlacement, loading finds no usable entry and opens at the template size.
    dlg3.ResetWindowPlacement(strIni, "EntryDlg");
    dlg3.LoadWindowPlacement(strIni, "EntryDlg");
    QApplication::processEvents();
    EXPECT_EQ(dlg3.size(), size0);
}

TEST(ResizableDlg, ProfilePlacementIsReadAndWrittenBack)
{
    CFoundationFixture fixture;
    IniForgetCache();
    const std::string strIni = AppContext().GetIniFileName();
    // The profile value holds left, top, right and bottom plus two more numbers, so 30,40,530,440
    // gives a 500 by 400 frame at (30,40). After the move to (60,70), the value written when the
    // dialog is destroyed is 60,70,560,470,1,0.
    WriteBytes(strIni, "[Windows]\r\nHistory=30,40,530,440,1,0\r\n");
    {
        CTestDlg dlg;
        dlg.EnableProfilePlacement("Windows", "History");
        EXPECT_EQ(dlg.frameGeometry(), QRect(30, 40, 500, 400));
        dlg.move(60, 70);
    }
    EXPECT_EQ(GetPrivateProfileString("Windows", "History", "", strIni), "60,70,560,470,1,0");
    {
        // A text without all six numbers is left alone.
        WriteBytes(strIni, "[Windows]\r\nHistory=30,40\r\n");
        IniForgetCache();
        CTestDlg dlg;
        QSize size0 = dlg.size();
        dlg.EnableProfilePlacement("Windows", "History");
        EXPECT_EQ(dlg.size(), size0);
    }
}

TEST(ResizableDlg, MaximisedPlacementIsRestoredMaximised)
{
    CFoundationFixture fixture;
    IniForgetCache();
    const std::string strIni = AppContext().GetIniFileName();
    {
        CTestDlg dlg;
        dlg.LoadWindowPlacement(strIni, "ResultDlg");
        dlg.showMaximized();
        QApplication::processEvents();
        dlg.SaveWindowPlacement(strIni, "ResultDlg");
    }
    // A maximised window is saved with show = SW_SHOWMAXIMIZED, and loading that entry shows the
    // dialog maximised again.
    EXPECT_EQ(GetPrivateProfileInt("ResultDlg", "show", 0, strIni), SW_SHOWMAXIMIZED);
    CTestDlg dlg;
    dlg.LoadWindowPlacement(strIni, "ResultDlg");
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isMaximized());
}

TEST(ControlTable, DialogUnitsFromTheDialogFontAndDictionaryCaptions)
{
    CFoundationFixture fixture;
    // Liberation Sans at 11 pixels stands in for the classic 8-point dialog
    // font: 6 pixels a quarter of the average letter, a 12-pixel cell.
    structDialogBaseUnits units = CControlTable::BaseUnitsOf(CControlTable::DialogFont());
    EXPECT_EQ(units.cx, 6);
    EXPECT_EQ(units.cy, 12);

    QWidget parent;
    CControlTable table;
    table.Build(&parent, {{7, EControlKind::Label, 10, 8, 40, 8, 242, nullptr, 0},
                          {8, EControlKind::PushButton, 10, 20, 50, 14, 0, "Start", 0}});
    // A row with a caption id of 242 and no text takes its caption from the dictionary entry 242.
    EXPECT_EQ(table.ItemAs<QLabel>(7)->text().toStdString(), AppContext().GetText(242));
    // With cx 6 and cy 12, x and width scale by 6/4 and y and height by 12/8. So (10,20,50,14)
    // becomes (15,30,75,21).
    EXPECT_EQ(table.Item(8)->geometry(), QRect(15, 30, 75, 21));
    EXPECT_EQ(ControlId(table.Item(8)), 8);
    // An id not in the built table returns nullptr.
    EXPECT_EQ(table.Item(9), nullptr);
}

}  // namespace ResizableDlgTests
