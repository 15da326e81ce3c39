/*
 * Builds the link's connection window from a control table and wires each control to its Qt-free
 * logic object, which in turn drives the window through the view methods below. The constructor
 * creates the controls and connects their signals. OnInitDialog then styles the buttons, sets tool
 * tips, fills the coordination list, restores the placement, lets the logic load its state and
 * selects the stored mode. UpdateData copies values between the edits and the logic's strings in
 * either direction. The number of log lines that fit is counted again on every later resize, and
 * closing saves the placement and clears the scoreboard's open flag.
 */
#include "Dialogs/Link/WEBConnectDlg.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/BxColor.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/QtString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// Size of the window in dialog units, handed to CreateControls.
constexpr int kConnectWidthDlu = 330, kConnectHeightDlu = 300;

// Texts from peers are never read as rich text.
void MakeLabelsPlain(QWidget* pDlg)
{
    // Only labels that already exist are changed, so this must run after the controls are created.
    // Markup in a peer's text then shows as literal characters.
    for (QLabel* p : pDlg->findChildren<QLabel*>()) p->setTextFormat(Qt::PlainText);
}

// Radio ids in the order of the logic's nConnectionType values 0 to 3. UpdateData maps between the
// index and the button in both directions.
constexpr int kRoleIds[4] = {IDC_WC_RADIO_NOCONNECT, IDC_WC_RADIO_AUTO, IDC_WC_RADIO_SERVER, IDC_WC_RADIO_CLIENT};

}  // namespace

void PaintLinkWindowBackground(QWidget* pDlg)
{
    QPalette pal = pDlg->palette();
    pal.setColor(QPalette::Window, QColor(204, 229, 255));
    pDlg->setPalette(pal);
    // Without auto-fill, the palette's window colour is not painted behind the widget.
    pDlg->setAutoFillBackground(true);
}

