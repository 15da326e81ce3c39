#include "Dialogs/EntryList/EntryDlg.h"

#include "CoreCode/Desktop/FileDialogFolders.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/Common/FileDialogs.h"
#include "Dialogs/Common/FileDlg2.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"
#include "Dialogs/Logic/EntryList/EntryDlgTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace {
const char kPlacementSection[] = "EntryDlg";
}  // namespace

CEntryDlg::CEntryDlg(QWidget* pParent, IEntryDlgCommands* pCommands) : CResizableDlg(pParent)
{
    // The grid is the report-list window, not the table's plain one.
    m_pList = CreateControlsWithReportList(EntryDlgControlTable(), ENTRY_DLG_WIDTH, ENTRY_DLG_HEIGHT, "EntryGrid");
    if (QWidget* pFirst = GetDlgItem(IDC_ENT_USN_STAGE)) QWidget::setTabOrder(m_pList, pFirst);
    // The grid takes the keys that edit its cells and has the focus when the
    // dialog opens; Tab goes on from it to the controls in the table's order
    // and comes round to it after the last.
    m_pList->SetKeyboardEditing(true);
    m_pList->setFocus();
    // The grid keeps Return for its cells, so OK has a mnemonic: Alt and its
    // first letter end the dialog from anywhere in it.
    if (auto* pOk = Controls().ItemAs<QAbstractButton>(IDC_ENT_OK)) pOk->setText(WithMnemonic(pOk->text()));
    m_pLogic = std::make_unique<CEntryDlgLogic>(*m_pList, *this);
    m_pLogic->SetCommands(pCommands);

    connect(m_pList, &CListCtrlEx::HeaderClicked, this, &CEntryDlg::OnHeaderClicked);
    auto OnClick = [this](int nId, auto handler) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, handler);
    };
    OnClick(IDC_ENT_OK, &CEntryDlg::OnBnClickedOk);
    OnClick(IDC_ENT_CANCEL, &QDialog::reject);
    OnClick(IDC_ENT_GOQUAL, &CEntryDlg::OnBnClickedGoqual);
    OnClick(IDC_ENT_GORACE, &CEntryDlg::OnBnClickedGoRace);
    auto OnLogic = [this](int nId, void (CEntryDlgLogic::*pfn)()) {
        if (auto* p = Controls().ItemAs<QAbstractButton>(nId))
            connect(p, &QAbstractButton::clicked, this, [this, pfn] { (m_pLogic.get()->*pfn)(); });
    };
    OnLogic(IDC_ENT_CLEARALL, &CEntryDlgLogic::OnBnClickedClearall);
    OnLogic(IDC_ENT_CLEAR_BUT_NAME, &CEntryDlgLogic::OnBnClickedClearAllButName);
    OnLogic(IDC_ENT_RESET, &CEntryDlgLogic::OnBnClickedReset);
    OnLogic(IDC_ENT_ASSIGN_HEATS, &CEntryDlgLogic::OnBnClickedAssignHeatAndLanes);
    OnLogic(IDC_ENT_ASSIGN_TRACKS, &CEntryDlgLogic::OnBnClickedAssignTracks);
    OnLogic(IDC_ENT_RANDOM, &CEntryDlgLogic::OnBnClickedRandom);
    OnLogic(IDC_ENT_MAKE_GHOSTS, &CEntryDlgLogic::OnBnClickedMakeGhosts);
    OnLogic(IDC_ENT_GHOSTS_QUESTION, &CEntryDlgLogic::OnBnClickedMakeGhostsQuestionMark);
    OnLogic(IDC_ENT_SAVE, &CEntryDlgLogic::OnButtonSave);
    OnLogic(IDC_ENT_LOAD, &CEntryDlgLogic::OnBnClickedButtonLoad);
    OnLogic(IDC_ENT_NOTEPAD, &CEntryDlgLogic::OnBnClickedButtonNotepad);
    OnLogic(IDC_ENT_SPREADSHEET, &CEntryDlgLogic::OnBnClickedButtonSpreadsheet);
    OnLogic(IDC_ENT_USER_PROGRAM, &CEntryDlgLogic::OnBnClickedUserEntry);
    OnLogic(IDC_ENT_TO_CLIPBOARD, &CEntryDlgLogic::OnBnClickedButtonToClipboard);
    OnLogic(IDC_ENT_FROM_CLIPBOARD, &CEntryDlgLogic::OnBnClickedButtonFromClipboard);
    OnLogic(IDC_ENT_REMOTE_SETUP, &CEntryDlgLogic::OnBnClickedRemoteSetup);
    OnLogic(IDC_ENT_CATALOG, &CEntryDlgLogic::OnBnClickedButtonCatalog);
    OnLogic(IDC_ENT_PRINT, &CEntryDlgLogic::OnBnClickedButtonPrint);
    OnLogic(IDC_ENT_HELP, &CEntryDlgLogic::OnBnClickedHelp);
    OnLogic(IDC_ENT_VIDEO, &CEntryDlgLogic::OnBnClickedHelpVideo);
    OnLogic(IDC_ENT_FBOOK, &CEntryDlgLogic::OnBnClickedFacebook);
    // The edits of the heat distribution: what the director types (the
    // logic's own texts do not come back as changes); the key is fitted to
    // the drivers when it loses the focus.
    auto OnEdited = [this](int nId, void (CEntryDlgLogic::*pfn)()) {
        if (auto* p = Controls().ItemAs<QLineEdit>(nId))
            connect(p, &QLineEdit::textEdited, this, [this, pfn] { (m_pLogic.get()->*pfn)(); });
    };
    OnEdited(IDC_ENT_MAX_DRIVERS, &CEntryDlgLogic::OnEnChangeEditdriversperheat);
    OnEdited(IDC_ENT_DISTRIBUTION_KEY, &CEntryDlgLogic::OnEnChangeEditdistributionkey);
    OnEdited(IDC_ENT_MIN_MARSHALS, &CEntryDlgLogic::OnEnChangeEditMinMarshals);
    if (QWidget* p = GetDlgItem(IDC_ENT_DISTRIBUTION_KEY)) p->installEventFilter(this);
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_ENT_USN_STAGE))
        connect(p, &QComboBox::currentIndexChanged, this, [this] { m_pLogic->OnCbnSelchangeComboUSNStage(); });
    connect(m_pList, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { OnNMClickList1(index.row(), index.column()); });
    connect(m_pList, &CListCtrlEx::EditRequested, this,
            [this](int nRow, int nColumn, const QString& strTyped) { OnNMClickList1(nRow, nColumn, strTyped); });
}

