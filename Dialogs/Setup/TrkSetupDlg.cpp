/*
 * The track setup window over CTrkSetupDlgLogic. The constructor builds the controls from the
 * dialog template and connects the buttons, the lane-count edit, the remote-mode list and the
 * lane-colour lists to handlers. OnInitDialog, reached once through InitOnce from DoModal, fills
 * the lists and colours and shows the logic's values. Most handlers follow one round trip:
 * ReadControls copies every control into the logic's members, the logic acts on them, and
 * WriteControls copies them back, so those members are the state the window and the logic share.
 * OK validates, saves the placement, stores and accepts; reject lets the logic undo lane colour
 * changes.
 */
#include "Dialogs/Setup/TrkSetupDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/QtString.h"
#include "Include/LargeField.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

namespace {

// Lists with an edit field that keep their entries in byte order, so "(NA)"
// and "-" come before the digits.
void AddSorted(QComboBox* pCombo, const std::string& strText)
{
    // Linear scan with std::string comparison, so equal texts go after the existing ones. Example:
    // entries "(NA)", "1", "3" with text "2" stop at "3", index 2, and "2" is inserted there. In
    // byte order "10" would come before "2".
    int nAt = 0;
    while (nAt < pCombo->count() && pCombo->itemText(nAt).toStdString() <= strText) ++nAt;
    pCombo->insertItem(nAt, ToQString(strText));
}

// Shows a text in a list's edit field; the entry with that text is selected.
void SetComboText(QComboBox* pCombo, const std::string& strText)
{
    // A missing list does nothing.
    if (!pCombo) return;
    // No change signal reaches the handlers while the logic's value is written back.
    const QSignalBlocker blocker(pCombo);
    const QString str = ToQString(strText);
    // findText gives -1 when no entry matches, which clears the selection.
    pCombo->setCurrentIndex(pCombo->findText(str, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // In an editable list a value that matches no entry still shows in the edit field; a
    // non-editable list is left with nothing selected.
    if (pCombo->isEditable() && pCombo->currentText() != str) pCombo->setEditText(str);
}

// A missing list reads as an empty text.
std::string ComboText(const QComboBox* pCombo) { return pCombo ? pCombo->currentText().toStdString() : std::string(); }

// Maps each rotation button id to the rotation kind the logic applies; the constructor connects
// every entry.
constexpr struct
{
    int nId;
    ERotationButton eButton;
} kRotationButtons[] = {
    {IDC_TRK_ROTATE_UP, ERotationButton::SimpleUp},
    {IDC_TRK_ROTATE_DOWN, ERotationButton::SimpleDown},
    {IDC_TRK_ROTATE_EURO_UP, ERotationButton::EuroUp},
    {IDC_TRK_ROTATE_EURO_DOWN, ERotationButton::EuroDown},
    {IDC_TRK_ROTATE_HALF_UP, ERotationButton::HalfUp},
    {IDC_TRK_ROTATE_HALF_DOWN, ERotationButton::HalfDown},
    {IDC_TRK_ROTATE_HALF_UPDOWN, ERotationButton::HalfUpAndDown},
    {IDC_TRK_ROTATE_HALF_DOWNUP, ERotationButton::HalfDownAndUp},
};

// Maps each reduced-lanes button id to the preset handed to the logic.
constexpr struct
{
    int nId;
    EReducedLanes ePreset;
} kPresetButtons[] = {
    {IDC_TRK_REDUCED_FULL, EReducedLanes::Full},
    {IDC_TRK_REDUCED_LOW, EReducedLanes::Low},
    {IDC_TRK_REDUCED_MID, EReducedLanes::Mid},
    {IDC_TRK_REDUCED_HIGH, EReducedLanes::High},
};
}  // namespace

bool RunTrackSetupDialog(QWidget* pParent)
{
    TRACE_ENTER();
    CTrkSetupDlg dlg(pParent);
    // True only when the dialog ended with OK and the logic reports a restart; Cancel always gives
    // false.
    return dlg.DoModal() == IDOK && dlg.IsRestartNeeded();
}

CTrkSetupDlg::CTrkSetupDlg(QWidget* pParent, std::unique_ptr<CTrkSetupDlgLogic> pLogic)
    : CResizableDlg(pParent), m_pLogic(pLogic ? std::move(pLogic) : std::make_unique<CTrkSetupDlgLogic>())
{
    TRACE_ENTER();
    setWindowTitle(QString::fromUtf8(TRKSETUP_DLG_CAPTION));
    const structDlgTemplate& t = TrkSetupDlgTemplate();
    // The controls must exist before any ItemAs lookup below; a lookup made earlier would find
    // nothing and leave the handler unconnected.
    CreateControls(t.arrControls, t.nWidth, t.nHeight);
    const CControlTable& c = Controls();
    // Ids that are missing or are not buttons are skipped without notice.
    auto OnClick = [this, &c](int nId, auto fn) {
        if (auto* p = c.ItemAs<QAbstractButton>(nId)) connect(p, &QAbstractButton::clicked, this, fn);
    };
    OnClick(IDOK, [this] { OnBnClickedOk(); });
    // Cancel goes through reject so that the logic's lane colour undo runs for it too.
    OnClick(IDCANCEL, [this] { reject(); });
    OnClick(IDC_TRK_HELP, [this] { m_pLogic->OnBnClickedHelp(); });
    OnClick(IDC_TRK_HELP_REMOTE, [this] { m_pLogic->OnBnClickedHelp2(); });
    OnClick(IDC_TRK_DISABLE_ROLLTIME, [this] { OnBnClickedDoNotUseRollTime(); });
    // The spin: the up arrow adds 0.1 s, the down arrow takes it off. The
    // field is one Tab stop: the arrows take no focus (the keyboard types
    // the time).
    OnClick(IDC_TRK_ROLLTIME_UP, [this] { OnDeltaposSpin2(-1); });
    OnClick(IDC_TRK_ROLLTIME_DOWN, [this] { OnDeltaposSpin2(1); });
    for (auto [nId, eIcon] : {std::pair{IDC_TRK_ROLLTIME_UP, QStyle::SP_ArrowUp},
                              std::pair{IDC_TRK_ROLLTIME_DOWN, QStyle::SP_ArrowDown}}) {
        // The arrows get the style's arrow icons at 8 by 8 pixels.
        if (auto* p = c.ItemAs<QPushButton>(nId)) {
            p->setIcon(style()->standardIcon(eIcon));
            p->setIconSize(QSize(8, 8));
            p->setFocusPolicy(Qt::NoFocus);
        }
    }
    for (const auto& button : kRotationButtons) {
        // Copied out so that each lambda captures its own rotation kind by value.
        const ERotationButton eButton = button.eButton;
        OnClick(button.nId, [this, eButton] { OnRotationButton(eButton); });
    }
    for (const auto& button : kPresetButtons) {
        const EReducedLanes ePreset = button.ePreset;
        OnClick(button.nId, [this, ePreset] { OnReducedLanes(ePreset); });
    }
    // textEdited fires only for typing, not for setText, so WriteControls putting the lane count
    // back does not re-enter this handler.
    if (auto* p = c.ItemAs<QLineEdit>(IDC_TRK_LANES))
        connect(p, &QLineEdit::textEdited, this, [this] { OnEnChangeEditMaxLanes(); });
    // activated fires only on a user choice; the index goes straight to the logic, with no
    // ReadControls first.
    if (auto* p = Combo(IDC_TRK_REMOTE_MODE))
        connect(p, &QComboBox::activated, this, [this](int nIndex) { m_pLogic->OnCbnSelchangeComboRemoteTrackCallMode(nIndex); });
    // Every lane list and on-deck list has an edit field; typed text never
    // becomes an entry.
    std::vector<int> editable = {IDC_TRK_ONDECK1, IDC_TRK_ONDECK2, IDC_TRK_ONDECKA, IDC_TRK_ONDECKB};
    for (int i = 0; i < TRKSETUP_LANES; ++i) {
        // The ids of each kind are consecutive per lane: lane i uses IDC_TRK_COLOUR1 + i,
        // IDC_TRK_NORMAL1 + i and IDC_TRK_HALF1 + i.
        editable.insert(editable.end(), {IDC_TRK_COLOUR1 + i, IDC_TRK_NORMAL1 + i, IDC_TRK_HALF1 + i});
        if (auto* p = Combo(IDC_TRK_COLOUR1 + i))
            connect(p, &QComboBox::activated, this, [this, i] { OnCbnSelchangeCombolanecolor(i); });
    }
    for (int nId : editable) {
        if (QComboBox* p = Combo(nId)) {
            p->setEditable(true);
            p->setInsertPolicy(QComboBox::NoInsert);
        }
    }
}

CTrkSetupDlg::~CTrkSetupDlg() = default;

QComboBox* CTrkSetupDlg::Combo(int nId) const { return Controls().ItemAs<QComboBox>(nId); }

void CTrkSetupDlg::InitOnce()
{
    // A second call, from DoModal after InitOnce was called directly, does not fill the lists
    // twice.
    if (m_bInitDone) return;
    m_bInitDone = true;
    OnInitDialog();
}

int CTrkSetupDlg::DoModal()
{
    TRACE_ENTER();
    // Modal before the placement shows the window: modality set on a window
    // already shown would not take effect.
    setModal(true);
    InitOnce();
    // Any end other than Accepted, including the close box, counts as IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CTrkSetupDlg::OnInitDialog()
{
    TRACE_ENTER();
    // Every control scales with the dialog, fonts included.
    CResizableDlg::OnInitDialog();
    AddTableScaled();
    ShowSizeGrip(true);
    // The logic sets up its members before the lists are filled and WriteControls shows those
    // members.
    m_pLogic->OnInitDialog(*this);
    IAppContext& ctx = AppContext();
    // Feet when the US measures setting is on, otherwise meters.
    Controls().SetCaption(IDC_TRK_LENGTH_LABEL,
                          ToQString(ctx.GetText(g_pSettings->USMessures.Get() ? TXT_TRK_LENGTH_FEET : TXT_TRK_LENGTH_METERS)));
    const CControlTable& c = Controls();
    // Black text on each button's own face colour.
    if (auto* p = c.ItemAs<CColorButton>(IDOK)) p->SetColor(RGB(0, 0, 0), CLR_PROMPT_OK_FACE);
    if (auto* p = c.ItemAs<CColorButton>(IDCANCEL)) p->SetColor(RGB(0, 0, 0), CLR_PROMPT_CANCEL_FACE);
    if (auto* p = c.ItemAs<CColorButton>(IDC_TRK_HELP)) p->SetColor(RGB(0, 0, 0), CLR_PROMPT_HELP_FACE);
    if (auto* p = c.ItemAs<CColorButton>(IDC_TRK_HELP_REMOTE)) p->SetColor(RGB(0, 0, 0), CLR_PROMPT_HELP_FACE);
    if (QWidget* p = GetDlgItem(IDC_TRK_ROLLTIME)) p->setToolTip(ToQString(ctx.GetText(TXT_TRK_ROLLTIME_TIP)));
    if (QWidget* p = GetDlgItem(IDC_TRK_DISABLE_ROLLTIME)) p->setToolTip(ToQString(ctx.GetText(TXT_TRK_DISABLE_TIP)));
    FillLists();
    ShowLaneColours();
    // The logic disables the lanes not in use, based on LeadingInteger of the lanes text.
    m_pLogic->DisableNotUsedLanes(*this, LeadingInteger(m_pLogic->m_strLanes));
    if (QComboBox* p = Combo(IDC_TRK_REMOTE_MODE)) {
        const QSignalBlocker blocker(p);
        // The order fixes the mode values: the n-th entry is mode n, since activated passes its
        // index to the logic and the stored mode is used as the index here.
        for (int nText : {683, 684, 685}) p->addItem(ToQString(ctx.GetText(nText)));
        p->setCurrentIndex(m_pLogic->m_nRemoteTrackCallMode);
    }
    // The placement is loaded after the controls are created and filled.
    LoadWindowPlacement(ctx.GetIniFileName(), TRKSETUP_PLACEMENT_SECTION);
    // Runs after FillLists so that SetComboText can find the stored texts among the entries.
    WriteControls();
    // Applies the roll-time check box once, as a click would, now that the controls hold the
    // logic's values.
    m_pLogic->OnBnClickedDoNotUseRollTime(*this);
    return true;
}

void CTrkSetupDlg::FillLists()
{
    IAppContext& ctx = AppContext();
    const std::string strNA = ctx.GetText(TXT_TRK_NA);
    // n is the 1-based lane number shown to the user; i is the 0-based index used for the control
    // ids and the arrays.
    for (int n = 1; n <= TRKSETUP_LANES; ++n) {
        const int i = n - 1;
        // Each sample field shows its lane's number.
        if (auto* p = Controls().ItemAs<CLargeField>(IDC_TRK_SAMPLE1 + i)) p->SetText(QString::number(n));
        if (QComboBox* p = Combo(IDC_TRK_COLOUR1 + i)) {
            const QSignalBlocker blocker(p);
            for (int nText : TRKSETUP_COLOUR_TEXTS) p->addItem(ToQString(ctx.GetText(nText)));
        }
        // The normal and half rotation lists of a lane get "(NA)" and every other lane's number,
        // never the lane's own number.
        for (int nId : {IDC_TRK_NORMAL1 + i, IDC_TRK_HALF1 + i}) {
            QComboBox* p = Combo(nId);
            if (!p) continue;
            const QSignalBlocker blocker(p);
            AddSorted(p, strNA);
            for (int nOther = 1; nOther <= TRKSETUP_LANES; ++nOther)
                if (nOther != n) AddSorted(p, CUtil::FormatC("%d", nOther));
        }
        // Each pass of the lane loop adds that lane's number to all four on-deck lists, so each
        // list ends up with every lane.
        for (int nId : {IDC_TRK_ONDECK1, IDC_TRK_ONDECK2, IDC_TRK_ONDECKA, IDC_TRK_ONDECKB}) {
            if (QComboBox* p = Combo(nId)) {
                const QSignalBlocker blocker(p);
                AddSorted(p, CUtil::FormatC("%d", n));
            }
        }
    }
    // Only the second on-deck list can be "-"; AddSorted places it before the digits.
    if (QComboBox* p = Combo(IDC_TRK_ONDECK2)) {
        const QSignalBlocker blocker(p);
        AddSorted(p, "-");
    }
}

// A missing control reads as an empty text or 0, so the member is overwritten with that value.
void CTrkSetupDlg::ReadControls()
{
    CTrkSetupDlgLogic& m = *m_pLogic;
    const CControlTable& c = Controls();
    auto Edit = [&c](int nId) {
        auto* p = c.ItemAs<QLineEdit>(nId);
        return p ? p->text().toStdString() : std::string();
    };
    auto Check = [&c](int nId) {
        auto* p = c.ItemAs<QCheckBox>(nId);
        return p && p->isChecked() ? 1 : 0;
    };
    // Every field is read on every call, so a handler that cares about one value still refreshes
    // all of them.
    m.m_strRacewayName = Edit(IDC_TRK_NAME);
    m.m_strSections = Edit(IDC_TRK_SECTIONS);
    m.m_strLanes = Edit(IDC_TRK_LANES);
    m.m_strOnDeck1 = ComboText(Combo(IDC_TRK_ONDECK1));
    m.m_strOnDeck2 = ComboText(Combo(IDC_TRK_ONDECK2));
    m.m_strOnDeckA = ComboText(Combo(IDC_TRK_ONDECKA));
    m.m_strOnDeckB = ComboText(Combo(IDC_TRK_ONDECKB));
    for (int i = 0; i < TRKSETUP_LANES; ++i) {
        const size_t n = static_cast<size_t>(i);
        m.m_strColourName[n] = ComboText(Combo(IDC_TRK_COLOUR1 + i));
        m.m_strNormal[n] = ComboText(Combo(IDC_TRK_NORMAL1 + i));
        m.m_strHalf[n] = ComboText(Combo(IDC_TRK_HALF1 + i));
    }
    m.m_strTrackLength = Edit(IDC_TRK_LENGTH);
    m.m_strRollTime = Edit(IDC_TRK_ROLLTIME);
    m.m_strStartLine = Edit(IDC_TRK_STARTLINE);
    m.m_nDisableRollTime = Check(IDC_TRK_DISABLE_ROLLTIME);
    m.m_nPreferNumbers = Check(IDC_TRK_PREFER_NUMBERS);
    m.m_nIndividualRelay = Check(IDC_TRK_INDIVIDUAL_RELAY);
    m.m_nReversedRelay = Check(IDC_TRK_REVERSED_RELAY);
    m.m_nReverseIR = Check(IDC_TRK_REVERSE_IR);
}

void CTrkSetupDlg::WriteControls()
{
    const CTrkSetupDlgLogic& m = *m_pLogic;
    const CControlTable& c = Controls();
    auto Edit = [&c](int nId, const std::string& strText) {
        auto* p = c.ItemAs<QLineEdit>(nId);
        // A text that is already there stays (the caret does not move).
        if (p && p->text() != ToQString(strText)) {
            const QSignalBlocker blocker(p);
            p->setText(ToQString(strText));
        }
    };
    auto Check = [&c](int nId, int nValue) {
        // setChecked does not emit clicked, so writing the roll-time box back does not run its
        // handler again.
        if (auto* p = c.ItemAs<QCheckBox>(nId)) p->setChecked(nValue != 0);
    };
    Edit(IDC_TRK_NAME, m.m_strRacewayName);
    Edit(IDC_TRK_SECTIONS, m.m_strSections);
    Edit(IDC_TRK_LANES, m.m_strLanes);
    SetComboText(Combo(IDC_TRK_ONDECK1), m.m_strOnDeck1);
    SetComboText(Combo(IDC_TRK_ONDECK2), m.m_strOnDeck2);
    SetComboText(Combo(IDC_TRK_ONDECKA), m.m_strOnDeckA);
    SetComboText(Combo(IDC_TRK_ONDECKB), m.m_strOnDeckB);
    for (int i = 0; i < TRKSETUP_LANES; ++i) {
        const size_t n = static_cast<size_t>(i);
        SetComboText(Combo(IDC_TRK_COLOUR1 + i), m.m_strColourName[n]);
        SetComboText(Combo(IDC_TRK_NORMAL1 + i), m.m_strNormal[n]);
        SetComboText(Combo(IDC_TRK_HALF1 + i), m.m_strHalf[n]);
    }
    Edit(IDC_TRK_LENGTH, m.m_strTrackLength);
    Edit(IDC_TRK_ROLLTIME, m.m_strRollTime);
    Edit(IDC_TRK_STARTLINE, m.m_strStartLine);
    Check(IDC_TRK_DISABLE_ROLLTIME, m.m_nDisableRollTime);
    Check(IDC_TRK_PREFER_NUMBERS, m.m_nPreferNumbers);
    Check(IDC_TRK_INDIVIDUAL_RELAY, m.m_nIndividualRelay);
    Check(IDC_TRK_REVERSED_RELAY, m.m_nReversedRelay);
    Check(IDC_TRK_REVERSE_IR, m.m_nReverseIR);
}

void CTrkSetupDlg::OnBnClickedOk()
{
    TRACE_ENTER();
    ReadControls();
    // Invalid data keeps the dialog open; nothing is stored and the placement is not saved.
    if (!m_pLogic->ValidateData(*this)) return;
    SaveWindowPlacement(AppContext().GetIniFileName(), TRKSETUP_PLACEMENT_SECTION);
    // The logic stores its values before the dialog closes.
    m_pLogic->StoreData();
    accept();
}

void CTrkSetupDlg::reject()
{
    // Cancel, Escape and the window's close button: the lane colours chosen
    // while the dialog was open go back.
    m_pLogic->OnCancel();
    // The logic's undo runs before the base class closes the dialog.
    CResizableDlg::reject();
}

void CTrkSetupDlg::OnEnChangeEditMaxLanes()
{
    // The typed lane count reaches the logic through the members; the logic's changes are then
    // written back.
    ReadControls();
    m_pLogic->OnEnChangeEditMaxLanes(*this);
    WriteControls();
}

void CTrkSetupDlg::OnBnClickedDoNotUseRollTime()
{
    ReadControls();
    // No WriteControls follows, so the members are not put back into the controls here.
    m_pLogic->OnBnClickedDoNotUseRollTime(*this);
}

void CTrkSetupDlg::OnDeltaposSpin2(int nDelta)
{
    ReadControls();
    // nDelta is the arrow's sign, -1 for up and +1 for down, applied to the roll time read from
    // the field.
    m_pLogic->OnDeltaposSpin2(nDelta);
    WriteControls();
}

void CTrkSetupDlg::OnRotationButton(ERotationButton eButton)
{
    ReadControls();
    m_pLogic->OnRotationButton(eButton);
    WriteControls();
}

void CTrkSetupDlg::OnReducedLanes(EReducedLanes ePreset)
{
    ReadControls();
    m_pLogic->OnReducedLanes(ePreset);
    WriteControls();
}

void CTrkSetupDlg::OnCbnSelchangeCombolanecolor(int nLane)
{
    QComboBox* p = Combo(IDC_TRK_COLOUR1 + nLane);
    // With no entry selected (index -1) nothing happens.
    if (!p || p->currentIndex() < 0) return;
    // The logic gets the selected entry's text, not the edit field's text, and the lane index.
    m_pLogic->LaneColorEditDialog(*this, p->itemText(p->currentIndex()).toStdString(), nLane);
}

void CTrkSetupDlg::SetControlState(int nId, int nCode) { CResizableDlg::SetControlState(nId, nCode); }

void CTrkSetupDlg::SetFocusTo(int nId)
{
    // A missing id does nothing.
    if (QWidget* p = GetDlgItem(nId)) p->setFocus(Qt::OtherFocusReason);
}

std::optional<long> CTrkSetupDlg::ChooseCustomColour(long nCurrent)
{
    TRACE_ENTER();
    // The stored value is handled as a COLORREF both ways; the colour dialog starts at the current
    // colour.
    const QColor chosen = QColorDialog::getColor(ColorFromRef(static_cast<COLORREF>(nCurrent)), this);
    // A cancelled colour dialog gives an invalid colour, so the caller gets no value.
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<long>(RefFromColor(chosen));
}

void CTrkSetupDlg::ShowLaneColours()
{
    // Lane i's sample field takes colour i from the shared lane colours.
    CLaneColours* pColours = CLaneColours::GetInstance();
    for (int i = 0; i < TRKSETUP_LANES; ++i) {
        if (auto* p = Controls().ItemAs<CLargeField>(IDC_TRK_SAMPLE1 + i))
            p->SetBkColor(static_cast<COLORREF>(pColours->GetColour(i)));
        // The colour list is repainted after the colours change.
        if (QComboBox* p = Combo(IDC_TRK_COLOUR1 + i)) p->update();
    }
}
