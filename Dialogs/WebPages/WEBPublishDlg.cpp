/*
 * Shows and edits the web-publishing record held by m_logic: the constructor builds the controls
 * from a table and wires each button, and the first OnInitDialog fills the lists, button faces and
 * tooltips before loading the record. Most handlers save the controls into the record, let the
 * logic act, then load the record back. The wizard, the embed-code updates and the sync run
 * through m_pJob. BeginJob disables the dialog until the job's completion, queued back to the GUI
 * thread, calls EndJob and reloads the controls. While no job runs, a one-second timer keeps the
 * restart and enable buttons in step with the upload queue.
 */
#include "Dialogs/WebPages/WEBPublishDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/QtString.h"
#include "Transfer/WebPublishJob.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

CWEBPublishDlg::CWEBPublishDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    TRACE_ENTER();
    CreateControls(WEBPublishDlgControlTable(), WEBPUBLISH_DLG_WIDTH, WEBPUBLISH_DLG_HEIGHT);
    setWindowTitle(ToQString(AppContext().GetText(WEBPUBLISH_DLG_CAPTION_TEXT)));
    // Hand-offs of the jobs reach this dialog on the GUI thread, and none
    // after it is gone.
    QPointer<CWEBPublishDlg> pSelf(this);
    // The job passes each piece of work meant for the dialog through this callback. It is queued
    // onto the dialog's event loop rather than run on the calling thread. It is dropped when the
    // QPointer shows the dialog is gone, and Qt also discards a queued functor whose context
    // object is destroyed first.
    m_pJob = std::make_unique<CWebPublishJob>([pSelf](CWebPublishJob::Work work) {
        if (!pSelf) return;
        QMetaObject::invokeMethod(pSelf.data(), [work = std::move(work)] { work(); }, Qt::QueuedConnection);
    });
    // Connects a handler only when the table holds a button under that id; any other id is skipped
    // without error.
    auto onClick = [this](int nId, auto fnHandler) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, fnHandler);
    };
    onClick(IDOK, [this] { OnBnClickedOk(); });
    onClick(IDCANCEL, [this] { reject(); });
    onClick(IDC_WEB_HELP, [] { CExternalProgram::GetInstance()->OpenInBrowser(CWEBPublishDlgLogic::HelpPath()); });
    onClick(IDC_WEB_FACEBOOK, [] { CExternalProgram::GetInstance()->OpenFacebookPage(); });
    onClick(IDC_WEB_FTP_TRACE_DISPLAY, [] { CWEBPublishDlgLogic::OnBnClickedButtonFTPTrace(); });
    onClick(IDC_WEB_FTP_ENABLE, [this] { OnBnClickedButtonFTPEnable(); });
    onClick(IDC_WEB_FTP_RESTART, [this] { OnBnClickedButtonFTPRestart(); });
    onClick(IDC_WEB_CHANGE_PRIVATE_KEY, [this] { OnBnClickedButtonChangePrivateKey(); });
    onClick(IDC_WEB_FACTORY_RESET, [this] { OnBnClickedButtonWebFactoryReset(); });
    onClick(IDC_WEB_WIZARD, [this] { OnBnClickedButtonWebpublishWizard(); });
    onClick(IDC_WEB_PCWEBSYNC, [this] { OnBnClickedButtonPCWebSync(); });
    onClick(IDC_WEB_UPDATE_LIVESTREAM, [this] { OnBnClickedButtonUpdateEmbedCode(false); });
    onClick(IDC_WEB_UPDATE_CHAT, [this] { OnBnClickedButtonUpdateEmbedCode(true); });
    onClick(IDC_WEB_CAM_NONE, [this] { OnRadioClick(); });
    onClick(IDC_WEB_CAM_STILL, [this] { OnRadioClick(); });
    onClick(IDC_WEB_CAM_LIVE, [this] { OnRadioClick(); });
    onClick(IDC_WEB_SFTP, [this] { OnBnClickedCheckSftp(); });
    // activated is emitted only on a user's choice, not by setCurrentIndex in DataExchange, so
    // loading the record never feeds back into the logic. The list position is what the logic
    // receives.
    if (auto* pList = Controls().ItemAs<QComboBox>(IDC_WEB_INTERVAL))
        connect(pList, qOverload<int>(&QComboBox::activated), this,
                [this](int nIndex) { m_logic.OnCbnSelchangeComboSendToFtp(nIndex); });
    // The upload state follows the queue while the dialog is open (a flag
    // read once a second).
    m_pQueueWatch = new QTimer(this);
    // The timer is started only at the end of OnInitDialog, after the controls hold the record.
    m_pQueueWatch->setInterval(1000);
    connect(m_pQueueWatch, &QTimer::timeout, this, [this] { ShowQueueState(); });
}

