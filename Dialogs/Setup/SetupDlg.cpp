/*
 * Puts the race setup window in front of CSetupDlgLogic, which holds nearly all of its behaviour.
 * The constructor builds the controls, gives the logic its openers and this window as its view,
 * and Connect routes every button, spin arrow and user selection straight to a logic handler. The
 * ISetupDlgView methods let the logic read and set texts, checks, lists, states, tooltips, the
 * random-qualifying timer and the placement by control id. EndDialog closes the window and records
 * the result that DoModal returns; Cancel, Escape and the close box all go to the logic's cancel
 * handler.
 */
#include "Dialogs/Setup/SetupDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/QtString.h"

#include <QAbstractButton>
#include <algorithm>
#include <functional>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The spin controls' up arrows; each one's down arrow has the next id.
bool IsSpinUp(int nId)
{
    // Only these five ids count as up arrows; every other id gives false.
    return nId == IDC_RS_ROUND_SPIN || nId == IDC_RS_MAXROUND_SPIN || nId == IDC_RS_HEAT_SPIN ||
           nId == IDC_RS_STINT_SPIN || nId == IDC_RS_MINLAPTIME_SPIN;
}

}  // namespace

CSetupDlg::CSetupDlg(CProgramSettings& live, IRaceSetupOpeners* pOpeners, QWidget* pParent,
                     std::unique_ptr<CSetupDlgLogic> pLogic)
    : CResizableDlg(pParent), m_pLogic(pLogic ? std::move(pLogic) : std::make_unique<CSetupDlgLogic>(live))
{
    TRACE_ENTER();
    // Without outside openers the window's own m_ownOpeners serve, so the logic always has one.
    m_pLogic->SetOpeners(pOpeners ? pOpeners : &m_ownOpeners);
    setWindowTitle(QString::fromUtf8(RACE_SETUP_CAPTION));
    setModal(true);
    CreateControls(SetupDlgControlTable(), RACE_SETUP_WIDTH, RACE_SETUP_HEIGHT);
    // These three lists also accept typed text.
    if (QComboBox* pClass = Combo(IDC_RS_RACECLASS)) pClass->setEditable(true);
    if (QComboBox* pSet = Combo(IDC_RS_RESULTSET)) pSet->setEditable(true);
    if (QComboBox* pLane = Combo(IDC_RS_QUALLANE)) pLane->setEditable(true);
    // Parented to the window, the timer goes with it; being single-shot, each StartTimer yields at
    // most one OnTimer call.
    m_pRandomTimer = new QTimer(this);
    m_pRandomTimer->setSingleShot(true);
    connect(m_pRandomTimer, &QTimer::timeout, this, [this] { m_pLogic->OnTimer(RANDOM_QUAL_TIMER); });
    // The view is set before Connect and before OnInitDialog, so every handler and the
    // initialisation can reach the controls.
    m_pLogic->SetView(this);
    Connect();
}

CSetupDlg::~CSetupDlg()
{
    TRACE_ENTER();
    // Stopping the timer and detaching the view keep the logic, which m_pLogic destroys only after
    // this body, from calling back into the window being torn down.
    m_pRandomTimer->stop();
    m_pLogic->SetView(nullptr);
}

QComboBox* CSetupDlg::Combo(int nId) const { return Controls().ItemAs<QComboBox>(nId); }

