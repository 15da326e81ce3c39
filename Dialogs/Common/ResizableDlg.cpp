/*
 * A resizable dialog built from a control table. Each anchored control either keeps its margins to
 * the client edges or scales with the dialog and its font, and resizeEvent places every anchor
 * again. Window sizes and placements include the window manager's frame, which Qt reports only
 * once a window is framed. ReckonedFrameMargins supplies the frame known so far through
 * FrameReckoning, and after a placement a timer watches for the real frame to correct one made
 * with a guessed frame. OnInitDialog must run before the track sizes take effect. Placement is
 * stored in the placement store or in a profile entry, the latter written on destruction.
 */
#include "Dialogs/Common/ResizableDlg.h"

#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Common/ExtendedComboBox.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Logic/Common/FrameReckoning.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Platform/Files/IniFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {
// How often and how long a placed window looks for its own frame.
constexpr int kFrameWatchMs = 20;
// At 20 ms a tick, 150 ticks give about three seconds of polling before the watch gives up.
constexpr int kFrameWatchTicks = 150;
}  // namespace

namespace {
// A maximised or full-screen window is framed otherwise (the window manager
// drops its borders): its frame is its own, not one another window gets.
bool HasPlainFrame(const QWidget* pWindow)
{
    return !(pWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}
}  // namespace

QMargins ReckonedFrameMargins(const QWidget* pWindow)
{
    structFrameMargins own;
    bool bOwnKnown = false;
    // A window system that tells the frame before the window is shown (or a
    // window framed before and shown again) gives the window's own.
    if (pWindow) {
        if (QWindow* pHandle = pWindow->windowHandle()) {
            // Non-null margins from the window's own handle are its frame, and a plain-framed
            // window's frame is also learned for later windows.
            const QMargins frame = pHandle->frameMargins();
            if (!frame.isNull()) {
                own = {frame.left(), frame.top(), frame.right(), frame.bottom()};
                bOwnKnown = true;
                if (HasPlainFrame(pWindow)) FrameReckoning().Learn(own);
            }
        }
    }
    if (!bOwnKnown && !FrameReckoning().HasLearned()) {
        // Nothing learned yet: a shown window of the program that the window
        // manager has framed tells the frame it draws.
        for (QWidget* pOther : QApplication::topLevelWidgets()) {
            if (pOther == pWindow || !pOther->isVisible() || !pOther->windowHandle() || !HasPlainFrame(pOther))
                continue;
            const QMargins other = pOther->windowHandle()->frameMargins();
            if (other.isNull()) continue;
            FrameReckoning().Learn({other.left(), other.top(), other.right(), other.bottom()});
            // One framed window is enough; the first one found is learned.
            break;
        }
    }
    // FrameReckoning gets the own frame and whether it is known, and decides the margins returned.
    const structFrameMargins f = FrameReckoning().For(bOwnKnown, own);
    return QMargins(f.left, f.top, f.right, f.bottom);
}

CResizableDlg::CResizableDlg(QWidget* pParent) : QDialog(pParent)
{
    TRACE_ENTER();
    // The grip is our own, in the corner of the client area.
    setSizeGripEnabled(false);
    // The grip is a square child, as wide as a scroll bar, kept in the bottom-right corner of the
    // client area by PlaceGrip.
    m_pGrip = new QSizeGrip(this);
    int nExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_pGrip->resize(nExtent, nExtent);
    // The watch starts only from ApplyPlacement or showEvent, after a placement.
    m_pFrameWatch = new QTimer(this);
    m_pFrameWatch->setInterval(kFrameWatchMs);
    connect(m_pFrameWatch, &QTimer::timeout, this, &CResizableDlg::OnFrameWatch);
}

CResizableDlg::~CResizableDlg()
{
    // With profile placement enabled, the current placement is written as the dialog is destroyed.
    if (m_bProfilePlacement)
        WritePrivateProfileString(m_strProfileSection, m_strProfileEntry, FormatProfilePlacement(CurrentPlacement()),
                                  AppContext().GetIniFileName());
}

CListCtrlEx* CResizableDlg::CreateControlsWithReportList(std::vector<structControlDef> arrTable, int nWidthDlu,
                                                        int nHeightDlu, const char* pszListName)
{
    // The first row (the table must not be empty) describes the report list. It is taken out so
    // CreateControls builds only the rest, and the list is made in that row's rectangle.
    const structControlDef listRow = arrTable.front();
    arrTable.erase(arrTable.begin());
    CreateControls(arrTable, nWidthDlu, nHeightDlu);
    auto* pList = new CListCtrlEx(this);
    pList->setObjectName(QString::fromLatin1(pszListName));
    pList->setGeometry(Controls().MapRect(listRow.x, listRow.y, listRow.cx, listRow.cy));
    // Lowered, so the other controls stay above the list where they overlap.
    pList->lower();
    return pList;
}

void CResizableDlg::SetUpReportListLayout(CListCtrlEx* pList)
{
    pList->SetGridLines(true);
    pList->SetFullRowSelect(true);
    // The list stretches with both corners, then the table's own anchors are added.
    AddAnchorInternal(pList, TOP_LEFT, BOTTOM_RIGHT);
    AddTableAnchors();
    ShowSizeGrip(true);
}

void CResizableDlg::CreateControls(const std::vector<structControlDef>& arrTable, int nWidthDlu, int nHeightDlu,
                                   const QFont& font)
{
    TRACE_ENTER();
    m_controls.Build(this, arrTable, font);
    // The client size is the template size in dialog units, mapped through the control table.
    QRect rc = m_controls.MapRect(0, 0, nWidthDlu, nHeightDlu);
    resize(rc.width(), rc.height());
    // The grip is raised above the newly built controls.
    m_pGrip->raise();
}

bool CResizableDlg::OnInitDialog()
{
    TRACE_ENTER();
    winId();  // the native window exists from here on, so its frame is known
    PlaceGrip();
    QMargins frame = ReckonedFrameMargins(this);
    int nWindowWidth = width() + frame.left() + frame.right();
    int nWindowHeight = height() + frame.top() + frame.bottom();
    // The minimum track size covers the window with its frame as reckoned now; ApplyTrackSizes
    // takes the frame off again.
    m_sizeMinTrack = QSize(::MinTrackSize(nWindowWidth), ::MinTrackSize(nWindowHeight));
    // The size and font height here are the reference that ComputeScaleFactors scales from.
    m_dRefWidth = width();
    m_dRefHeight = height();
    m_fontRef = font();
    // A font set in points has no pixel size, so its actual pixel size is read from QFontInfo.
    m_nRefFontHeight = m_fontRef.pixelSize() > 0 ? m_fontRef.pixelSize() : QFontInfo(m_fontRef).pixelSize();
    m_bInitDone = true;
    ApplyTrackSizes();
    return true;
}

void CResizableDlg::ApplyTrackSizes()
{
    // Before OnInitDialog there is no track size to apply.
    if (!m_bInitDone) return;
    QMargins frame = ReckonedFrameMargins(this);
    int nFrameW = frame.left() + frame.right();
    int nFrameH = frame.top() + frame.bottom();
    // Track sizes include the frame, while the widget limits are client sizes. E.g. a 400-pixel
    // minimum width with 4 pixels of side frame gives 396; the minimum is never below 0 and the
    // maximum never below 1.
    if (m_bUseMinTrack)
        setMinimumSize(std::max(0, m_sizeMinTrack.width() - nFrameW), std::max(0, m_sizeMinTrack.height() - nFrameH));
    else
        setMinimumSize(0, 0);
    if (m_bUseMaxTrack)
        setMaximumSize(std::max(1, m_sizeMaxTrack.width() - nFrameW), std::max(1, m_sizeMaxTrack.height() - nFrameH));
    else
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void CResizableDlg::SetMinSize(const QSize& size)
{
    m_sizeMinTrack = size;
    m_bUseMinTrack = true;
    ApplyTrackSizes();
}
void CResizableDlg::SetMaxSize(const QSize& size)
{
    m_sizeMaxTrack = size;
    m_bUseMaxTrack = true;
    ApplyTrackSizes();
}
void CResizableDlg::SetMaxRect(const QRect& rc)
{
    // Qt places maximised windows itself; the rectangle is kept for callers.
    m_rcMax = rc;
    m_bUseMaxRect = true;
}
void CResizableDlg::UseMinTrack(bool b)
{
    m_bUseMinTrack = b;
    ApplyTrackSizes();
}
void CResizableDlg::UseMaxTrack(bool b)
{
    m_bUseMaxTrack = b;
    ApplyTrackSizes();
}
void CResizableDlg::UseMaxRect(bool b) { m_bUseMaxRect = b; }

void CResizableDlg::AddAnchorInternal(QWidget* pControl, structAnchorPoint tl, structAnchorPoint br,
                                      CExtendedComboBox* pCombo, bool bComboItemHeightFollows)
{
    TRACE_ENTER();
    BX_ASSERT(pControl != nullptr, "Invalid parm test-1");
    BX_ASSERT(pControl->parentWidget() == this, "Invalid parm test-2");
    BX_ASSERT(!(tl == NOANCHOR), "Invalid parm test-3");
    auto pAnchor = std::make_unique<structAnchor>();
    pAnchor->pControl = pControl;
    // List widgets are marked for horizontal scroll adjustment.
    pAnchor->bAdjustHScroll = qobject_cast<QListWidget*>(pControl) != nullptr;
    pAnchor->pCombo = pCombo;
    pAnchor->bComboItemHeightFollows = bComboItemHeightFollows;
    QRect rc = pControl->geometry();
    structRect rcControl{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
    // Margins are taken against the client area at the moment of adding, so anchors are added once
    // the controls and the dialog have their sizes.
    pAnchor->margins = MakeAnchorMargins(structRect{0, 0, width(), height()}, rcControl, tl, br);
    m_arrAnchors.push_back(std::move(pAnchor));
}

void CResizableDlg::AddTableAnchors()
{
    TRACE_ENTER();
    for (const structControlDef& def : m_controls.Rows()) {
        // Rows with no anchor or no control id are skipped.
        if (def.tl == NOANCHOR || def.nId == 0) continue;
        QWidget* pControl = m_controls.Item(def.nId);
        auto* pCombo = qobject_cast<CExtendedComboBox*>(pControl);
        AddAnchorInternal(pControl, def.tl, def.br, pCombo, pCombo != nullptr);
    }
}

void CResizableDlg::AddTableScaled()
{
    TRACE_ENTER();
    for (const structControlDef& def : m_controls.Rows()) {
        if (def.nId == 0) continue;
        QWidget* pControl = m_controls.Item(def.nId);
        auto* pCombo = qobject_cast<CExtendedComboBox*>(pControl);
        AddAnchorInternal(pControl, SCALE, NOANCHOR, pCombo, pCombo != nullptr);
    }
}

void CResizableDlg::RemoveAnchor(int nId)
{
    TRACE_ENTER();
    std::erase_if(m_arrAnchors, [nId](const std::unique_ptr<structAnchor>& p) {
        // Anchors whose control is gone are dropped as well.
        return !p->pControl || ControlId(p->pControl) == nId;
    });
}

void CResizableDlg::AdjustAnchor(int nId, int dl, int dt, int dr, int db)
{
    TRACE_ENTER();
    // For an unknown id nothing changes and nothing is arranged.
    if (!m_controls.Item(nId)) return;
    for (auto& pAnchor : m_arrAnchors) {
        if (!pAnchor->pControl || ControlId(pAnchor->pControl) != nId) continue;
        pAnchor->margins.nMarginLeft += dl;
        pAnchor->margins.nMarginTop += dt;
        pAnchor->margins.nMarginRight += dr;
        pAnchor->margins.nMarginBottom += db;
    }
    ArrangeControls();
}

void CResizableDlg::ResetScaleReference()
{
    m_dRefWidth = width();
    m_dRefHeight = height();
}

void CResizableDlg::ArrangeControls()
{
    TRACE_ENTER();
    const int W = width();
    const int H = height();
    structScaleFactors factors = ComputeScaleFactors(W, H, m_dRefWidth, m_dRefHeight, m_nRefFontHeight);
    bool bScaledSeen = false;
    for (auto& pAnchor : m_arrAnchors) {
        QWidget* pControl = pAnchor->pControl;
        if (!pControl) continue;
        structRect rcNew;
        if (pAnchor->margins.bScaled) {
            bScaledSeen = true;
            rcNew = ArrangeScaled(pAnchor->margins, factors);
            if (pAnchor->pCombo && pAnchor->bComboItemHeightFollows) pAnchor->pCombo->SetItemHeightScale(factors.s);
            // Every scaled control takes the dialog font at the scaled height.
            QFont font = pControl->font();
            // The font is set only when its pixel size changes, so a resize that keeps the font
            // height leaves the fonts alone.
            if (factors.nFontHeight > 0 && font.pixelSize() != factors.nFontHeight) {
                font.setPixelSize(factors.nFontHeight);
                pControl->setFont(font);
            }
        } else {
            rcNew = ArrangeAnchored(pAnchor->margins, W, H);
        }
        QRect rc(rcNew.left, rcNew.top, rcNew.Width(), rcNew.Height());
        // Geometry is set only when it differs, sparing needless move and resize events.
        if (rc != pControl->geometry()) pControl->setGeometry(rc);
    }
    PlaceGrip();
    // A layout with scaled controls repaints the whole dialog.
    if (bScaledSeen) update();
}

void CResizableDlg::ShowSizeGrip(bool bShow)
{
    if (bShow == m_bShowGrip) return;
    m_bShowGrip = bShow;
    PlaceGrip();
}

void CResizableDlg::PlaceGrip()
{
    QSize size = m_pGrip->size();
    m_pGrip->move(width() - size.width(), height() - size.height());
    // The grip shows only when enabled and the dialog is not maximised.
    m_pGrip->setVisible(m_bShowGrip && !isMaximized());
    m_pGrip->raise();
}

void CResizableDlg::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    ArrangeControls();
}

// ------------------------------------------------------------ placement

std::vector<structRect> CResizableDlg::Monitors()
{
    std::vector<structRect> arrMonitors;
    for (QScreen* pScreen : QGuiApplication::screens()) {
        QRect rc = pScreen->geometry();
        // The full screen geometry, with right and bottom as edges.
        arrMonitors.push_back({rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()});
    }
    return arrMonitors;
}

structWindowPlacement CResizableDlg::CurrentPlacement() const
{
    structWindowPlacement p;
    p.nShow = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    QMargins frame = ReckonedFrameMargins(this);
    // A maximised or minimised window reports the normal geometry it returns to.
    QRect rcClient = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        // Not shown yet: the template placement, centred on the parent's
        // screen (or the primary one).
        QScreen* pScreen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (pScreen) {
            QRect rcScreen = pScreen->availableGeometry();
            rcClient.moveCenter(rcScreen.center());
        }
    }
    // The placement rectangle is the outer window: client plus reckoned frame.
    QRect rc = rcClient.marginsAdded(frame);
    p.rcNormal = {rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
    return p;
}

void CResizableDlg::LoadWindowPlacement(const std::string& strFile, const std::string& strSection)
{
    TRACE_ENTER();
    // Forces the native window, so its frame can be read before placing.
    winId();
    structWindowPlacement current = CurrentPlacement();
    structWindowPlacement stored = ReadWindowPlacement(PlacementStore(), strFile, strSection, current);
    ApplyResolvedPlacement(ResolveWindowPlacement(stored, current, strSection, Monitors()), current);
}

void CResizableDlg::ApplyPlacement(const structWindowPlacement& p, bool bStored)
{
    const QMargins frame = ReckonedFrameMargins(this);
    const QRect rcWindow(p.rcNormal.left, p.rcNormal.top, p.rcNormal.Width(), p.rcNormal.Height());
    // The client is the window rectangle minus the frame reckoned now. That frame, the rectangle
    // and the client size are kept so OnFrameWatch can compare them with the real frame.
    const QRect rcClient = rcWindow.marginsRemoved(frame);
    setGeometry(rcClient);
    m_rcPlacedWindow = rcWindow;
    m_framePlaced = frame;
    m_sizePlaced = rcClient.size();
    m_bPlacedFromStore = bStored;
    m_bFrameCheckPending = true;
    switch (p.nShow) {
    case SW_SHOWMAXIMIZED: showMaximized(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: showMinimized(); break;
    // SW_HIDE places without showing; the watch then starts on the next show.
    case SW_HIDE: break;
    default: showNormal(); break;
    }
    update();
    // Only a visible window gets its frame, so the watch starts now or in showEvent.
    if (isVisible()) {
        m_nFrameWatchTicks = 0;
        m_pFrameWatch->start();
    }
}

void CResizableDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // A placement made while hidden starts the watch when the dialog is shown.
    if (m_bFrameCheckPending && !m_pFrameWatch->isActive()) {
        m_nFrameWatchTicks = 0;
        m_pFrameWatch->start();
    }
}

bool CResizableDlg::IsWaitingForItsFrame() const { return m_bFrameCheckPending && m_pFrameWatch->isActive(); }

void CResizableDlg::OnFrameWatch()
{
    QWindow* pHandle = windowHandle();
    // A hidden window counts as not framed.
    const QMargins own = pHandle && isVisible() ? pHandle->frameMargins() : QMargins();
    if (own.isNull()) {
        // Not framed yet (or never: no window manager).
        if (++m_nFrameWatchTicks >= kFrameWatchTicks) m_pFrameWatch->stop();
        return;
    }
    // The frame is known, so the watch ends and starts again only after another placement.
    m_pFrameWatch->stop();
    m_bFrameCheckPending = false;
    ReckonedFrameMargins(this);  // learned for the windows after this one
    // Placed with a stand-in frame: placed again by the placement's window
    // rectangle and the own frame, unless the user has resized it meanwhile.
    if (m_bPlacedFromStore && own != m_framePlaced && !isMaximized() && !isMinimized() && size() == m_sizePlaced)
        setGeometry(m_rcPlacedWindow.marginsRemoved(own));
}

void CResizableDlg::EnableProfilePlacement(const std::string& strSection, const std::string& strEntry)
{
    TRACE_ENTER();
    m_strProfileSection = strSection;
    m_strProfileEntry = strEntry;
    m_bProfilePlacement = true;
    winId();
    structWindowPlacement p = CurrentPlacement();
    // An empty or unparsable profile entry leaves the window where it is.
    if (ParseProfilePlacement(GetPrivateProfileString(strSection, strEntry, "", AppContext().GetIniFileName()), p))
        ApplyPlacement(p);
}

void CResizableDlg::SaveWindowPlacement(const std::string& strFile, const std::string& strSection)
{
    TRACE_ENTER();
    WriteWindowPlacement(PlacementStore(), strFile, strSection, CurrentPlacement());
}

void CResizableDlg::ResetWindowPlacement(const std::string& strFile, const std::string& strSection)
{
    TRACE_ENTER();
    ::ResetWindowPlacement(PlacementStore(), strFile, strSection);
}

void CResizableDlg::SetButtonIcon(int nId, int nIcon) const
{
    auto* pButton = Controls().ItemAs<QAbstractButton>(nId);
    if (!pButton) return;
    // The icon file is named by its number under Icons in the program's path, e.g. Icons/12.png.
    const QString strPath =
        QString::fromStdString(AppContext().GetProgramPath()) + QStringLiteral("Icons/%1.png").arg(nIcon);
    QPixmap image(strPath);
    if (image.isNull()) return;  // the caption stays
    pButton->setIcon(QIcon(image));
    // The icon fills the button less 3 pixels on each side and replaces the caption; bxIcon keeps
    // the number.
    pButton->setIconSize(pButton->size() - QSize(6, 6));
    pButton->setText(QString());
    pButton->setProperty("bxIcon", nIcon);
}
