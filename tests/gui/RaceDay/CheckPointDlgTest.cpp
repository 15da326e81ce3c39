// The checkpoint-restore dialog offscreen over real checkpoint slots: with no
// usable slot it says so and offers no OK; otherwise the newest slot is
// selected and OK hands back the chosen one; Help opens the help page.
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/RaceDay/CheckPointDlg.h"
#include "EngineTestBed.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace CheckPointDlgTests {

namespace {

// Stands in for the dialog's logic so that Help records the path it would open instead of starting
// a browser.
class CRecordingHelpLogic : public CCheckPointDlgLogic
{
public:
    explicit CRecordingHelpLogic(std::vector<std::string>& opened) : m_opened(opened) {}

protected:
    void OpenInBrowser(const std::string& strPath) override { m_opened.push_back(strPath); }

private:
    // Refers to the caller's vector, which must outlive this object; in the test it is declared
    // before the dialog that owns the logic.
    std::vector<std::string>& m_opened;
};

class CheckPointDlg : public testing::Test
{
protected:
    // Each test gets a fresh engine, torn down again in TearDown, so slots and settings from one
    // test do not leak into the next.
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
    // Writes a slot's header file. With Heat equal to LastHeat, as in WriteSlot(2, 4, 4), the test
    // expects nothing left to resume; Heat one past LastHeat gives a usable slot.
    void WriteSlot(int nSlot, int nHeat, int nLastHeat)
    {
        WriteBytes(CCheckPoint::GetInstance()->SlotPath("CheckPointHeader", nSlot),
                   CUtil::FormatC("Date=26/05/14\r\nTime=21:04:11\r\nRaceNo=7\r\nRound=1\r\nHeat=%d\r\nStint=1\r\n"
                                  "LastRound=1\r\nLastHeat=%d\r\nLastStint=1\r\n",
                                  nHeat, nLastHeat));
    }
    // Looks a control up by its resource id through the dialog's control table, typed as T.
    template <class T>
    T* Item(CCheckPointDlg* pDlg, int nId)
    {
        return pDlg->Controls().ItemAs<T>(nId);
    }

    CEngineTestBed m_bed{false};
};

}  // namespace

TEST_F(CheckPointDlg, NoUsableSlotOffersNoOk)
{
    WriteSlot(2, 4, 4);  // nothing left to resume
    // Points the newest-slot setting at the unusable slot 2, so the dialog finds it and nothing
    // else.
    g_pSettings->CheckPointLatest.Set(2);
    CCheckPointDlg dlg;
    bool bChecked = false;
    // The callback runs once the modal loop is up. Clicking Cancel ends that loop, and bChecked
    // shows the checks really ran.
    WhenModalShows<CCheckPointDlg>([&](CCheckPointDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Check-Point restore");
        EXPECT_EQ(Item<QLabel>(pDlg, IDC_CHECKPOINT_MESSAGE)->text(),
                  "There are no checkpoints available to restore - Please use the CANCEL button");
        auto* pCombo = Item<QComboBox>(pDlg, IDC_COMBO_CHECKPOINTS);
        EXPECT_TRUE(pCombo->isVisible());
        EXPECT_FALSE(pCombo->isEnabled());
        EXPECT_EQ(pCombo->count(), 0);
        EXPECT_FALSE(Item<QAbstractButton>(pDlg, IDOK)->isVisible());
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDCANCEL)->text(), "Cancel");
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDC_CHECKPOINT_HELP)->text(), "Help");
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bChecked);
}

TEST_F(CheckPointDlg, NewestSlotSelectedAndOkReturnsTheChosenOne)
{
    // Slots 1, 2, 3 and 9 each get Heat = slot + 1 and LastHeat = slot, so all four can be
    // resumed.
    for (int nSlot : {1, 2, 3, 9}) WriteSlot(nSlot, nSlot + 1, nSlot);
    // With 3 as the newest, slot 3's description comes first at index 0 and slot 9's last at index
    // 3. OK at index 0 therefore yields slot 3.
    g_pSettings->CheckPointLatest.Set(3);
    {
        CCheckPointDlg dlg;
        WhenModalShows<CCheckPointDlg>([&](CCheckPointDlg* pDlg) {
            auto* pCombo = Item<QComboBox>(pDlg, IDC_COMBO_CHECKPOINTS);
            ASSERT_EQ(pCombo->count(), 4);
            EXPECT_EQ(pCombo->currentIndex(), 0);
            EXPECT_EQ(pCombo->itemText(0).toStdString(), CCheckPoint::GetInstance()->GetDescription(3));
            EXPECT_EQ(pCombo->itemText(3).toStdString(), CCheckPoint::GetInstance()->GetDescription(9));
            EXPECT_TRUE(pCombo->isEnabled());
            EXPECT_EQ(Item<QLabel>(pDlg, IDC_CHECKPOINT_MESSAGE)->text(), "");
            EXPECT_TRUE(Item<QAbstractButton>(pDlg, IDOK)->isVisible());
            // A picture of the window for the eye.
            pDlg->grab().save(ArtifactFile("checkpoint_dlg.png"));
            QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetSelectedSlot(), 3);
    }
    {
        std::vector<std::string> opened;
        // A second dialog whose logic records Help. Moving to index 3 before OK must give slot 9.
        CCheckPointDlg dlg(nullptr, std::make_unique<CRecordingHelpLogic>(opened));
        WhenModalShows<CCheckPointDlg>([&](CCheckPointDlg* pDlg) {
            QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_CHECKPOINT_HELP), Qt::LeftButton);
            Item<QComboBox>(pDlg, IDC_COMBO_CHECKPOINTS)->setCurrentIndex(3);
            QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetSelectedSlot(), 9);
        // Only one path was opened: the main help page under the program path.
        EXPECT_EQ(opened, (std::vector<std::string>{m_bed.m_pEngine->GetProgramPath() +
                                                    "BrexovantHelp/BrexovantHelp_Main.htm"}));
    }
}

}  // namespace CheckPointDlgTests
