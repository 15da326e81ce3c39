/*
 * Implements the non-modal scoreboard: one live instance reachable through GetInstance, a report
 * list whose rows come from an external CScoreBoardDlgLogic, and a column of buttons for font,
 * print, web, chat and help. The constructor registers the dialog as the logic's services and the
 * destructor unregisters it, so the logic must still exist when the dialog is destroyed. The
 * opener (or a null opener when none is given) loads templates and runs the upload queue for the
 * dialog's lifetime. BuildInitialScoreBoard builds the headings into m_arrHeadings, and
 * InsertColumns turns them into list columns. FillRows copies rows from the logic after each
 * change, sort or font change. Escape and the close box only minimise the window.
 */
#include "Dialogs/Results/ScoreBoardDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/PrintListCtrl.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Prompts/WindowManagerHints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QWindow>

#include <cstdio>
#include <filesystem>

namespace {
// Board size in dialog units, passed with the table to CreateControlsWithReportList.
constexpr int kScoreBoardWidthDlu = 500;
constexpr int kScoreBoardHeightDlu = 260;
// Holds the one live board. The constructor sets it, and only the destructor of that same dialog
// clears it.
CScoreBoardDlg* g_pScoreBoardDlg = nullptr;

// The buttons the "..." toggle hides and shows.
constexpr int kToggled[] = {IDC_SB_FONT_PLUS, IDC_SB_FONT, IDC_SB_FONT_MINUS, IDC_SB_PRINTRESULT, IDC_SB_SAVEASWEB,
                            IDC_SB_CLEAR, IDC_SB_WEBCONNECT, IDC_SB_CHAT, IDC_SB_HELP};
}  // namespace

const std::vector<structControlDef>& ScoreBoardDlgControlTable()
{
    using K = EControlKind;
    // The list fills the left side and stretches with the window. Every button anchors TOP_RIGHT,
    // so the button column follows the right edge.
    static const std::vector<structControlDef> table = {
        {IDC_SB_LIST, K::ListCtrl, 7, 7, 421, 246, 0, nullptr, 0, TOP_LEFT, BOTTOM_RIGHT},
        {IDC_SB_SETTINGS, K::ColorButton, 435, 7, 58, 14, 0, "...", 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_PRINTRESULT, K::ColorButton, 435, 25, 58, 14, 233, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_FONT, K::ColorButton, 435, 43, 58, 14, 552, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_FONT_PLUS, K::ColorButton, 435, 61, 28, 14, 0, "+", 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_FONT_MINUS, K::ColorButton, 465, 61, 28, 14, 0, "-", 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_CLEAR, K::ColorButton, 435, 79, 58, 14, 254, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_WEBCONNECT, K::ColorButton, 435, 97, 58, 14, 255, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_CHAT, K::ColorButton, 435, 115, 58, 14, 256, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_SAVEASWEB, K::ColorButton, 435, 133, 58, 14, 257, nullptr, 0, TOP_RIGHT, NOANCHOR},
        {IDC_SB_HELP, K::ColorButton, 435, 151, 58, 14, 4, nullptr, 0, TOP_RIGHT, NOANCHOR},
    };
    return table;
}

// Font first, then colour. Cancelling the font dialog changes neither value. Cancelling the colour
// dialog gives an invalid colour, which keeps the old colour but still takes the new font and
// returns true.
bool IScoreBoardFontChooser::Choose(QWidget* pOwner, QFont& font, QColor& color)
{
    bool bOk = false;
    const QFont chosen = QFontDialog::getFont(&bOk, font, pOwner);
    if (!bOk) return false;
    const QColor chosenColor = QColorDialog::getColor(color, pOwner);
    font = chosen;
    if (chosenColor.isValid()) color = chosenColor;
    return true;
}

CScoreBoardDlg* CScoreBoardDlg::GetInstance() { return g_pScoreBoardDlg; }

