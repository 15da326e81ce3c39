/*
 * The FTP logon prompt. Its values live in m_data, which DataExchange moves to and from the
 * controls. The constructor wires the allow-edit check box, the web-publish button (through a
 * replaceable function, by default a modal CWEBPublishDlg) and help. CQtFTPPromptRunner copies the
 * caller's data in, runs the prompt modally and copies it back only after OK, and BusyWhile shows
 * a wait cursor around a piece of work.
 */
#include "Dialogs/WebPages/FTPPromptDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/WebPages/WEBPublishDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>

CFTPPromptDlg::CFTPPromptDlg(QWidget* pParent, std::function<bool(QWidget*)> fnWebPublish)
    : CTemplateDlg(FTPPromptDlgTemplate(), pParent), m_fnWebPublish(std::move(fnWebPublish))
{
    setWindowTitle(ToQString(FTPPROMPT_DLG_CAPTION));
    // With no function given, the default runs the publish dialog modally and reports true on OK.
    if (!m_fnWebPublish)
        m_fnWebPublish = [](QWidget* pParent) {
            CWEBPublishDlg dlg(pParent);
            return dlg.DoModal() == IDOK;
        };
    auto onClick = [this](int nId, auto fnHandler) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, fnHandler);
    };
    onClick(IDC_FTPPROMPT_ALLOW_EDIT, [this] { OnBnClickedCheckAllEnable(); });
    onClick(IDC_FTPPROMPT_WEBPUBLISH, [this] { OnBnClickedButtonToWebPublish(); });
    onClick(IDC_FTPPROMPT_HELP, [] {
        CExternalProgram::GetInstance()->OpenInBrowser(CWEBPublishDlgLogic::HelpPath());
    });
}

bool CFTPPromptDlg::OnInitDialog()
{
    TRACE_ENTER();
    SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    SetButtonFace(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    SetButtonFace(IDC_FTPPROMPT_HELP, CLR_PROMPT_HELP_FACE);
    SetButtonFace(IDC_FTPPROMPT_WEBPUBLISH, RGB(255, 255, 255));
    // Unless m_data asks for the auto-index field, the field and its label get state 0.
    if (!m_data.bShowAutoIndex) {
        Controls().SetControlState(IDC_FTPPROMPT_LABEL_AUTOINDEX, 0);
        Controls().SetControlState(IDC_FTPPROMPT_AUTOINDEX, 0);
    }
    // Runs before DataExchange(false) so that the allow-edit box shows its result.
    m_data.InitAllowEdit();
    ShowKeyFile();
    DataExchange(false);
    // Sets the sub-path field's state from the loaded allow-edit value.
    OnBnClickedCheckAllEnable();
    return false;
}

// The key file field follows the sftp flag: state 5 with it, 0 without.
void CFTPPromptDlg::ShowKeyFile() { Controls().SetControlState(IDC_FTPPROMPT_KEYFILE, m_data.sftp ? 5 : 0); }

void CFTPPromptDlg::DataExchange(bool bSave)
{
    const CControlTable& c = Controls();
    auto edit = [&](int nId, std::string& strValue) { c.ExchangeText(nId, strValue, bSave); };
    auto check = [&](int nId, int& nValue) { c.ExchangeCheck(nId, nValue, bSave); };
    check(IDC_FTPPROMPT_SFTP, m_data.sftp);
    edit(IDC_FTPPROMPT_KEYFILE, m_data.keyFile);
    edit(IDC_FTPPROMPT_SERVER, m_data.server);
    edit(IDC_FTPPROMPT_USERID, m_data.userId);
    edit(IDC_FTPPROMPT_PASSWORD, m_data.password);
    edit(IDC_FTPPROMPT_FILENAME, m_data.fileName);
    edit(IDC_FTPPROMPT_SUBPATH, m_data.subPath);
    edit(IDC_FTPPROMPT_HOMEPATH, m_data.homePath);
    edit(IDC_FTPPROMPT_AUTOINDEX, m_data.autoIndex);
    check(IDC_FTPPROMPT_ALLOW_EDIT, m_data.allowEditAll);
}

void CFTPPromptDlg::OnBnClickedCheckAllEnable()
{
    // Reads first so that allowEditAll is current, then writes back so the controls keep what was
    // typed.
    DataExchange(true);
    Controls().SetControlState(IDC_FTPPROMPT_SUBPATH, m_data.allowEditAll ? 5 : 4);
    DataExchange(false);
}

void CFTPPromptDlg::OnBnClickedButtonToWebPublish()
{
    TRACE_ENTER();
    // Typed values are saved before the publish dialog opens. After its OK, ReloadLogon replaces
    // the logon values; after its cancel, the typed values are written back unchanged.
    DataExchange(true);
    if (m_fnWebPublish(this)) {
        m_data.ReloadLogon();
        ShowKeyFile();
    }
    DataExchange(false);
}

void CFTPPromptDlg::accept()
{
    // The values are taken before closing; the runner copies m_data only after DoModal.
    DataExchange(true);
    CTemplateDlg::accept();
}

// ---------------------------------------------------------------- the core's runner

bool CQtFTPPromptRunner::RunFTPPrompt(structFTPPromptData& data)
{
    TRACE_ENTER();
    // Over the dialog that asks (the result or statistics window), else the main window.
    QWidget* pParent = QApplication::activeModalWidget();
    if (!pParent) pParent = QApplication::activeWindow();
    CFTPPromptDlg prompt(pParent);
    prompt.m_data = data;
    // On cancel the caller's data stays as it was.
    if (prompt.DoModal() != IDOK) return false;
    data = prompt.m_data;
    return true;
}

void CQtFTPPromptRunner::BusyWhile(const std::function<void()>& fnWork)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Its destructor restores the cursor even when fnWork throws.
    struct structRestore
    {
        ~structRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    fnWork();
}
