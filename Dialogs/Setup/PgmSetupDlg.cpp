/*
 * Binds the program setup window to CPgmSetupDlgLogic. The constructor builds the controls from
 * the control table and routes each button to a handler. OnInitDialog hands this window to the
 * logic as its view, then sets the button faces and restores the placement. The private view
 * methods let the logic move structPgmSetupData in and out of the controls, fill lists and set
 * states. The space-bar calibration works through an application-wide event filter that the logic
 * switches on and off with StartKeyCapture and StopKeyCapture; done and the destructor both switch
 * it off.
 */
#include "Dialogs/Setup/PgmSetupDlg.h"

#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/QtString.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

// Without an injected logic a default CPgmSetupDlgLogic is made, so m_pLogic is never null once
// construction ends.
CPgmSetupDlg::CPgmSetupDlg(QWidget* pParent, std::unique_ptr<CPgmSetupDlgLogic> pLogic)
    : CResizableDlg(pParent), m_pLogic(pLogic ? std::move(pLogic) : std::make_unique<CPgmSetupDlgLogic>())
{
    TRACE_ENTER();
    CreateControls(PgmSetupDlgControlTable(), PGMSETUP_DLG_WIDTH, PGMSETUP_DLG_HEIGHT);
    setWindowTitle(ToQString(PGMSETUP_DLG_CAPTION));
    // The port field is a list without entries that takes any text.
    if (auto* pPort = Controls().ItemAs<QComboBox>(IDC_COMBO_PORT)) pPort->setEditable(true);
    // A click is connected only when the table created a button with that id; an id without such a
    // control is skipped without notice.
    auto onClick = [this](int nId, auto fnHandler) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, fnHandler);
    };
    onClick(IDOK, [this] { OnBnClickedOk(); });
    onClick(IDCANCEL, [this] { reject(); });
    onClick(IDC_PGM_HELP, [this] { OnBnClickedHelp(); });
    onClick(IDC_BUTTON_SEARCH_HW, [this] { OnBnClickedButtonSearchHW(); });
    onClick(IDC_BUTTON_CHANGE_LANGUAGE, [this] { OnBnClickedButtonChangeLanguage(); });
    onClick(IDC_BUTTON_SPACEBAR_CALIBRATION, [this] { OnBnClickedButtonSpacebarCalibration(); });
    // Each external program row has a Search and a Pick button at consecutive ids from their
    // bases, and the captured index names the row: i = 2 acts on IDC_PGM_PROGRAM_SEARCH + 2,
    // IDC_PGM_PROGRAM_PICK + 2 and arrPrograms[2].
    for (int i = 0; i < PGM_PROGRAM_COUNT; ++i) {
        onClick(IDC_PGM_PROGRAM_SEARCH + i, [this, i] { m_pLogic->OnBnClickedButtonSearchProgram(*this, i); });
        onClick(IDC_PGM_PROGRAM_PICK + i, [this, i] { m_pLogic->OnBnClickedButtonPickProgram(*this, i); });
    }
}

// The filter sits on the application object, so it has to be removed before this object is gone.
CPgmSetupDlg::~CPgmSetupDlg() { StopKeyCapture(); }