CScoreBoardDlg::CScoreBoardDlg(CScoreBoardDlgLogic& logic, IScoreBoardWindowOpener* pOpener, QWidget* pParent)
    : CResizableDlg(pParent), m_logic(logic), m_pOpener(pOpener ? pOpener : &m_nullOpener)
{
    TRACE_ENTER();
    g_pScoreBoardDlg = this;
    setModal(false);
    // The settings carry the version that wrote them.
    if (g_pSettings && g_pSettings->SetupVersion.Get() != CEngine::GetVersion())
        g_pSettings->SetupVersion.Set(CEngine::GetVersion());
    m_pOpener->LoadTemplates();
    m_pOpener->CreateUploadQueue();
    // The list is the report-list window, not the table's plain one.
    m_pList = CreateControlsWithReportList(ScoreBoardDlgControlTable(), kScoreBoardWidthDlu, kScoreBoardHeightDlu, "ScoreBoardList");
    m_pList->setProperty("bxId", IDC_SB_LIST);
    connect(m_pList, &CListCtrlEx::HeaderClicked, this, &CScoreBoardDlg::OnHeaderClicked);
    // A width is kept when the drag ends, not on every step of it.
    connect(m_pList->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int n, int, int nNew) {
        // eventFilter sets bxDragging only while a mouse button is down on the header, so resizes
        // made in code (AutoSizeColumn, SetColumnWidth) are not recorded. Only the last column and
        // width of a drag are kept.
        if (m_pList->horizontalHeader()->property("bxDragging").toBool()) {
            m_nDragColumn = n;
            m_nDragWidth = nNew;
        }
    });
    // The filter on the header viewport sees the press and the release that bracket a drag.
    m_pList->horizontalHeader()->viewport()->installEventFilter(this);
    auto onClick = [this](int nId, void (CScoreBoardDlg::*pfn)()) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId))
            connect(p, &QAbstractButton::clicked, this, [this, pfn] { (this->*pfn)(); });
    };
    onClick(IDC_SB_PRINTRESULT, &CScoreBoardDlg::OnBnClickedPrintresult);
    onClick(IDC_SB_SAVEASWEB, &CScoreBoardDlg::OnBnClickedButtonsaveasweb);
    onClick(IDC_SB_WEBCONNECT, &CScoreBoardDlg::OnBnClickedButtonWEBConnect);
    onClick(IDC_SB_CHAT, &CScoreBoardDlg::OnBnClickedButtonchat);
    onClick(IDC_SB_HELP, &CScoreBoardDlg::OnBnClickedButtonhelp);
    onClick(IDC_SB_FONT, &CScoreBoardDlg::OnBnClickedButtonfont);
    onClick(IDC_SB_CLEAR, &CScoreBoardDlg::OnBnClickedButtonclear);
    onClick(IDC_SB_FONT_PLUS, &CScoreBoardDlg::OnBnClickedButtonfontPlus);
    onClick(IDC_SB_FONT_MINUS, &CScoreBoardDlg::OnBnClickedButtonfontMinus);
    onClick(IDC_SB_SETTINGS, &CScoreBoardDlg::OnBnClickedButtonSettings);
    // The dialog registers itself as the logic's services; the destructor undoes this before
    // anything else is torn down.
    m_logic.SetServices(this);
}

CScoreBoardDlg::~CScoreBoardDlg()
{
    TRACE_ENTER();
    // Unregistered before the upload queue stops, so the logic no longer reaches a dialog that is
    // going away.
    m_logic.SetServices(nullptr);
    m_pOpener->StopUploadQueue();
    // Cleared only if it still names this board, so the pointer to a newer board is kept.
    if (g_pScoreBoardDlg == this) g_pScoreBoardDlg = nullptr;
}

void CScoreBoardDlg::AddColumn(int nColumn, int nHeadingText, std::uint8_t nFlags, int nHeadingWidth)
{
    const std::string strText = nHeadingText ? AppContext().GetText(nHeadingText) : std::string();
    // Columns may arrive in any order: the vector grows to hold nColumn, and any gap stays an
    // empty string. A zero text number gives an empty heading, and a nonzero width pads the text
    // on the right to nHeadingWidth.
    if (static_cast<int>(m_arrHeadings.size()) <= nColumn) m_arrHeadings.resize(nColumn + 1);
    m_arrHeadings[nColumn] = nHeadingWidth ? CUtil::PadRight(strText, nHeadingWidth) : strText;
    m_sort.SetFlags(nColumn, nFlags);
    // m_nMaxColumn follows the highest column index seen.
    if (nColumn > m_nMaxColumn) m_nMaxColumn = nColumn;
}

