// Builds one dialog with every kind of control from a control table and
// saves a screenshot of it as a test artifact (gallery.png).
#include "Dialogs/Common/ResizableDlg.h"

#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Include/LargeField.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace GalleryTests {

namespace {
// The ids count up from 1000, one for each control, so every row of g_gallery has an id of its
// own.
enum {
    IDC_TITLE = 1000, IDC_GROUP, IDC_NAME_LABEL, IDC_NAME, IDC_COMMENT, IDC_CHECK, IDC_RADIO1, IDC_RADIO2,
    IDC_COMBO, IDC_RACETYPE, IDC_LIST, IDC_REPORT, IDC_LANE1, IDC_LANE2, IDC_CLOCK, IDC_SLIDER, IDC_PROGRESS,
    IDC_WARMUP, IDC_RESET, IDC_PLAIN, IDC_HELP, IDC_OK, IDC_CANCEL
};

// The four numbers after the kind give each control's place and size: the rightmost control ends
// at 372 + 48 = 420 and the lowest at 188 + 14 = 202, both inside the 427 by 208 that the
// constructor passes to CreateControls. A "\n" in a caption gives a second line.
const std::vector<structControlDef> g_gallery = {
    {IDC_TITLE, EControlKind::Label, 7, 6, 200, 10, 0, "Every control of the windows", BXS_BOLD, SCALE},
    {IDC_GROUP, EControlKind::GroupBox, 7, 18, 150, 96, 0, "Driver", 0, SCALE},
    {IDC_NAME_LABEL, EControlKind::Label, 14, 32, 36, 10, 0, "Name:", 0, SCALE},
    {IDC_NAME, EControlKind::Edit, 52, 30, 98, 13, 0, "Anna Berg", 0, SCALE},
    {IDC_COMMENT, EControlKind::Edit, 52, 46, 98, 13, 0, "12345", BXS_NUMBER | BXS_RIGHT, SCALE},
    {IDC_CHECK, EControlKind::CheckBox, 14, 62, 120, 10, 0, "Automatic track call", 0, SCALE},
    {IDC_RADIO1, EControlKind::RadioButton, 14, 75, 60, 10, 0, "Laps", 0, SCALE},
    {IDC_RADIO2, EControlKind::RadioButton, 80, 75, 60, 10, 0, "Time", 0, SCALE},
    {IDC_COMBO, EControlKind::ComboBox, 14, 92, 64, 80, 0, nullptr, 0, SCALE},
    {IDC_RACETYPE, EControlKind::ExtendedComboBox, 84, 92, 66, 80, 0, nullptr, 0, SCALE},
    {IDC_LIST, EControlKind::ListBox, 164, 18, 90, 96, 0, nullptr, 0, SCALE},
    {IDC_REPORT, EControlKind::ListCtrl, 260, 18, 160, 96, 0, nullptr, 0, SCALE},
    {IDC_LANE1, EControlKind::LargeField, 7, 120, 200, 36, 0, "Anna Berg\n1:02.345", BXS_BOLD, SCALE},
    {IDC_LANE2, EControlKind::LargeField, 213, 120, 100, 36, 0, "17", BXS_BOLD, SCALE},
    {IDC_CLOCK, EControlKind::LargeField, 319, 120, 101, 36, 0, " 4:59.7", 0, SCALE},
    {IDC_SLIDER, EControlKind::Slider, 7, 162, 120, 14, 0, nullptr, 0, SCALE},
    {IDC_PROGRESS, EControlKind::Progress, 133, 164, 120, 10, 0, nullptr, 0, SCALE},
    {IDC_WARMUP, EControlKind::ColorButton, 260, 160, 50, 22, 0, "Warm\nup", BXS_MULTILINE, SCALE},
    {IDC_RESET, EControlKind::ColorButton, 316, 160, 50, 22, 0, "Reset", BXS_DISABLED, SCALE},
    {IDC_PLAIN, EControlKind::PushButton, 372, 160, 48, 22, 0, "Print", 0, SCALE},
    {IDC_HELP, EControlKind::ColorButton, 260, 188, 50, 14, 0, "Help", 0, SCALE},
    {IDC_OK, EControlKind::ColorButton, 316, 188, 50, 14, 0, "OK", BXS_DEFAULT, SCALE},
    {IDC_CANCEL, EControlKind::ColorButton, 372, 188, 48, 14, 0, "Cancel", 0, SCALE},
};

class CGalleryDlg : public CResizableDlg
{
public:
    // Fill finds each control by its id through Controls(), so it can only run after
    // CreateControls has made them from the table.
    CGalleryDlg()
    {
        setWindowTitle("Gallery");
        CreateControls(g_gallery, 427, 208);
        Fill();
        OnInitDialog();
        AddTableScaled();
        ShowSizeGrip(true);
    }

private:
    // Gives each control content, so the picture shows it in use. OK, Cancel and Help get the
    // prompt faces. Reset, marked BXS_DISABLED in the table, gets a third, grey colour for its
    // disabled face.
    void Fill()
    {
        const CControlTable& c = Controls();
        c.ItemAs<CColorButton>(IDC_OK)->SetColor(RGB(0, 0, 0), CLR_PROMPT_OK_FACE);
        c.ItemAs<CColorButton>(IDC_CANCEL)->SetColor(RGB(0, 0, 0), CLR_PROMPT_CANCEL_FACE);
        c.ItemAs<CColorButton>(IDC_HELP)->SetColor(RGB(0, 0, 0), CLR_PROMPT_HELP_FACE);
        c.ItemAs<CColorButton>(IDC_WARMUP)->SetColor(RGB(0, 0, 0), RGB(255, 255, 0));
        c.ItemAs<CColorButton>(IDC_RESET)->SetColor(RGB(0, 0, 0), RGB(255, 128, 0), RGB(192, 192, 192));
        c.ItemAs<QCheckBox>(IDC_CHECK)->setChecked(true);
        c.ItemAs<QRadioButton>(IDC_RADIO1)->setChecked(true);
        auto* pCombo = c.ItemAs<QComboBox>(IDC_COMBO);
        pCombo->addItems({"Lane 1", "Lane 2", "Lane 3"});
        auto* pRaceType = c.ItemAs<CExtendedComboBox>(IDC_RACETYPE);
        pRaceType->addItems({"Practice", "Free practice", "Races", "Heat race"});
        // Items 0 and 2 become headings, and the current item is 3, "Heat race".
        pRaceType->SetItemFlag(0, 1);
        pRaceType->SetItemFlag(2, 1);
        pRaceType->setCurrentIndex(3);
        auto* pList = c.ItemAs<QListWidget>(IDC_LIST);
        pList->addItems({"Anna Berg", "Bert Dahl", "Carla Engel", "Dirk Falk"});
        pList->setCurrentRow(1);
        auto* pReport = c.ItemAs<CListCtrlEx>(IDC_REPORT);
        pReport->InsertColumnAutoWidth("Pos", 0);
        pReport->InsertColumnAutoWidth("Driver", 1);
        // Only the Laps column passes the format flag in its mask, so only its right alignment
        // takes effect.
        pReport->InsertColumnAutoWidth("Laps", 2, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_RIGHT);
        const char* rows[3][3] = {{"1", "Anna Berg", "42"}, {"2", "Bert Dahl", "41"}, {"3", "Carla Engel", "39"}};
        // The cells go in one at a time, three rows of three, and AutoSizeColumns then fits each
        // column's width to its text.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) pReport->PutItemText(r, col, rows[r][col]);
        pReport->AutoSizeColumns();
        auto* pLane1 = c.ItemAs<CLargeField>(IDC_LANE1);
        pLane1->SetBkColor(RGB(255, 0, 0));
        pLane1->SetTextColor(RGB(255, 255, 255));
        pLane1->SetSizing(2, -1);
        pLane1->SetSmallerSubLines(true);
        auto* pLane2 = c.ItemAs<CLargeField>(IDC_LANE2);
        pLane2->SetBkColor(RGB(0, 0, 255));
        pLane2->SetTextColor(RGB(255, 255, 0));
        pLane2->SetSizing(1, 3);
        pLane2->SetVerticalCentre(true);
        auto* pClock = c.ItemAs<CLargeField>(IDC_CLOCK);
        pClock->SetBkColor(RGB(0, 0, 0));
        pClock->SetTextColor(RGB(0, 255, 0));
        pClock->SetSizing(1, -1);
        c.ItemAs<QSlider>(IDC_SLIDER)->setValue(60);
        c.ItemAs<QProgressBar>(IDC_PROGRESS)->setValue(40);
    }
};

// Uses BREXOVANT_ARTIFACTS when it is set, otherwise a folder under the temp path. mkpath creates
// any missing parent folders and also succeeds when the folder already exists.
QString ArtifactDir()
{
    QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS");
    if (strDir.isEmpty()) strDir = QDir::tempPath() + "/brexovant-artifacts";
    QDir().mkpath(strDir);
    return strDir;
}
}  // namespace