void CSetupDlg::Connect()
{
    // Handlers capture the raw logic pointer; m_pLogic owns that logic for the window's whole
    // life.
    CSetupDlgLogic* p = m_pLogic.get();
    auto onClick = [this](int nId, std::function<void()> fn) {
        if (auto* pButton = Controls().ItemAs<QAbstractButton>(nId))
            connect(pButton, &QAbstractButton::clicked, this, [fn] { fn(); });
    };
    onClick(IDC_RS_RADIO_TIME, [p] { p->OnBnClickedRadioTime(); });
    onClick(IDC_RS_RADIO_LAPS_TOTAL, [p] { p->OnBnClickedRadioLapsTotal(); });
    onClick(IDC_RS_RADIO_LAPS_FIRST, [p] { p->OnBnClickedRadioLapsFirst(); });
    onClick(IDC_RS_RADIO_LAPS_ALL, [p] { p->OnBnClickedRadioLapsAll(); });
    onClick(IDC_RS_CHALLENGE, [p] { p->OnBnClickedCheckChallengeMode(); });
    onClick(IDC_RS_DRIVEHOME, [p] { p->OnBnClickedCheckDriveHome(); });
    // The up arrow steps by -1 as the spin notification has it, so it adds.
    // A spin field is one Tab stop: the arrows take no focus (the keyboard
    // types the value).
    const std::pair<int, void (CSetupDlgLogic::*)(int)> spins[] = {
        {IDC_RS_MAXROUND_SPIN, &CSetupDlgLogic::OnSpinMaxRound},
        {IDC_RS_ROUND_SPIN, &CSetupDlgLogic::OnSpinRoundNumber},
        {IDC_RS_HEAT_SPIN, &CSetupDlgLogic::OnSpinHeatNumber},
        {IDC_RS_STINT_SPIN, &CSetupDlgLogic::OnSpinStintNumber},
        {IDC_RS_MINLAPTIME_SPIN, &CSetupDlgLogic::OnSpinMinLapTime},
    };
    for (const auto& [nId, pfn] : spins) {
        auto fnSpin = pfn;
        // The member pointer is copied so that each lambda holds its own handler.
        onClick(nId, [p, fnSpin] { (p->*fnSpin)(-1); });
        onClick(nId + 1, [p, fnSpin] { (p->*fnSpin)(1); });
        // Both arrows of the pair lose the focus, the down arrow at nId + 1 included.
        for (int nArrow : {nId, nId + 1})
            if (QWidget* pArrow = GetDlgItem(nArrow)) pArrow->setFocusPolicy(Qt::NoFocus);
    }
    onClick(IDC_RS_CLASS_MPLUS, [p] { p->OnBnClickedMemoryPlusRaceClass(); });
    onClick(IDC_RS_CLASS_MMINUS, [p] { p->OnBnClickedMemoryMinusRaceClass(); });
    onClick(IDC_RS_RESULTSET_MPLUS, [p] { p->OnBnClickedMemoryPlusResultSet(); });
    onClick(IDC_RS_RESULTSET_MMINUS, [p] { p->OnBnClickedMemoryMinusResultSet(); });
    onClick(IDC_RS_RANDOM, [p] { p->OnBnClickedButtonrandomqual(); });
    onClick(IDC_RS_CONFIG, [p] { p->OnBnClickedButton_RaceConfig(); });
    onClick(IDC_RS_ADVANCED, [p] { p->OnBnClickedAdvanced(); });
    onClick(IDC_RS_TRACKSETUP, [p] { p->OnTrackSetup(); });
    onClick(IDC_RS_PROGRAMSETUP, [p] { p->OnProgramSetup(); });
    onClick(IDC_RS_WEBSETUP, [p] { p->OnBnClickedWebsetup(); });
    onClick(IDC_RS_FACTORY, [p] { p->OnBnClickedFactory(); });
    onClick(IDC_RS_QRSCANNER, [p] { p->OnBnClickedQRScanner(); });
    onClick(IDC_RS_PHONESERVER, [p] { p->OnBnClickedPersonalCommunicationServer(); });
    onClick(IDC_RS_ERRORREPORT, [p] { p->OnBnClickedGenerateErrorReport(); });
    onClick(IDC_RS_HELP, [p] { p->OnBnClickedHelp(); });
    onClick(IDC_RS_FACEBOOK, [p] { p->OnBnClickedFacebook(); });
    onClick(IDC_RS_CANCEL, [p] { p->OnBnClickedCancel(); });
    onClick(IDC_RS_OK, [p] { p->OnBnClickedOk(); });
    onClick(IDC_RS_SAVE, [p] { p->OnBnClickedSave(); });
    onClick(IDC_RS_LOAD, [p] { p->OnBnClickedLoad(); });
    onClick(IDC_RS_REMOTESETUP, [p] { p->OnBnClickedRemoteSetup(); });
    // Selections made by the user (not by the program) reach the handlers.
    if (QComboBox* pType = Combo(IDC_RS_RACETYPE))
        connect(pType, &QComboBox::activated, this, [p] { p->OnCbnSelchangeCombo_RaceType(); });
    if (QComboBox* pClass = Combo(IDC_RS_RACECLASS)) {
        connect(pClass, &QComboBox::activated, this, [p] { p->OnCbnSelchangeComboRaceclass(); });
        // textEdited also fires only for the user's typing, so the class list reacts to each
        // keystroke but not to SetItemText.
        connect(pClass->lineEdit(), &QLineEdit::textEdited, this, [p] { p->OnCbnEditchangeComboRaceclass(); });
    }
    if (QComboBox* pMode = Combo(IDC_RS_QUALMODE))
        connect(pMode, &QComboBox::activated, this, [p] { p->OnCbnSelchangeComboqualmode(); });
}

