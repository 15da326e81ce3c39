/*
 * The Qt side of the advanced setup dialog: it lays out its controls from a table, connects each
 * button and combo to CAdvSetupDlgLogic, and gives the logic small accessors by control id (text,
 * tick, list items, button colour, tooltip, file choice), with the dialog passed to the logic as
 * *this. DoModal runs OnInitDialog once, which hands the filling to the logic and then restores
 * the saved placement. OK lets the logic take the values, saves the placement and closes.
 */
#include "Dialogs/Setup/AdvSetupDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/QtString.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

CAdvSetupDlg::CAdvSetupDlg(QWidget* pParent) : CResizableDlg(pParent)
{
    TRACE_ENTER();
    CreateControls(AdvSetupDlgControlTable(), ADVSETUP_DLG_WIDTH, ADVSETUP_DLG_HEIGHT);
    setWindowTitle(ToQString(ADVSETUP_DLG_CAPTION));
    // Ids missing from the table get no connection; the handler may be any callable.
    auto onClick = [this](int nId, auto fnHandler) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, fnHandler);
    };
    onClick(IDOK, [this] { OnBnClickedOk(); });
    onClick(IDCANCEL, [this] { reject(); });
    onClick(IDC_ADV_PREDICTION, [this] { m_logic.OnShowPrediction(*this); });
    onClick(IDC_ADV_AUTOPUBLISH, [this] { m_logic.OnAutoPublish(*this); });
    onClick(IDC_ADV_SHOW_VELOCITY, [this] { m_logic.OnShowVelocity(*this); });
    onClick(IDC_ADV_TOGGLE_ALL, [this] { m_logic.OnToggleAll(*this); });
    onClick(IDC_ADV_FINDFILE, [this] { m_logic.OnFindFile(*this); });
    onClick(IDC_ADV_HELP, [] { CExternalProgram::GetInstance()->OpenInBrowser(CAdvSetupDlgLogic::HelpPage()); });
    onClick(IDC_ADV_FACEBOOK, [] { CExternalProgram::GetInstance()->OpenFacebookPage(); });
    // activated fires only on a user's choice, so lists filled or selected by the logic do not
    // call back into it.
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_ADV_START_OPTIONS))
        connect(p, &QComboBox::activated, this, [this](int nIndex) { m_logic.OnStartOptionChanged(nIndex); });
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_ADV_SCALE))
        connect(p, &QComboBox::activated, this,
                [this, p](int nIndex) { m_logic.OnScaleChanged(p->itemText(nIndex).toStdString()); });
}

int CAdvSetupDlg::DoModal()
{
    TRACE_ENTER();
    // Application-modal: every other window of the program is blocked while the dialog is open.
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CAdvSetupDlg::OnInitDialog()
{
    TRACE_ENTER();
    // DoModal always calls this; the guard keeps a repeat call from initialising the logic or
    // restoring the placement again.
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base; the controls scale with the window; the size grip.
    CResizableDlg::OnInitDialog();
    AddTableScaled();
    ShowSizeGrip(true);
    // 2.-9. (the placement, step 6, once the lists are filled).
    m_logic.InitDialog(*this);
    LoadWindowPlacement(AppContext().GetIniFileName(), ADVSETUP_PLACEMENT_SECTION);
    return true;
}

void CAdvSetupDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    m_logic.OnOK(*this);
    // The placement is saved only on OK; Cancel and the close box leave the stored placement as it
    // was.
    SaveWindowPlacement(AppContext().GetIniFileName(), ADVSETUP_PLACEMENT_SECTION);
    accept();
}

void CAdvSetupDlg::SetText(int nId, const std::string& strText)
{
    // Line edits get their text; any other control has its caption set instead, while GetText
    // reads back only line edits and gives an empty string otherwise.
    if (auto* p = Controls().ItemAs<QLineEdit>(nId)) p->setText(ToQString(strText));
    else Controls().SetCaption(nId, ToQString(strText));
}

std::string CAdvSetupDlg::GetText(int nId) const
{
    if (auto* p = Controls().ItemAs<QLineEdit>(nId)) return p->text().toStdString();
    return std::string();
}

void CAdvSetupDlg::SetCheck(int nId, int nCheck)
{
    if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) {
        // Radios of one group: unticking the ticked one leaves none ticked.
        const bool bExclusive = p->autoExclusive();
        // Exclusivity is lifted only to untick and is restored afterwards, so clicks on the group
        // still behave as one choice; any non-zero value ticks, so 2 acts like 1.
        if (!nCheck && bExclusive) p->setAutoExclusive(false);
        p->setChecked(nCheck != 0);
        p->setAutoExclusive(bExclusive);
    }
}

int CAdvSetupDlg::GetCheck(int nId) const
{
    auto* p = Controls().ItemAs<QAbstractButton>(nId);
    // A control missing from the table reads as unticked.
    return p && p->isChecked() ? 1 : 0;
}

void CAdvSetupDlg::SetControlState(int nId, int nCode) { CResizableDlg::SetControlState(nId, nCode); }

void CAdvSetupDlg::SetListItems(int nId, const std::vector<std::string>& arrItems)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
        // No signals while the list is rebuilt; index -1 leaves nothing selected until
        // SelectString picks an entry.
        const QSignalBlocker blocker(p);
        p->clear();
        for (const std::string& s : arrItems) p->addItem(ToQString(s));
        p->setCurrentIndex(-1);
    }
}

void CAdvSetupDlg::SelectString(int nId, const std::string& strText)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) SelectComboString(*p, ToQString(strText));
}

void CAdvSetupDlg::SetButtonFace(int nId, COLORREF clrFace)
{
    if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), clrFace);
}

void CAdvSetupDlg::SetToolTip(int nId, const std::string& strText)
{
    if (QWidget* p = GetDlgItem(nId)) p->setToolTip(ToQString(strText));
}

std::string CAdvSetupDlg::ChooseFile(const std::string& strKey, const std::string& strTitle,
                                     const std::string& strFilter)
{
    return ChooseOpenFile(this, strKey, strTitle, strFilter);
}

void CAdvSetupDlg::CommitEditing()
{
    // The field being edited gives up the focus, so that it finishes.
    QWidget* pFocus = focusWidget();
    // Moving the focus away from an edit finishes it, so its value is complete before the logic
    // reads it; focus already on OK is left alone.
    if (pFocus && pFocus != GetDlgItem(IDOK)) focusNextChild();
}