CEntryDlg::~CEntryDlg()
{
    // The logic unlocks the entry list; the grid it writes to goes with the window.
    m_pLogic.reset();
}

bool CEntryDlg::OnInitDialog()
{
    TRACE_ENTER();
    if (m_bInitDone) return true;
    m_bInitDone = true;
    // 1. The base.
    CResizableDlg::OnInitDialog();
    // 2. Grid lines, whole rows, the guides' icons (a missing picture leaves a plain button).
    m_pList->SetGridLines(true);
    m_pList->SetFullRowSelect(true);
    const std::string strIcons = AppContext().GetProgramPath() + "Icons/";
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_ENT_VIDEO)) p->setIcon(QIcon(ToQString(strIcons + "223.png")));
    if (auto* p = Controls().ItemAs<QAbstractButton>(IDC_ENT_FBOOK)) p->setIcon(QIcon(ToQString(strIcons + "225.png")));
    // 3. Everything below the grid moves with the bottom edge; the stage combo
    // and the program buttons stay at the top; the grid grows.
    static const int bottomIds[] = {
        IDC_ENT_OK, IDC_ENT_CANCEL, IDC_ENT_HELP, IDC_ENT_DISTRIBUTION_KEY, IDC_ENT_MAX_DRIVERS, IDC_ENT_MIN_MARSHALS,
        IDC_ENT_ENTRIES_COUNT, IDC_ENT_CATALOG, IDC_ENT_SAVE, IDC_ENT_LOAD, IDC_ENT_RANDOM, IDC_ENT_ASSIGN_HEATS,
        IDC_ENT_ASSIGN_TRACKS, IDC_ENT_REMOTE_SETUP, IDC_ENT_MAKE_GHOSTS, IDC_ENT_GHOSTS_QUESTION,
        IDC_ENT_LABEL_MIN_MARSHALS, IDC_ENT_GROUP4, IDC_ENT_CLEAR_BUT_NAME, IDC_ENT_CLEARALL, IDC_ENT_LABEL_ENTRIES,
        IDC_ENT_LABEL_DISTRIBUTION, IDC_ENT_LABEL_MAX_DRIVERS, IDC_ENT_GROUP1, IDC_ENT_GROUP2, IDC_ENT_GROUP3,
        IDC_ENT_GORACE, IDC_ENT_GOQUAL, IDC_ENT_RESET, IDC_ENT_TO_CLIPBOARD, IDC_ENT_FROM_CLIPBOARD, IDC_ENT_PRINT,
        IDC_ENT_VIDEO, IDC_ENT_FBOOK, IDC_ENT_LABEL_HELP};
    for (int nId : bottomIds)
        if (QWidget* p = GetDlgItem(nId)) AddAnchorInternal(p, BOTTOM_LEFT, NOANCHOR);
    if (QWidget* p = GetDlgItem(IDC_ENT_USN_STAGE)) AddAnchorInternal(p, TOP_LEFT, NOANCHOR);
    for (int nId : {IDC_ENT_NOTEPAD, IDC_ENT_SPREADSHEET, IDC_ENT_USER_PROGRAM})
        if (QWidget* p = GetDlgItem(nId)) AddAnchorInternal(p, TOP_LEFT, NOANCHOR);
    AddAnchorInternal(m_pList, TOP_LEFT, BOTTOM_RIGHT);
    ShowSizeGrip(true);
    // 4.-11. Columns, cells, texts, states and the opening sort.
    m_bEndAtOnce = m_pLogic->OnInitDialog();
    // 12. Where the window was last time (this shows it); a linked copy's
    // list is taken without showing the window.
    if (!m_bEndAtOnce) LoadWindowPlacement(AppContext().GetIniFileName(), kPlacementSection);
    // 13. Tooltips.
    CDictionary* pDict = CDictionary::GetInstance();
    m_pList->setToolTip(ToQString(pDict->Get(427)));
    if (QWidget* p = GetDlgItem(IDC_ENT_MAX_DRIVERS)) p->setToolTip(ToQString(pDict->Get(428)));
    if (QWidget* p = GetDlgItem(IDC_ENT_DISTRIBUTION_KEY)) p->setToolTip(ToQString(pDict->Get(429)));
    // The guides show pictures only: the help video and the social page.
    if (QWidget* p = GetDlgItem(IDC_ENT_VIDEO)) p->setToolTip(ToQString(pDict->Get(4)));
    if (QWidget* p = GetDlgItem(IDC_ENT_FBOOK)) p->setToolTip(ToQString(pDict->Get(614)));
    return true;
}

