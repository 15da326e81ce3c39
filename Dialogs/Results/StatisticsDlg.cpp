/*
 * Builds the statistics window from its control table plus a table widget made in code, and copies
 * the logic's grid model into that widget. Every user choice (source radio, direction radio, heat
 * combo, column heading) goes to CStatisticsDlgLogic first; ShowGrid then rebuilds the whole table
 * and, through UpdateData, resets the radios and the title from the logic. OnInitDialog must run
 * before exec, which DoModal does, and a guard makes a second call return at once. In the
 * unattended run a single-shot timer starts the automatic web batch and then accepts the dialog.
 * CQtStatisticsOpener makes the dialog on the stack, sets the run values on its logic and shows it
 * modally.
 */
#include "Dialogs/Results/StatisticsDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/WaitCursor.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Results/StatisticsDlgServices.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "RaceManagers/RaceManagerBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QPalette>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {
// The dialog's size in the same units as the control table; CreateControls lays the table out
// inside it.
constexpr int kStatisticsWidthDlu = 560;
constexpr int kStatisticsHeightDlu = 330;

// A cell of the grid model onto a table item; a default background becomes clrDefaultBack.
void ApplyCell(QTableWidgetItem& item, const structStatCell& cell, const QColor& clrDefaultBack)
{
    item.setText(QString::fromStdString(cell.strText));
    // CLR_STAT_DEFAULT means the cell has no colour of its own: the background falls back to the
    // caller's colour (white for body cells, the fixed colour for headings) and the text to black.
    item.setBackground(cell.clrBack == CLR_STAT_DEFAULT ? clrDefaultBack : ColorFromRef(cell.clrBack));
    item.setForeground(cell.clrText == CLR_STAT_DEFAULT ? QColor(Qt::black) : ColorFromRef(cell.clrText));
    // The font is changed only for bold or italic cells; a weight of 800 or more becomes
    // ExtraBold, anything lower stays Normal, so a weight of 700 with no italic keeps the item's
    // own font.
    if (cell.nWeight >= 800 || cell.bItalic) {
        QFont font = item.font();
        font.setWeight(cell.nWeight >= 800 ? QFont::ExtraBold : QFont::Normal);
        font.setItalic(cell.bItalic);
        item.setFont(font);
    }
    // Centre wins when both alignment bits are set; with neither the text is left-aligned, and the
    // left and right cases are also centred vertically.
    item.setTextAlignment((cell.nFormat & eStatAlignCenter)  ? Qt::AlignCenter
                          : (cell.nFormat & eStatAlignRight) ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter);
}

// The array order gives the button-group ids (0 to 3 for sources, 0 to 2 for directions), so these
// indices are the values passed to OnSourceChosen and OnDirectionChosen and read back through
// GetSource and GetDirection.
const int kSourceIds[] = {IDC_STAT_RADIO_LAPTIMES, IDC_STAT_RADIO_LAPS, IDC_STAT_RADIO_POTENTIAL,
                          IDC_STAT_RADIO_DEVELOPMENT};
const int kDirectionIds[] = {IDC_STAT_RADIO_OVERALL, IDC_STAT_RADIO_PERSONAL, IDC_STAT_RADIO_NONE};
}  // namespace

