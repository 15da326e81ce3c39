// The logon prompt before a manual web upload ("FTP information"): the
// stored logon data read-only with a masked password, the file name, index
// line and (on request) sub path to edit, and the WEB PUBLISH button that
// opens the web-publishing dialog and shows its new logon data afterwards.
#pragma once

#include "Dialogs/Common/TemplateDlg.h"
#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Dialogs/Logic/WebPages/FTPPromptRunner.h"

#include <functional>

class CFTPPromptDlg : public CTemplateDlg
{
    Q_OBJECT
public:
    // fnWebPublish: runs the web-publishing dialog, true after OK (empty:
    // the program's dialog).
    explicit CFTPPromptDlg(QWidget* pParent = nullptr, std::function<bool(QWidget*)> fnWebPublish = nullptr);

    structFTPPromptData m_data;

    void OnBnClickedCheckAllEnable();
    void OnBnClickedButtonToWebPublish();

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    void DataExchange(bool bSave);
    void ShowKeyFile();

    std::function<bool(QWidget*)> m_fnWebPublish;
};

// The program's logon prompt for the core's publishing steps: the prompt over
// the active window, and the wait cursor.
class CQtFTPPromptRunner : public IFTPPromptRunner
{
public:
    bool RunFTPPrompt(structFTPPromptData& data) override;
    void BusyWhile(const std::function<void()>& fnWork) override;
};