const std::vector<structControlDef>& WEBConnectDlgControlTable()
{
    using K = EControlKind;
    // Built once on first call; positions and sizes lie within the 330 by 300 window. The password
    // edit masks its input, and the mode text and the log are read-only multi-line edits.
    static const std::vector<structControlDef> table = {
        {IDC_WC_GROUP_ROLE, K::GroupBox, 7, 4, 156, 96, 65, nullptr, 0},
        {IDC_WC_RADIO_NOCONNECT, K::RadioButton, 13, 16, 146, 11, 281, nullptr, 0},
        {IDC_WC_RADIO_AUTO, K::RadioButton, 13, 29, 146, 11, 723, nullptr, 0},
        {IDC_WC_RADIO_SERVER, K::RadioButton, 13, 42, 146, 11, 282, nullptr, 0},
        {IDC_WC_RADIO_CLIENT, K::RadioButton, 13, 55, 146, 11, 283, nullptr, 0},
        {IDC_WC_SERVERNAME, K::Edit, 23, 69, 136, 13, 0, "", 0},
        {IDC_WC_PORT_LABEL, K::Label, 13, 87, 60, 9, 144, nullptr, 0},
        {IDC_WC_PORT, K::Edit, 75, 85, 50, 13, 0, "", 0},
        {IDC_WC_PASSWORD_LABEL, K::Label, 7, 106, 66, 9, 280, nullptr, 0},
        {IDC_WC_PASSWORD, K::Edit, 75, 104, 88, 13, 0, "", BXS_PASSWORD},
        {IDC_WC_MODE_LABEL, K::Label, 7, 122, 140, 9, 722, nullptr, 0},
        {IDC_WC_MODE, K::ComboBox, 7, 133, 140, 80, 0, nullptr, 0},
        {IDC_WC_MODE_HELP, K::ColorButton, 149, 133, 14, 13, 0, "?", 0},
        {IDC_WC_MODE_TEXT, K::Edit, 7, 149, 156, 42, 0, "", BXS_MULTILINE | BXS_READONLY},
        {IDC_WC_TRACKNUMBER_LABEL, K::Label, 7, 196, 90, 9, 634, nullptr, 0},
        {IDC_WC_TRACKNUMBER, K::Edit, 99, 194, 30, 13, 0, "", 0},
        {IDC_WC_CONVERT, K::CheckBox, 171, 7, 150, 11, 746, nullptr, 0},
        {IDC_WC_CONVERT_NOTE, K::Label, 183, 19, 138, 9, 748, nullptr, 0},
        {IDC_WC_GROUP_HANDICAP, K::GroupBox, 171, 31, 152, 100, 285, nullptr, 0},
        {IDC_WC_LAPS_LABEL, K::Label, 177, 45, 50, 9, 286, nullptr, 0},
        {IDC_WC_LAPS, K::Edit, 229, 43, 40, 13, 0, "", 0},
        {IDC_WC_MINUTES_LABEL, K::Label, 177, 61, 50, 9, 287, nullptr, 0},
        {IDC_WC_MINUTES, K::Edit, 229, 59, 40, 13, 0, "", 0},
        {IDC_WC_CALC, K::ColorButton, 275, 51, 40, 14, 288, nullptr, 0},
        {IDC_WC_LAPTIME_LABEL, K::Label, 177, 81, 50, 9, 0, "LapTime", 0},
        {IDC_WC_LAPTIME, K::Edit, 229, 79, 40, 13, 0, "", 0},
        {IDC_WC_CALC_LAPTIME, K::ColorButton, 275, 78, 40, 14, 288, nullptr, 0},
        {IDC_WC_FACTOR_LABEL, K::Label, 177, 107, 50, 9, 289, nullptr, 0},
        {IDC_WC_FACTOR, K::Edit, 229, 105, 40, 13, 0, "", 0},
        {IDC_WC_COMPUTER, K::Label, 171, 138, 152, 26, 0, "", BXS_MULTILINE},
        {IDC_WC_CONNECTING, K::Label, 171, 170, 152, 24, 0, "", BXS_MULTILINE | BXS_CENTER | BXS_BOLD},
        {IDC_WC_LOG_LABEL, K::Label, 7, 212, 100, 9, 67, nullptr, 0},
        {IDC_WC_LOG, K::Edit, 7, 222, 316, 52, 0, "", BXS_MULTILINE | BXS_READONLY},
        {IDC_WC_CLEAR, K::ColorButton, 7, 280, 50, 14, 254, nullptr, 0},
        {IDC_WC_PING, K::ColorButton, 63, 280, 50, 14, 647, nullptr, 0},
        {IDC_WC_STATUS, K::ColorButton, 119, 280, 50, 14, 652, nullptr, 0},
        {IDC_WC_HELP, K::ColorButton, 273, 280, 50, 14, 4, nullptr, 0},
    };
    return table;
}

// ---------------------------------------------------------------- connection window

