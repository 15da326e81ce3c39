/*
 * Wires the correction window's lane fields to its logic and keeps the window clear of the main
 * window's lanes. The constructor connects the plus, minus, reset and stop-and-go field of every
 * lane slot to CCorrectionDlgLogic::OnClicked, passing that field's own id. It also registers the
 * dialog with the hot-key filter, and the destructor removes it again. PlaceOffLanes sets the
 * frame's position through CorrectionDlgPlacement, and changeEvent tells the logic whether hot
 * keys apply.
 */
#include "Dialogs/RaceDay/CorrectionDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/MainWindow/HotKeyFilter.h"
#include "Include/LargeField.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {
// Turns a QRect into structRect's edge form, with right and bottom one past the last pixel: a 100
// x 50 rectangle at (10, 20) gives right 110 and bottom 70.
structRect R(const QRect& rc) { return {rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()}; }
}  // namespace

CCorrectionDlg::CCorrectionDlg(CBrexovantDlgLogic& main, CMainDlgCommands& commands, CQtHotKeyFilter* pHotKeys,
                               QWidget* pParent)
    : CTemplateDlg(CorrectionDlgTemplate(), pParent), m_logic(m_view, main, commands), m_pHotKeys(pHotKeys)
{
    // Ids of one kind are consecutive across lanes, so lane i's field is the first id plus i; ids
    // the template lacks are skipped.
    for (int nFirst : {IDC_CORRECTION_PLUS1, IDC_CORRECTION_MINUS1, IDC_CORRECTION_RESET1, IDC_CORRECTION_SNG1})
        for (int i = 0; i < CORRECTION_LANES; ++i)
            if (auto* pField = Controls().ItemAs<CLargeField>(nFirst + i))
                connect(pField, &CLargeField::clicked, this, [this, nId = nFirst + i] { m_logic.OnClicked(nId); });
    if (m_pHotKeys) m_pHotKeys->AddOwner(this);
}

CCorrectionDlg::~CCorrectionDlg()
{
    if (m_pHotKeys) m_pHotKeys->RemoveOwner(this);
}

void CCorrectionDlg::PlaceOffLanes(const QRect& rcRows, const QRect& rcCounters)
{
    // With no parent the primary screen is used; with no screen or an empty lane-row rectangle the
    // window is left where it is.
    QScreen* pScreen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!pScreen || rcRows.isEmpty()) return;
    // The window's frame is the one the main window has.
    const QSize sizeWindow = size().grownBy(ReckonedFrameMargins(this));
    // The outer frame size is passed, not the client size, so that the whole frame is placed on
    // the screen's available area.
    const structRect rc = CorrectionDlgPlacement(R(pScreen->availableGeometry()), R(rcRows), R(rcCounters),
                                                 sizeWindow.width(), sizeWindow.height());
    move(rc.left, rc.top);  // the frame's corner
}

bool CCorrectionDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_logic.InitDialog();
    return false;
}

void CCorrectionDlg::changeEvent(QEvent* pEvent)
{
    CTemplateDlg::changeEvent(pEvent);
    // Only activation and window-state changes are handled, because minimising changes the state
    // even when activation does not. Without a filter, the dialog's own active-and-not-minimised
    // state decides.
    if (pEvent->type() != QEvent::ActivationChange && pEvent->type() != QEvent::WindowStateChange) return;
    // The main window is an owner too: the keys stay while either is active.
    m_logic.OnActivation(m_pHotKeys ? m_pHotKeys->IsOwnerActive() : isActiveWindow() && !isMinimized());
}
