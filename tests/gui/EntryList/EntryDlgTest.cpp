// The entry dialog offscreen: a heat race's columns over the entry list, the
// cells in the grid, a heading click that sorts, and the grid growing with
// the window; the US Nationals stage combo.
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/RaceModel/RaceType.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/EntryList/EntryDlg.h"
#include "Dialogs/EntryList/FieldEditDlg.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "EngineTestBed.h"
#include "FormatFakes.h"
#include "Include/LargeField.h"
#include "MainTickFakes.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace EntryDlgTests {

namespace {
using EntryDlgTest = CFormatTest;

std::string Shown(CListCtrlEx* pList, int nRow, int nColumn)
{
    return pList->model()->index(nRow, nColumn).data().toString().toStdString();
}
}  // namespace

TEST_F(EntryDlgTest, OpensWithTheHeatRaceColumnsAndGrowsWithTheWindow)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    const char* const names[] = {"Carla", "Anna", "Bert"};
    for (int i = 0; i < 3; ++i) {
        pEntries->SetDriver(i, names[i]);
        pEntries->SetHeat(i, "1");
        pEntries->SetLane(i, std::to_string(i + 1));
        pEntries->SetRaceResult(i, std::to_string(20 + i), 1);
    }
    UseFormat(*m_bed.m_pEngine, {3, 1, true, false, true});

    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // Driver, Comment, Qualifying, Heat, Lane, Lead laps, Lead points, three
    // rounds, Combined, Best time, Best lane, Time raced; 350 rows.
    CListCtrlEx* pList = dlg.List();
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());
    ASSERT_EQ(pList->model()->columnCount(), 14);
    ASSERT_EQ(pList->model()->rowCount(), 350);
    EXPECT_EQ(pList->model()->headerData(cols.GetPhysCol(eEntryCombined, false), Qt::Horizontal).toString().trimmed(),
              "Combined");
    EXPECT_EQ(Shown(pList, 0, 0), "Carla");
    EXPECT_EQ(Shown(pList, 2, cols.GetPhysCol(eEntryLane, false)), "3");
    EXPECT_EQ(Shown(pList, 1, cols.GetPhysCol(eEntryRaceResult, false)), "21");
    EXPECT_EQ(Shown(pList, 1, cols.GetPhysCol(eEntryCombined, false)), "21");
    EXPECT_EQ(Shown(pList, 3, 0), "");
    EXPECT_FALSE(dlg.GetDlgItem(IDC_ENT_USN_STAGE)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_ENT_GORACE)->isEnabled());
    EXPECT_EQ(pList->toolTip().toStdString(), "Click to edit - Click heading to sort");
    EXPECT_TRUE(dlg.windowTitle().startsWith(QString::fromStdString(dlg.Logic().GetTitle())));

    // A click on the Driver heading sorts the names, in the grid and the cells.
    QHeaderView* pHeader = pList->horizontalHeader();
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                      QPoint(pHeader->sectionViewportPosition(0) + 5, pHeader->height() / 2));
    EXPECT_EQ(Shown(pList, 0, 0), "Anna");
    EXPECT_EQ(Shown(pList, 2, 0), "Carla");
    EXPECT_EQ(dlg.Logic().GetPreLoadData(0, eEntryDriver), "Anna");
    EXPECT_EQ(dlg.Logic().GetPreLoadData(0, eEntryRaceResult), "21");

    // A picture of the window for the eye.
    const QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(strDir);
    EXPECT_TRUE(dlg.grab().save(strDir + "/entry_dlg.png"));

    // Larger: the grid grows, the buttons below it move down and keep their size.
    const QRect rcGrid = pList->geometry();
    const QRect rcOk = dlg.GetDlgItem(IDC_ENT_OK)->geometry();
    dlg.resize(dlg.width() + 120, dlg.height() + 90);
    QApplication::processEvents();
    EXPECT_EQ(pList->geometry().width(), rcGrid.width() + 120);
    EXPECT_EQ(pList->geometry().height(), rcGrid.height() + 90);
    EXPECT_EQ(dlg.GetDlgItem(IDC_ENT_OK)->geometry().top(), rcOk.top() + 90);
    EXPECT_EQ(dlg.GetDlgItem(IDC_ENT_OK)->geometry().size(), rcOk.size());
    EXPECT_TRUE(dlg.IsSizeGripShown());
}

