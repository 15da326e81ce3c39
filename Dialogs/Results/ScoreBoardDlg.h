// The live scoreboard window: the board's rows in a report list, a column of
// buttons at its right (print, font, clear, link, chat, web, help and the
// "..." toggle of the button column), the list font and the saved column
// widths. It is built at start-up and lives until the program exits; closing
// it or Escape only minimises it.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgRules.h"
#include "Dialogs/Results/ScoreBoardWindowOpener.h"

#include <QColor>
#include <QFont>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CListCtrlEx;

enum : int {
    IDD_SCOREBOARD_DLG = 159,
    IDC_SB_PRINTRESULT = 13,
    IDC_SB_HELP = 1097,
    IDC_SB_LIST = 1105,
    IDC_SB_CLEAR = 1106,
    IDC_SB_FONT = 1108,
    IDC_SB_FONT_PLUS = 1110,
    IDC_SB_FONT_MINUS = 1111,
    IDC_SB_SETTINGS = 1114,
    IDC_SB_WEBCONNECT = 1226,
    IDC_SB_CHAT = 1258,
    IDC_SB_SAVEASWEB = 1259,
};

// The window's control table (template 159).
const std::vector<structControlDef>& ScoreBoardDlgControlTable();

// The font dialog of the Select Font button (a seam for the window tests).
class IScoreBoardFontChooser
{
public:
    virtual ~IScoreBoardFontChooser() = default;
    // True with a new font and colour when the user chose one.
    virtual bool Choose(QWidget* pOwner, QFont& font, QColor& color);
};

class CScoreBoardDlg : public CResizableDlg, public IScoreBoardServices
{
    Q_OBJECT
public:
    CScoreBoardDlg(CScoreBoardDlgLogic& logic, IScoreBoardWindowOpener* pOpener = nullptr,
                   QWidget* pParent = nullptr);
    ~CScoreBoardDlg() override;

    // The one window of the process (null when none exists).
    static CScoreBoardDlg* GetInstance();

    void BuildInitialScoreBoard();
    bool OnInitDialog() override;
    // At program exit: the placement is kept, the window goes.
    void OnCancel_2();

    // ---- IScoreBoardServices
    void RefreshControls() override;
    void UpdateAllScoreBoardHeadings() override;
    void RefreshLinkWindows() override { m_pOpener->RefreshLinkWindows(*this); }

    void SetColumnHeading(int nColumn, const std::string& strText);
    void ApplySavedColumnWidths();
    int GetAverageCharWidth() const;
    void OnHeaderClicked(int nColumn);
    void OnHeaderEndTrack(int nColumn, int nWidth);

    // ---- the font
    structScoreBoardFont LoadFontDefault() const;
    void SaveFontDefault(const structScoreBoardFont& font) const;
    void LoadAndSetFont(bool bInitial);
    static QFont FontFromLogFont(const structScoreBoardFont& lf);
    static structScoreBoardFont LogFontFromFont(const QFont& font, const QColor& color);
    void SetFontChooser(IScoreBoardFontChooser* pChooser) { m_pFontChooser = pChooser; }

    // ---- buttons
    void OnBnClickedPrintresult();
    void OnBnClickedButtonsaveasweb();
    void OnBnClickedButtonWEBConnect();
    void OnBnClickedButtonchat();
    void OnBnClickedButtonhelp();
    void OnBnClickedButtonfont();
    void OnBnClickedButtonclear();
    void OnBnClickedButtonfontPlus();
    void OnBnClickedButtonfontMinus();
    void OnBnClickedButtonSettings();
    void ScoreBoardSettingsOnOrOff();

    CListCtrlEx* List() const { return m_pList; }
    CScoreBoardDlgLogic& Logic() { return m_logic; }
    const std::string& GetTitle() const { return m_strTitle; }

    // The flags the link and chat parts keep.
    bool m_bConnectWindowOpen = false;
    bool m_bChatWindowOpen = false;

    // The live-timing page to the web site (the board's logic does it; the
    // two upload flags go to the upload queue).
    void ScoreBoardToWEB(const std::string& strRemoteFolder, const std::string& strRemoteName, bool bKeepConnection,
                         bool bCloseAfterTransfer)
    {
        m_logic.ScoreBoardToWEB(strRemoteFolder, strRemoteName, bKeepConnection, bCloseAfterTransfer);
    }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void AddColumn(int nColumn, int nHeadingText, std::uint8_t nFlags, int nHeadingWidth);
    void InsertColumns();
    void FillRows();
    // Escape and the close box: the board is minimised, the main window not.
    void MinimiseAlone();
    // Saves the list font with the height the step gives, then uses it.
    void StepFontHeight(int (*pfnStep)(int));

    CScoreBoardDlgLogic& m_logic;
    IScoreBoardWindowOpener m_nullOpener;
    IScoreBoardWindowOpener* m_pOpener;
    IScoreBoardFontChooser m_defaultChooser;
    IScoreBoardFontChooser* m_pFontChooser = &m_defaultChooser;
    CListCtrlEx* m_pList = nullptr;
    std::vector<std::string> m_arrHeadings;
    CScoreBoardSortState m_sort;
    std::string m_strTitle;
    int m_nMaxColumn = -1;
    bool m_bOwnerToldAway = false;  // minimised standing for no window (MinimiseAlone)
    QFont m_font;
    QColor m_color;
    bool m_bInitDone = false;
    bool m_bSettingsShown = true;
    // A divider drag in progress: the column and its latest width.
    int m_nDragColumn = -1;
    int m_nDragWidth = 0;
};