void CScoreBoardDlg::BuildInitialScoreBoard()
{
    TRACE_ENTER();
    // The title is text 83, a dash and the raceway name; with no settings the name part is empty.
    m_strTitle = AppContext().GetText(83) + " - " + (g_pSettings ? g_pSettings->RacewayName.Get() : std::string());
    struct structColumn
    {
        int nText;
        std::uint8_t nFlags;
        int nWidth;
    };
    // One entry per column in column order: heading text number, flags for m_sort and pad width.
    // The last entry has no heading text.
    static const structColumn columns[eScoreBoardColumns] = {
        {49, 2, 0},  {85, 2, 10}, {763, 2, 8}, {20, 2, 0},  {86, 0, 8},  {50, 0, 35}, {627, 0, 0}, {92, 2, 10},
        {23, 2, 0},  {16, 0, 0},  {88, 2, 0},  {89, 2, 0},  {90, 0, 27}, {91, 0, 0},  {0, 2, 0},
    };
    m_arrHeadings.clear();
    for (int c = 0; c < eScoreBoardColumns; ++c) AddColumn(c, columns[c].nText, columns[c].nFlags, columns[c].nWidth);
}

void CScoreBoardDlg::InsertColumns()
{
    while (m_pList->GetColumnCount() > 0) m_pList->DeleteColumn(0);
    // Each column starts 15 wider than its heading measured in the current list font. The headings
    // and the font must therefore be in place before this runs.
    for (int c = 0; c < static_cast<int>(m_arrHeadings.size()); ++c) {
        structReportColumn column;
        column.strHeading = m_arrHeadings[c];
        column.nWidth = m_pList->GetStringWidth(m_arrHeadings[c]) + 15;
        m_pList->InsertColumn(c, column);
    }
}

bool CScoreBoardDlg::OnInitDialog()
{
    TRACE_ENTER();
    // Any repeat call returns at once, so columns and placement are not set up twice.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base and the list font.
    CResizableDlg::OnInitDialog();
    // The font is set before the columns, because InsertColumns measures the headings in the list
    // font. true skips the rebuild that a later font change needs.
    LoadAndSetFont(true);
    // 2. Grid lines and whole-row selection; 3. the list follows the window,
    // the buttons its top-right corner.
    SetUpReportListLayout(m_pList);
    // 4. The columns.
    InsertColumns();
    // 5. The title (the buttons' captions came with the table).
    setWindowTitle(ToQString(m_strTitle));
    // 6. Faces.
    auto face = [this](int nId, COLORREF clr) {
        if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), clr);
    };
    face(IDC_SB_HELP, RGB(255, 255, 204));
    face(IDC_SB_CLEAR, RGB(255, 204, 204));
    face(IDC_SB_WEBCONNECT, RGB(204, 229, 255));
    face(IDC_SB_CHAT, RGB(204, 229, 255));
    // 7. Where the window was last time, and whether it shows.
    LoadWindowPlacement(AppContext().GetIniFileName(), "ScoreBoardDlg");
    // 8. The button column.
    if (g_pSettings && !g_pSettings->ShowSettings.Get()) ScoreBoardSettingsOnOrOff();
    // 9. A configured link opens its connection window.
    if (g_pSettings && g_pSettings->RemoteConnectionType.Get() != 0) OnBnClickedButtonWEBConnect();
    // Rows come last, once the columns exist.
    FillRows();
    return true;
}

// Saves the placement and hides the board without destroying it.
void CScoreBoardDlg::OnCancel_2()
{
    TRACE_ENTER();
    SaveWindowPlacement(AppContext().GetIniFileName(), "ScoreBoardDlg");
    hide();
}

void CScoreBoardDlg::reject()
{
    // Escape only minimises the board.
    MinimiseAlone();
}

void CScoreBoardDlg::closeEvent(QCloseEvent* pEvent)
{
    // The close is refused and the window minimises instead, so the board and its rows stay alive.
    pEvent->ignore();
    MinimiseAlone();
}

void CScoreBoardDlg::MinimiseAlone()
{
    // The window manager minimises the window the board stands for (the main
    // window, which keeps the race in view) together with it: while the board
    // is minimised it stands for none.
    if (QWindow* pHandle = windowHandle(); pHandle && pHandle->transientParent()) {
        // m_bOwnerToldAway remembers that the owner was detached, so changeEvent can restore it.
        TellWindowManagerOwner(this, nullptr);
        m_bOwnerToldAway = true;
    }
    showMinimized();
}

void CScoreBoardDlg::changeEvent(QEvent* pEvent)
{
    // Shown again, it stands in front of the main window again.
    if (pEvent->type() == QEvent::WindowStateChange && m_bOwnerToldAway && !isMinimized()) {
        m_bOwnerToldAway = false;
        // The flag is cleared first, so the owner is restored once per minimise. The restored
        // owner is the window handle's transient parent.
        if (QWindow* pHandle = windowHandle()) TellWindowManagerOwner(this, pHandle->transientParent());
    }
    CResizableDlg::changeEvent(pEvent);
}

