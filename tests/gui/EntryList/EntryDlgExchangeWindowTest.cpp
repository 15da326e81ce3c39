// The entry dialog's exchange buttons offscreen: the grid through the desktop
// clipboard and back, and drivers picked in the catalogue's thumbnail dialog.
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "Dialogs/Common/FileDlg2.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/QtClipboard.h"
#include "Dialogs/EntryList/EntryDlg.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"
#include "EngineTestBed.h"
#include "FormatFakes.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace EntryDlgExchangeWindowTests {

namespace {
// Fixture over CFormatTest that installs a Qt clipboard as the clipboard service for each test's
// lifetime, with helpers that seed the entry list, press dialog buttons by id and read back the
// grid.
class EntryDlgExchangeWindowTest : public CFormatTest
{
protected:
    void SetUp() override
    {
        CFormatTest::SetUp();
    }
    void TearDown() override
    {
        CFormatTest::TearDown();
    }
    // Clears the entry list, then makes one entry per name with its driver set in order; an empty
    // name still makes an entry.
    static void Entries(const std::vector<std::string>& names)
    {
        CEntryList* pEntries = CEntryList::GetInstance();
        pEntries->RemoveAll();
        pEntries->SetCount(static_cast<int>(names.size()), true);
        for (size_t i = 0; i < names.size(); ++i) pEntries->SetDriver(static_cast<int>(i), names[i]);
    }
    // A missing button fails the test, but ASSERT in a void helper only returns from the helper,
    // so the caller carries on.
    static void Click(CEntryDlg& dlg, int nId)
    {
        auto* pButton = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(nId));
        ASSERT_NE(pButton, nullptr);
        pButton->click();
    }
    // Reads the cells row by row, so 4 rows of 3 columns give 12 strings in row-major order.
    static std::vector<std::string> Grid(CEntryDlg& dlg, int nRows, int nColumns)
    {
        std::vector<std::string> v;
        for (int r = 0; r < nRows; ++r)
            for (int c = 0; c < nColumns; ++c) v.push_back(dlg.Logic().GetListText(r, c));
        return v;
    }
    CQtClipboard m_clipboard;
    // Declared after m_clipboard, so it is built after the clipboard it points to and destroyed
    // before it.
    CScopedService<CClipboardSeam> m_clipboardInstalled{&m_clipboard};
};

}  // namespace

TEST_F(EntryDlgExchangeWindowTest, ClipboardCopyAndPasteGiveTheSameGrid)
{
    Entries({"Ann", "Bob", "Cy"});
    UseFormat(*m_bed.m_pEngine, {});
    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    dlg.Logic().SetItem(1, 1, "fast; very");
    // GetLastCol is a zero-based index, hence the +1 for a count.
    const int nColumns = dlg.Logic().GetLastCol() + 1;

    Click(dlg, IDC_ENT_TO_CLIPBOARD);
    const std::string strCopied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(strCopied, dlg.Logic().CurrentBoardToText());
    dlg.Logic().SetItem(1, 1, "fast very");  // the ';' is lost on the way back
    // Four rows: the three entries plus one blank row beyond them, which must also come back
    // blank.
    const std::vector<std::string> before = Grid(dlg, 4, nColumns);
    // Clearing first shows that the paste, not leftover cells, fills the grid again.
    dlg.Logic().OnBnClickedClearall();
    EXPECT_EQ(dlg.Logic().GetListText(0, 0), "");
    Click(dlg, IDC_ENT_FROM_CLIPBOARD);
    EXPECT_EQ(Grid(dlg, 4, nColumns), before);

    // Data in rows 0 and 5 only: six lines, four of them only TABs.
    dlg.Logic().OnBnClickedClearall();
    dlg.Logic().SetItem(0, 0, "Ann");
    dlg.Logic().SetItem(5, 1, "x");
    // Each of the six lines holds three cells joined by two TABs and ends in CR LF; nothing is
    // written after row 5, the last row with data.
    Click(dlg, IDC_ENT_TO_CLIPBOARD);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Ann\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\t\t\r\n\tx\t\r\n");

    // Text another program put there, with LF line ends.
    QGuiApplication::clipboard()->setText("Zoe\t\nYan\t\n");
    // LF line ends are read as rows too, and the paste replaces the whole grid, so row 5's "x" is
    // gone.
    Click(dlg, IDC_ENT_FROM_CLIPBOARD);
    EXPECT_EQ(dlg.Logic().GetListText(0, 0), "Zoe");
    EXPECT_EQ(dlg.Logic().GetListText(1, 0), "Yan");
    EXPECT_EQ(dlg.Logic().GetListText(5, 1), "");
}

TEST_F(EntryDlgExchangeWindowTest, CatalogueDialogShowsThumbnailsAndFillsTheDrivers)
{
    // The empty middle driver leaves a gap for the first picked name.
    Entries({"D0", "", "D2"});
    UseFormat(*m_bed.m_pEngine, {});
    const std::string strFolder = m_bed.m_data.Path() + "Catalog/";
    QDir().mkpath(QString::fromStdString(strFolder));
    for (const char* pszName : {"Ann.jpg", "Bob.Smith.bmp", "notes.doc"}) std::ofstream(strFolder + pszName) << "x";
    // Remembers the folder under the "Drivers" key, which the catalogue dialog opens in, as the
    // check on strDir shows.
    RememberFileDialogFolder(strFolder + "Ann.jpg", "Drivers");

    CEntryDlg dlg;
    dlg.Setup();
    dlg.OnInitDialog();
    std::string strTitle, strDir;
    int nViewCommand = 0;
    bool bIconView = false;
    // The watcher runs inside the modal loop; what it captures is checked only after Click
    // returns.
    WhenModalShows<CFileDlg2>([&](CFileDlg2* pDlg) {
        strTitle = pDlg->windowTitle().toStdString();
        strDir = pDlg->directory().absolutePath().toStdString() + "/";
        nViewCommand = pDlg->ViewCommand();
        auto* pView = pDlg->findChild<QListView*>(QStringLiteral("listView"));
        bIconView = pView && pView->viewMode() == QListView::IconMode;
        // Two names typed as the dialog shows a multiple choice.
        if (auto* pName = pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            pName->setText(QStringLiteral("\"Ann.jpg\" \"Bob.Smith.bmp\""));
        QMetaObject::invokeMethod(pDlg, "accept");
        if (pDlg->isVisible()) pDlg->reject();  // the names were not taken: the test fails, not hangs
    });
    Click(dlg, IDC_ENT_CATALOG);
    EXPECT_EQ(strTitle, CDictionary::GetInstance()->Get(5));
    EXPECT_EQ(strDir, strFolder);
    EXPECT_EQ(nViewCommand, FILEDLG_VIEW_THUMBNAILS);
    EXPECT_TRUE(bIconView);
    // The driver column's physical index comes from the column manager rather than being taken as
    // 0.
    const int nDriver = dlg.Logic().GetColManager().GetPhysCol(eEntryDriver, false);
    std::vector<std::string> drivers;
    for (int r = 0; r < 5; ++r) drivers.push_back(dlg.Logic().GetListText(r, nDriver));
    // Picked names go into the empty driver cells in order with the extension dropped: "Ann" fills
    // row 1, "Bob.Smith" keeps its inner dot and lands in row 3 after the entries, and row 4 stays
    // empty.
    EXPECT_EQ(drivers, (std::vector<std::string>{"D0", "Ann", "D2", "Bob.Smith", ""}));
}

}  // namespace EntryDlgExchangeWindowTests
