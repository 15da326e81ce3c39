/*
 * A modeless chat window that deletes itself when closed, built from a two-control table. Return
 * in the input line hands the text to the logic to send. The logic keeps the chat text and, from
 * the font's line height and the view's height, the number of lines that fit; the window
 * recomputes this on every resize after init. Closing clears the scoreboard's open flag and saves
 * the window placement that init loaded.
 */
#include "Dialogs/Link/ChatDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/Link/WEBConnectDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {
// The window size in dialog units.
constexpr int kChatWidthDlu = 220, kChatHeightDlu = 160;
}  // namespace

const std::vector<structControlDef>& ChatDlgControlTable()
{
    using K = EControlKind;
    static const std::vector<structControlDef> table = {
        {IDC_CHAT_VIEW, K::Edit, 4, 4, 212, 132, 0, "", BXS_MULTILINE | BXS_READONLY},
        {IDC_CHAT_INPUT, K::Edit, 4, 140, 212, 14, 0, "", 0},
    };
    return table;
}

CChatDlg::CChatDlg(CScoreBoardDlg* pScoreBoard, QWidget* pParent) : CResizableDlg(pParent), m_pScoreBoard(pScoreBoard)
{
    TRACE_ENTER();
    setModal(false);
    // With WA_DeleteOnClose, closing the window also frees it, so nothing else owns it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChatDlg"));
    setWindowTitle(QStringLiteral("Chat"));
    CreateControls(ChatDlgControlTable(), kChatWidthDlu, kChatHeightDlu);
    PaintLinkWindowBackground(this);
    if (auto* p = Controls().ItemAs<QLineEdit>(IDC_CHAT_INPUT)) connect(p, &QLineEdit::returnPressed, this, &CChatDlg::OnHotKey);
}

CChatDlg::~CChatDlg() { TRACE_ENTER(); }

bool CChatDlg::OnInitDialog()
{
    TRACE_ENTER();
    CResizableDlg::OnInitDialog();
    AddTableScaled();
    ShowSizeGrip(true);
    LoadWindowPlacement(g_pSettings ? g_pSettings->GetIniFile() : std::string(), "ChatDlg");
    // The flag is set only after the placement is loaded, so resizes before that do not recompute
    // the line count.
    m_bInitDone = true;
    CalculateNumberOfChatLines();
    return true;
}

void CChatDlg::CalculateNumberOfChatLines()
{
    auto* pView = Controls().ItemAs<QPlainTextEdit>(IDC_CHAT_VIEW);
    if (!pView) return;
    // The logic works out how many lines fit from the line height and the viewport height.
    m_logic.CalculateNumberOfChatLines(QFontMetrics(pView->font()).height(), pView->viewport()->height());
    ShowChatText();
}

void CChatDlg::ShowChatText()
{
    auto* pView = Controls().ItemAs<QPlainTextEdit>(IDC_CHAT_VIEW);
    if (!pView) return;
    pView->setPlainText(ToQString(m_logic.strChatText));
    // The view scrolls to the bottom so the newest line is visible.
    pView->verticalScrollBar()->setValue(pView->verticalScrollBar()->maximum());
}

void CChatDlg::RefreshChatText()
{
    if (m_logic.RefreshChatText()) ShowChatText();
}

void CChatDlg::OnHotKey()
{
    TRACE_ENTER();
    auto* pInput = Controls().ItemAs<QLineEdit>(IDC_CHAT_INPUT);
    if (!pInput) return;
    m_logic.strInput = pInput->text().toStdString();
    // The input is cleared only when the logic accepts the send; on failure the typed text stays.
    if (!m_logic.SendInput()) return;
    pInput->clear();
}

void CChatDlg::resizeEvent(QResizeEvent* pEvent)
{
    CResizableDlg::resizeEvent(pEvent);
    if (m_bInitDone) CalculateNumberOfChatLines();
}

void CChatDlg::keyPressEvent(QKeyEvent* pEvent)
{
    // Enter is the input line's; it never closes the window.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        pEvent->accept();
        return;
    }
    CResizableDlg::keyPressEvent(pEvent);
}

void CChatDlg::reject()
{
    TRACE_ENTER();
    // Because the scoreboard pointer is a QPointer, it reads null if the scoreboard has already
    // gone, and the flag is then left alone.
    if (m_pScoreBoard) m_pScoreBoard->m_bChatWindowOpen = false;
    SaveWindowPlacement(g_pSettings ? g_pSettings->GetIniFile() : std::string(), "ChatDlg");
    CResizableDlg::reject();
}