bool CScoreBoardDlg::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // Only events on the header viewport are looked at. Every event still passes on to the base
    // filter.
    if (m_pList && pObject == m_pList->horizontalHeader()->viewport()) {
        QHeaderView* pHeader = m_pList->horizontalHeader();
        if (pEvent->type() == QEvent::MouseButtonPress) {
            pHeader->setProperty("bxDragging", true);
            // -1 marks that nothing has been resized yet in this press, so a click without a drag
            // stores no width.
            m_nDragColumn = -1;
        } else if (pEvent->type() == QEvent::MouseButtonRelease) {
            pHeader->setProperty("bxDragging", false);
            // The width is stored once, at release, for the last column dragged.
            if (m_nDragColumn >= 0) OnHeaderEndTrack(m_nDragColumn, m_nDragWidth);
            m_nDragColumn = -1;
        }
    }
    return CResizableDlg::eventFilter(pObject, pEvent);
}

void CScoreBoardDlg::FillRows()
{
    if (!m_pList) return;
    // BeginUpdate and EndUpdate bracket the refill.
    m_pList->BeginUpdate();
    m_pList->DeleteAllItems();
    for (int r = 0; r < m_logic.GetRowCount(); ++r) {
        const structScoreBoardRow& row = m_logic.GetRow(r);
        m_pList->InsertItem(r, row.cells[0]);
        // Column 0 comes with the inserted item. The other cells stop at the list's column count,
        // so any cells beyond it are dropped.
        for (int c = 1; c < eScoreBoardColumns && c < m_pList->GetColumnCount(); ++c)
            m_pList->SetItemText(r, c, row.cells[c]);
    }
    m_pList->EndUpdate();
}

void CScoreBoardDlg::RefreshControls() { FillRows(); }

void CScoreBoardDlg::SetColumnHeading(int nColumn, const std::string& strText)
{
    // An index outside m_arrHeadings still goes to the list. Only an in-range index updates
    // m_arrHeadings, which InsertColumns rebuilds from.
    if (nColumn >= 0 && nColumn < static_cast<int>(m_arrHeadings.size())) m_arrHeadings[nColumn] = strText;
    m_pList->SetColumnHeading(nColumn, strText);
}

void CScoreBoardDlg::UpdateAllScoreBoardHeadings()
{
    TRACE_ENTER();
    // The headings are resolved from the current heading input each time this runs.
    const structScoreBoardHeadings h = ResolveScoreBoardHeadings(CurrentScoreBoardHeadingInput());
    // 1. Total laps and delta.
    SetColumnHeading(eSBColTotalLaps, h.bTotalLapsHeading ? AppContext().GetText(20) : std::string());
    // When the resolver turns a heading off, an empty heading is written in its place.
    SetColumnHeading(eSBColDelta, h.bDeltaHeading ? CUtil::PadRight(AppContext().GetText(763), 8) : std::string());
    // 2. The score column and the score mode.
    const std::string strScore = AppContext().GetText(h.nScoreText);
    // An nScorePad of 0 leaves the score text unpadded.
    SetColumnHeading(eSBColScore, h.nScorePad ? CUtil::PadRight(strScore, h.nScorePad) : strScore);
    m_logic.SetScoreMode(h.nScoreMode);
    // 3. Widths.
    m_pList->BeginUpdate();
    m_pList->AutoSizeColumn(eSBColScore);
    m_pList->AutoSizeColumn(eSBColDelta);
    m_pList->AutoSizeColumn(eSBColTotalLaps);
    // Track and source show or hide together; a hidden column gets width 0.
    for (int c : {int(eSBColTrack), int(eSBColSource)}) {
        if (h.bShowTrackAndSource)
            m_pList->AutoSizeColumn(c);
        else
            m_pList->SetColumnWidth(c, 0);
    }
    if (h.bShowComment)
        m_pList->AutoSizeColumn(eSBColComment);
    else
        m_pList->SetColumnWidth(eSBColComment, 0);
    // The sort-value column is set to width 0 every time.
    m_pList->SetColumnWidth(eSBColSortValue, 0);
    m_pList->EndUpdate();
    // 4. The saved widths.
    ApplySavedColumnWidths();
}

int CScoreBoardDlg::GetAverageCharWidth() const
{
    const int w = QFontMetrics(m_pList->font()).averageCharWidth();
    // Never below 1, so the width helpers always get a positive character width.
    return w < 1 ? 1 : w;
}

