/*
 * A modal popup that edits one entry-grid cell. It works on a request that the caller owns and
 * shares by reference. The constructor builds the controls from the table, connects the buttons
 * and fills them. The logic then decides whether the popup shows a drop-down of remembered texts
 * or a plain edit with lane buttons. Each button that ends the popup writes the final text into
 * the request's strText before accept. Text typed on the grid is placed in the focused edit, and
 * the event filter removes the selection from it once when focus first arrives.
 */
#include "Dialogs/EntryList/FieldEditDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ComboFillTarget.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Logic/Common/ComboMemory.h"
#include "Include/LargeField.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>

// m_strOriginal takes the request's text before anything is edited, so Skip can restore it even
// after a drop-down pick has changed the combo.
CFieldEditDlg::CFieldEditDlg(structFieldEditRequest& request, QWidget* pParent)
    : QDialog(pParent), m_request(request), m_logic(request), m_strOriginal(request.strText)
{
    m_controls.Build(this, FieldEditDlgControlTable());
    // The template's width and height are mapped through the control table's units, and
    // setFixedSize stops the popup from being resized.
    const QRect rc = m_controls.MapRect(0, 0, FIELD_EDIT_WIDTH, FIELD_EDIT_HEIGHT);
    setFixedSize(rc.size());
    setWindowTitle(ToQString(m_logic.WindowTitle()));
    m_pCombo = m_controls.ItemAs<QComboBox>(IDC_FE_COMBO);
    m_pEdit = m_controls.ItemAs<QLineEdit>(IDC_FE_EDIT);
    if (m_pCombo) {
        // Typed names are remembered through M+ only.
        m_pCombo->setEditable(true);
        m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    }
    // Ids that the table did not create give a null button, and those are simply left unconnected.
    auto OnClick = [this](int nId, auto handler) {
        if (auto* p = m_controls.ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, handler);
    };
    OnClick(IDC_FE_ENTER, &CFieldEditDlg::OnBnClickedButtonEnter);
    OnClick(IDC_FE_SKIP, &CFieldEditDlg::OnBnClickedButtonSkip);
    OnClick(IDC_FE_CLEAR, &CFieldEditDlg::OnBnClickedButtonClear);
    OnClick(IDC_FE_CLEAR_ENTER, &CFieldEditDlg::OnBnClickedButtonClearAndEnter);
    OnClick(IDC_FE_MEM_PLUS, &CFieldEditDlg::OnBnClickedMemPlus);
    OnClick(IDC_FE_MEM_MINUS, &CFieldEditDlg::OnBnClickedMemMinus);
    OnClick(IDC_FE_HELP, &CFieldEditDlg::OnBnClickedHelpName);
    // Each lane button captures its index k, so one handler can serve every lane.
    for (int k = 0; k < structFieldEditRequest::eLaneFlags; ++k)
        if (auto* p = m_controls.ItemAs<CLargeField>(g_arrFieldEditLaneIds[k]))
            connect(p, &CLargeField::clicked, this, [this, k] { OnBnClickedLane(k); });
    // The controls are filled here in the constructor, so the popup is complete before DoModal
    // shows it.
    OnInitDialog();
}

CFieldEditDlg::~CFieldEditDlg() = default;