CWEBConnectDlg::CWEBConnectDlg(CScoreBoardDlg* pScoreBoard, IWEBConnectLink* pLink, QWidget* pParent)
    : CResizableDlg(pParent), m_pScoreBoard(pScoreBoard), m_logic(pLink)
{
    TRACE_ENTER();
    // Modeless and deleted on close, so any holder of this window must use a guarded pointer such
    // as QPointer.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WEBConnectDlg"));
    // The steps that follow find controls by id, so the controls must be created first.
    CreateControls(WEBConnectDlgControlTable(), kConnectWidthDlu, kConnectHeightDlu);
    MakeLabelsPlain(this);
    PaintLinkWindowBackground(this);
    // The view is set before any signal is connected, so no click can reach a logic that has no
    // view.
    m_logic.SetView(this);

    // Connects a button's click to a logic member. An id whose control is missing or is not a
    // button is skipped.
    auto onClick = [this](int nId, void (CWEBConnectDlgLogic::*pfn)()) {
        if (auto* p = qobject_cast<QAbstractButton*>(GetDlgItem(nId)))
            connect(p, &QAbstractButton::clicked, this, [this, pfn]() { (m_logic.*pfn)(); });
    };
    onClick(IDC_WC_RADIO_NOCONNECT, &CWEBConnectDlgLogic::OnBnClickedRadioNoConnect);
    onClick(IDC_WC_RADIO_AUTO, &CWEBConnectDlgLogic::OnBnClickedRadioAutoConnect);
    onClick(IDC_WC_RADIO_SERVER, &CWEBConnectDlgLogic::OnBnClickedRadioServerConnect);
    onClick(IDC_WC_RADIO_CLIENT, &CWEBConnectDlgLogic::OnBnClickedRadioClientConnect);
    onClick(IDC_WC_CONVERT, &CWEBConnectDlgLogic::OnBnClickedConvertToPoints);
    onClick(IDC_WC_CALC, &CWEBConnectDlgLogic::OnBnClickedButtonhandicapcalc);
    onClick(IDC_WC_CALC_LAPTIME, &CWEBConnectDlgLogic::OnBnClickedButtonhandicapcalcLapTime);
    onClick(IDC_WC_CLEAR, &CWEBConnectDlgLogic::OnBnClickedButtonClearLog);
    onClick(IDC_WC_PING, &CWEBConnectDlgLogic::OnBnClickedButtonPing);
    onClick(IDC_WC_STATUS, &CWEBConnectDlgLogic::OnBnClickedButtonStatus);
    onClick(IDC_WC_HELP, &CWEBConnectDlgLogic::OnBnClickedButtonhelp);
    onClick(IDC_WC_MODE_HELP, &CWEBConnectDlgLogic::OnBnClickedButtonhelpAsOneTrack);
    // activated is emitted only on a user's choice, so the setCurrentIndex in OnInitDialog does
    // not call the handler.
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_WC_MODE))
        connect(p, QOverload<int>::of(&QComboBox::activated), this,
                [this](int n) { m_logic.OnCbnSelchangeComboCoordinationMode(n); });
    // No button is the default: Enter acts on none of them.
    for (QPushButton* p : findChildren<QPushButton*>()) {
        // A focused auto-default button would otherwise take Enter inside a dialog.
        p->setAutoDefault(false);
        p->setDefault(false);
    }
}

CWEBConnectDlg::~CWEBConnectDlg() { TRACE_ENTER(); }

