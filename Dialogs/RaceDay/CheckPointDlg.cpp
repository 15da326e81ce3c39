/*
 * Qt view of the checkpoint-restore dialog: it forwards the combo box's selection changes and the
 * Help button to CCheckPointDlgLogic, and the logic drives the controls back through the
 * ICheckPointDlgView methods. Loading the slots is left to the logic once the dialog opens.
 */
#include "Dialogs/RaceDay/CheckPointDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalBlocker>

CCheckPointDlg::CCheckPointDlg(QWidget* pParent, std::unique_ptr<CCheckPointDlgLogic> pLogic)
    : CTemplateDlg(CheckPointDlgTemplate(), pParent),
      m_pLogic(pLogic ? std::move(pLogic) : std::make_unique<CCheckPointDlgLogic>())
{
    setWindowTitle(QString::fromUtf8(CHECKPOINT_DLG_CAPTION));
    if (auto* pCombo = Controls().ItemAs<QComboBox>(IDC_COMBO_CHECKPOINTS))
        connect(pCombo, &QComboBox::currentIndexChanged, this, &CCheckPointDlg::OnCbnSelchangeComboCheckpoints);
    if (auto* pHelp = Controls().ItemAs<QAbstractButton>(IDC_CHECKPOINT_HELP))
        connect(pHelp, &QAbstractButton::clicked, this, &CCheckPointDlg::OnBnClickedButtonHelp);
}

CCheckPointDlg::~CCheckPointDlg() = default;

bool CCheckPointDlg::OnInitDialog()
{
    TRACE_ENTER();
    SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    SetButtonFace(IDC_CHECKPOINT_HELP, CLR_PROMPT_HELP_FACE);
    SetButtonFace(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    // The dialog passes itself as the view, so the logic fills the list and message through the
    // methods below.
    m_pLogic->FindAvailableCheckpoints(*this);
    return false;
}

void CCheckPointDlg::OnCbnSelchangeComboCheckpoints(int nIndex)
{
    m_pLogic->OnSelChange(nIndex);
}

void CCheckPointDlg::OnBnClickedButtonHelp()
{
    m_pLogic->OnHelp();
}

void CCheckPointDlg::ResetSlotList()
{
    if (auto* pCombo = Controls().ItemAs<QComboBox>(IDC_COMBO_CHECKPOINTS)) {
        // Signals are blocked so that filling or changing the list from the logic, including
        // clear() dropping the index to -1, does not loop back into OnSelChange.
        const QSignalBlocker blocker(pCombo);
        pCombo->clear();
    }
}

void CCheckPointDlg::AddSlotText(const std::string& strText)
{
    if (auto* pCombo = Controls().ItemAs<QComboBox>(IDC_COMBO_CHECKPOINTS)) {
        // Blocked for the same reason: adding the first item makes it current, which would
        // otherwise reach the logic as a selection change.
        const QSignalBlocker blocker(pCombo);
        pCombo->addItem(QString::fromStdString(strText));
    }
}

void CCheckPointDlg::SelectSlotItem(int nIndex)
{
    if (auto* pCombo = Controls().ItemAs<QComboBox>(IDC_COMBO_CHECKPOINTS)) {
        const QSignalBlocker blocker(pCombo);
        pCombo->setCurrentIndex(nIndex);
    }
}

void CCheckPointDlg::SetMessageText(const std::string& strText)
{
    SetDlgItemText(IDC_CHECKPOINT_MESSAGE, strText);
}

void CCheckPointDlg::SetControlState(int nId, int nCode)
{
    Controls().SetControlState(nId, nCode);
}