void CFieldEditDlg::OnInitDialog()
{
    TRACE_ENTER();
    // 1. The driver (the other labels come with the table).
    m_controls.SetCaption(IDC_FE_DRIVER, ToQString(m_request.strDriver));
    // 2. The icons (a missing picture leaves the caption).
    const std::string strIcons = AppContext().GetProgramPath() + "Icons/";
    const std::pair<int, const char*> icons[] = {
        {IDC_FE_SKIP, "226.png"}, {IDC_FE_ENTER, "227.png"}, {IDC_FE_CLEAR, "221.png"}, {IDC_FE_CLEAR_ENTER, "224.png"}};
    for (const auto& [nId, pszFile] : icons)
        if (auto* p = m_controls.ItemAs<QAbstractButton>(nId)) p->setIcon(QIcon(ToQString(strIcons + pszFile)));
    // 3. The row number, large.
    if (auto* p = m_controls.ItemAs<CLargeField>(IDC_FE_ROW)) p->SetText(ToQString(m_request.strRowLabel));
    // 4.-5. A drop-down for names and comments, else the edit field and the lanes.
    const bool bDropDown = m_logic.IsDropDown();
    // The combo, both memory buttons and the tip are shown only in drop-down mode, while the edit
    // is shown only otherwise, so just one text control is visible.
    for (int nId : {IDC_FE_COMBO, IDC_FE_MEM_PLUS, IDC_FE_MEM_MINUS, IDC_FE_TIP})
        m_controls.SetControlState(nId, bDropDown ? CONTROL_ENABLED : CONTROL_HIDDEN);
    m_controls.SetControlState(IDC_FE_EDIT, bDropDown ? CONTROL_HIDDEN : CONTROL_ENABLED);
    for (int k = 0; k < structFieldEditRequest::eLaneFlags; ++k) {
        const structLaneButton button = m_logic.LaneButton(k);
        const int nId = g_arrFieldEditLaneIds[k];
        // For each index, the logic decides whether the lane button shows and gives its colour and
        // text.
        m_controls.SetControlState(nId, button.bShown ? CONTROL_ENABLED : CONTROL_HIDDEN);
        if (auto* p = m_controls.ItemAs<CLargeField>(nId)) {
            p->SetBkColor(button.clrFace);
            p->SetText(ToQString(button.strText));
        }
    }
    m_controls.SetControlState(IDC_FE_SITOUT, m_logic.IsSitoutShown() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    if (bDropDown) {
        FillDropDown(m_request.strText);
        if (m_pCombo) m_pCombo->setFocus();
    } else if (m_pEdit) {
        m_pEdit->setText(ToQString(m_request.strText));
        m_pEdit->setFocus();
        // selectAll lets the first keystroke replace the whole text when nothing was typed on the
        // grid.
        m_pEdit->selectAll();
    }
    // What was typed on the grid replaces the cell's text and the director
    // goes on typing after it (Skip still keeps the cell as it was).
    QWidget* pFocused = bDropDown ? static_cast<QWidget*>(m_pCombo) : m_pEdit;
    // In drop-down mode the typed text goes into the combo's own line edit, but the filter is
    // installed on the combo, because that is the widget that gets the focus.
    m_pTypedInto = bDropDown ? (m_pCombo ? m_pCombo->lineEdit() : nullptr) : m_pEdit;
    if (!m_request.strTyped.empty() && m_pTypedInto && pFocused) {
        m_pTypedInto->setText(ToQString(m_request.strTyped));
        pFocused->installEventFilter(this);
    } else {
        // Clearing the pointer here makes eventFilter pass every event straight through.
        m_pTypedInto = nullptr;
    }
    // 6. The "?" about names.
    m_controls.SetControlState(IDC_FE_HELP, m_logic.IsHelpShown() ? CONTROL_ENABLED : CONTROL_HIDDEN);
    if (auto* p = m_controls.ItemAs<CColorButton>(IDC_FE_HELP)) p->SetColor(RGB(0, 0, 0), RGB(255, 255, 153));
    // 7. Tooltips.
    const std::pair<int, int> tips[] = {{IDC_FE_SKIP, 639},        {IDC_FE_ENTER, 640},    {IDC_FE_CLEAR, 641},
                                        {IDC_FE_CLEAR_ENTER, 642}, {IDC_FE_MEM_PLUS, 643}, {IDC_FE_MEM_MINUS, 644}};
    // GetDlgItem returns null for an id the table lacks, and that tooltip is then skipped.
    for (const auto& [nId, nText] : tips)
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(ToQString(DictionaryText(nText)));
}

bool CFieldEditDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The dialog selects its focused edit's text as it shows; the typed
    // start is kept unselected, the caret after it.
    if (m_pTypedInto && pEvent->type() == QEvent::FocusIn) {
        // The pointer is cleared and the filter removed before the queued call, so the fix-up runs
        // only on the first FocusIn. The queued call runs after the focus handling has selected
        // the text, and end(false) then moves the caret to the end without selecting anything.
        QLineEdit* pEdit = m_pTypedInto;
        m_pTypedInto = nullptr;
        pWatched->removeEventFilter(this);
        QMetaObject::invokeMethod(
            pEdit,
            [pEdit] {
                pEdit->deselect();
                pEdit->end(false);
            },
            Qt::QueuedConnection);
    }
    // The event is always forwarded, never swallowed.
    return QDialog::eventFilter(pWatched, pEvent);
}