bool CWEBConnectDlg::OnInitDialog()
{
    TRACE_ENTER();
    // The base set-up runs before the controls are scaled and styled.
    CResizableDlg::OnInitDialog();
    AddTableScaled();
    ShowSizeGrip(true);
    setWindowTitle(ToQString(CWEBConnectDlgLogic::WindowTitle()));
    if (auto* p = Controls().ItemAs<CColorButton>(IDC_WC_CLEAR)) p->SetColor(RGB(0, 0, 0), RGB(255, 204, 204));
    for (int nId : {IDC_WC_HELP, IDC_WC_MODE_HELP})
        if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(RGB(0, 0, 0), RGB(255, 255, 204));
    // Tool tips.
    const std::pair<int, int> tips[] = {
        {IDC_WC_PORT, 461},        {IDC_WC_PASSWORD, 462}, {IDC_WC_CONVERT, 747},    {IDC_WC_RADIO_NOCONNECT, 464},
        {IDC_WC_RADIO_AUTO, 724},  {IDC_WC_RADIO_SERVER, 465}, {IDC_WC_RADIO_CLIENT, 466}, {IDC_WC_SERVERNAME, 467},
        {IDC_WC_LAPS, 468},        {IDC_WC_MINUTES, 469},  {IDC_WC_LAPTIME, 646},    {IDC_WC_FACTOR, 470},
        {IDC_WC_TRACKNUMBER, 635},
    };
    for (const auto& [nId, nText] : tips)
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(ToQString(CDictionary::GetInstance()->Get(nText)));
    // Resizes before this point are ignored; from here on each resize counts the log lines again.
    m_bInitDone = true;
    // The log viewport gets its real size only at the first layout, so its own resizes are watched
    // as well.
    if (auto* p = Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG)) p->viewport()->installEventFilter(this);
    CalculateNumberOfLogLines();
    // The coordination list and the explanation of the stored mode.
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_WC_MODE)) {
        // Without an engine the debug entries are left out.
        for (const std::string& str : CWEBConnectDlgLogic::CoordinationEntries(g_pEngine && g_pEngine->bDebugLayout))
            p->addItem(ToQString(str));
    }
    if (auto* p = Controls().ItemAs<QLabel>(IDC_WC_COMPUTER)) p->setText(ToQString(CWEBConnectDlgLogic::ComputerLine()));
    // With no settings an empty file name is passed.
    LoadWindowPlacement(g_pSettings ? g_pSettings->GetIniFile() : std::string(), "WEBConnectDlg");
    // The logic loads its state only after the list is filled, so the mode it loads can be
    // selected next.
    m_logic.OnInitDialog();
    // A stored mode at or past the end of the list leaves nothing selected (-1).
    if (auto* p = Controls().ItemAs<QComboBox>(IDC_WC_MODE)) p->setCurrentIndex(m_logic.nCoordinationMode < p->count() ? m_logic.nCoordinationMode : -1);
    SetCaption(IDC_WC_MODE_TEXT, CWEBConnectDlgLogic::ExplainRaceCoordinationMode(m_logic.nCoordinationMode));
    return true;
}

void CWEBConnectDlg::CalculateNumberOfLogLines()
{
    auto* pLog = Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG);
    if (!pLog) return;
    // The logic works out the number of lines from the font's line height and the viewport's
    // height, both in pixels.
    m_logic.CalculateNumberOfLogLines(QFontMetrics(pLog->font()).height(), pLog->viewport()->height());
}

void CWEBConnectDlg::resizeEvent(QResizeEvent* pEvent)
{
    CResizableDlg::resizeEvent(pEvent);
    if (m_bInitDone) CalculateNumberOfLogLines();
}

bool CWEBConnectDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (m_bInitDone && pEvent->type() == QEvent::Resize) {
        auto* pLog = Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG);
        // Only the log viewport's resizes trigger a count; every event still goes on to the base
        // filter.
        if (pLog && pWatched == pLog->viewport()) CalculateNumberOfLogLines();
    }
    return CResizableDlg::eventFilter(pWatched, pEvent);
}

void CWEBConnectDlg::keyPressEvent(QKeyEvent* pEvent)
{
    // Enter neither closes the window nor presses a button.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        // Accepting the key stops it here, so QDialog never treats it as pressing a default button
        // or accepting the window.
        pEvent->accept();
        return;
    }
    CResizableDlg::keyPressEvent(pEvent);
}

void CWEBConnectDlg::reject()
{
    TRACE_ENTER();
    // The logic cancels first, then the placement is saved and the board's flag cleared, and only
    // after that does the window close.
    m_logic.OnCancel();
    SaveWindowPlacement(g_pSettings ? g_pSettings->GetIniFile() : std::string(), "WebConnectDlg");
    // The guarded pointer is null once the board is gone, and the flag is then skipped.
    if (m_pScoreBoard) m_pScoreBoard->m_bConnectWindowOpen = false;
    CResizableDlg::reject();
}