const std::vector<structControlDef>& StatisticsDlgControlTable()
{
    using K = EControlKind;
    // Everything below the grid keeps its distance to the bottom-left corner.
    static const std::vector<structControlDef> table = {
        {IDC_STAT_GROUP_DATA, K::GroupBox, 7, 252, 150, 72, 372, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_LAPTIMES, K::RadioButton, 14, 262, 136, 12, 21, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_LAPS, K::RadioButton, 14, 276, 136, 12, 19, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_POTENTIAL, K::RadioButton, 14, 290, 136, 12, 407, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_DEVELOPMENT, K::RadioButton, 14, 304, 136, 12, 529, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_GROUP_DIRECTION, K::GroupBox, 162, 252, 120, 58, 373, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_OVERALL, K::RadioButton, 169, 262, 106, 12, 374, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_PERSONAL, K::RadioButton, 169, 276, 106, 12, 375, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_RADIO_NONE, K::RadioButton, 169, 290, 106, 12, 367, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_GROUP_HEAT, K::GroupBox, 287, 252, 70, 34, 190, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_HEATSELECT, K::ComboBox, 294, 264, 56, 80, 0, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDOK, K::ColorButton, 362, 256, 60, 14, 231, nullptr, BXS_DEFAULT, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_HELP, K::ColorButton, 362, 274, 60, 14, 4, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_PRINT, K::PushButton, 362, 292, 60, 14, 233, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_MANUAL_WEB, K::PushButton, 426, 256, 60, 14, 236, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_SAVE, K::PushButton, 426, 274, 60, 14, 234, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_LOAD, K::PushButton, 426, 292, 60, 14, 377, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_STAT_AUTO_WEB, K::PushButton, 490, 256, 60, 14, 400, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
    };
    // A function-local static, built on the first call and shared by every window made later.
    return table;
}

CStatisticsDlg::CStatisticsDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    CreateControls(StatisticsDlgControlTable(), kStatisticsWidthDlu, kStatisticsHeightDlu);
    // The grid is not in the control table, so it is created here and positioned by hand.
    m_pGrid = new QTableWidget(this);
    m_pGrid->setObjectName(QStringLiteral("StatisticsGrid"));
    // In the table's units: 7 + 546 = 553 leaves a 7-unit right margin in the 560-wide dialog, and
    // 7 + 240 = 247 ends just above the group boxes that start at 252.
    m_pGrid->setGeometry(Controls().MapRect(7, 7, 546, 240));
    // The grid only displays; the one interaction is clicking a heading to sort.
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_pGrid->verticalHeader()->hide();
    // Clickable sections are needed for sectionClicked, which drives OnHeaderClicked.
    m_pGrid->horizontalHeader()->setSectionsClickable(true);
    m_pGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_pGrid->horizontalHeader()->setHighlightSections(false);
    // The area outside the cells is grey; the cells paint their own backgrounds.
    QPalette palette = m_pGrid->palette();
    palette.setColor(QPalette::Base, ColorFromRef(CLR_STAT_GRID_BACK));
    m_pGrid->setPalette(palette);
    connect(m_pGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &CStatisticsDlg::OnHeaderClicked);
    // Two radio groups of their own.
    m_pSources = new QButtonGroup(this);
    // A control missing from the table leaves its index without a button; button() then returns
    // null for it, which UpdateData checks.
    for (int i = 0; i < 4; ++i)
        if (auto* p = Controls().ItemAs<QAbstractButton>(kSourceIds[i])) m_pSources->addButton(p, i);
    m_pDirections = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i)
        if (auto* p = Controls().ItemAs<QAbstractButton>(kDirectionIds[i])) m_pDirections->addButton(p, i);
    connect(m_pSources, &QButtonGroup::idClicked, this, &CStatisticsDlg::OnSourceClicked);
    connect(m_pDirections, &QButtonGroup::idClicked, this, &CStatisticsDlg::OnDirectionClicked);
    // activated is emitted only for a user's choice, so filling the combo and setting its index in
    // OnInitDialog does not call the logic.
    if (QComboBox* pCombo = HeatSelector())
        connect(pCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CStatisticsDlg::OnCbnSelchangeComboHeatselect);
    // A null handler marks OK, which closes the dialog through accept; every other button calls
    // its member function.
    const std::pair<int, void (CStatisticsDlg::*)()> handlers[] = {
        {IDOK, nullptr},
        {IDC_STAT_HELP, &CStatisticsDlg::OnBnClickedHelp},
        {IDC_STAT_PRINT, &CStatisticsDlg::OnBnClickedPrint},
        {IDC_STAT_MANUAL_WEB, &CStatisticsDlg::OnBnClickedStatManualSaveToWEB},
        {IDC_STAT_SAVE, &CStatisticsDlg::OnBnClickedStatSave},
        {IDC_STAT_LOAD, &CStatisticsDlg::OnBnClickedStatLoad},
        {IDC_STAT_AUTO_WEB, &CStatisticsDlg::OnBnClickedStatsAutoToWeb},
    };
    for (const auto& [nId, pfn] : handlers)
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) {
            if (pfn)
                connect(p, &QAbstractButton::clicked, this, [this, pfn = pfn] { (this->*pfn)(); });
            else
                connect(p, &QAbstractButton::clicked, this, &QDialog::accept);
        }
}

