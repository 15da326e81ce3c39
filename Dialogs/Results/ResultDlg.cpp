/*
 * Builds the result dialog from a control table, fills its report list through CResultDlgLogic and
 * connects each button to a handler. Most handlers forward to the logic or to the result services
 * with the shown list. The openers at the end create the dialog, set the run flags on its logic
 * and let the running format (or the lap-record builder) write the page into the logic. They then
 * run it through DoModal, which calls OnInitDialog before exec. In an unattended run OnInitDialog
 * disables the buttons and starts a single-shot timer; OnTimer then runs the logic's automatic
 * steps and accepts the dialog.
 */
#include "Dialogs/Results/ResultDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Records/History.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/WaitCursor.h"
#include "Dialogs/Logic/Common/ListPrinting.h"
#include "Dialogs/Logic/Common/PrintListLayout.h"
#include "Dialogs/Logic/Results/ResultDlgServices.h"
#include "Dialogs/Prompts/KeysBack.h"
#include "RaceManagers/RaceManagerBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>

namespace {
// Dialog size in dialog units, passed with the table to CreateControlsWithReportList.
constexpr int kResultWidthDlu = 540;
constexpr int kResultHeightDlu = 300;

}  // namespace

// The list, anchored top-left and bottom-right, is the only item that stretches with the window.
const std::vector<structControlDef>& ResultDlgControlTable()
{
    using K = EControlKind;
    // The bottom row keeps its distance to the bottom edge; the two export
    // buttons at the top stay where they are.
    static const std::vector<structControlDef> table = {
        {IDC_RESULT_LIST, K::ListCtrl, 7, 24, 526, 246, 0, nullptr, 0, TOP_LEFT, BOTTOM_RIGHT},
        {IDC_RESULT_TO_EXCEL, K::PushButton, 7, 6, 60, 14, 545, nullptr, 0, NOANCHOR, NOANCHOR},
        {IDC_RESULT_TO_NOTEPAD, K::PushButton, 71, 6, 60, 14, 0, "Notepad", 0, NOANCHOR, NOANCHOR},
        {IDOK, K::ColorButton, 7, 278, 48, 14, 231, nullptr, BXS_DEFAULT, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_SAVE, K::PushButton, 59, 278, 48, 14, 234, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_HELP, K::ColorButton, 111, 278, 48, 14, 4, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_HISTORY, K::PushButton, 163, 278, 48, 14, 232, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_HISTORY_SPREADSHEET, K::PushButton, 215, 278, 48, 14, 545, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_DIPLOMA, K::PushButton, 267, 278, 48, 14, 235, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_WEB, K::PushButton, 319, 278, 48, 14, 236, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_STATS, K::PushButton, 371, 278, 48, 14, 370, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_PRINT, K::PushButton, 423, 278, 48, 14, 233, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
        {IDC_RESULT_CLIPBOARD, K::PushButton, 475, 278, 58, 14, 424, nullptr, 0, BOTTOM_LEFT, NOANCHOR},
    };
    return table;
}

CResultDlg::CResultDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    // The list is the report-list window, not the table's plain one.
    m_pList = CreateControlsWithReportList(ResultDlgControlTable(), kResultWidthDlu, kResultHeightDlu, "ResultList");
    // The tab order puts OK directly after the list.
    if (QWidget* pOk = GetDlgItem(IDOK)) QWidget::setTabOrder(m_pList, pOk);
    connect(m_pList, &CListCtrlEx::HeaderClicked, this, &CResultDlg::OnHeaderClicked);
    // Maps each button id to its handler. An id with no button in Controls() is skipped by the
    // loop below. pfn is copied into each lambda, so every connection calls its own handler.
    const std::pair<int, void (CResultDlg::*)()> handlers[] = {
        {IDOK, &CResultDlg::OnBnClickedOk},
        {IDC_RESULT_PRINT, &CResultDlg::OnBnClickedPrintresult},
        {IDC_RESULT_WEB, &CResultDlg::OnBnClickedWeb},
        {IDC_RESULT_CLIPBOARD, &CResultDlg::OnBnClickedClipboard},
        {IDC_RESULT_STATS, &CResultDlg::OnBnClickedStats},
        {IDC_RESULT_DIPLOMA, &CResultDlg::OnBnClickedDiploma},
        {IDC_RESULT_HISTORY, &CResultDlg::OnBnClickedHistory},
        {IDC_RESULT_HISTORY_SPREADSHEET, &CResultDlg::OnBnClickedHistorySpreadsheet},
        {IDC_RESULT_SAVE, &CResultDlg::OnButtonSave},
        {IDC_RESULT_HELP, &CResultDlg::OnBnClickedHelp},
        {IDC_RESULT_TO_EXCEL, &CResultDlg::OnBnClickedButtonToExcel},
        {IDC_RESULT_TO_NOTEPAD, &CResultDlg::OnBnClickedButtonToNotepad},
    };
    for (const auto& [nId, pfn] : handlers)
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId))
            connect(p, &QAbstractButton::clicked, this, [this, pfn = pfn] { (this->*pfn)(); });
}