void CWEBConnectDlg::UpdateData(bool bSave)
{
    // bSave true copies the controls into the logic; false copies the logic into the controls.
    auto edit = [this](int nId) { return Controls().ItemAs<QLineEdit>(nId); };
    struct structBinding
    {
        int nId;
        std::string* pstr;
    } bindings[] = {
        {IDC_WC_PORT, &m_logic.strPort},         {IDC_WC_SERVERNAME, &m_logic.strServerName},
        {IDC_WC_PASSWORD, &m_logic.strPassword}, {IDC_WC_LAPS, &m_logic.strLaps},
        {IDC_WC_MINUTES, &m_logic.strMinutes},   {IDC_WC_LAPTIME, &m_logic.strLapTime},
        {IDC_WC_FACTOR, &m_logic.strPointFactor}, {IDC_WC_TRACKNUMBER, &m_logic.strTrackNumber},
    };
    auto* pLog = Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG);
    auto* pConvert = Controls().ItemAs<QCheckBox>(IDC_WC_CONVERT);
    if (bSave) {
        for (const auto& b : bindings)
            if (QLineEdit* p = edit(b.nId)) *b.pstr = p->text().toStdString();
        // The checked radio's index becomes the connection type; if none is checked, the old value
        // is kept.
        for (int i = 0; i < 4; ++i)
            if (auto* p = Controls().ItemAs<QRadioButton>(kRoleIds[i]); p && p->isChecked()) m_logic.nConnectionType = i;
        if (pConvert) m_logic.bConvertToPoints = pConvert->isChecked();
        return;
    }
    for (const auto& b : bindings)
        if (QLineEdit* p = edit(b.nId); p && p->text().toStdString() != *b.pstr) p->setText(ToQString(*b.pstr));
    // Masking keeps the index within the four ids; for example, 5 selects index 1, the auto radio.
    if (auto* p = Controls().ItemAs<QRadioButton>(kRoleIds[m_logic.nConnectionType & 3])) p->setChecked(true);
    if (pConvert) pConvert->setChecked(m_logic.bConvertToPoints);
    // The log is replaced and scrolled only when its text changed, so an unchanged log keeps the
    // user's scroll position.
    if (pLog && pLog->toPlainText().toStdString() != m_logic.strLog) {
        pLog->setPlainText(ToQString(m_logic.strLog));
        ScrollLogToEnd();
    }
}

void CWEBConnectDlg::SetControlState(int nId, int nCode) { CResizableDlg::SetControlState(nId, nCode); }

void CWEBConnectDlg::SetCaption(int nId, const std::string& strText)
{
    // Plain-text edits take the text directly; any other control gets it through the control set's
    // caption.
    if (auto* p = Controls().ItemAs<QPlainTextEdit>(nId)) p->setPlainText(ToQString(strText));
    else Controls().SetCaption(nId, ToQString(strText));
}

void CWEBConnectDlg::ShowMessage(const std::string& strText)
{
    // The message is shown as plain text, and exec blocks until OK is pressed.
    QMessageBox box(QMessageBox::Information, windowTitle(), ToQString(strText), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CWEBConnectDlg::SetFocusTo(int nId)
{
    // The window comes back to the front after a message, with the field
    // ready for typing.
    QWidget* p = GetDlgItem(nId);
    if (!p) return;
    raise();
    activateWindow();
    // The window is raised and activated before focus is set, because a field in an inactive
    // window does not take the keyboard.
    p->setFocus(Qt::OtherFocusReason);
}

void CWEBConnectDlg::EnableWindow(bool bEnable)
{
    // The controls keep their own states underneath.
    setEnabled(bEnable);
}

void CWEBConnectDlg::SetConnectingNotice(const std::string& strText) { Controls().SetCaption(IDC_WC_CONNECTING, ToQString(strText)); }

void CWEBConnectDlg::ScrollLogToEnd()
{
    // Moves the scroll bar to its maximum, which brings the newest line into view.
    if (auto* p = Controls().ItemAs<QPlainTextEdit>(IDC_WC_LOG)) p->verticalScrollBar()->setValue(p->verticalScrollBar()->maximum());
}

void CWEBConnectDlg::OpenInBrowser(const std::string& strPath) { CExternalProgram::GetInstance()->OpenInBrowser(strPath); }