CStatisticsDlg::~CStatisticsDlg() = default;

QComboBox* CStatisticsDlg::HeatSelector() const { return Controls().ItemAs<QComboBox>(IDC_STAT_HEATSELECT); }

bool CStatisticsDlg::OnInitDialog()
{
    TRACE_ENTER();
    // DoModal always calls this; the guard keeps a repeat call from adding anchors again or
    // starting a second timer.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    CResizableDlg::OnInitDialog();
    // Anchors: the grid stays where it is; the rest follows the bottom-left corner.
    AddAnchorInternal(m_pGrid, TOP_LEFT);
    AddTableAnchors();
    ShowSizeGrip(true);
    // The captions came with the controls; the second source's as the race counts now.
    Controls().SetCaption(IDC_STAT_RADIO_LAPS, QString::fromStdString(CStatisticsDlgLogic::GetSourceCaption1()));
    if (auto* p = Controls().ItemAs<CColorButton>(IDOK)) p->SetColor(RGB(0, 0, 0), RGB(204, 255, 204));
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_STAT_HELP)) p->SetColor(RGB(0, 0, 0), RGB(255, 255, 204));
    // Heat selector, then the grid.
    m_logic.InitDialog();
    if (QComboBox* pCombo = HeatSelector()) {
        pCombo->clear();
        for (const std::string& str : m_logic.GetHeatItems()) pCombo->addItem(QString::fromStdString(str));
        pCombo->setCurrentIndex(m_logic.GetHeatSelection());
    }
    // ShowGrid also runs UpdateData, so the radios and title are set here as well.
    ShowGrid();
    // The unattended run: only OK and the sources stay usable until the timer publishes.
    if (m_logic.m_bAutomaticRun) {
        SetControlState(IDOK, CONTROL_ENABLED);
        for (int nId : {IDC_STAT_HELP, IDC_STAT_PRINT, IDC_STAT_SAVE, IDC_STAT_LOAD, IDC_STAT_MANUAL_WEB,
                        IDC_STAT_AUTO_WEB, IDC_STAT_RADIO_OVERALL, IDC_STAT_RADIO_PERSONAL, IDC_STAT_RADIO_NONE,
                        IDC_STAT_HEATSELECT})
            SetControlState(nId, CONTROL_DISABLED);
        m_bAutomaticRunPending = true;
        m_nTimerId = CStatisticsDlgLogic::IDT_AUTOMATIC_RUN;
        // The single-shot timer starts before exec but can only fire once the modal event loop
        // runs; its timeout goes through OnTimer with the same id.
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(CStatisticsDlgLogic::IDT_AUTOMATIC_RUN); });
        m_pTimer->start(CStatisticsDlgLogic::AUTOMATIC_RUN_DELAY_MS);
    }
    return true;
}