namespace {
// Runs fnAct on the field edit popup once one shows whose row label is
// strRow; a watch that never saw its popup goes with pOwner.
void WhenPopupShown(const QString& strRow, std::function<void(CFieldEditDlg*)> fnAct, QObject* pOwner = nullptr)
{
    auto* pTimer = new QTimer(pOwner);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, strRow, fnAct]() {
        auto* pDlg = qobject_cast<CFieldEditDlg*>(QApplication::activeModalWidget());
        if (!pDlg || !pDlg->isVisible()) return;
        auto* pRow = qobject_cast<CLargeField*>(pDlg->GetDlgItem(IDC_FE_ROW));
        if (!pRow || pRow->GetText() != strRow) return;
        pTimer->stop();
        pTimer->deleteLater();
        fnAct(pDlg);
    });
    pTimer->start(10);
}

// Runs fnAct on the entry dialog once it shows modally.
void WhenEntryShown(std::function<void(CEntryDlg*)> fnAct)
{
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fnAct]() {
        CEntryDlg* pDlg = nullptr;
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* pEntry = qobject_cast<CEntryDlg*>(p); pEntry && pEntry->isVisible()) pDlg = pEntry;
        if (!pDlg) return;
        pTimer->stop();
        pTimer->deleteLater();
        fnAct(pDlg);
    });
    pTimer->start(10);
}

class CNoCommands : public IEntryDlgCommands
{
public:
    void OnButtonResetAll() override {}
};
}  // namespace

TEST_F(EntryDlgTest, LaneCellPopupStoresTheLaneAndMovesOn)
{
    g_pSettings->NumberOfLanes.Set(8);
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    for (int i = 0; i < 3; ++i) {
        pEntries->SetDriver(i, "D" + std::to_string(i));
        pEntries->SetHeat(i, "1");
    }
    pEntries->SetLane(0, "1");
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());
    const int nLaneCol = cols.GetPhysCol(eEntryLane, false);

    bool bFirst = false, bSecond = false;
    WhenPopupShown("2:", [&](CFieldEditDlg* pPopup) {
        bFirst = true;
        // Lane 1 is taken by the row above: coloured but blank; lane 2 is free.
        auto* pLane1 = qobject_cast<CLargeField*>(pPopup->GetDlgItem(IDC_FE_LANE1));
        auto* pLane2 = qobject_cast<CLargeField*>(pPopup->GetDlgItem(IDC_FE_LANE2));
        ASSERT_TRUE(pLane1 && pLane2);
        EXPECT_TRUE(pLane1->isVisible());
        EXPECT_EQ(pLane1->GetText(), "");
        EXPECT_EQ(pLane2->GetText(), " 2 ");
        EXPECT_EQ(pLane2->BkColor(), static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(1)));
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_RR1)->isVisible());
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_COMBO)->isVisible());
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_HELP)->isVisible());
        EXPECT_EQ(pPopup->GetDlgItem(IDC_FE_SKIP)->toolTip().toStdString(), "Skip edit");
        const QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS", QDir::tempPath());
        QDir().mkpath(strDir);
        EXPECT_TRUE(pPopup->grab().save(strDir + "/field_edit_dlg.png"));
        WhenPopupShown("3:", [&](CFieldEditDlg* pNext) {
            bSecond = true;
            QTest::keyClick(pNext, Qt::Key_Escape);
        });
        QTest::mouseClick(pLane2, Qt::LeftButton);
    });
    const QRect rcCell = dlg.List()->visualRect(dlg.List()->model()->index(1, nLaneCol));
    QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, rcCell.center());
    EXPECT_TRUE(bFirst);
    EXPECT_TRUE(bSecond);
    EXPECT_EQ(dlg.Logic().GetPreLoadData(1, eEntryLane), "2 (White)");
    EXPECT_EQ(Shown(dlg.List(), 1, nLaneCol), "2 (White)");
    EXPECT_EQ(dlg.Logic().GetPreLoadData(2, eEntryLane), "");
    EXPECT_TRUE(dlg.Logic().IsListChanged());
}