void CScoreBoardDlg::ApplySavedColumnWidths()
{
    const int w = GetAverageCharWidth();
    // The loop stops before the sort-value column, so it stays at width 0. A negative result from
    // SavedScoreBoardColumnWidth keeps the column's current width.
    for (int c = 0; c < m_pList->GetColumnCount() && c < eSBColSortValue; ++c) {
        const int nPixels = SavedScoreBoardColumnWidth(c, m_pList->GetColumn(c).nWidth, w);
        if (nPixels >= 0) m_pList->SetColumnWidth(c, nPixels);
    }
}

void CScoreBoardDlg::OnHeaderClicked(int nColumn)
{
    TRACE_ENTER();
    bool bDescending = false;
    // m_sort decides whether the column sorts and in which direction; false leaves the rows as
    // they are.
    if (!m_sort.OnHeaderClicked(nColumn, bDescending)) return;
    // The wait cursor covers both the sort and the refill.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_logic.SortOnColumn(nColumn, bDescending);
    FillRows();
    QApplication::restoreOverrideCursor();
}

void CScoreBoardDlg::OnHeaderEndTrack(int nColumn, int nWidth)
{
    TRACE_ENTER();
    // The width is stored along with the current average character width.
    StoreScoreBoardColumnWidth(nColumn, nWidth, GetAverageCharWidth());
}

// ---------------------------------------------------------------- the font

structScoreBoardFont CScoreBoardDlg::LoadFontDefault() const
{
    return LoadScoreBoardFont(AppContext().GetIniFileName());
}

void CScoreBoardDlg::SaveFontDefault(const structScoreBoardFont& font) const
{
    SaveScoreBoardFont(AppContext().GetIniFileName(), font);
}

QFont CScoreBoardDlg::FontFromLogFont(const structScoreBoardFont& lf)
{
    std::string strFace = lf.lfFaceName;
    // Arial is mapped to Liberation Sans.
    if (strFace == "Arial") strFace = "Liberation Sans";
    QFont font(ToQString(strFace));
    // A negative or a positive height gives that many pixels, so -16 and 16 both give 16 px. 0
    // keeps the font's default size.
    if (lf.lfHeight < 0)
        font.setPixelSize(-lf.lfHeight);
    else if (lf.lfHeight > 0)
        font.setPixelSize(lf.lfHeight);
    // A weight of 0 or below means normal (400). Any other weight is clamped to 100..900, so 1000
    // becomes 900.
    const int nWeight = lf.lfWeight <= 0 ? 400 : std::clamp(lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(nWeight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

structScoreBoardFont CScoreBoardDlg::LogFontFromFont(const QFont& font, const QColor& color)
{
    structScoreBoardFont lf;
    // The height is always stored as a negative number: the pixel size if the font has one,
    // otherwise the font metrics' height. FontFromLogFont reads it back as pixels.
    lf.lfHeight = font.pixelSize() > 0 ? -font.pixelSize() : -QFontMetrics(font).height();
    lf.lfWeight = static_cast<int>(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    // The face name is cut to at most 31 characters.
    lf.lfFaceName = font.family().toStdString().substr(0, 31);
    lf.nColor = RefFromColor(color);
    return lf;
}

void CScoreBoardDlg::LoadAndSetFont(bool bInitial)
{
    TRACE_ENTER();
    const structScoreBoardFont lf = LoadFontDefault();
    m_font = FontFromLogFont(lf);
    m_color = ColorFromRef(lf.nColor);
    m_pList->setFont(m_font);
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Text, m_color);
    m_pList->setPalette(palette);
    // On the first load the columns do not exist yet, so the rebuild below is skipped.
    if (bInitial) return;
    // The columns are built again to fit the new font; the rows pass through
    // a text file on the way.
    const std::string strTemp = (g_pEngine ? g_pEngine->GetDataPath() : std::string()) + "tempxyz.txt";
    m_logic.ExportScoreBoard(strTemp);
    InsertColumns();
    m_logic.ImportScoreBoard(strTemp);
    std::error_code ec;
    // Any error while removing the file is ignored.
    std::filesystem::remove(strTemp, ec);
    // The saved widths are applied again, because InsertColumns reset every width to fit its
    // heading.
    ApplySavedColumnWidths();
    FillRows();
}

// ---------------------------------------------------------------- buttons

void CScoreBoardDlg::OnBnClickedPrintresult()
{
    TRACE_ENTER();
    CPrintListCtrl print;
    // Printed in landscape with fixed font sizes: 20 for the title and footer, 16 for the list.
    print.SetLandscape(true);
    print.SetTitleFontSize(20);
    print.SetFooterFontSize(20);
    print.SetListFontSize(16);
    SetRaceHeaderTexts(print);
    // Text 830 titles the print.
    print.Print(m_pList, AppContext().GetText(830), this);
}

void CScoreBoardDlg::OnBnClickedButtonsaveasweb()
{
    TRACE_ENTER();
    m_pOpener->SaveToWeb(*this);
}

void CScoreBoardDlg::OnBnClickedButtonWEBConnect()
{
    TRACE_ENTER();
    // The connect window opens once. Later clicks only repaint the button face.
    if (!m_bConnectWindowOpen) {
        m_pOpener->OpenConnectWindow(*this);
        m_bConnectWindowOpen = true;
    }
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_SB_WEBCONNECT)) p->SetColor(RGB(0, 0, 0), RGB(0, 191, 255));
}

void CScoreBoardDlg::OnBnClickedButtonchat()
{
    TRACE_ENTER();
    m_pOpener->OpenChatWindow(*this);
    // The chat flag is set on every click.
    m_bChatWindowOpen = true;
}

void CScoreBoardDlg::OnBnClickedButtonhelp()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenInBrowser(AppContext().GetProgramPath() +
                                                   "BrexovantHelp/BrexovantHelp_Scoreboard.htm");
}