CResultDlg::~CResultDlg() = default;

bool CResultDlg::OnInitDialog()
{
    TRACE_ENTER();
    // DoModal calls OnInitDialog explicitly. A repeat call returns at once, so the list is not
    // filled twice and the timer is not started again.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base; 2. the list's grid lines, whole-row selection, anchors and
    // the size grip.
    CResizableDlg::OnInitDialog();
    SetUpReportListLayout(m_pList);
    // 3. The list in storage order.
    m_logic.FillList(*m_pList);
    // 4. Faces and the title.
    if (auto* p = Controls().ItemAs<CColorButton>(IDOK)) p->SetColor(RGB(0, 0, 0), RGB(204, 255, 204));
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_RESULT_HELP)) p->SetColor(RGB(0, 0, 0), RGB(204, 255, 255));
    setWindowTitle(QString::fromStdString(m_logic.GetTitle()));
    // 5. The format's sort.
    m_logic.InitialSort(*m_pList, RunningRaceManager());
    // 6. The spreadsheet buttons without a spreadsheet program (the lower
    // history button would only repeat History, without a caption); the
    // statistics for formats that publish.
    if (g_pSettings->Excel.Get().empty()) {
        // An empty Excel setting hides both spreadsheet buttons.
        SetControlState(IDC_RESULT_HISTORY_SPREADSHEET, CONTROL_HIDDEN);
        SetControlState(IDC_RESULT_TO_EXCEL, CONTROL_HIDDEN);
    }
    CRaceManagerBase* pFormat = RunningRaceManager();
    // Statistics show only while a format is running and it publishes results; with no running
    // format the button is hidden.
    SetControlState(IDC_RESULT_STATS, pFormat && pFormat->PublishesResults() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    IAppContext& ctx = AppContext();
    // The placement is loaded under the same "ResultDlg" key that OnBnClickedOk saves it under.
    LoadWindowPlacement(ctx.GetIniFileName(), "ResultDlg");
    // 7. The unattended run waits for its timer with the controls disabled.
    if (m_logic.m_bAutomaticRun) {
        setWindowTitle(QString::fromStdString(ctx.GetText(402)));
        for (int nId : {IDC_RESULT_HELP, IDC_RESULT_HISTORY, IDC_RESULT_HISTORY_SPREADSHEET, IDC_RESULT_PRINT,
                        IDC_RESULT_SAVE, IDC_RESULT_DIPLOMA, IDC_RESULT_WEB, IDC_RESULT_STATS, IDC_RESULT_CLIPBOARD,
                        IDC_RESULT_TO_NOTEPAD, IDC_RESULT_TO_EXCEL})
            if (QWidget* p = GetDlgItem(nId)) p->setEnabled(false);
        // The pending flag lets OnTimer run the automatic steps once. m_nTimerId records the
        // started timer, and OnTimer resets it to 0.
        m_bAutomaticRunPending = true;
        m_nTimerId = CResultDlgLogic::IDT_AUTOMATIC_RUN;
        // The timer is parented to the dialog, so it is deleted with it. Being single-shot, it
        // fires once after AUTOMATIC_RUN_DELAY_MS.
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(CResultDlgLogic::IDT_AUTOMATIC_RUN); });
        m_pTimer->start(CResultDlgLogic::AUTOMATIC_RUN_DELAY_MS);
    }
    return true;
}

int CResultDlg::DoModal()
{
    // Modal before the placement shows the window: modality set on a window
    // already shown would not take effect.
    setModal(true);
    OnInitDialog();
    // Callers get IDOK or IDCANCEL rather than the QDialog result code.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CResultDlg::OnTimer(unsigned nIdEvent)
{
    TRACE_ENTER();
    // Any other timer id is ignored.
    if (nIdEvent != CResultDlgLogic::IDT_AUTOMATIC_RUN) return;
    if (m_pTimer) m_pTimer->stop();
    m_nTimerId = 0;
    // The pending flag is cleared before the steps run, so a second timeout does nothing.
    if (!m_bAutomaticRunPending) return;
    m_bAutomaticRunPending = false;
    // With no engine the race type passed is 0.
    m_logic.RunAutomaticSteps(*m_pList, g_pEngine ? g_pEngine->GetRaceType() : 0);
    // Closed as with OK, the placement left as it was.
    accept();
}

void CResultDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    // Only OK saves the placement; Cancel closes the dialog without saving it.
    SaveWindowPlacement(AppContext().GetIniFileName(), "ResultDlg");
    accept();
}

void CResultDlg::OnBnClickedPrintresult()
{
    TRACE_ENTER();
    CPrintListLayout settings;
    CRaceManagerBase* pFormat = RunningRaceManager();
    // Without a running format the print font size is 16.
    m_logic.SetupPrint(settings, pFormat ? pFormat->GetPrintFontSize() : 16);
    ListPrinting().Print(settings, *m_pList, m_logic.PrintTitle());
}