// The grid filled from the keyboard: F2, Return or a typed character open
// the popup on the current cell as a click does (a typed character starts
// the new text in place of the cell's),
// Return in the popup stores it and the walk goes down the column; after
// Escape the grid's cursor waits on the row where the director stopped.
TEST_F(EntryDlgTest, KeysOpenTheCellPopupAndTheTextIsStored)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    const char* const names[] = {"Carla", "Dirk", "Emil"};
    for (int i = 0; i < 3; ++i) {
        pEntries->SetDriver(i, names[i]);
        pEntries->SetHeat(i, "1");
    }
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    CListCtrlEx* pList = dlg.List();
    // The grid has the focus when the dialog opens.
    EXPECT_EQ(QApplication::focusWidget(), pList);
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());

    struct structCase
    {
        const char* pszName;
        Qt::Key eKey;
        char cTyped;           // a character typed on the grid (0: eKey)
        int nRow;
        EEntryColumn eColumn;
        const char* pszShown;  // what the popup's edit shows when it opens
        bool bSelected;        // ... all selected, so that typing replaces it
        const char* pszTyped;  // then typed in the popup before Return
        const char* pszStored;
    };
    const structCase cases[] = {
        {"F2 on a name", Qt::Key_F2, 0, 0, eEntryDriver, "Carla", true, "Bea", "Bea"},
        {"Return on a heat", Qt::Key_Return, 0, 1, eEntryHeat, "1", true, "2", "2"},
        {"Enter on a heat", Qt::Key_Enter, 0, 2, eEntryHeat, "1", true, "3", "3"},
        {"a letter on an empty name", Qt::Key_unknown, 'Z', 3, eEntryDriver, "Z", false, "oe", "Zoe"},
        {"a digit on a heat", Qt::Key_unknown, '7', 0, eEntryHeat, "7", false, "5", "75"},
        {"a letter on a name replaces it", Qt::Key_unknown, 'A', 1, eEntryDriver, "A", false, "nna", "Anna"},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const int nColumn = cols.GetPhysCol(c.eColumn, false);
        const std::string strBelow = dlg.Logic().GetPreLoadData(c.nRow + 1, c.eColumn);
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        pList->setCurrentIndex(pList->model()->index(c.nRow, nColumn));
        int nPopups = 0;
        QObject watches;  // the popups' watches end with the case
        WhenPopupShown(QString::number(c.nRow + 1) + ":", [&](CFieldEditDlg* pPopup) {
            ++nPopups;
            // The drop-down of names or the plain edit field.
            auto* pCombo = qobject_cast<QComboBox*>(pPopup->GetDlgItem(IDC_FE_COMBO));
            QLineEdit* pEdit = c.eColumn == eEntryDriver ? pCombo->lineEdit()
                                                         : qobject_cast<QLineEdit*>(pPopup->GetDlgItem(IDC_FE_EDIT));
            ASSERT_TRUE(pEdit && pEdit->isVisible());
            EXPECT_EQ(pEdit->text().toStdString(), c.pszShown);
            EXPECT_EQ(pEdit->hasSelectedText(), c.bSelected);
            QTest::keyClicks(pEdit, c.pszTyped);
            // The next row's popup follows the Return; Escape ends the walk there.
            WhenPopupShown(
                QString::number(c.nRow + 2) + ":",
                [&](CFieldEditDlg* pNext) {
                    ++nPopups;
                    QTest::keyClick(pNext, Qt::Key_Escape);
                },
                &watches);
            QTest::keyClick(pEdit, Qt::Key_Return);
        }, &watches);
        if (c.cTyped) QTest::keyClick(pList, c.cTyped);
        else QTest::keyClick(pList, c.eKey, c.eKey == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(nPopups, 2);
        EXPECT_EQ(dlg.Logic().GetPreLoadData(c.nRow, c.eColumn), c.pszStored);
        EXPECT_EQ(Shown(pList, c.nRow, nColumn), c.pszStored);
        EXPECT_EQ(dlg.Logic().GetPreLoadData(c.nRow + 1, c.eColumn), strBelow) << "Escape keeps the next cell";
        EXPECT_EQ(pList->currentIndex(), pList->model()->index(c.nRow + 1, nColumn));
        // The keys stayed in the grid: the dialog did not end with OK.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget(), pList);
    }
    EXPECT_TRUE(dlg.Logic().IsListChanged());

    // Keys with Ctrl or Alt open no popup.
    bool bPopup = false;
    auto* pTimer = new QTimer(&dlg);
    QObject::connect(pTimer, &QTimer::timeout, [&] {
        if (auto* p = qobject_cast<CFieldEditDlg*>(QApplication::activeModalWidget())) {
            bPopup = true;
            p->reject();
        }
    });
    pTimer->start(5);
    QTest::keyClick(pList, 'c', Qt::ControlModifier);
    QTest::keyClick(pList, Qt::Key_F2, Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_FALSE(bPopup);
}

// Tab walks the grid's cells and leaves it after the last one for the next
// control, Shift+Tab before the first one for the previous control; Ctrl+Tab
// leaves at once. Tab round the dialog comes back to the grid.
TEST_F(EntryDlgTest, TabLeavesTheGridAtItsEnds)
{
    CEntryList::GetInstance()->SetCount(1, true);
    CEntryList::GetInstance()->SetDriver(0, "Carla");
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    CListCtrlEx* pList = dlg.List();
    QAbstractItemModel* pModel = pList->model();
    const int nLastRow = pModel->rowCount() - 1;
    const int nLastCol = pModel->columnCount() - 1;
    QWidget* pNext = dlg.GetDlgItem(IDC_ENT_NOTEPAD);  // the stage combo is hidden
    QWidget* pPrevious = dlg.GetDlgItem(IDC_ENT_HELP);
    ASSERT_EQ(nLastRow, 349);

    struct structCase
    {
        const char* pszName;
        int nRow, nColumn;
        Qt::Key eKey;
        Qt::KeyboardModifiers mods;
        int nToRow, nToColumn;  // the cursor's next cell; -1: the focus left the grid
        bool bForward;
    };
    const structCase cases[] = {
        {"Tab inside", 0, 0, Qt::Key_Tab, Qt::NoModifier, 0, 1, true},
        {"Tab at a row's end", 0, nLastCol, Qt::Key_Tab, Qt::NoModifier, 1, 0, true},
        {"Tab at the last cell", nLastRow, nLastCol, Qt::Key_Tab, Qt::NoModifier, -1, -1, true},
        {"Shift+Tab inside", 1, 0, Qt::Key_Backtab, Qt::ShiftModifier, 0, nLastCol, false},
        {"Shift+Tab at the first cell", 0, 0, Qt::Key_Backtab, Qt::ShiftModifier, -1, -1, false},
        {"Ctrl+Tab", 5, 2, Qt::Key_Tab, Qt::ControlModifier, -1, -1, true},
        {"Ctrl+Shift+Tab", 5, 2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1, -1, false},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        pList->setFocus();
        pList->setCurrentIndex(pModel->index(c.nRow, c.nColumn));
        QTest::keyClick(pList, c.eKey, c.mods);
        if (c.nToRow < 0) {
            EXPECT_EQ(QApplication::focusWidget(), c.bForward ? pNext : pPrevious);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), pList);
            EXPECT_EQ(pList->currentIndex(), pModel->index(c.nToRow, c.nToColumn));
        }
    }
    // From the dialog's last control Tab comes round to the grid, where it left.
    pPrevious->setFocus();
    pList->setCurrentIndex(pModel->index(3, 1));
    QTest::keyClick(pPrevious, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pList);
    EXPECT_EQ(pList->currentIndex(), pModel->index(3, 1));
}

