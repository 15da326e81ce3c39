// The entry dialog offscreen: a heat race's columns over the entry list, the
// cells in the grid, a heading click that sorts, and the grid growing with
// the window.
#include "ColManager.h"
#include "ColorButton.h"
#include "EngineTestBed.h"
#include "EntryDlg.h"
#include "EntryDlgTemplate.h"
#include "EntryList.h"
#include "FormatFakes.h"
#include "ListCtrlEx.h"
#include "ProgramSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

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