void CResultDlg::OnBnClickedWeb()
{
    TRACE_ENTER();
    ResultDlgServices().PublishWebPage(m_logic, *m_pList);
}

void CResultDlg::OnBnClickedClipboard()
{
    TRACE_ENTER();
    QClipboard* pClipboard = QGuiApplication::clipboard();
    // With no clipboard nothing is copied.
    if (!pClipboard) return;
    pClipboard->setText(QString::fromStdString(m_logic.ClipboardText(*m_pList)));
}

void CResultDlg::OnBnClickedStats() { OnBnClickedStatsExecute(); }

void CResultDlg::OnBnClickedStatsExecute()
{
    TRACE_ENTER();
    // The statistics run gets the run flags and the heat that the opener set on the logic.
    ResultDlgServices().RunStatistics(m_logic.m_bAutomaticRun, m_logic.m_bNoIndex, m_logic.m_nStatisticsHeat);
}

void CResultDlg::OnBnClickedDiploma()
{
    TRACE_ENTER();
    const std::optional<int> nNumber = m_logic.AskDiplomaNumber();
    // A cancelled number prompt (an empty optional) makes no diploma.
    if (!nNumber) return;
    WithWaitCursor([&] { m_logic.MakeDiploma(*m_pList, *nNumber); });
}

void CResultDlg::OnBnClickedHistory()
{
    TRACE_ENTER();
    CHistory::GetInstance()->ShowHistoryFile();
}

void CResultDlg::OnBnClickedHistorySpreadsheet()
{
    TRACE_ENTER();
    m_logic.OnHistorySpreadsheet();
}

void CResultDlg::OnButtonSave()
{
    TRACE_ENTER();
    // Text 237 titles the save dialog. The starting folder is prepared and remembered under the
    // "WebMirror" key, so the next save opens where this one ended.
    QFileDialog dlg(this, QString::fromStdString(AppContext().GetText(237)));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QString::fromStdString(FileDialogFilterToQt("All Files (*.*)|*.*||")));
    PrepareFileDialog(dlg, "WebMirror");
    // Only the first selected file is used. A cancelled dialog saves nothing, but the buffers are
    // still freed below.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        const std::string strPath = dlg.selectedFiles().front().toStdString();
        WithWaitCursor([&] {
            RememberFileDialogFolder(strPath, "WebMirror");
            m_logic.SaveResultToFile(*m_pList, strPath, false);
        });
    }
    FreeFileDialogBuffers(dlg);
}

void CResultDlg::OnBnClickedHelp()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenInBrowser(m_logic.HelpFile());
}

void CResultDlg::OnBnClickedButtonToExcel()
{
    TRACE_ENTER();
    m_logic.ExportToSpreadsheet(*m_pList);
}

void CResultDlg::OnBnClickedButtonToNotepad()
{
    TRACE_ENTER();
    m_logic.ExportToNotepad(*m_pList);
}

void CResultDlg::OnHeaderClicked(int nColumn)
{
    TRACE_ENTER();
    // The wait cursor stays up while the logic re-sorts the list on the clicked column.
    WithWaitCursor([&] { m_logic.OnHeaderClicked(*m_pList, nColumn); });
}

// ---------------------------------------------------------------- the openers

void CQtResultDlgOpener::OnButtonResultExecute(int nStatisticsHeat, bool bAutomaticRun, bool bNoIndex)
{
    TRACE_ENTER();
    CResultDlg dlg;
    dlg.Logic().m_bAutomaticRun = bAutomaticRun;
    dlg.Logic().m_bNoIndex = bNoIndex;
    dlg.Logic().m_nStatisticsHeat = nStatisticsHeat;
    // Without a running format no page is built into the logic.
    if (CRaceManagerBase* pFormat = RunningRaceManager()) pFormat->BuildResultPage(&dlg.Logic());
    // Published by itself over the race: it takes no keys from another
    // program, and gives back those it took.
    if (bAutomaticRun) new CKeysBack(&dlg, CKeysBack::eAsksNoAnswer);
    // The run values are set before the page is built and before DoModal, because OnInitDialog
    // reads m_bAutomaticRun.
    dlg.DoModal();
}

void CQtResultDlgOpener::OnBnClickedButtonTrackRecordExecute(bool bAutomaticRun, bool bNoIndex)
{
    TRACE_ENTER();
    CResultDlg dlg;
    dlg.Logic().m_bAutomaticRun = bAutomaticRun;
    dlg.Logic().m_bNoIndex = bNoIndex;
    // The lap-record page carries no statistics heat.
    dlg.Logic().m_nStatisticsHeat = 0;
    dlg.BuildLapRecordDataPage();
    if (bAutomaticRun) new CKeysBack(&dlg, CKeysBack::eAsksNoAnswer);
    dlg.DoModal();
}