int CStatisticsDlg::DoModal()
{
    setModal(true);
    OnInitDialog();
    // Accepted maps to IDOK; reject, Escape and the close box all map to IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CStatisticsDlg::UpdateData()
{
    // button() gives null for an id with no button, so a value without a matching radio leaves the
    // radios as they are.
    if (QAbstractButton* p = m_pSources->button(m_logic.GetSource())) p->setChecked(true);
    if (QAbstractButton* p = m_pDirections->button(m_logic.GetDirection())) p->setChecked(true);
    setWindowTitle(QString::fromStdString(m_logic.GetWindowCaption()));
}

void CStatisticsDlg::ShowGrid()
{
    const CStatGrid& grid = m_logic.GetGrid();
    // Painting is suspended while every item is recreated and resumed once the table is complete.
    m_pGrid->setUpdatesEnabled(false);
    m_pGrid->clear();
    m_pGrid->setColumnCount(grid.GetColumnCount());
    // Grid row 0 becomes the header, so a grid of 5 rows fills 4 table rows and grid row r goes to
    // table row r - 1; max keeps an empty grid at 0 rows instead of -1.
    m_pGrid->setRowCount(std::max(grid.GetRowCount() - 1, 0));
    // Row 0 is the heading row (the kit's fixed row), the rest are cells.
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
        auto* pHeading = new QTableWidgetItem();
        ApplyCell(*pHeading, grid.Cell(0, c), ColorFromRef(CLR_STAT_FIXED_DEFAULT));
        m_pGrid->setHorizontalHeaderItem(c, pHeading);
        m_pGrid->setColumnWidth(c, grid.GetColumnWidth(c));
    }
    // The header takes the height of the heading row.
    if (grid.GetRowCount() > 0) m_pGrid->horizontalHeader()->setMinimumHeight(grid.GetRowHeight(0));
    // Every row as high as the cell with the most lines (the speed lines).
    int nLines = 1;
    for (int r = 1; r < grid.GetRowCount(); ++r)
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            const structStatCell& cell = grid.Cell(r, c);
            auto* pItem = new QTableWidgetItem();
            ApplyCell(*pItem, cell, QColor(Qt::white));
            m_pGrid->setItem(r - 1, c, pItem);
            // Lines are the newlines plus one: a cell holding three values separated by two
            // newlines counts 3.
            nLines = std::max(nLines, 1 + static_cast<int>(std::count(cell.strText.begin(), cell.strText.end(), '\n')));
        }
    // One height for all rows: with 3 lines and a line spacing of 15 pixels each row is 3 * 15 + 6
    // = 51 pixels.
    m_pGrid->verticalHeader()->setDefaultSectionSize(nLines * m_pGrid->fontMetrics().lineSpacing() + 6);
    m_pGrid->setUpdatesEnabled(true);
    UpdateData();
}

void CStatisticsDlg::OnSourceClicked(int nSource)
{
    TRACE_ENTER();
    m_logic.OnSourceChosen(nSource);
    ShowGrid();
}

void CStatisticsDlg::OnDirectionClicked(int nDirection)
{
    TRACE_ENTER();
    m_logic.OnDirectionChosen(nDirection);
    ShowGrid();
}

void CStatisticsDlg::OnCbnSelchangeComboHeatselect(int nItem)
{
    TRACE_ENTER();
    m_logic.OnHeatSelected(nItem);
    ShowGrid();
}

void CStatisticsDlg::OnHeaderClicked(int nColumn)
{
    TRACE_ENTER();
    // The sort is applied to the logic's grid model itself; the table is then rebuilt from it.
    m_logic.GetGrid().SortOnHeadingClick(nColumn);
    ShowGrid();
}

void CStatisticsDlg::OnBnClickedHelp()
{
    TRACE_ENTER();
    // Without an engine the program path is empty, so the help page path is left relative.
    const std::string strProgram = g_pEngine ? g_pEngine->GetProgramPath() : std::string();
    CExternalProgram::GetInstance()->OpenInBrowser(strProgram + "BrexovantHelp/BrexovantHelp_Statistics.htm");
}