// The grid keeps Return and Tab for its cells, so OK has a mnemonic: Alt and
// the first letter of its caption press it from the grid, without Tab
// round the dialog.
TEST_F(EntryDlgTest, OkIsPressedFromTheGridByItsMnemonic)
{
    CEntryList::GetInstance()->SetCount(1, true);
    CEntryList::GetInstance()->SetDriver(0, "Carla");
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto* pOk = dlg.Controls().ItemAs<QAbstractButton>(IDC_ENT_OK);
    EXPECT_EQ(pOk->text(), "&OK");
    int nPressed = 0;
    QObject::connect(pOk, &QAbstractButton::clicked, [&] { ++nPressed; });
    CListCtrlEx* pList = dlg.List();
    pList->setFocus();
    pList->setCurrentIndex(pList->model()->index(0, 1));
    QTest::keyClick(pList, Qt::Key_O, Qt::AltModifier);
    // The button shows itself pressed for a moment, then clicks.
    EXPECT_TRUE(WaitUntil([&] { return nPressed == 1; }, 5000, [] { QTest::qWait(5); }));
    dlg.reject();
}

TEST_F(EntryDlgTest, EntryDialogOpenFlagWhileTheDialogRuns)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(1, true);
    pEntries->SetDriver(0, "Ann");
    CQtEntryDialogFactory factory(nullptr);
    CNoCommands commands;
    CFakeTickView view;
    for (int nButton : {IDC_ENT_CANCEL, IDC_ENT_OK}) {
        SCOPED_TRACE(nButton);
        int nOpenInside = -1;
        WhenEntryShown([&](CEntryDlg* pDlg) {
            nOpenInside = m_bed.m_pEngine->bEntryDialogOpen;
            pDlg->Logic().SetItem(1, 0, "Bob");
            QTest::mouseClick(qobject_cast<QAbstractButton*>(pDlg->GetDlgItem(nButton)), Qt::LeftButton);
        });
        const int nResult = EntrylistActualWork(*m_bed.m_pEngine, view, factory, commands, false, std::string());
        EXPECT_EQ(nResult, nButton == IDC_ENT_OK ? IDOK : IDCANCEL);
        EXPECT_EQ(nOpenInside, 1);
        EXPECT_EQ(m_bed.m_pEngine->bEntryDialogOpen, 0);
        EXPECT_EQ(pEntries->GetCount(), nButton == IDC_ENT_OK ? 2 : 1);
    }
}

