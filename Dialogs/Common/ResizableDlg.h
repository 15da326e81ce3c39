// The base of the main dialog and every large dialog: controls anchored to
// the client area by percentages or scaled with it (fonts included), a
// size grip, a minimum size of a quarter of the initial window, and the
// window placement kept in the settings file in a section per dialog.
//
// A derived dialog builds its controls (from its control table), calls
// OnInitDialog, registers its controls (AddAnchorInternal, AddTableAnchors),
// turns the size grip on and last calls LoadWindowPlacement; it calls
// SaveWindowPlacement when it closes with OK.
#pragma once

#include "Dialogs/Common/ControlTableBuilder.h"
#include "Dialogs/Logic/Common/ResizableLayout.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CExtendedComboBox;
class CListCtrlEx;
class QSizeGrip;
class QTimer;

// The frame of a top-level window as the program reckons it: the window's own
// once the window manager has framed it (then also kept as the stand-in for
// windows not framed yet), else that stand-in (FrameReckoning()).
QMargins ReckonedFrameMargins(const QWidget* pWindow);

class CResizableDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CResizableDlg(QWidget* pParent = nullptr);
    ~CResizableDlg() override;

    // Builds the controls of a table and sizes the client area to the
    // template's size (dialog units).
    void CreateControls(const std::vector<structControlDef>& arrTable, int nWidthDlu, int nHeightDlu,
                        const QFont& font = CControlTable::DialogFont());
    // The same, with the table's first row (the list) made the report-list
    // window, placed at that row's rectangle below the other controls.
    CListCtrlEx* CreateControlsWithReportList(std::vector<structControlDef> arrTable, int nWidthDlu, int nHeightDlu,
                                              const char* pszListName);
    const CControlTable& Controls() const { return m_controls; }
    QWidget* GetDlgItem(int nId) const { return m_controls.Item(nId); }
    // 0 hidden, 4 shown disabled, 5 shown enabled; other codes do nothing.
    void SetControlState(int nId, int nCode) const { m_controls.SetControlState(nId, nCode); }
    // The button shows the program's icon nIcon (Icons/<nIcon>.png) in place
    // of its caption; without that file the caption stays.
    void SetButtonIcon(int nId, int nIcon) const;

    // Records the reference size and font and the minimum size.
    virtual bool OnInitDialog();

    // Registers one control (a child of this dialog).
    void AddAnchorInternal(QWidget* pControl, structAnchorPoint tl, structAnchorPoint br = NOANCHOR,
                           CExtendedComboBox* pCombo = nullptr, bool bComboItemHeightFollows = false);
    // Registers every table row that names a top-left anchor.
    void AddTableAnchors();
    // Registers every control of the table in the proportional mode.
    void AddTableScaled();
    void RemoveAnchor(int nId);
    void AdjustAnchor(int nId, int dl, int dt, int dr, int db);
    void ArrangeControls();
    void ResetScaleReference();
    void ShowSizeGrip(bool bShow);
    // The layout of a list window: grid lines and whole-row selection in the
    // report list, the list growing with the window, the other controls on
    // their table anchors, and the size grip.
    void SetUpReportListLayout(CListCtrlEx* pList);
    bool IsSizeGripShown() const { return m_bShowGrip; }
    // A placement made before the window's own frame was known is made
    // again by it once the window manager has framed the window (see
    // OnFrameWatch); true while the window still waits for that frame.
    bool IsWaitingForItsFrame() const;

    void SetMinSize(const QSize& size);
    void SetMaxSize(const QSize& size);
    void SetMaxRect(const QRect& rc);
    void UseMinTrack(bool b);
    void UseMaxTrack(bool b);
    void UseMaxRect(bool b);
    QSize MinTrackSize() const { return m_sizeMinTrack; }

    void LoadWindowPlacement(const std::string& strFile, const std::string& strSection);
    void SaveWindowPlacement(const std::string& strFile, const std::string& strSection);
    void ResetWindowPlacement(const std::string& strFile, const std::string& strSection);
    // The profile form: reads "left,top,right,bottom,show,flags" from the
    // settings file's section and entry at once and applies it; the same six
    // values are written back when the dialog goes.
    void EnableProfilePlacement(const std::string& strSection, const std::string& strEntry);

    // The placement of this window now (window rectangle with its frame).
    structWindowPlacement CurrentPlacement() const;
    // The monitors' rectangles.
    static std::vector<structRect> Monitors();

    int ReferenceFontHeight() const { return m_nRefFontHeight; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    // Applies a placement: position and size (window rectangle), show command.
    // A stored rectangle applied before the window's frame is known is
    // applied again with its own frame once the window manager has framed it;
    // the current (template) placement keeps its client size.
    void ApplyPlacement(const structWindowPlacement& p, bool bStored = true);
    // Applies the resolved placement; stored unless it is the current one.
    void ApplyResolvedPlacement(const structWindowPlacement& resolved, const structWindowPlacement& current)
    {
        ApplyPlacement(resolved, !(resolved.rcNormal == current.rcNormal));
    }

private:
    struct structAnchor
    {
        QPointer<QWidget> pControl;
        bool bAdjustHScroll = false;
        QPointer<CExtendedComboBox> pCombo;
        bool bComboItemHeightFollows = false;
        structAnchorMargins margins;
    };
    void PlaceGrip();
    void ApplyTrackSizes();
    // Watches for the window's own frame after a placement made without it.
    void OnFrameWatch();

    CControlTable m_controls;
    std::vector<std::unique_ptr<structAnchor>> m_arrAnchors;
    bool m_bShowGrip = true;
    bool m_bUseMaxTrack = false;
    bool m_bUseMinTrack = true;
    bool m_bUseMaxRect = false;
    bool m_bInitDone = false;
    bool m_bProfilePlacement = false;
    std::string m_strProfileSection;
    std::string m_strProfileEntry;
    QSize m_sizeMinTrack;
    QSize m_sizeMaxTrack;
    QRect m_rcMax;
    double m_dRefWidth = 1.0;
    double m_dRefHeight = 1.0;
    int m_nRefFontHeight = 0;
    QFont m_fontRef;
    QSizeGrip* m_pGrip = nullptr;
    // The last placement: its window rectangle, the frame it was reckoned
    // with and the client size it gave; the watch for the own frame.
    QRect m_rcPlacedWindow;
    QMargins m_framePlaced;
    QSize m_sizePlaced;
    bool m_bPlacedFromStore = false;
    bool m_bFrameCheckPending = false;
    QTimer* m_pFrameWatch = nullptr;
    int m_nFrameWatchTicks = 0;
};
