/*
 * A single-instance, modeless window that shows the state of the communication server. The engine
 * holds the open window, and Open raises that one instead of creating a second. A timer asks the
 * logic whether the state shown is stale and, if so, re-reads it into the button, the count, the
 * log, the address and the QR code of the address. The start/stop button calls the logic and then
 * refreshes. Closing by OK, by reject or by destruction stops the timer and clears the engine's
 * pointer.
 */
#include "Dialogs/Link/PersonalCommunicationServerDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Prompts/WindowStacking.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

namespace {

constexpr int kPhoneServerWidthDlu = 268, kPhoneServerHeightDlu = 160;

}  // namespace

const std::vector<structControlDef>& PersonalCommunicationServerDlgControlTable()
{
    using K = EControlKind;
    static const std::vector<structControlDef> table = {
        {IDC_PCS_STARTSTOP, K::ColorButton, 7, 7, 110, 36, 813, nullptr, BXS_MULTILINE},
        {IDC_PCS_COUNT, K::Label, 7, 49, 140, 9, 0, "", 0},
        {IDC_PCS_LOG, K::Label, 7, 61, 140, 56, 0, "", BXS_MULTILINE},
        {IDC_PCS_QR_FRAME, K::GroupBox, 160, 7, 100, 100, 0, "", BXS_HIDDEN},
        {IDC_PCS_QR, K::Label, 160, 7, 100, 100, 0, "", BXS_HIDDEN},
        {IDC_PCS_ADDRESS, K::Label, 150, 112, 116, 9, 0, "", BXS_CENTER},
        {IDC_PCS_HELP, K::ColorButton, 7, 139, 50, 14, 4, nullptr, 0},
        {IDC_PCS_OK, K::ColorButton, 211, 139, 50, 14, 43, nullptr, BXS_DEFAULT},
    };
    return table;
}

CPersonalCommunicationServerDlg::CPersonalCommunicationServerDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    TRACE_ENTER();
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PersonalCommunicationServerDlg"));
    setWindowTitle(QStringLiteral("Personal Communication Server"));
    CreateControls(PersonalCommunicationServerDlgControlTable(), kPhoneServerWidthDlu, kPhoneServerHeightDlu);
    // The log and the address come from outside: plain text only.
    for (QLabel* p : findChildren<QLabel*>()) p->setTextFormat(Qt::PlainText);
    // Wires a button id to a member handler, skipping ids that are not buttons.
    auto onClick = [this](int nId, void (CPersonalCommunicationServerDlg::*pfn)()) {
        if (auto* p = qobject_cast<QAbstractButton*>(GetDlgItem(nId))) connect(p, &QAbstractButton::clicked, this, pfn);
    };
    onClick(IDC_PCS_STARTSTOP, &CPersonalCommunicationServerDlg::OnBnClickedButtonStartStopServer);
    onClick(IDC_PCS_HELP, &CPersonalCommunicationServerDlg::OnBnClickedHelp);
    onClick(IDC_PCS_OK, &CPersonalCommunicationServerDlg::OnBnClickedOk);
}

CPersonalCommunicationServerDlg::~CPersonalCommunicationServerDlg()
{
    TRACE_ENTER();
    KillTimerAndForget();
}

CPersonalCommunicationServerDlg* CPersonalCommunicationServerDlg::Open()
{
    TRACE_ENTER();
    // Without an engine nothing is opened, and null is returned.
    if (!g_pEngine) return nullptr;
    if (CPersonalCommunicationServerDlg* pOpen = g_pEngine->m_pCommunicationServerDlg) {
        // Opened from a race setup that has closed since: usable over this one.
        StandOverRunningModal(pOpen);
        pOpen->raise();
        pOpen->activateWindow();
        return pOpen;
    }
    auto* pDlg = new CPersonalCommunicationServerDlg();
    // The window is registered with the engine before init; KillTimerAndForget removes it again.
    g_pEngine->m_pCommunicationServerDlg = pDlg;
    pDlg->OnInitDialog();
    // The race setup that opens it is modal: the window takes input over it.
    StandOverRunningModal(pDlg);
    pDlg->show();
    return pDlg;
}

bool CPersonalCommunicationServerDlg::OnInitDialog()
{
    TRACE_ENTER();
    CResizableDlg::OnInitDialog();
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_PCS_OK)) p->SetColor(RGB(0, 0, 0), RGB(204, 255, 204));
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_PCS_HELP)) p->SetColor(RGB(0, 0, 0), RGB(255, 255, 204));
    // The hidden QR frame is used only for its geometry, and its smaller side becomes the QR size.
    const QRect rcFrame = GetDlgItem(IDC_PCS_QR_FRAME)->geometry();
    m_nQrSize = std::min(rcFrame.width(), rcFrame.height());
    RefreshStatus();
    // The timer starts after the first refresh, so every tick compares against a state that is
    // already shown.
    m_nTimerId = startTimer(PCS_TIMER_MS);
    return true;
}