int CPgmSetupDlg::DoModal()
{
    TRACE_ENTER();
    // Modal before the placement shows the window.
    setWindowModality(Qt::ApplicationModal);
    // Initialisation runs before exec, so the logic has filled the controls by the time the window
    // appears.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPgmSetupDlg::OnInitDialog()
{
    TRACE_ENTER();
    // Guard so that a second call does not register the scaling or run the logic's initialisation
    // twice.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base; every control scales with the window, fonts included.
    CResizableDlg::OnInitDialog();
    ShowSizeGrip(true);
    // 2. The members, the lists and the field states.
    m_pLogic->OnInitDialog(*this);
    // The scale reference is reset only after the logic has set the texts, lists and states; the
    // control table is then registered for scaling.
    ResetScaleReference();
    AddTableScaled();
    // 3. Faces, placement, the calibration's tooltip.
    auto face = [this](int nId, COLORREF clr) {
        if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), clr);
    };
    face(IDOK, CLR_PROMPT_OK_FACE);
    face(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    face(IDC_PGM_HELP, CLR_PROMPT_HELP_FACE);
    // The placement is read from the program's ini file under this dialog's own section; only
    // OnBnClickedOk writes it back, so Cancel keeps the old one.
    LoadWindowPlacement(AppContext().GetIniFileName(), PGMSETUP_PLACEMENT_SECTION);
    if (QWidget* p = GetDlgItem(IDC_BUTTON_SPACEBAR_CALIBRATION))
        p->setToolTip(ToQString(AppContext().GetText(TXT_PGM_SPACEBAR_TOOLTIP)));
    return true;
}

void CPgmSetupDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    // The logic stores the values, and with them the restart flag, before the placement is saved
    // and the window closes.
    m_pLogic->OnOk(*this);
    SaveWindowPlacement(AppContext().GetIniFileName(), PGMSETUP_PLACEMENT_SECTION);
    accept();
}

void CPgmSetupDlg::OnBnClickedHelp() { m_pLogic->OnHelp(); }

void CPgmSetupDlg::OnBnClickedButtonSearchHW()
{
    TRACE_ENTER();
    // The search blocks this window while it probes the ports.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pLogic->OnBnClickedButtonSearchHW(*this);
    QApplication::restoreOverrideCursor();
}

void CPgmSetupDlg::OnBnClickedButtonChangeLanguage() { m_pLogic->OnBnClickedButtonChangeLanguage(*this); }

void CPgmSetupDlg::OnBnClickedButtonSpacebarCalibration() { m_pLogic->OnBnClickedButtonSpacebarCalibration(*this); }

// Every way of closing (OK, Cancel, Escape, the close box) passes through here, so the key capture
// ends with the window.
void CPgmSetupDlg::done(int nResult)
{
    StopKeyCapture();
    CResizableDlg::done(nResult);
}

// ---------------------------------------------------------------- the calibration's keys

void CPgmSetupDlg::StartKeyCapture()
{
    if (m_bCapture) return;
    m_bCapture = true;
    // Installed on qApp, the filter sees key events aimed at any widget, including whichever child
    // control of this window has the focus.
    qApp->installEventFilter(this);
}

void CPgmSetupDlg::StopKeyCapture()
{
    if (!m_bCapture) return;
    m_bCapture = false;
    qApp->removeEventFilter(this);
}

bool CPgmSetupDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type eType = pEvent->type();
    // Other event types, and every key while no capture runs, go straight on to the base filter.
    if (m_bCapture && (eType == QEvent::KeyPress || eType == QEvent::KeyRelease)) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // Space without modifiers, while this window is the one in front;
        // the key goes no further.
        const bool bMine = QApplication::activeModalWidget() == this || isActiveWindow();
        if (bMine && pKey->key() == Qt::Key_Space && pKey->modifiers() == Qt::NoModifier) {
            // Both press and release of Space are swallowed, but only the press reaches the logic,
            // stamped with the watch's current time.
            if (eType == QEvent::KeyPress) m_pLogic->Spacebar(*this, CWatch::GetInstance()->GetTime());
            return true;
        }
    }
    return CResizableDlg::eventFilter(pWatched, pEvent);
}

void CPgmSetupDlg::ScheduleCalibrationDone(int nMilliseconds)
{
    // With this window as the context object, the call is dropped if the window is destroyed
    // before the delay runs out.
    QTimer::singleShot(nMilliseconds, this, [this] { m_pLogic->FinishCalibration(*this); });
}

// ---------------------------------------------------------------- the view