void CStatisticsDlg::OnBnClickedPrint()
{
    TRACE_ENTER();
    CReportList list;  // the hidden list the print reads
    CPrintListLayout settings;
    CRaceManagerBase* pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    // The print font size comes from the race manager, and is 16 when there is none.
    m_logic.BuildPrint(list, settings, pFormat ? pFormat->GetPrintFontSize() : 16);
    ListPrinting().Print(settings, list, CStatisticsDlgLogic::PrintTitle());
}

void CStatisticsDlg::OnBnClickedStatManualSaveToWEB()
{
    TRACE_ENTER();
    StatisticsDlgServices().ManualSaveToWeb(m_logic);
    ShowGrid();
}

void CStatisticsDlg::OnBnClickedStatsAutoToWeb()
{
    TRACE_ENTER();
    // The batch changes source and direction and puts them back: show what it left.
    StatisticsDlgServices().AutoToWeb(m_logic);
    ShowGrid();
}

// The export or import file, starting in the web mirror folder; the chosen
// folder is remembered. Empty when the user cancels.
std::string CStatisticsDlg::ChooseFile(bool bSave)
{
    // Text ids 234 and 377 are the same ones the table gives the Save and Load buttons.
    QFileDialog dlg(this, QString::fromStdString(AppContext().GetText(bSave ? 234 : 377)));
    dlg.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a new file name; loading requires a file that exists.
    dlg.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromStdString(FileDialogFilterToQt("All Files (*.*)|*.*||")));
    PrepareFileDialog(dlg, "WebMirror");
    std::string strPath;
    // Accepted with no file selected is treated like a cancel and returns an empty path.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        strPath = dlg.selectedFiles().front().toStdString();
        RememberFileDialogFolder(strPath, "WebMirror");
    }
    // The buffers are freed on both the chosen and the cancelled path.
    FreeFileDialogBuffers(dlg);
    return strPath;
}

void CStatisticsDlg::OnBnClickedStatSave()
{
    TRACE_ENTER();
    const std::string strPath = ChooseFile(true);
    // An empty path means the user cancelled, so nothing is exported.
    if (!strPath.empty()) WithWaitCursor([&] { m_logic.Export(strPath); });
}

void CStatisticsDlg::OnBnClickedStatLoad()
{
    TRACE_ENTER();
    const std::string strPath = ChooseFile(false);
    if (strPath.empty()) return;
    // The grid is rebuilt inside the wait cursor, so it also covers the redraw of the imported
    // data.
    WithWaitCursor([&] {
        m_logic.Import(strPath);
        ShowGrid();
    });
}

void CStatisticsDlg::OnTimer(unsigned nIdEvent)
{
    TRACE_ENTER();
    // Any other timer id is ignored.
    if (nIdEvent != CStatisticsDlgLogic::IDT_AUTOMATIC_RUN) return;
    if (m_pTimer) m_pTimer->stop();
    m_nTimerId = 0;
    // The pending flag makes the batch run at most once, even if OnTimer is called again after the
    // timer has stopped.
    if (!m_bAutomaticRunPending) return;
    m_bAutomaticRunPending = false;
    OnBnClickedStatsAutoToWeb();
    // Accepting after the batch ends the modal loop, so DoModal returns IDOK and RunStatistics
    // returns.
    accept();
}

void CQtStatisticsOpener::RunStatistics(bool bAutomaticRun, bool bNoIndex, int nStatisticsHeat)
{
    TRACE_ENTER();
    CStatisticsDlg dlg;
    // The run values go onto the logic before DoModal, because OnInitDialog reads m_bAutomaticRun
    // to decide on the timer.
    dlg.Logic().m_bAutomaticRun = bAutomaticRun;
    dlg.Logic().m_bNoIndex = bNoIndex;
    dlg.Logic().m_nStatisticsHeat = nStatisticsHeat;
    // Published by itself over the race: it takes no keys from another
    // program, and gives back those it took.
    if (bAutomaticRun) new CKeysBack(&dlg, CKeysBack::eAsksNoAnswer);
    dlg.DoModal();
}
