// The track setup dialog on the offscreen platform: the rows shown for the
// lane count, typing a lane count, the lane samples' colours (a named colour
// and one from the colour dialog), OK and Cancel through the opener, and a
// picture of the window.
#include "Dialogs/Setup/TrkSetupDlg.h"

#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/BxColor.h"
#include "Include/LargeField.h"
#include "Platform/Files/IniFile.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace TrkSetupDlgTests {

namespace {
class TrkSetupDlgTest : public testing::Test, public CFoundationFixture
{
protected:
    ~TrkSetupDlgTest() override
    {
        CLaneColours::DestroyInstance();
        delete g_pSettings;
        g_pSettings = nullptr;
        IniForgetCache();
    }
    void Settings(const std::string& strTrkSetup)
    {
        WriteBytes(m_context.GetIniFileName(), "[TrkSetup]\r\n" + strTrkSetup);
        IniForgetCache();
        g_pSettings = new CProgramSettings(m_context.GetIniFileName());
    }
    std::string Stored(const std::string& strSection, const std::string& strKey)
    {
        IniForgetCache();
        return GetPrivateProfileString(strSection, strKey, "<none>", m_context.GetIniFileName());
    }
    // Runs the dialog through its opener; fnWhileShown works on it and closes it.
    bool Run(const std::function<void(CTrkSetupDlg&)>& fnWhileShown)
    {
        bool bRan = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* p : QApplication::topLevelWidgets())
                if (auto* pDlg = qobject_cast<CTrkSetupDlg*>(p); pDlg && pDlg->isVisible()) {
                    bRan = true;
                    // Modal: the rest of the program waits.
                    EXPECT_EQ(QApplication::activeModalWidget(), pDlg);
                    fnWhileShown(*pDlg);
                    if (pDlg->isVisible()) pDlg->reject();
                }
        });
        const bool bRestart = RunTrackSetupDialog(nullptr);
        EXPECT_TRUE(bRan);
        return bRestart;
    }
    static bool Visible(CTrkSetupDlg& dlg, int nId) { return dlg.GetDlgItem(nId)->isVisible(); }
    static QComboBox* Combo(CTrkSetupDlg& dlg, int nId) { return dlg.Controls().ItemAs<QComboBox>(nId); }
    static void Click(CTrkSetupDlg& dlg, int nId)
    {
        QTest::mouseClick(dlg.Controls().ItemAs<QAbstractButton>(nId), Qt::LeftButton);
    }
    static QStringList Items(QComboBox* p)
    {
        QStringList items;
        for (int i = 0; i < p->count(); ++i) items << p->itemText(i);
        return items;
    }
    // The colour in the middle of a lane sample's left edge (away from the number).
    static QColor SampleColour(CTrkSetupDlg& dlg, int nLane)
    {
        QWidget* p = dlg.GetDlgItem(IDC_TRK_SAMPLE1 + nLane);
        const QImage img = p->grab().toImage();
        return img.pixelColor(2, img.height() / 2);
    }
};

}  // namespace