bool CSetupDlg::OnInitDialog()
{
    TRACE_ENTER();
    // Guard so that the base setup, the scaling and the logic's initialisation each run once.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. Every control scales with the window; the size grip shows.
    CResizableDlg::OnInitDialog();
    AddTableScaled();
    ShowSizeGrip(true);
    // 2-20.
    m_pLogic->OnInitDialog();
    return true;
}

int CSetupDlg::DoModal()
{
    OnInitDialog();
    // A received setup may have been confirmed or refused while opening.
    if (m_nEndedWith) return m_nEndedWith;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The base reject is not called, so the window stays open unless the logic's cancel handler ends
// it.
void CSetupDlg::reject() { m_pLogic->OnBnClickedCancel(); }

// ---- ISetupDlgView

void CSetupDlg::SetControlState(int nId, int nCode)
{
    CResizableDlg::SetControlState(nId, nCode);
    // The down arrow has the next id, so SetControlState(IDC_RS_HEAT_SPIN, code) also applies code
    // to IDC_RS_HEAT_SPIN + 1.
    if (IsSpinUp(nId)) CResizableDlg::SetControlState(nId + 1, nCode);
}

bool CSetupDlg::IsControlEnabled(int nId) const
{
    QWidget* pControl = GetDlgItem(nId);
    return pControl && pControl->isEnabled();
}

bool CSetupDlg::IsControlVisible(int nId) const
{
    QWidget* pControl = GetDlgItem(nId);
    // isHidden checks the control's own flag, so a control counts as visible before the window is
    // shown.
    return pControl && !pControl->isHidden();
}

void CSetupDlg::SetItemText(int nId, const std::string& strText)
{
    // Only an editable list takes the text; a fixed list is left as it is, and no caption is set
    // for it.
    if (QComboBox* pCombo = Combo(nId)) {
        const QSignalBlocker blocker(pCombo);
        if (pCombo->isEditable()) pCombo->setEditText(ToQString(strText));
        return;
    }
    Controls().SetCaption(nId, ToQString(strText));
}

std::string CSetupDlg::GetItemText(int nId) const
{
    QWidget* pControl = GetDlgItem(nId);
    // The kinds are tried in this order; any other kind of control, or no control at all, gives an
    // empty string.
    if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) return pCombo->currentText().toStdString();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) return pEdit->text().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) return pButton->text().toStdString();
    if (auto* pLabel = qobject_cast<QLabel*>(pControl)) return pLabel->text().toStdString();
    return std::string();
}

bool CSetupDlg::IsChecked(int nId) const
{
    auto* pButton = Controls().ItemAs<QAbstractButton>(nId);
    return pButton && pButton->isChecked();
}

void CSetupDlg::SetCheck(int nId, bool bChecked)
{
    if (auto* pButton = Controls().ItemAs<QAbstractButton>(nId)) {
        const QSignalBlocker blocker(pButton);
        // Radios of one group leave each other only when one is checked.
        pButton->setAutoExclusive(false);
        pButton->setChecked(bChecked);
        // Afterwards only radio buttons get exclusivity back; other buttons stay non-exclusive.
        pButton->setAutoExclusive(qobject_cast<QRadioButton*>(pButton) != nullptr);
    }
}

void CSetupDlg::ResetList(int nId)
{
    if (QComboBox* pCombo = Combo(nId)) {
        const QSignalBlocker blocker(pCombo);
        pCombo->clear();
        // Extended lists keep a flag per item; all flags are zeroed before the sync so that no old
        // heading flag carries over to the new items.
        if (auto* pExtended = qobject_cast<CExtendedComboBox*>(pCombo)) {
            std::fill(pExtended->m_arrItemFlags.begin(), pExtended->m_arrItemFlags.end(), 0);
            pExtended->SyncItemFlags();
        }
    }
}