CWEBPublishDlg::~CWEBPublishDlg()
{
    // A running job ends within the transports' limits; wait for it here so
    // that nothing it uses goes first.
    m_pJob.reset();
}

// OnInitDialog runs before exec so the controls are filled when the dialog appears. An accepted
// dialog maps to IDOK; reject and a window close both map to IDCANCEL.
int CWEBPublishDlg::DoModal()
{
    TRACE_ENTER();
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CWEBPublishDlg::OnInitDialog()
{
    TRACE_ENTER();
    // The steps below run once, however often OnInitDialog is called.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base, without size grip; the record from the settings.
    CResizableDlg::OnInitDialog();
    ShowSizeGrip(false);
    m_logic.PopulateDialogData();
    IAppContext& ctx = AppContext();
    // 2. The interval list.
    if (auto* pList = Controls().ItemAs<QComboBox>(IDC_WEB_INTERVAL)) {
        // The list is rebuilt from scratch, so position i is the interval text of index i, the
        // same index SetDropDownForUpdateInterval returns and the selection handler receives.
        pList->clear();
        for (int i = 0; i < CWEBPublishDlgLogic::INTERVAL_COUNT; ++i)
            pList->addItem(ToQString(ctx.GetText(CWEBPublishDlgLogic::IntervalText(i))));
    }
    // 3. Faces and tooltips.
    auto face = [this](int nId, COLORREF clr) {
        // Black text on the given face colour.
        if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), clr);
    };
    face(IDOK, CLR_PROMPT_OK_FACE);
    face(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    face(IDC_WEB_HELP, CLR_PROMPT_HELP_FACE);
    // The social page's mark in place of its name (kept when the picture is missing).
    SetButtonIcon(IDC_WEB_FACEBOOK, 225);
    for (const auto& [nId, nText] : WEBPublishDlgTooltips())
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(ToQString(ctx.GetText(nText)));
    if (QWidget* p = GetDlgItem(IDC_WEB_SERVER))
        p->setToolTip(ToQString(ctx.GetText(411) + "\n" + WEB_SERVER_PORT_HINT));
    // 4. The upload state (the restart offered while suspended), field
    // states, no status line.
    ShowQueueState();
    ApplyFieldStates();
    SetStatusLine(std::string());
    // 5. Placement, then the record into the controls.
    LoadWindowPlacement(ctx.GetIniFileName(), WEBPUBLISH_PLACEMENT_SECTION);
    DataExchange(false);
    m_pQueueWatch->start();
    return true;
}

// The edit and check lambdas capture bSave, so each line below copies one field in the direction
// asked for. The interval is the one field that is only loaded.
void CWEBPublishDlg::DataExchange(bool bSave)
{
    WebPublishParams& p = m_logic.Params();
    const CControlTable& c = Controls();
    auto edit = [&](int nId, std::string& strValue) { c.ExchangeText(nId, strValue, bSave); };
    auto check = [&](int nId, int& nValue) { c.ExchangeCheck(nId, nValue, bSave); };
    edit(IDC_WEB_PRIVATE_KEY, p.privateKeyFile);
    edit(IDC_WEB_SERVER, p.ftpServer);
    edit(IDC_WEB_USERID, p.ftpUserId);
    edit(IDC_WEB_PASSWORD, p.ftpPassword);
    edit(IDC_WEB_HOMEPATH, p.ftpHomePath);
    edit(IDC_WEB_WEBSITE, p.webSite);
    edit(IDC_WEB_LIVESTREAM_CODE, p.liveStreamEmbedCode);
    edit(IDC_WEB_CHAT_CODE, p.chatEmbedCode);
    check(IDC_WEB_SFTP, p.sftp);
    check(IDC_WEB_AUTO_DISABLE, p.autoDisable);
    check(IDC_WEB_TRACE, p.ftpTrace);
    // The order in this array fixes the mode values: none is 0, still is 1 and live is 2. On save,
    // the mode becomes the index of the checked radio, and it stays unchanged when none is
    // checked. On load, a mode of 1 checks only the still radio, and a mode outside 0 to 2 leaves
    // all three unchecked.
    const int arrCam[] = {IDC_WEB_CAM_NONE, IDC_WEB_CAM_STILL, IDC_WEB_CAM_LIVE};
    for (int i = 0; i < 3; ++i) {
        auto* pRadio = Controls().ItemAs<QAbstractButton>(arrCam[i]);
        if (!pRadio) continue;
        if (bSave && pRadio->isChecked()) p.webCamMode = i;
        if (!bSave) pRadio->setChecked(p.webCamMode == i);
    }
    // The list shows the interval; the value itself changes only by a choice.
    if (!bSave)
        if (auto* pList = Controls().ItemAs<QComboBox>(IDC_WEB_INTERVAL))
            pList->setCurrentIndex(CWEBPublishDlgLogic::SetDropDownForUpdateInterval(p.updateInterval));
}