TEST_F(TrkSetupDlgTest, FiveLanesShowFiveRowsAndThreeLanesNoHalfTrack)
{
    Settings("NumberOfLanes=5\r\nRemoteTrackCallMode=0\r\n");
    CTrkSetupDlg dlg;
    dlg.InitOnce();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), "Brexovant - Track setup");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        const bool bShown = i < 5;
        for (int nId : {IDC_TRK_SAMPLE1, IDC_TRK_COLOUR1, IDC_TRK_NORMAL_LABEL1, IDC_TRK_NORMAL1,
                        IDC_TRK_HALF_LABEL1, IDC_TRK_HALF1})
            EXPECT_EQ(Visible(dlg, nId + i), bShown);
    }
    for (int nId : {IDC_TRK_HALF_GROUP, IDC_TRK_ONDECKA, IDC_TRK_ONDECKB, IDC_TRK_REDUCED_GROUP,
                    IDC_TRK_REDUCED_HIGH, IDC_TRK_ROTATE_HALF_DOWNUP})
        EXPECT_TRUE(Visible(dlg, nId));
    // No lap timer with a per-lane power mask: no individual relay check.
    EXPECT_FALSE(Visible(dlg, IDC_TRK_INDIVIDUAL_RELAY));
    EXPECT_TRUE(Visible(dlg, IDC_TRK_REVERSED_RELAY));
    // The stored remote mode is selected; the lists keep byte order.
    EXPECT_EQ(Combo(dlg, IDC_TRK_REMOTE_MODE)->currentText(), "Normal");
    EXPECT_EQ(Items(Combo(dlg, IDC_TRK_NORMAL1 + 2)), (QStringList{"(NA)", "1", "2", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(Items(Combo(dlg, IDC_TRK_ONDECK2)), (QStringList{"-", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(Items(Combo(dlg, IDC_TRK_COLOUR1)).mid(0, 3), (QStringList{"(Neutral)", "Red", "White"}));
    EXPECT_EQ(Combo(dlg, IDC_TRK_NORMAL1 + 4)->currentText(), "6");
    EXPECT_EQ(dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_ROLLTIME)->text(), "0.50");

    // Typing three lanes hides the half-track group, A and B and the presets.
    auto* pLanes = dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_LANES);
    pLanes->selectAll();
    QTest::keyClicks(pLanes, "3");
    for (int nId : std::initializer_list<int>{IDC_TRK_HALF_GROUP, IDC_TRK_HALF1, IDC_TRK_HALF_LABEL1 + 2, IDC_TRK_ONDECKA_LABEL,
                    IDC_TRK_ONDECKA, IDC_TRK_ONDECKB, IDC_TRK_REDUCED_GROUP, IDC_TRK_REDUCED_FULL,
                    IDC_TRK_ROTATE_HALF_UP, IDC_TRK_SAMPLE1 + 3})
        EXPECT_FALSE(Visible(dlg, nId)) << nId;
    EXPECT_TRUE(Visible(dlg, IDC_TRK_NORMAL1 + 2));
    // Only the rows changed; the rotation is as it was.
    EXPECT_EQ(Combo(dlg, IDC_TRK_NORMAL1 + 4)->currentText(), "6");
    // Four lanes: the rows come back and the full rotation is set.
    pLanes->selectAll();
    QTest::keyClicks(pLanes, "4");
    EXPECT_TRUE(Visible(dlg, IDC_TRK_HALF_GROUP));
    EXPECT_TRUE(Visible(dlg, IDC_TRK_HALF1));
    EXPECT_EQ(Combo(dlg, IDC_TRK_NORMAL1 + 3)->currentText(), "1");
    EXPECT_EQ(Combo(dlg, IDC_TRK_HALF1)->currentText(), "3");
    EXPECT_EQ(Combo(dlg, IDC_TRK_NORMAL1 + 4)->currentText(), "6");
    dlg.reject();
}

// The roll time is one Tab stop: its arrows take no focus, Tab goes on to
// the check beside them.
TEST_F(TrkSetupDlgTest, RollTimeSpinIsOneTabStop)
{
    Settings("NumberOfLanes=4\r\n");
    CTrkSetupDlg dlg;
    dlg.InitOnce();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget* pRollTime = dlg.GetDlgItem(IDC_TRK_ROLLTIME);
    pRollTime->setFocus();
    QTest::keyClick(pRollTime, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(IDC_TRK_DISABLE_ROLLTIME));
    for (int nId : {IDC_TRK_ROLLTIME_UP, IDC_TRK_ROLLTIME_DOWN})
        EXPECT_EQ(dlg.GetDlgItem(nId)->focusPolicy(), Qt::NoFocus) << nId;
    dlg.reject();
}

TEST_F(TrkSetupDlgTest, LaneSamplesShowTheLaneColours)
{
    Settings("LaneColor2=Custom\r\nLaneColorRef2=3368601\r\n");
    CTrkSetupDlg dlg;
    dlg.InitOnce();
    QApplication::processEvents();
    EXPECT_EQ(SampleColour(dlg, 0), ColorFromRef(static_cast<COLORREF>(CLaneColours::ValueOfName("Red"))));
    EXPECT_EQ(SampleColour(dlg, 2), ColorFromRef(3368601));
    EXPECT_EQ(dlg.Controls().ItemAs<CLargeField>(IDC_TRK_SAMPLE1 + 6)->GetText(), "7");
    EXPECT_EQ(Combo(dlg, IDC_TRK_COLOUR1 + 2)->currentText(), "Custom");

    // A named colour from the list: the sample repaints at once.
    QComboBox* pList = Combo(dlg, IDC_TRK_COLOUR1);
    pList->setCurrentIndex(pList->findText("Blue"));
    emit pList->activated(pList->currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(SampleColour(dlg, 0), ColorFromRef(static_cast<COLORREF>(CLaneColours::ValueOfName("Blue"))));
    EXPECT_EQ(Stored("TrkSetup", "LaneColor0"), "Blue");

    // "Custom": the colour dialog starts at the lane's colour.
    QColor offered;
    QTimer::singleShot(0, [&] {
        auto* pColourDlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pColourDlg, nullptr);
        offered = pColourDlg->currentColor();
        pColourDlg->setCurrentColor(QColor(10, 200, 30));
        pColourDlg->accept();
    });
    QComboBox* pList2 = Combo(dlg, IDC_TRK_COLOUR1 + 1);
    pList2->setCurrentIndex(pList2->findText("Custom"));
    emit pList2->activated(pList2->currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(offered, ColorFromRef(static_cast<COLORREF>(CLaneColours::ValueOfName("White"))));
    EXPECT_EQ(SampleColour(dlg, 1), QColor(10, 200, 30));
    EXPECT_EQ(Stored("TrkSetup", "LaneColorRef1"), std::to_string(RGB(10, 200, 30)));

    const QImage img = dlg.grab().toImage();
    const QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(strDir);
    ASSERT_TRUE(img.save(strDir + "/trksetup.png"));

    // Cancel puts the colours back.
    Click(dlg, IDCANCEL);
    EXPECT_EQ(Stored("TrkSetup", "LaneColor0"), "Red");
    EXPECT_EQ(Stored("TrkSetup", "LaneColor1"), "White");
    EXPECT_EQ(Stored("TrkSetup", "LaneColorRef1"), std::to_string(CLaneColours::ValueOfName("White")));
}

TEST_F(TrkSetupDlgTest, OpenerReportsARestartOnlyForValuesTheProgramCannotAdopt)
{
    Settings("RemoteTrackCallMode=0\r\n");
    // Name, length and a relay: stored, no restart; the placement is kept.
    EXPECT_FALSE(Run([](CTrkSetupDlg& dlg) {
        auto* pName = dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_NAME);
        pName->clear();
        QTest::keyClicks(pName, "Hill Top");
        dlg.Controls().ItemAs<QCheckBox>(IDC_TRK_REVERSED_RELAY)->setChecked(true);
        Click(dlg, IDC_TRK_ROLLTIME_UP);
        Click(dlg, IDOK);
    }));
    EXPECT_EQ(Stored("TrkSetup", "RacewayName"), "Hill Top");
    EXPECT_EQ(Stored("TrkSetup", "ReversedPowerRelay"), "1");
    EXPECT_EQ(Stored("TrkSetup", "TrackcallRollTime"), "0.600000");
    EXPECT_EQ(Stored("TrkSetup", "RemoteTrackCallMode"), "0");
    EXPECT_NE(Stored("TrkSetupDlg", "right"), "<none>");

    // An invalid field keeps the dialog open with the focus on that field.
    std::string strShown;
    EXPECT_TRUE(Run([&](CTrkSetupDlg& dlg) {
        dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_SECTIONS)->setText("101");
        m_prompt.Clear();
        Click(dlg, IDOK);
        ASSERT_TRUE(dlg.isVisible());
        ASSERT_EQ(m_prompt.Calls().size(), 1u);
        strShown = m_prompt.Calls()[0].strText;
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(IDC_TRK_SECTIONS));
        // Sections are read at start-up only: a restart is needed.
        dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_SECTIONS)->setText("60");
        Click(dlg, IDOK);
    }));
    EXPECT_EQ(strShown, m_context.GetText(275));
    EXPECT_EQ(Stored("TrkSetup", "TrackSections"), "60");

    // A preset that OK refuses; Cancel then leaves everything as stored.
    EXPECT_FALSE(Run([&](CTrkSetupDlg& dlg) {
        auto* pLanes = dlg.Controls().ItemAs<QLineEdit>(IDC_TRK_LANES);
        pLanes->selectAll();
        QTest::keyClicks(pLanes, "6");
        Click(dlg, IDC_TRK_REDUCED_LOW);
        EXPECT_EQ(Combo(dlg, IDC_TRK_NORMAL1 + 3)->currentText(), "(NA)");
        m_prompt.Clear();
        Click(dlg, IDOK);
        ASSERT_EQ(m_prompt.Calls().size(), 1u);
        EXPECT_EQ(m_prompt.Calls()[0].strText, m_context.GetText(277));
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(IDC_TRK_HALF1 + 1));
        Click(dlg, IDCANCEL);
    }));
    EXPECT_EQ(Stored("TrkSetup", "NumberOfLanes"), "<none>");
    EXPECT_EQ(g_pSettings->LaneRotation[3].Get(), 5);

    // The rotation buttons work on the shown lists; OK stores them.
    EXPECT_FALSE(Run([&](CTrkSetupDlg& dlg) {
        Click(dlg, IDC_TRK_ROTATE_EURO_UP);
        Click(dlg, IDC_TRK_ROTATE_HALF_UPDOWN);
        Click(dlg, IDOK);
    }));
    EXPECT_EQ(Stored("TrkSetup", "LaneRotation1"), "3");
    EXPECT_EQ(Stored("TrkSetup", "LaneRotation8"), "6");
    EXPECT_EQ(Stored("TrkSetup", "LaneRotationHalf2"), "8");
}

}  // namespace TrkSetupDlgTests
