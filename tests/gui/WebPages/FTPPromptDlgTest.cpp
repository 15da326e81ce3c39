// The logon prompt offscreen: the read-only logon fields with a masked
// password, "Allow edit of all fields" ticked exactly for an empty server
// (and the sub path editable then), the key file shown only with SFTP, the
// auto-index row hidden for the live scoreboard, and the WEB PUBLISH detour
// that reloads the logon data after OK while the user's edits stay. A
// picture of the prompt goes to the artifacts.
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/WebPages/FTPPromptDlg.h"
#include "EngineTestBed.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace FTPPromptDlgTests {

namespace {
class FTPPromptWindow : public testing::Test
{
protected:
    void SetUp() override { m_bed.MakeEngine(); }
    void TearDown() override { m_bed.DestroyEngine(); }
    CEngineTestBed m_bed{false};
};

QLineEdit* Edit(CFTPPromptDlg* pDlg, int nId) { return pDlg->Controls().ItemAs<QLineEdit>(nId); }
QAbstractButton* Button(CFTPPromptDlg* pDlg, int nId) { return pDlg->Controls().ItemAs<QAbstractButton>(nId); }
}  // namespace

TEST_F(FTPPromptWindow, AllowEditFollowsTheServerAndRowsFollowTheCaller)
{
    struct Case { const char* server; bool bShowAutoIndex; };
    for (const Case& c : {Case{"", true}, Case{"ftp.club.example", false}}) {
        SCOPED_TRACE(c.server);
        g_pSettings->FTPServer.Set(std::string(c.server));
        g_pSettings->FTPPassword.Set(std::string("hidden!"));
        CFTPPromptDlg dlg(nullptr, [](QWidget*) { return false; });
        dlg.m_data = structFTPPromptData::FromSettings();
        dlg.m_data.bShowAutoIndex = c.bShowAutoIndex;
        WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pDlg) {
            const bool bEmpty = std::string(c.server).empty();
            EXPECT_EQ(Button(pDlg, IDC_FTPPROMPT_ALLOW_EDIT)->isChecked(), bEmpty);
            EXPECT_EQ(pDlg->GetDlgItem(IDC_FTPPROMPT_SUBPATH)->isEnabled(), bEmpty);
            EXPECT_EQ(pDlg->GetDlgItem(IDC_FTPPROMPT_AUTOINDEX)->isVisible(), c.bShowAutoIndex);
            EXPECT_EQ(pDlg->GetDlgItem(IDC_FTPPROMPT_LABEL_AUTOINDEX)->isVisible(), c.bShowAutoIndex);
            EXPECT_FALSE(pDlg->GetDlgItem(IDC_FTPPROMPT_KEYFILE)->isVisible());
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_PASSWORD)->echoMode(), QLineEdit::Password);
            EXPECT_NE(Edit(pDlg, IDC_FTPPROMPT_PASSWORD)->displayText().toStdString(), "hidden!");
            EXPECT_TRUE(Edit(pDlg, IDC_FTPPROMPT_SERVER)->isReadOnly());
            if (!bEmpty) {
                EXPECT_TRUE(pDlg->grab().save(ArtifactFile("FTPPromptDlg.png")));
                // Ticking the box makes the sub path editable.
                QTest::mouseClick(Button(pDlg, IDC_FTPPROMPT_ALLOW_EDIT), Qt::LeftButton);
                EXPECT_TRUE(pDlg->GetDlgItem(IDC_FTPPROMPT_SUBPATH)->isEnabled());
            }
            QTest::mouseClick(Button(pDlg, IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_data.allowEditAll, 1);
    }
}

TEST_F(FTPPromptWindow, WebPublishDetourReloadsLogonAndKeepsEdits)
{
    for (bool bOk : {true, false}) {
        SCOPED_TRACE(bOk);
        g_pSettings->SFTP.Set(false);
        g_pSettings->SFTP_PrivateKeyFile.Set(std::string());
        g_pSettings->FTPServer.Set(std::string("old.example"));
        // The publishing dialog switches SFTP on and ends with OK or Cancel.
        CFTPPromptDlg dlg(nullptr, [bOk](QWidget*) {
            g_pSettings->SFTP.Set(true);
            g_pSettings->SFTP_PrivateKeyFile.Set(std::string("/keys/club.pem"));
            g_pSettings->FTPServer.Set(std::string("new.example"));
            return bOk;
        });
        dlg.m_data = structFTPPromptData::FromSettings();
        dlg.m_data.fileName = "Result.htm";
        WhenModalShows<CFTPPromptDlg>([&](CFTPPromptDlg* pDlg) {
            QTest::mouseClick(Button(pDlg, IDC_FTPPROMPT_ALLOW_EDIT), Qt::LeftButton);
            Edit(pDlg, IDC_FTPPROMPT_FILENAME)->setText("Mine.htm");
            Edit(pDlg, IDC_FTPPROMPT_SUBPATH)->setText("2026/");
            Edit(pDlg, IDC_FTPPROMPT_AUTOINDEX)->setText("Club night");
            QTest::mouseClick(Button(pDlg, IDC_FTPPROMPT_WEBPUBLISH), Qt::LeftButton);
            EXPECT_EQ(pDlg->GetDlgItem(IDC_FTPPROMPT_KEYFILE)->isVisible(), bOk);
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_KEYFILE)->text().toStdString(), bOk ? "/keys/club.pem" : "");
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_SERVER)->text().toStdString(), bOk ? "new.example" : "old.example");
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_FILENAME)->text().toStdString(), "Mine.htm");
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_SUBPATH)->text().toStdString(), "2026/");
            EXPECT_EQ(Edit(pDlg, IDC_FTPPROMPT_AUTOINDEX)->text().toStdString(), "Club night");
            QTest::mouseClick(Button(pDlg, IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_data.fileName, "Mine.htm");
        EXPECT_EQ(dlg.m_data.subPath, "2026/");
        EXPECT_EQ(dlg.m_data.server, bOk ? "new.example" : "old.example");
    }
}

}  // namespace FTPPromptDlgTests