void CFieldEditDlg::FillDropDown(const std::string& strText)
{
    if (!m_pCombo) return;
    // The combo is refilled from the logic's memory list, with the given text handed to the fill.
    CComboFillTarget target(m_pCombo);
    CComboMemory().Fill(target, m_logic.MemoryList(), strText);
}

void CFieldEditDlg::ReadControls()
{
    // Only the plain-edit case is read here; in drop-down mode the callers set strText themselves.
    if (!m_logic.IsDropDown() && m_pEdit) m_request.strText = m_pEdit->text().toStdString();
}

int CFieldEditDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CFieldEditDlg::OnBnClickedButtonEnter()
{
    TRACE_ENTER();
    // In drop-down mode Enter takes the combo's current text, whether it was picked or typed.
    if (m_logic.IsDropDown() && m_pCombo) m_request.strText = m_pCombo->currentText().toStdString();
    ReadControls();
    accept();
}

void CFieldEditDlg::OnBnClickedButtonSkip()
{
    TRACE_ENTER();
    // The drop-down's pick is not taken: the cell keeps its text.
    if (m_logic.IsDropDown()) m_request.strText = m_strOriginal;
    ReadControls();
    accept();
}

void CFieldEditDlg::OnBnClickedButtonClear()
{
    TRACE_ENTER();
    // Clear empties the text but leaves the popup open, with the focus back for typing.
    if (m_logic.IsDropDown() && m_pCombo) {
        m_pCombo->setEditText(QString());
        m_pCombo->setFocus();
    } else if (m_pEdit) {
        m_pEdit->clear();
        m_pEdit->setFocus();
    }
}

void CFieldEditDlg::OnBnClickedButtonClearAndEnter()
{
    TRACE_ENTER();
    // Clear and Enter ends with OK and an empty text in both modes.
    m_request.strText.clear();
    if (m_pEdit) m_pEdit->clear();
    if (m_pCombo) m_pCombo->setEditText(QString());
    accept();
}

void CFieldEditDlg::OnBnClickedMemPlus()
{
    TRACE_ENTER();
    if (!m_pCombo) return;
    const std::string strText = m_pCombo->currentText().toStdString();
    // M+ stores the combo's current text in the memory list, then refills the list with that text
    // kept.
    CComboMemory().Add(strText, m_logic.MemoryList());
    FillDropDown(strText);
}

void CFieldEditDlg::OnBnClickedMemMinus()
{
    TRACE_ENTER();
    if (!m_pCombo) return;
    const std::string strText = m_pCombo->currentText().toStdString();
    // M- removes the current text from the memory list and refills, in the same way as M+.
    CComboMemory().Remove(strText, m_logic.MemoryList());
    FillDropDown(strText);
}

void CFieldEditDlg::OnBnClickedHelpName() { BxMessageBox(DictionaryText(776)); }

void CFieldEditDlg::OnBnClickedLane(int k)
{
    TRACE_ENTER();
    // The lane's text comes from the logic by index, and the popup ends with OK at once.
    m_request.strText = CFieldEditDlgLogic::LaneButtonText(k);
    if (m_pEdit) m_pEdit->setText(ToQString(m_request.strText));
    accept();
}

bool CQtFieldEditPrompt::EditField(structFieldEditRequest& request)
{
    // One popup is shown per call. The result is true only for OK, and in that case the request
    // holds the new text.
    CFieldEditDlg dlg(request, m_pParent);
    return dlg.DoModal() == IDOK;
}