void CWEBPublishDlg::ShowEnableFace(const structFtpEnableFace& face)
{
    // The button text is looked up in the dictionary by face.nText and drawn in black on
    // face.face.
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_WEB_FTP_ENABLE)) {
        p->setText(ToQString(AppContext().GetText(face.nText)));
        p->SetColor(RGB(0, 0, 0), face.face);
    }
}

void CWEBPublishDlg::ShowQueueState()
{
    // While a job runs, BeginJob has disabled everything, so the timer must not change the restart
    // button. EndJob sets that button itself.
    if (m_bJobRunning) return;
    const bool bSuspended = CWEBPublishDlgLogic::IsQueueSuspended();
    SetControlState(IDC_WEB_FTP_RESTART, bSuspended ? 5 : 4);
    if (QWidget* p = GetDlgItem(IDC_WEB_FTP_RESTART))
        p->setToolTip(ToQString(AppContext().GetText(bSuspended ? 688 : 829)));
    ShowEnableFace(CWEBPublishDlgLogic::FtpEnableFace());
}

void CWEBPublishDlg::ApplyFieldStates()
{
    // The live-stream and chat controls all share one state, chosen by the logic from the record.
    // The private-key controls follow the SFTP choice. This runs after every radio or SFTP change
    // and after each job, so it must read the record already saved from the controls.
    const int nLive = m_logic.LiveStreamOptionalFields() ? 5 : 0;
    for (int nId : {IDC_WEB_LIVESTREAM_LABEL, IDC_WEB_LIVESTREAM_CODE, IDC_WEB_UPDATE_LIVESTREAM, IDC_WEB_CHAT_LABEL,
                    IDC_WEB_CHAT_CODE, IDC_WEB_UPDATE_CHAT})
        SetControlState(nId, nLive);
    const int nSftp = m_logic.EnableSftpFields() ? 5 : 4;
    SetControlState(IDC_WEB_PRIVATE_KEY, nSftp);
    SetControlState(IDC_WEB_CHANGE_PRIVATE_KEY, nSftp);
    // The caption names the server's kind the tick chose.
    setWindowTitle(ToQString(CWEBPublishDlgLogic::CaptionText(m_logic.EnableSftpFields())));
}

void CWEBPublishDlg::SetStatusLine(const std::string& strText)
{
    if (auto* pLabel = Controls().ItemAs<QLabel>(IDC_WEB_STATUS)) pLabel->setText(ToQString(strText));
    // The label's state follows the text: an empty text gives state 0, anything else state 5.
    SetControlState(IDC_WEB_STATUS, strText.empty() ? 0 : 5);
}

// ---------------------------------------------------------------- buttons

void CWEBPublishDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    // Order matters: the controls go into the record, the logic stores it, and the placement is
    // saved before accept ends the dialog. The cancel path saves neither the record nor the
    // placement.
    if (m_bJobRunning) return;
    DataExchange(true);
    m_logic.AcceptDialogData();
    SaveWindowPlacement(AppContext().GetIniFileName(), WEBPUBLISH_PLACEMENT_SECTION);
    accept();
}

void CWEBPublishDlg::reject()
{
    // Closing waits until a running job has ended.
    if (m_bJobRunning) return;
    // The guard above also covers the Escape key, which reaches the dialog through reject.
    CResizableDlg::reject();
}

void CWEBPublishDlg::closeEvent(QCloseEvent* pEvent)
{
    // A close from the title bar is ignored while a job runs, for the same reason as reject.
    if (m_bJobRunning) {
        pEvent->ignore();
        return;
    }
    CResizableDlg::closeEvent(pEvent);
}

void CWEBPublishDlg::OnRadioClick()
{
    // The field states depend on the camera mode, so the click is saved first. The reload
    // afterwards shows the record as it now stands without losing edits typed into other fields.
    DataExchange(true);
    ApplyFieldStates();
    DataExchange(false);
}

void CWEBPublishDlg::OnBnClickedCheckSftp()
{
    // Same save, re-state and reload as a camera radio, here driven by the SFTP tick.
    DataExchange(true);
    ApplyFieldStates();
    DataExchange(false);
}

