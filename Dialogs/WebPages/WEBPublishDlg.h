// The web-publishing dialog: the FTP or SFTP logon, the remote home folder,
// the live-page interval, the web cam and its embed codes, the upload
// queue's error handling and trace; and the set-up wizard, the embed-code
// updates and the PC-to-web synchronisation, each run on a worker thread
// while this dialog waits disabled (the race window keeps running).
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/WebPages/WEBPublishDlgLogic.h"
#include "Transfer/WebStatusLine.h"

#include <memory>
#include <string>

class QTimer;

class CWebPublishJob;

class CWEBPublishDlg : public CResizableDlg, public IWebStatusLine
{
    Q_OBJECT
public:
    explicit CWEBPublishDlg(QWidget* pParent = nullptr);
    ~CWEBPublishDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    bool OnInitDialog() override;
    CWEBPublishDlgLogic& Logic() { return m_logic; }
    // A job (wizard, embed-code update, synchronisation) is running.
    bool IsJobRunning() const { return m_bJobRunning; }

    // The status line (an empty text hides it).
    void SetStatusLine(const std::string& strText) override;

    void OnBnClickedOk();
    void OnBnClickedButtonFTPEnable();
    void OnBnClickedButtonFTPRestart();
    void OnBnClickedButtonChangePrivateKey();
    void OnBnClickedButtonWebFactoryReset();
    void OnBnClickedButtonWebpublishWizard();
    void OnBnClickedButtonPCWebSync();
    void OnBnClickedButtonUpdateEmbedCode(bool bChat);
    void OnRadioClick();
    void OnBnClickedCheckSftp();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    // The controls into the record (bSave) or the record into the controls.
    void DataExchange(bool bSave);
    void ShowEnableFace(const structFtpEnableFace& face);
    // The enable button's face and the restart button as the upload queue
    // stands now: it may suspend or resume while the dialog is open.
    void ShowQueueState();
    void ApplyFieldStates();
    // Disables the dialog with the wait cursor until EndJob.
    void BeginJob();
    void EndJob();

    CWEBPublishDlgLogic m_logic;
    std::unique_ptr<CWebPublishJob> m_pJob;
    bool m_bInitDone = false;
    bool m_bJobRunning = false;
    QTimer* m_pQueueWatch = nullptr;
};
