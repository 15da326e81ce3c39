// The program setup dialog: the settings of the installation (lap-timer port
// and its search, decoder, language, clock and units, main screen layout,
// space-bar calibration, external programs). The whole window scales with
// its size; its placement is kept on OK. After OK it tells its opener
// whether a changed value needs a restart of the program.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Setup/PgmSetupDlgLogic.h"

#include <memory>
#include <string>
#include <vector>

class CPgmSetupDlg : public CResizableDlg, private IPgmSetupDlgView
{
    Q_OBJECT
public:
    // Null logic: the one that reaches the settings, the link and the finders.
    explicit CPgmSetupDlg(QWidget* pParent = nullptr, std::unique_ptr<CPgmSetupDlgLogic> pLogic = nullptr);
    ~CPgmSetupDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    bool OnInitDialog() override;
    // OK stored a value the running program cannot adopt.
    bool IsRestartNeeded() const { return m_pLogic->IsRestartNeeded(); }
    const CPgmSetupDlgLogic& Logic() const { return *m_pLogic; }
    // The calibration counts Space presses now.
    bool IsCapturingKeys() const { return m_bCapture; }

    void OnBnClickedOk();
    void OnBnClickedHelp();
    void OnBnClickedButtonSearchHW();
    void OnBnClickedButtonChangeLanguage();
    void OnBnClickedButtonSpacebarCalibration();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void done(int nResult) override;

private:
    // IPgmSetupDlgView
    void DataExchange(structPgmSetupData& data, bool bSave) override;
    void SetControlState(int nId, int nCode) override;
    void SetText(int nId, const std::string& strText) override;
    void SetListItems(int nId, const std::vector<std::string>& arrItems) override;
    std::string ChooseFile(const std::string& strKey, const std::string& strTitle,
                           const std::string& strFilter) override;
    void StartKeyCapture() override;
    void StopKeyCapture() override;
    void ScheduleCalibrationDone(int nMilliseconds) override;
    void SetFocusTo(int nId) override;

    std::unique_ptr<CPgmSetupDlgLogic> m_pLogic;
    bool m_bInitDone = false;
    bool m_bCapture = false;
};

// Runs the program setup dialog modally; true when OK stored a value that
// needs a restart of the program.
bool RunProgramSetupDialog(QWidget* pParent);