int CEntryDlg::DoModal()
{
    // Modal before the placement shows the window: modality set on a window
    // already shown would not take effect, and the main window would stay
    // open to clicks while the entry list is edited.
    setModal(true);
    OnInitDialog();
    // 14. A linked copy's list is taken at once, without the checks of OK.
    if (m_bEndAtOnce) return IDOK;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEntryDlg::EndWithOk()
{
    SaveWindowPlacement(AppContext().GetIniFileName(), kPlacementSection);
    accept();
}

void CEntryDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    if (m_pLogic->OnOK()) EndWithOk();
}

void CEntryDlg::OnBnClickedGoqual()
{
    TRACE_ENTER();
    if (m_pLogic->OnBnClickedGoqual()) EndWithOk();
}

void CEntryDlg::OnBnClickedGoRace()
{
    TRACE_ENTER();
    if (m_pLogic->OnBnClickedGoRace()) EndWithOk();
}

void CEntryDlg::OnNMClickList1(int nRow, int nColumn, const QString& strTyped)
{
    TRACE_ENTER();
    const int nStopped = m_pLogic->OnNMClickList1(nRow, nColumn, m_fieldEdit, strTyped.toStdString());
    // The grid's cursor waits where the director stopped: Return goes on there.
    if (nStopped >= 0) {
        const QModelIndex at = m_pList->model()->index(nStopped, nColumn);
        m_pList->setCurrentIndex(at);
        m_pList->scrollTo(at);
    }
}

void CEntryDlg::SetFocus(int nId)
{
    if (QWidget* p = GetDlgItem(nId)) p->setFocus();
}

namespace {
class CQtEntryDialog : public IEntryDialog
{
public:
    CQtEntryDialog(QWidget* pParent, IEntryDlgCommands& commands) : m_dlg(pParent, &commands) {}
    CEntryDlgLogic& Logic() override { return m_dlg.Logic(); }
    int DoModal() override { return m_dlg.DoModal(); }

private:
    CEntryDlg m_dlg;
};
}  // namespace

