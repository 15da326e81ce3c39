/*
 * The dialog window over CSimEditDlgLogic. The constructor wires the replay check box, the file
 * button and the help button to the logic, and OnInitDialog colours the buttons before handing
 * over to the logic. The logic moves values between its data and the controls through
 * DataExchange. OK lets the logic take the values (OnOk) and then closes, and RunSimEditDialog
 * writes them with CommitChange only after IDOK.
 */
#include "Dialogs/Setup/SimEditDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/QtString.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

CSimEditDlg::CSimEditDlg(QWidget* pParent, std::unique_ptr<CSimEditDlgLogic> pLogic)
    : CTemplateDlg(SimEditDlgTemplate(), pParent),
      m_pLogic(pLogic ? std::move(pLogic) : std::make_unique<CSimEditDlgLogic>())
{
    setWindowTitle(ToQString(SIMEDIT_DLG_CAPTION));
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_CHECK_REPLAY))
        connect(p, &QAbstractButton::clicked, this, [this] { m_pLogic->OnBnClickedCheckReplay(*this); });
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_BUTTON_FILE_DLG))
        connect(p, &QAbstractButton::clicked, this, [this] { m_pLogic->OnBnClickedButtonFileDlg(*this); });
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_SIMEDIT_HELP))
        connect(p, &QAbstractButton::clicked, this, [this] { m_pLogic->OnHelp(); });
}

CSimEditDlg::~CSimEditDlg() = default;

bool CSimEditDlg::OnInitDialog()
{
    TRACE_ENTER();
    SetButtonFace(IDOK, CLR_PROMPT_OK_FACE);
    SetButtonFace(IDCANCEL, CLR_PROMPT_CANCEL_FACE);
    SetButtonFace(IDC_SIMEDIT_HELP, CLR_PROMPT_HELP_FACE);
    m_pLogic->OnInitDialog(*this);
    return false;
}

void CSimEditDlg::accept()
{
    // The logic reads the controls here, while they still exist, and only then does the base class
    // close the dialog.
    m_pLogic->OnOk(*this);
    CTemplateDlg::accept();
}

void CSimEditDlg::DataExchange(structSimEditData& data, bool bSave)
{
    // An id that is missing or is not a line edit leaves both the string and the control
    // untouched.
    auto edit = [this, bSave](int nId, std::string& s) {
        if (auto* p = Controls().ItemAs<QLineEdit>(nId)) {
            if (bSave) s = p->text().toStdString();
            else p->setText(ToQString(s));
        }
    };
    // The number fields pair by index: SIMEDIT_NUMBER_FIELDS[i] is exchanged with
    // data.arrNumbers[i] for each i below SIMEDIT_NUMBERS.
    for (size_t i = 0; i < SIMEDIT_NUMBERS; ++i) edit(SIMEDIT_NUMBER_FIELDS[i], data.arrNumbers[i]);
    edit(IDC_SIMEDIT_REPLAY_FILE, data.strReplayFile);
    edit(IDC_SIMEDIT_RACE_NO, data.strRaceNo);
    if (auto* p = Controls().ItemAs<QCheckBox>(IDC_CHECK_REPLAY)) {
        // Stored as exactly 1 or 0; when loading, any nonzero value checks the box.
        if (bSave) data.bReplayActive = p->isChecked() ? 1 : 0;
        else p->setChecked(data.bReplayActive != 0);
    }
}

void CSimEditDlg::SetControlState(int nId, int nCode) { Controls().SetControlState(nId, nCode); }

std::string CSimEditDlg::ChooseFile(const std::string& strKey, const std::string& strTitle,
                                    const std::string& strFilter)
{
    return ChooseOpenFile(this, strKey, strTitle, strFilter);
}

bool RunSimEditDialog(QWidget* pParent)
{
    TRACE_ENTER();
    CSimEditDlg dlg(pParent);
    // Cancel, Escape or the close box return false without writing anything.
    if (dlg.DoModal() != IDOK) return false;
    dlg.CommitChange();
    return true;
}