void CWEBPublishDlg::OnBnClickedButtonFTPEnable()
{
    TRACE_ENTER();
    DataExchange(true);
    // The logic switches the upload on or off from the saved record and returns the face the
    // button shows next.
    ShowEnableFace(m_logic.OnBnClickedButtonFTPEnable());
    DataExchange(false);
}

void CWEBPublishDlg::OnBnClickedButtonFTPRestart()
{
    TRACE_ENTER();
    DataExchange(true);
    m_logic.OnBnClickedButtonFTPRestart();
    // The enable button shows the queue's new state within a second (the
    // queue may suspend again at once when the server still does not answer).
    SetControlState(IDC_WEB_FTP_RESTART, 4);
    DataExchange(false);
}

void CWEBPublishDlg::OnBnClickedButtonChangePrivateKey()
{
    TRACE_ENTER();
    // The save comes first so edits typed since the last exchange survive the reload at the end.
    // An empty path means the file dialog was cancelled, and the record keeps its key file.
    DataExchange(true);
    const std::string strPath = ChooseOpenFile(this, std::string(), AppContext().GetText(822),
                                               "Private key|*.pem|All Files (*.*)|*.*||");
    if (!strPath.empty()) m_logic.SetPrivateKeyFile(strPath);
    DataExchange(false);
}

void CWEBPublishDlg::OnBnClickedButtonWebFactoryReset()
{
    TRACE_ENTER();
    DataExchange(true);
    // The reset acts on the record, and the reload shows the values it leaves.
    m_logic.OnBnClickedButtonWebFactoryReset();
    DataExchange(false);
}

// ---------------------------------------------------------------- jobs

void CWEBPublishDlg::BeginJob()
{
    // The flag is set before anything else, so OK, Cancel, close, the timer and a second job are
    // all refused from here on. Only direct children are disabled; Qt disables their own children
    // with them.
    m_bJobRunning = true;
    // Every control, OK and Cancel included, waits for the job.
    for (QWidget* p : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) p->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWEBPublishDlg::EndJob()
{
    // Enabling every child turns on fields that should stay off, so ApplyFieldStates and the
    // restart state are applied again afterwards. restoreOverrideCursor pairs with the single
    // setOverrideCursor in BeginJob, so each BeginJob needs exactly one EndJob.
    m_bJobRunning = false;
    for (QWidget* p : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) p->setEnabled(true);
    // The field states and the restart button as they were.
    ApplyFieldStates();
    SetControlState(IDC_WEB_FTP_RESTART, CWEBPublishDlgLogic::IsQueueSuspended() ? 5 : 4);
    QApplication::restoreOverrideCursor();
}

void CWEBPublishDlg::OnBnClickedButtonWebpublishWizard()
{
    TRACE_ENTER();
    if (m_bJobRunning) return;
    // The on-screen values are stored before the wizard starts. Its status texts go to the status
    // line, and on completion the record the wizard returns replaces the dialog's record before
    // the controls are reloaded.
    DataExchange(true);
    m_logic.AcceptDialogData();
    BeginJob();
    const bool bStarted = m_pJob->StartWizard(
        m_logic.Params(), [this](const std::string& strText) { SetStatusLine(strText); },
        [this](const WebPublishParams& record) {
            // The wizard may change the record (the interval among them).
            m_logic.Params() = record;
            EndJob();
            DataExchange(false);
        });
    // When the job did not start, the dialog is re-enabled at once.
    if (!bStarted) EndJob();
}

void CWEBPublishDlg::OnBnClickedButtonUpdateEmbedCode(bool bChat)
{
    TRACE_ENTER();
    if (m_bJobRunning) return;
    // The values on screen, not stored.
    DataExchange(true);
    BeginJob();
    // The record returned on completion is ignored here, so the controls are reloaded with the
    // dialog's own record.
    const bool bStarted = m_pJob->StartEmbedCodeUpdate(m_logic.Params(), bChat, [this](const WebPublishParams&) {
        EndJob();
        DataExchange(false);
    });
    if (!bStarted) EndJob();
}

void CWEBPublishDlg::OnBnClickedButtonPCWebSync()
{
    TRACE_ENTER();
    if (m_bJobRunning) return;
    DataExchange(true);
    BeginJob();
    // The sync gets ParamsForSync rather than the record itself. The status line it writes is
    // cleared once the sync ends.
    const bool bStarted = m_pJob->StartSync(
        m_logic.ParamsForSync(), [this](const std::string& strText) { SetStatusLine(strText); },
        [this](const WebPublishParams&) {
            EndJob();
            SetStatusLine(std::string());
            DataExchange(false);
        });
    if (!bStarted) EndJob();
}
