#include "Dialogs/RaceDay/HistoryDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"

#include <QApplication>
#include <QHeaderView>

namespace {
constexpr int kHistoryWidthDlu = 420;
constexpr int kHistoryHeightDlu = 260;
}  // namespace

const std::vector<structControlDef>& HistoryDlgControlTable()
{
    using K = EControlKind;
    static const std::vector<structControlDef> table = {
        {IDC_HISTORY_LIST, K::ListCtrl, 7, 7, 406, 226, 0, nullptr, 0, TOP_LEFT, BOTTOM_RIGHT},
        {IDOK, K::ColorButton, 7, 239, 50, 14, 43, nullptr, BXS_DEFAULT, BOTTOM_LEFT, NOANCHOR},
        {IDCANCEL, K::ColorButton, 63, 239, 50, 14, 12, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_HISTORY_HELP, K::ColorButton, 119, 239, 50, 14, 4, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
    };
    return table;
}

CHistoryDlg::CHistoryDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    // The list is the report-list window, not the table's plain one.
    m_pList = CreateControlsWithReportList(HistoryDlgControlTable(), kHistoryWidthDlu, kHistoryHeightDlu, "HistoryList");
    // The list comes first in the tab order, as in the template.
    if (QWidget* pOk = GetDlgItem(IDOK)) QWidget::setTabOrder(m_pList, pOk);
    connect(m_pList, &CListCtrlEx::HeaderClicked, this, &CHistoryDlg::OnHeaderClicked);
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDOK))
        connect(p, &QAbstractButton::clicked, this, &CHistoryDlg::OnBnClickedOk);
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDCANCEL))
        connect(p, &QAbstractButton::clicked, this, &QDialog::reject);
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_HISTORY_HELP))
        connect(p, &QAbstractButton::clicked, this, &CHistoryDlg::OnBnClickedHelp);
}

CHistoryDlg::~CHistoryDlg() = default;

bool CHistoryDlg::OnInitDialog()
{
    TRACE_ENTER();
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base; 2. the list's grid lines, whole-row selection, anchors and
    // the size grip.
    CResizableDlg::OnInitDialog();
    SetUpReportListLayout(m_pList);
    // 3. Columns and cells in the order they came.
    m_cells.FillList(*m_pList);
    m_cells.ReleaseCells();
    if (m_cells.HasRows()) m_pList->SetRowSource(&m_cells);
    // 4. Title and faces (the buttons' captions come with the table).
    setWindowTitle(QString::fromStdString(m_cells.GetTitle()));
    auto face = [this](int nId, COLORREF clr) {
        if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), clr);
    };
    face(IDOK, CLR_OK_FACE);
    face(IDCANCEL, CLR_CANCEL_FACE);
    face(IDC_HISTORY_HELP, CLR_HELP_FACE);
    // 5. Where the window was last time.
    LoadWindowPlacement(AppContext().GetIniFileName(), "HistoryDlg");
    return true;
}

int CHistoryDlg::DoModal()
{
    // Modal before the placement shows the window: modality set on a window
    // already shown would not take effect.
    setModal(true);
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CHistoryDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    SaveWindowPlacement(AppContext().GetIniFileName(), "HistoryDlg");
    accept();
}

void CHistoryDlg::OnBnClickedHelp()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenInBrowser(AppContext().GetProgramPath() +
                                                   "BrexovantHelp/BrexovantHelp_History.htm");
}

void CHistoryDlg::OnHeaderClicked(int nColumn)
{
    TRACE_ENTER();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_cells.HasRows()) m_cells.OnHeaderClicked(*m_pList, nColumn);
    else if (m_cells.OnHeaderClicked(nColumn)) m_pList->RowSourceChanged();
    QApplication::restoreOverrideCursor();
}

void CHistoryDlg::SortOnColumn(int nColumn, bool bDescending)
{
    if (!m_cells.HasRows()) return m_cells.SortOnColumn(*m_pList, nColumn, bDescending);
    m_cells.SortOnColumn(nColumn, bDescending);
    m_pList->RowSourceChanged();
}