TEST_F(EntryDlgTest, DriverPopupButtons)
{
    g_pSettings->DriverName[0].Set("Ann");
    g_pSettings->DriverName[1].Set("Bob");
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(3, true);
    const char* const names[] = {"Carla", "Dirk", "Emil"};
    for (int i = 0; i < 3; ++i) pEntries->SetDriver(i, names[i]);
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    int nPopups = 0;
    auto Button = [](CFieldEditDlg* p, int nId) { return qobject_cast<QAbstractButton*>(p->GetDlgItem(nId)); };
    WhenPopupShown("1:", [&](CFieldEditDlg* pPopup) {
        ++nPopups;
        auto* pCombo = qobject_cast<QComboBox*>(pPopup->GetDlgItem(IDC_FE_COMBO));
        ASSERT_TRUE(pCombo && pCombo->isVisible());
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_EDIT)->isVisible());
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_LANE1)->isVisible());
        EXPECT_FALSE(pPopup->GetDlgItem(IDC_FE_SITOUT)->isVisible());
        EXPECT_TRUE(pPopup->GetDlgItem(IDC_FE_HELP)->isVisible());
        ASSERT_EQ(pCombo->count(), 2);
        EXPECT_EQ(pCombo->currentText(), "Carla");
        // M+ on a remembered name moves it to the top.
        pCombo->setEditText("Bob");
        QTest::mouseClick(Button(pPopup, IDC_FE_MEM_PLUS), Qt::LeftButton);
        EXPECT_EQ(g_pSettings->DriverName[0].Get(), "Bob");
        EXPECT_EQ(g_pSettings->DriverName[1].Get(), "Ann");
        EXPECT_EQ(pCombo->itemText(0), "Bob");
        // Skip keeps the old name whatever the drop-down shows.
        pCombo->setEditText("Zed");
        WhenPopupShown("2:", [&](CFieldEditDlg* pNext) {
            ++nPopups;
            auto* pNextCombo = qobject_cast<QComboBox*>(pNext->GetDlgItem(IDC_FE_COMBO));
            QTest::mouseClick(Button(pNext, IDC_FE_CLEAR), Qt::LeftButton);
            EXPECT_TRUE(pNext->isVisible());  // Clear keeps the popup open
            EXPECT_EQ(pNextCombo->currentText(), "");
            WhenPopupShown("3:", [&](CFieldEditDlg* pLast) {
                ++nPopups;
                QTest::keyClick(pLast, Qt::Key_Escape);
            });
            QTest::mouseClick(Button(pNext, IDC_FE_CLEAR_ENTER), Qt::LeftButton);
        });
        QTest::mouseClick(Button(pPopup, IDC_FE_SKIP), Qt::LeftButton);
    });
    const QRect rcCell = dlg.List()->visualRect(dlg.List()->model()->index(0, 0));
    QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, rcCell.center());
    EXPECT_EQ(nPopups, 3);
    EXPECT_EQ(dlg.Logic().GetPreLoadData(0, eEntryDriver), "Carla");
    EXPECT_EQ(dlg.Logic().GetPreLoadData(1, eEntryDriver), "");  // Clear and enter
    EXPECT_EQ(dlg.Logic().GetPreLoadData(2, eEntryDriver), "Emil");
}