void CSetupDlg::AddListItem(int nId, const std::string& strText, bool bHeading)
{
    QComboBox* pCombo = Combo(nId);
    if (!pCombo) return;
    const QSignalBlocker blocker(pCombo);
    pCombo->addItem(ToQString(strText));
    if (auto* pExtended = qobject_cast<CExtendedComboBox*>(pCombo))
        pExtended->SetItemFlag(pCombo->count() - 1, bHeading ? 1 : 0);
}

int CSetupDlg::SelectListString(int nId, const std::string& strText)
{
    QComboBox* pCombo = Combo(nId);
    // -1 when no list has that id, otherwise SelectComboString's result.
    return pCombo ? SelectComboString(*pCombo, ToQString(strText)) : -1;
}

IComboFillTarget& CSetupDlg::FillTarget(int nId)
{
    // One fill target per id, made on the first request and reused afterwards; the map owns it.
    auto& pTarget = m_fillTargets[nId];
    if (!pTarget) pTarget = std::make_unique<CComboFillTarget>(Combo(nId));
    return *pTarget;
}

void CSetupDlg::SetButtonIcon(int nId, int nIcon) { CResizableDlg::SetButtonIcon(nId, nIcon); }

void CSetupDlg::SetButtonFace(int nId, COLORREF clrFace)
{
    if (auto* pButton = Controls().ItemAs<CColorButton>(nId)) pButton->SetColor(RGB(0, 0, 0), clrFace);
}

void CSetupDlg::SetTooltip(int nId, const std::string& strText)
{
    if (QWidget* pControl = GetDlgItem(nId)) pControl->setToolTip(ToQString(strText));
}

void CSetupDlg::SetFocusTo(int nId)
{
    if (QWidget* pControl = GetDlgItem(nId)) pControl->setFocus();
}

void CSetupDlg::StartTimer(int nTimerId, int nMs)
{
    // Only the random-qualifying timer exists here; other timer ids are ignored.
    if (nTimerId == RANDOM_QUAL_TIMER) m_pRandomTimer->start(nMs);
}

void CSetupDlg::KillTimer(int nTimerId)
{
    if (nTimerId == RANDOM_QUAL_TIMER) m_pRandomTimer->stop();
}

void CSetupDlg::LoadPlacement() { LoadWindowPlacement(AppContext().GetIniFileName(), RACE_SETUP_PLACEMENT); }
void CSetupDlg::SavePlacement() { SaveWindowPlacement(AppContext().GetIniFileName(), RACE_SETUP_PLACEMENT); }

void CSetupDlg::EndDialog(int nResult)
{
    m_pRandomTimer->stop();
    // Any result other than IDOK is stored as IDCANCEL; the non-zero value is what DoModal checks
    // after initialisation.
    m_nEndedWith = nResult == IDOK ? IDOK : IDCANCEL;
    done(nResult == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

int RunRaceSetupDialog(QWidget* pParent, bool bRaceRunning, bool bRemoteSetup, const std::string& strRemoteSetupText,
                       int& nChangeImpact, IRaceSetupOpeners* pOpeners)
{
    TRACE_ENTER();
    // The impact is reset first, so every outcome other than OK leaves it at 0.
    nChangeImpact = 0;
    // Without program settings no window is shown and the caller gets IDCANCEL.
    if (!g_pSettings) return IDCANCEL;
    CSetupDlg dlg(*g_pSettings, pOpeners, pParent);
    // These values are set before DoModal, so the logic's initialisation sees them.
    dlg.Logic().m_bRaceRunning = bRaceRunning;
    dlg.Logic().m_bRemoteSetup = bRemoteSetup;
    dlg.Logic().m_strRemoteSetupText = strRemoteSetupText;
    const int nResult = dlg.DoModal();
    // The logic's change impact is passed on only after OK.
    if (nResult == IDOK) nChangeImpact = dlg.Logic().m_nChangeImpact;
    return nResult;
}
