// The web-publishing dialog offscreen: it opens with the stored values (the
// password masked, an interval outside the list shown as "(No)", the embed
// codes hidden without live stream, the key file disabled without SFTP),
// stores a normalised home path and the untouched interval on OK, toggles
// the FTP enable button and restarts a suspended queue while the button
// keeps its text. A picture of the dialog goes to the artifacts.
#include "Dictionary.h"
#include "EngineTestBed.h"
#include "FTPProcessor.h"
#include "ProgramSettings.h"
#include "TestSupport.h"
#include "WEBPublishDlg.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {
std::string Txt(int n) { return CDictionary::GetInstance()->Get(n); }

template <class T>
T* Item(CWEBPublishDlg* pDlg, int nId)
{
    return pDlg->Controls().ItemAs<T>(nId);
}

class WEBPublishWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bed.MakeEngine("[ScoreBoard]\r\nFTPUpdate=15000\r\nFTPEnable=1\r\nWEBCam=1\r\n");
        g_pSettings->FTPPassword.Set(std::string("topsecret"));
        g_pSettings->LiveStreamEmbedCode.Set(std::string("<iframe live>"));
    }
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngineTestBed m_bed{false};
};
}  // namespace

TEST_F(WEBPublishWindow, OpensWithStoredValuesAndStoresOnOk)
{
    CWEBPublishDlg dlg;
    bool bChecked = false;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        EXPECT_EQ(pDlg->windowTitle().toStdString(), Txt(64));
        auto* pPassword = Item<QLineEdit>(pDlg, IDC_WEB_PASSWORD);
        ASSERT_NE(pPassword, nullptr);
        EXPECT_EQ(pPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pPassword->text().toStdString(), "topsecret");
        EXPECT_EQ(Item<QComboBox>(pDlg, IDC_WEB_INTERVAL)->currentIndex(), 0);
        EXPECT_EQ(Item<QComboBox>(pDlg, IDC_WEB_INTERVAL)->count(), 7);
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_LIVESTREAM_CODE)->isVisible());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_PRIVATE_KEY)->isEnabled());
        EXPECT_EQ(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_ENABLE)->text().toStdString(), Txt(740));
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_STATUS)->isVisible());
        EXPECT_TRUE(pDlg->GetDlgItem(IDOK)->isEnabled());
        EXPECT_TRUE(pDlg->grab().save(ArtifactFile("WEBPublishDlg.png")));
        // SFTP on: the key file can be edited.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_SFTP), Qt::LeftButton);
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_PRIVATE_KEY)->isEnabled());
        // Live stream: the embed codes show.
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_CAM_LIVE), Qt::LeftButton);
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_LIVESTREAM_CODE)->isVisible());
        Item<QLineEdit>(pDlg, IDC_WEB_HOMEPATH)->setText("ZeruRudado");
        bChecked = true;
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(g_pSettings->FTPHomePath.Get(), "ZeruRudado/");
    EXPECT_EQ(g_pSettings->FTPUpdate.Get(), 15000);
    EXPECT_TRUE(g_pSettings->SFTP.Get());
    EXPECT_EQ(g_pSettings->WEBCam.Get(), 2);
    EXPECT_EQ(g_pSettings->LiveStreamEmbedCode.Get(), "<iframe live>");
}

TEST_F(WEBPublishWindow, EnableToggleAndRestartOfASuspendedQueue)
{
    CFTPProcessor::GetInstance()->bSuspended = true;
    CWEBPublishDlg dlg;
    WhenModalShows<CWEBPublishDlg>([&](CWEBPublishDlg* pDlg) {
        auto* pEnable = Item<QAbstractButton>(pDlg, IDC_WEB_FTP_ENABLE);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(825));
        EXPECT_TRUE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDC_WEB_FTP_RESTART), Qt::LeftButton);
        EXPECT_FALSE(CFTPProcessor::GetInstance()->bSuspended.load());
        EXPECT_FALSE(pDlg->GetDlgItem(IDC_WEB_FTP_RESTART)->isEnabled());
        EXPECT_EQ(pEnable->text().toStdString(), Txt(825));
        QTest::mouseClick(pEnable, Qt::LeftButton);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(741));
        EXPECT_FALSE(g_pSettings->FTPEnable.Get());
        QTest::mouseClick(pEnable, Qt::LeftButton);
        EXPECT_EQ(pEnable->text().toStdString(), Txt(740));
        EXPECT_TRUE(g_pSettings->FTPEnable.Get());
        QTest::mouseClick(Item<QAbstractButton>(pDlg, IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