TEST_F(EntryDlgTest, DistributionEditsAndAssignButtonInTheWindow)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->MaxDriversPerHeat.Set(8);
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(10, true);
    for (int i = 0; i < 10; ++i) pEntries->SetDriver(i, "D" + std::to_string(i));
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});

    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* pCount = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ENT_ENTRIES_COUNT));
    auto* pKey = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_ENT_DISTRIBUTION_KEY));
    ASSERT_TRUE(pCount && pKey);
    EXPECT_EQ(pCount->text(), " 10");
    EXPECT_EQ(pKey->text(), " 8 2");

    // Typed, then left: the key is fitted to the ten drivers.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    pKey->setFocus();
    pKey->selectAll();
    QTest::keyClicks(pKey, "4");
    EXPECT_EQ(dlg.Logic().GetHeatSizes(), std::vector<uint16_t>{4});
    dlg.GetDlgItem(IDC_ENT_MAX_DRIVERS)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pKey->text(), " 4 6");

    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_ENT_ASSIGN_HEATS)), Qt::LeftButton);
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());
    EXPECT_EQ(Shown(dlg.List(), 0, cols.GetPhysCol(eEntryHeat, false)), "2");
    EXPECT_EQ(Shown(dlg.List(), 4, cols.GetPhysCol(eEntryHeat, false)), "1");
    EXPECT_EQ(Shown(dlg.List(), 4, cols.GetPhysCol(eEntryLane, false)), "1 (Red)");
    EXPECT_TRUE(dlg.Logic().IsListChanged());
}

