// The result dialog: one result list (the current race's result page or the
// lap-record page) in a resizable window, with the buttons that sort, print,
// export, publish and make diplomas from what is shown. Filled before it
// opens; in an unattended run it publishes by itself and closes. Its logic
// (cells, sorting, exports) is CResultDlgLogic.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/Results/ResultDlgOpener.h"

#include <string>
#include <vector>

class CListCtrlEx;
class QTimer;

enum : int {
    IDD_RESULT_DLG = 149,
    IDC_RESULT_HELP = 9,
    IDC_RESULT_HISTORY = 10,
    IDC_RESULT_DIPLOMA = 11,
    IDC_RESULT_WEB = 12,
    IDC_RESULT_PRINT = 13,
    IDC_RESULT_STATS = 14,
    IDC_RESULT_CLIPBOARD = 15,
    IDC_RESULT_HISTORY_SPREADSHEET = 17,
    IDC_RESULT_LIST = 1105,
    IDC_RESULT_SAVE = 1106,
    IDC_RESULT_TO_NOTEPAD = 1226,
    IDC_RESULT_TO_EXCEL = 1227,
};

// The dialog's control table (template 149).
const std::vector<structControlDef>& ResultDlgControlTable();

class CResultDlg : public CResizableDlg
{
    Q_OBJECT
public:
    explicit CResultDlg(QWidget* pParent = nullptr);
    ~CResultDlg() override;

    // The cell store the page is written into, with the run values.
    CResultDlgLogic& Logic() { return m_logic; }
    IResultPageSink* Sink() { return &m_logic; }
    void BuildLapRecordDataPage() { m_logic.BuildLapRecordDataPage(); }
    int DoModal();

    bool OnInitDialog() override;
    void OnBnClickedOk();
    void OnBnClickedPrintresult();
    void OnBnClickedWeb();
    void OnBnClickedClipboard();
    void OnBnClickedStats();
    void OnBnClickedStatsExecute();
    void OnBnClickedDiploma();
    void OnBnClickedHistory();
    void OnBnClickedHistorySpreadsheet();
    void OnButtonSave();
    void OnBnClickedHelp();
    void OnBnClickedButtonToExcel();
    void OnBnClickedButtonToNotepad();
    void OnHeaderClicked(int nColumn);
    void OnTimer(unsigned nIdEvent);

    CListCtrlEx* List() const { return m_pList; }
    bool IsAutomaticRunPending() const { return m_bAutomaticRunPending; }

private:
    CResultDlgLogic m_logic;
    CListCtrlEx* m_pList = nullptr;
    QTimer* m_pTimer = nullptr;
    unsigned m_nTimerId = 0;
    bool m_bAutomaticRunPending = false;
    bool m_bInitDone = false;
};

// The main window's openers of the dialog: the current format's result page
// and the lap-record page, each built, filled and run modally.
class CQtResultDlgOpener : public IResultDlgOpener
{
public:
    void OnButtonResultExecute(int nStatisticsHeat, bool bAutomaticRun, bool bNoIndex) override;
    void OnBnClickedButtonTrackRecordExecute(bool bAutomaticRun, bool bNoIndex) override;
};