void CScoreBoardDlg::OnBnClickedButtonfont()
{
    TRACE_ENTER();
    QFont font = m_font;
    QColor color = m_color;
    // The chooser works on copies, so cancelling leaves the current font and colour.
    if (!m_pFontChooser->Choose(this, font, color)) return;
    SaveFontDefault(LogFontFromFont(font, color));
    // The font is saved first and then reloaded from the INI file, so the list shows exactly what
    // was stored.
    LoadAndSetFont(false);
}

void CScoreBoardDlg::OnBnClickedButtonclear()
{
    TRACE_ENTER();
    // Empties the logic's rows, then refreshes the list from it.
    m_logic.DeleteAllRows();
    FillRows();
}

void CScoreBoardDlg::StepFontHeight(int (*pfnStep)(int))
{
    // Only the height of the stored font is stepped. The colour saved with it is the one currently
    // in use.
    structScoreBoardFont lf = LoadFontDefault();
    lf.lfHeight = pfnStep(lf.lfHeight);
    lf.nColor = RefFromColor(m_color);
    SaveFontDefault(lf);
    LoadAndSetFont(false);
}

void CScoreBoardDlg::OnBnClickedButtonfontPlus()
{
    TRACE_ENTER();
    StepFontHeight(&ScoreBoardFontPlus);
}

void CScoreBoardDlg::OnBnClickedButtonfontMinus()
{
    TRACE_ENTER();
    StepFontHeight(&ScoreBoardFontMinus);
}

void CScoreBoardDlg::OnBnClickedButtonSettings()
{
    TRACE_ENTER();
    // Toggles the stored setting; with no settings the column simply stays shown.
    if (g_pSettings) g_pSettings->ShowSettings.Set(!g_pSettings->ShowSettings.Get());
    ScoreBoardSettingsOnOrOff();
}

void CScoreBoardDlg::ScoreBoardSettingsOnOrOff()
{
    TRACE_ENTER();
    // No settings counts as shown.
    const bool bShow = !g_pSettings || g_pSettings->ShowSettings.Get();
    // If nothing changed the call returns, so repeated calls never widen or narrow the list twice.
    if (bShow == m_bSettingsShown) return;
    m_bSettingsShown = bShow;
    QWidget* pHelp = GetDlgItem(IDC_SB_HELP);
    // The help button's width stands for the width of the button column.
    const int nButton = pHelp ? pHelp->width() : 0;
    // The list gives the buttons their room back, or takes it.
    QRect rc = m_pList->geometry();
    rc.setWidth(rc.width() + (bShow ? -nButton : nButton));
    // The list's anchor is removed around the geometry change and added back afterwards, so
    // resizing starts from the new width.
    RemoveAnchor(IDC_SB_LIST);
    m_pList->setGeometry(rc);
    AddAnchorInternal(m_pList, TOP_LEFT, BOTTOM_RIGHT);
    // The toggled buttons follow bShow. The settings button is not in kToggled, so it stays
    // visible to switch them back.
    for (int nId : kToggled) SetControlState(nId, bShow ? 5 : 0);
    // The controls are re-laid out for the new list width.
    ArrangeControls();
    FillRows();
}