std::unique_ptr<IEntryDialog> CQtEntryDialogFactory::CreateEntryDialog(IEntryDlgCommands& commands)
{
    return std::make_unique<CQtEntryDialog>(m_pParent, commands);
}

void CEntryDlg::OnHeaderClicked(int nColumn) { m_pLogic->OnHeaderClicked(nColumn); }

bool CEntryDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FocusOut && pWatched == GetDlgItem(IDC_ENT_DISTRIBUTION_KEY))
        m_pLogic->OnEnKillfocusEditdistributionkey();
    return CResizableDlg::eventFilter(pWatched, pEvent);
}

void CEntryDlg::SetText(int nId, const std::string& strText)
{
    QWidget* p = GetDlgItem(nId);
    // An edit keeps its caret while the text it shows stays the same.
    if (auto* pEdit = qobject_cast<QLineEdit*>(p)) {
        if (pEdit->text() != ToQString(strText)) pEdit->setText(ToQString(strText));
    }
    else if (auto* pCombo = qobject_cast<QComboBox*>(p)) pCombo->setCurrentText(ToQString(strText));
    // A coloured button paints its caption as it is: "&&" stands for "&".
    else if (qobject_cast<CColorButton*>(p)) Controls().SetCaption(nId, ToQString(strText).replace("&&", "&"));
    else if (p) Controls().SetCaption(nId, ToQString(strText));
}

std::string CEntryDlg::GetText(int nId) const
{
    QWidget* p = GetDlgItem(nId);
    if (auto* pEdit = qobject_cast<QLineEdit*>(p)) return pEdit->text().toStdString();
    if (auto* pCombo = qobject_cast<QComboBox*>(p)) return pCombo->currentText().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(p)) return pButton->text().toStdString();
    if (auto* pLabel = qobject_cast<QLabel*>(p)) return pLabel->text().toStdString();
    if (auto* pGroup = qobject_cast<QGroupBox*>(p)) return pGroup->title().toStdString();
    return std::string();
}

void CEntryDlg::SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace)
{
    if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(clrText, clrFace);
}

void CEntryDlg::SetWindowTitle(const std::string& strTitle) { setWindowTitle(ToQString(strTitle)); }

void CEntryDlg::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CEntryDlg::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

// The program's own changes of a combo are no choice of the director: the
// stage handler hears none of them.
void CEntryDlg::ResetComboContent(int nId)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
        const QSignalBlocker blocker(p);
        p->clear();
    }
}

void CEntryDlg::AddComboString(int nId, const std::string& strText)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
        const QSignalBlocker blocker(p);
        p->addItem(ToQString(strText));
    }
}

void CEntryDlg::SetComboSelection(int nId, int nIndex)
{
    if (auto* p = Controls().ItemAs<QComboBox>(nId)) {
        const QSignalBlocker blocker(p);
        p->setCurrentIndex(nIndex >= 0 && nIndex < p->count() ? nIndex : -1);
    }
}

int CEntryDlg::GetComboSelection(int nId) const
{
    const auto* p = qobject_cast<const QComboBox*>(GetDlgItem(nId));
    return p ? p->currentIndex() : -1;
}

std::string CEntryDlg::ChooseFile(bool bSave, const std::string& strKey, const std::string& strTitle,
                                  const std::string& strFilter)
{
    TRACE_ENTER();
    if (!bSave) return ChooseOpenFile(this, strKey, strTitle, strFilter);
    QFileDialog dlg(this, ToQString(strTitle));
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QString());
    dlg.setNameFilter(ToQString(FileDialogFilterToQt(strFilter)));
    PrepareFileDialog(dlg, strKey);
    const bool bChosen = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    FreeFileDialogBuffers(dlg);
    return bChosen ? dlg.selectedFiles().front().toStdString() : std::string();
}

std::vector<std::string> CEntryDlg::ChooseCatalogFiles(const std::string& strKey, const std::string& strTitle,
                                                       const std::string& strFilter)
{
    TRACE_ENTER();
    CFileDlg2 dlg(FILEDLG_VIEW_THUMBNAILS, this);
    dlg.setWindowTitle(ToQString(strTitle));
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setNameFilter(ToQString(FileDialogFilterToQt(strFilter)));
    PrepareFileDialog(dlg, strKey);
    std::vector<std::string> arrFiles;
    if (dlg.exec() == QDialog::Accepted)
        for (const QString& strFile : dlg.selectedFiles()) arrFiles.push_back(strFile.toStdString());
    FreeFileDialogBuffers(dlg);
    return arrFiles;
}