void CPgmSetupDlg::DataExchange(structPgmSetupData& data, bool bSave)
{
    // With bSave true each helper reads a control into data, otherwise it writes data into the
    // control; an id without a control of the expected kind leaves its value untouched both ways.
    auto edit = [this, bSave](int nId, std::string& s) {
        if (auto* p = Controls().ItemAs<QLineEdit>(nId)) {
            if (bSave) s = p->text().toStdString();
            else p->setText(ToQString(s));
        }
    };
    auto check = [this, bSave](int nId, int& b) {
        if (auto* p = Controls().ItemAs<QCheckBox>(nId)) {
            if (bSave) b = p->isChecked() ? 1 : 0;
            else p->setChecked(b != 0);
        }
    };
    // A list shows the entry of the text; without a chosen entry the text stays.
    auto list = [this, bSave](int nId, std::string& s) {
        if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
            // Signals are blocked so that loading a selection does not look like a user's choice.
            const QSignalBlocker blocker(p);
            if (bSave) {
                // If data.strDecoding holds a name that the list lacks, findText gives -1 and the
                // list shows no entry; a later save then keeps the old name, because currentIndex
                // is still -1.
                if (p->currentIndex() >= 0) s = p->currentText().toStdString();
            } else p->setCurrentIndex(p->findText(ToQString(s), Qt::MatchExactly));
        }
    };
    // The port is free text: its edit text is read and written as is, so a typed port that is not
    // among the list's entries survives.
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_COMBO_PORT)) {
        if (bSave) data.strPort = p->currentText().toStdString();
        else p->setEditText(ToQString(data.strPort));
    }
    edit(IDC_PGM_BOOT_TEXT, data.strBootText);
    edit(IDC_EDIT_LANGUAGE, data.strLanguage);
    check(IDC_CHECK_12HOUR_CLOCK, data.b12HourClock);
    check(IDC_CHECK_4DECIMALS, data.bFourDecimals);
    check(IDC_CHECK_COM_LOCK, data.bComLock);
    check(IDC_CHECK_US_MEASURES, data.bUSMeasures);
    list(IDC_COMBO_DECODING, data.strDecoding);
    list(IDC_COMBO_LAYOUT, data.strLayout);
    for (int i = 0; i < PGM_PROGRAM_COUNT; ++i) edit(IDC_PGM_PROGRAM_EDIT + i, data.arrPrograms[static_cast<size_t>(i)]);
}

void CPgmSetupDlg::SetControlState(int nId, int nCode) { Controls().SetControlState(nId, nCode); }

void CPgmSetupDlg::SetText(int nId, const std::string& strText) { Controls().SetCaption(nId, ToQString(strText)); }

void CPgmSetupDlg::SetListItems(int nId, const std::vector<std::string>& arrItems)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
        const QSignalBlocker blocker(p);
        // The entries are replaced without change signals and none is left selected; a selection
        // comes afterwards, for instance from DataExchange.
        p->clear();
        for (const std::string& s : arrItems) p->addItem(ToQString(s));
        p->setCurrentIndex(-1);
        // The drop-down shows every entry whole (a port's stable name is
        // much longer than the field), however narrow the field.
        QAbstractItemView* pView = p->view();
        // The width is the widest entry plus the view's frame on both sides plus the width of a
        // vertical scroll bar.
        pView->setMinimumWidth(pView->sizeHintForColumn(0) + 2 * pView->frameWidth() +
                               pView->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
}

std::string CPgmSetupDlg::ChooseFile(const std::string& strKey, const std::string& strTitle,
                                     const std::string& strFilter)
{
    return ChooseOpenFile(this, strKey, strTitle, strFilter);
}

void CPgmSetupDlg::SetFocusTo(int nId)
{
    // Does nothing when the id has no control.
    if (QWidget* p = GetDlgItem(nId)) p->setFocus();
}

// ---------------------------------------------------------------- the opener's entry

bool RunProgramSetupDialog(QWidget* pParent)
{
    TRACE_ENTER();
    CPgmSetupDlg dlg(pParent);
    // Cancel always gives false; the logic's restart flag is consulted only after OK.
    return dlg.DoModal() == IDOK && dlg.IsRestartNeeded();
}