TEST(Gallery, ScreenshotOfEveryControl)
{
    CFoundationFixture fixture;
    CGalleryDlg dlg;
    dlg.show();
    QApplication::processEvents();
    // grab() draws the dialog into a pixmap, so the picture does not depend on the window being
    // visible on a real screen.
    QImage img = dlg.grab().toImage();
    QString strFile = ArtifactDir() + "/gallery.png";
    ASSERT_TRUE(img.save(strFile));
    EXPECT_TRUE(QFile::exists(strFile));

    // The large fields show their background colours.
    QWidget* pClock = dlg.GetDlgItem(IDC_CLOCK);
    // geometry() is given in the parent's coordinates, which match the image's here. topRight() is
    // the field's last column, so moving 2 pixels in and 2 down samples the black background away
    // from the edge.
    QPoint pt = pClock->geometry().topRight() + QPoint(-2, 2);
    EXPECT_EQ(img.pixelColor(pt), QColor(0, 0, 0));
    QWidget* pLane1 = dlg.GetDlgItem(IDC_LANE1);
    // The same 2-pixel step inwards from the bottom-right corner samples the red background of the
    // lane field.
    EXPECT_EQ(img.pixelColor(pLane1->geometry().bottomRight() + QPoint(-2, -2)), QColor(255, 0, 0));
    // OK has its light-green face.
    QWidget* pOk = dlg.GetDlgItem(IDC_OK);
    // Sampled 4 pixels in from the left edge at half the height, beside the centred caption, where
    // only the face colour is drawn.
    EXPECT_EQ(img.pixelColor(pOk->geometry().topLeft() + QPoint(4, pOk->height() / 2)),
              ColorFromRef(CLR_PROMPT_OK_FACE));

    // The whole dialog scales: at 1.5 times the size it still draws every control.
    dlg.resize(dlg.width() * 3 / 2, dlg.height() * 3 / 2);
    QApplication::processEvents();
    QImage imgLarge = dlg.grab().toImage();
    ASSERT_TRUE(imgLarge.save(ArtifactDir() + "/gallery-large.png"));
    // The fonts scale with the dialog as well: at this size OK's font is set in pixels, at 16.
    EXPECT_EQ(dlg.GetDlgItem(IDC_OK)->font().pixelSize(), 16);
}

}  // namespace GalleryTests