void CPersonalCommunicationServerDlg::RefreshStatus()
{
    const CPersonalCommunicationServerDlgLogic::structState state = CPersonalCommunicationServerDlgLogic::ReadState();
    // The listening state shown here is what NeedsRefresh compares against on each tick.
    m_bShownListening = state.bListening;
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_PCS_STARTSTOP)) {
        p->setText(ToQString(state.strButton));
        p->SetColor(RGB(0, 0, 0), state.crButton);
    }
    Controls().SetCaption(IDC_PCS_COUNT, ToQString(state.strCount));
    Controls().SetCaption(IDC_PCS_LOG, ToQString(state.strLog));
    ShowAddress(state.strAddress);
}

void CPersonalCommunicationServerDlg::OnBnClickedButtonStartStopServer()
{
    TRACE_ENTER();
    CPersonalCommunicationServerDlgLogic::OnBnClickedButtonStartStopServer();
    RefreshStatus();
}

void CPersonalCommunicationServerDlg::ShowAddress(const std::string& strAddress)
{
    Controls().SetCaption(IDC_PCS_ADDRESS, ToQString(strAddress));
    if (strAddress.empty()) ClearQrCode();
    else DrawQrCode(strAddress);
}

QImage CPersonalCommunicationServerDlg::DrawQrImage(const std::string& strText, int nFrameSize)
{
    const structQrModules code = CPersonalCommunicationServerDlgLogic::EncodeQr(strText);
    const int m = CPersonalCommunicationServerDlgLogic::ModuleSize(nFrameSize, code.n);
    // The code gets a four-module white border on every side. For example, n=21 and m=3 give a
    // side of 3*29=87 pixels, with dark modules drawn from 12 to 74.
    const int nSide = m * (code.n + 8);
    QImage image(nSide, nSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code.n; ++y)
        for (int x = 0; x < code.n; ++x)
            if (code.IsDark(x, y)) painter.fillRect(m * (x + 4), m * (y + 4), m, m, Qt::black);
    return image;
}

void CPersonalCommunicationServerDlg::DrawQrCode(const std::string& strText)
{
    m_qrImage = DrawQrImage(strText, m_nQrSize);
    if (auto* p = Controls().ItemAs<QLabel>(IDC_PCS_QR)) {
        p->setPixmap(QPixmap::fromImage(m_qrImage));
        // The label only grows to fit the image and never shrinks.
        p->resize(std::max(p->width(), m_qrImage.width()), std::max(p->height(), m_qrImage.height()));
        p->setVisible(true);
    }
}

void CPersonalCommunicationServerDlg::ClearQrCode()
{
    if (auto* p = Controls().ItemAs<QLabel>(IDC_PCS_QR)) {
        p->clear();
        p->setVisible(false);
    }
    // The stored image is dropped along with the label's pixmap.
    m_qrImage = QImage();
}

void CPersonalCommunicationServerDlg::timerEvent(QTimerEvent* pEvent)
{
    // Other timers go to the base class, and an id of zero means this timer has been stopped.
    if (pEvent->timerId() != m_nTimerId || m_nTimerId == 0) {
        CResizableDlg::timerEvent(pEvent);
        return;
    }
    if (CPersonalCommunicationServerDlgLogic::NeedsRefresh(m_bShownListening)) RefreshStatus();
}

void CPersonalCommunicationServerDlg::OnBnClickedHelp()
{
    TRACE_ENTER();
    CExternalProgram::GetInstance()->OpenInBrowser(CPersonalCommunicationServerDlgLogic::HelpPath());
}

void CPersonalCommunicationServerDlg::KillTimerAndForget()
{
    // The engine's pointer is cleared only if it still names this window, so another window's
    // registration is left untouched.
    if (g_pEngine && g_pEngine->m_pCommunicationServerDlg == this) g_pEngine->m_pCommunicationServerDlg = nullptr;
    // The zero check makes a repeated call harmless, as when OK or reject is followed by the
    // destructor.
    if (m_nTimerId) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
}

void CPersonalCommunicationServerDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    // OK and reject both stop polling before closing.
    KillTimerAndForget();
    accept();
}

void CPersonalCommunicationServerDlg::reject()
{
    TRACE_ENTER();
    // Escape and the close box come here and stop polling in the same way as OK.
    KillTimerAndForget();
    CResizableDlg::reject();
}
