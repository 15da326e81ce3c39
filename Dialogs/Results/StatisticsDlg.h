// The statistics window: the lap statistics of the race as a coloured grid,
// chosen by data source and analysis direction and optionally restricted to
// one heat, with printing, export and import of the statistics store and
// publishing as web pages. Opened by the result dialog; in the unattended
// run it publishes its batch of pages by itself and closes. Its logic (the
// grid, the title, the settings) is CStatisticsDlgLogic.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Results/StatisticsDlgLogic.h"
#include "Dialogs/Logic/WebPages/ResultPageServices.h"

#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QTableWidget;
class QTimer;

enum : int {
    IDC_STAT_HELP = 9,
    IDC_STAT_PRINT = 10,
    IDC_STAT_MANUAL_WEB = 11,
    IDC_STAT_SAVE = 12,
    IDC_STAT_LOAD = 13,
    IDC_STAT_AUTO_WEB = 14,
    IDC_STAT_HEATSELECT = 1269,
    IDC_STAT_GROUP_HEAT = 1302,
    IDC_STAT_RADIO_LAPTIMES = 1325,
    IDC_STAT_RADIO_LAPS = 1326,
    IDC_STAT_RADIO_POTENTIAL = 1327,
    IDC_STAT_GRID = 1328,
    IDC_STAT_GROUP_DATA = 1329,
    IDC_STAT_GROUP_DIRECTION = 1330,
    IDC_STAT_RADIO_OVERALL = 1331,
    IDC_STAT_RADIO_PERSONAL = 1332,
    IDC_STAT_RADIO_NONE = 1333,
    IDC_STAT_RADIO_DEVELOPMENT = 1334,
};

// The dialog's control table (template 170), the grid excluded.
const std::vector<structControlDef>& StatisticsDlgControlTable();

class CStatisticsDlg : public CResizableDlg
{
    Q_OBJECT
public:
    explicit CStatisticsDlg(QWidget* pParent = nullptr);
    ~CStatisticsDlg() override;

    CStatisticsDlgLogic& Logic() { return m_logic; }
    int DoModal();

    bool OnInitDialog() override;
    void OnBnClickedHelp();
    void OnBnClickedPrint();
    void OnBnClickedStatManualSaveToWEB();
    void OnBnClickedStatSave();
    void OnBnClickedStatLoad();
    void OnBnClickedStatsAutoToWeb();
    void OnSourceClicked(int nSource);
    void OnDirectionClicked(int nDirection);
    void OnCbnSelchangeComboHeatselect(int nItem);
    void OnHeaderClicked(int nColumn);
    void OnTimer(unsigned nIdEvent);

    QTableWidget* Grid() const { return m_pGrid; }
    QComboBox* HeatSelector() const;
    bool IsAutomaticRunPending() const { return m_bAutomaticRunPending; }

private:
    // The grid model into the table widget, and the title and radios.
    void ShowGrid();
    void UpdateData();
    std::string ChooseFile(bool bSave);

    CStatisticsDlgLogic m_logic;
    QTableWidget* m_pGrid = nullptr;
    QButtonGroup* m_pSources = nullptr;
    QButtonGroup* m_pDirections = nullptr;
    QTimer* m_pTimer = nullptr;
    unsigned m_nTimerId = 0;
    bool m_bAutomaticRunPending = false;
    bool m_bInitDone = false;
};

// The result dialog's Statistics button and unattended run: the window,
// modal, with the result dialog's run values; the web page and diplomas as
// the result pages make them.
class CQtStatisticsOpener : public CResultPageServices
{
public:
    void RunStatistics(bool bAutomaticRun, bool bNoIndex, int nStatisticsHeat) override;
};