// The clear buttons change many cells at once: the grid is told when they
// are done, so it redraws them without waiting for another edit.
TEST_F(EntryDlgTest, ClearButtonsRedrawTheGridAtOnce)
{
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(2, true);
    for (int i = 0; i < 2; ++i) {
        pEntries->SetDriver(i, "D" + std::to_string(i));
        pEntries->SetHeat(i, "1");
        pEntries->SetLane(i, std::to_string(i + 1));
        pEntries->SetRaceResult(i, "12.50", 1);
    }
    UseFormat(*m_bed.m_pEngine, {1, 1, false, false, true});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());
    const int nHeatCol = cols.GetPhysCol(eEntryHeat, false);
    const int nResultCol = cols.GetPhysCol(eEntryRaceResult, false);
    QAbstractItemModel* pModel = dlg.List()->model();
    ASSERT_EQ(Shown(dlg.List(), 1, nResultCol), "12.50");

    for (int nButton : {IDC_ENT_CLEAR_BUT_NAME, IDC_ENT_CLEARALL}) {
        SCOPED_TRACE(nButton);
        // What the view hears of: a reset, or changed cells covering the cell.
        bool bResultCellTold = false, bHeatCellTold = false;
        auto Told = [&](const QModelIndex& a, const QModelIndex& b) {
            auto Covers = [&](int nRow, int nColumn) {
                return a.row() <= nRow && nRow <= b.row() && a.column() <= nColumn && nColumn <= b.column();
            };
            bResultCellTold = bResultCellTold || Covers(1, nResultCol);
            bHeatCellTold = bHeatCellTold || Covers(0, nHeatCol);
        };
        auto c1 = QObject::connect(pModel, &QAbstractItemModel::dataChanged, Told);
        auto c2 = QObject::connect(pModel, &QAbstractItemModel::modelReset, [&] {
            bResultCellTold = bHeatCellTold = true;
        });
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(nButton)), Qt::LeftButton);
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        EXPECT_TRUE(bResultCellTold);
        EXPECT_TRUE(bHeatCellTold);
        EXPECT_EQ(Shown(dlg.List(), 1, nResultCol), "");
        EXPECT_EQ(Shown(dlg.List(), 0, nHeatCol), "");
        EXPECT_EQ(Shown(dlg.List(), 0, 0), nButton == IDC_ENT_CLEARALL ? "" : "D0");
    }
}

TEST_F(EntryDlgTest, USNationalsStageComboInTheWindow)
{
    g_pSettings->NumberOfLanes.Set(8);
    g_pSettings->MaxDriversPerHeat.Set(8);
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->SetCount(4, true);
    for (int i = 0; i < 4; ++i) pEntries->SetDriver(i, "D" + std::to_string(i));
    g_pSettings->USNationals_SemiToFinal.Set(2);
    g_pSettings->USNationals_Stage.Set(3);
    m_bed.m_pEngine->SetRaceType(eRaceTypeUSNationals);

    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* pCombo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_ENT_USN_STAGE));
    ASSERT_TRUE(pCombo);
    EXPECT_TRUE(pCombo->isVisible());
    EXPECT_TRUE(pCombo->isEnabled());
    ASSERT_EQ(pCombo->count(), 5);
    CDictionary* pDict = CDictionary::GetInstance();
    EXPECT_EQ(pCombo->itemText(4).toStdString(), pDict->Get(795));
    EXPECT_EQ(pCombo->currentText().toStdString(), pDict->Get(791));
    // Filling and selecting the combo is no choice of the director.
    EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), 3);
    CColManager& cols = static_cast<CColManager&>(dlg.Logic().GetColManager());
    const int nHeatCol = cols.GetPhysCol(eEntryHeat, false);
    EXPECT_EQ(Shown(dlg.List(), 1, nHeatCol), "1");
    EXPECT_EQ(Shown(dlg.List(), 2, nHeatCol), "") << "two finalists only";
    EXPECT_FALSE(dlg.GetDlgItem(IDC_ENT_ASSIGN_HEATS)->isEnabled());

    // The director picks the heats: every driver races them.
    pCombo->setCurrentIndex(0);
    EXPECT_EQ(g_pSettings->USNationals_Stage.Get(), 0);
    EXPECT_EQ(g_pSettings->Round.Get(), 1);
    EXPECT_EQ(Shown(dlg.List(), 3, nHeatCol), "1");
    EXPECT_TRUE(dlg.GetDlgItem(IDC_ENT_ASSIGN_HEATS)->isEnabled());
}

}  // namespace EntryDlgTests
