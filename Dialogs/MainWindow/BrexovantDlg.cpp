#include "Dialogs/MainWindow/BrexovantDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/HandOver/GuiThreadCallQueue.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Common/ColorButton.h"
#include "Dialogs/Common/ListCtrlEx.h"
#include "Dialogs/Common/QtString.h"
#include "Dialogs/EntryList/EntryDlg.h"
#include "Dialogs/Logic/Common/PlacementStore.h"
#include "Dialogs/Logic/EntryList/EntrylistWork.h"
#include "Dialogs/Logic/EntryList/TickEntryDlgCommands.h"
#include "Dialogs/Logic/MainWindow/MainDlgTemplate.h"
#include "Dialogs/RaceDay/CorrectionDlg.h"
#include "Dialogs/RaceDay/SplashWnd.h"
#include "Dialogs/Results/ResultDlg.h"
#include "Dialogs/Results/ScoreBoardDlg.h"
#include "Dialogs/Setup/SetupDlg.h"
#include "Dialogs/Setup/SimEditDlg.h"
#include "Include/LargeField.h"
#include "ServiceWiring/CoreWiring.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <functional>

CBrexovantDlg::CBrexovantDlg(const std::vector<std::string>& vecArgs, CMainDlgServices* pServices, QWidget* pParent)
    : CResizableDlg(pParent)
{
    m_pCore = std::make_unique<CCoreWiring>(vecArgs);
    m_pEngine = &m_pCore->Engine();
    TRACE_ENTER();
    if (!pServices) {
        m_pOwnServices = std::make_unique<CMainDlgServices>();
        pServices = m_pOwnServices.get();
    }
    m_pServices = pServices;
    m_pLogic = std::make_unique<CBrexovantDlgLogic>(*this, *m_pEngine, *m_pServices);
    m_pRaceCore = std::make_unique<CEngineRaceControlCore>(*m_pEngine, m_pLogic.get());
    m_pTickView = std::make_unique<CMainDlgRaceControlView>(*m_pLogic);
    m_pRaceServices = std::make_unique<CMainDlgRaceControlServices>(*m_pLogic);
    m_pTick = std::make_unique<CMainTick>(*m_pEngine, *m_pTickView, *m_pRaceCore, *m_pRaceServices, m_tickTimer,
                                          m_pTickView->Flags());
    m_pLogic->SetTick(m_pTick.get());
    m_pCommands = std::make_unique<CMainDlgCommands>(*m_pLogic, *m_pTick, *m_pRaceServices);
    // A format that starts itself (the time seller) reaches the tick's start.
    m_pHotKeys = std::make_unique<CQtHotKeyFilter>([this](int nId) { return m_pCommands->OnHotKey(nId); });
    m_pHotKeys->AddOwner(this);
    // The keys are taken while an owner (this window, the scoreboard, the lap
    // correction) is active and not minimised, and released when none is.
    m_pHotKeys->SetActivationHandler([this](bool bOwnerActive) {
        if (m_pCommands) m_pCommands->EnableHotKeys(bOwnerActive);
    });
    m_tickTimer.SetHandler([this](unsigned nHandle) { m_pTick->OnTimer(nHandle); });
    // The scoreboard's dispatch reaches the race commands and the lane fields.
    m_pScoreBoardHandlers = std::make_unique<CMainDlgScoreBoardHandlers>(*m_pLogic, *m_pTick, *m_pServices);
    m_pScoreBoardHandlers->m_fnRemoteRaceSetup = [this](const std::string& strText) { OnRemoteRaceSetup(strText); };
    m_pScoreBoardHandlers->m_fnRemoteEntrylist = [this](const std::string& strText) { OnRemoteEntrylist(strText); };
    m_pServices->SetScoreBoardMainDlg(m_pScoreBoardHandlers.get());
    // The program's own window, not a dialog of the program: the window
    // manager then keeps the windows that belong to it (the scoreboard) in
    // front of it, where a dialog would stand over all of them.
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Brexovant Version 3.37.4"));
    // The template's font: Microsoft Sans Serif, 12 points (16 pixels at 96 dots per inch).
    QFont font(QStringLiteral("Microsoft Sans Serif"));
    font.setPixelSize(16);
    CreateControls(MainDlgControlTable(), MAIN_DLG_WIDTH, MAIN_DLG_HEIGHT, font);
    // The small arrows of the track-record column are for the mouse: Tab
    // goes from the Track Record heading straight to the buttons below the
    // lanes, and a click on an arrow leaves the focus where it was.
    std::vector<int> arrArrows{IDC_ERASE_ALL_RECORDS};
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        arrArrows.push_back(MainLaneIds(i).nCancelBest);
        arrArrows.push_back(MainLaneIds(i).nEraseRecord);
    }
    for (int nId : arrArrows)
        if (QWidget* p = GetDlgItem(nId)) p->setFocusPolicy(Qt::NoFocus);
    // The program's emblem is the window's icon. The social-page button keeps
    // its caption only: a mark beside it would push the caption out of the
    // button, and the caption grows with the window where a mark would not.
    setWindowIcon(QIcon(ToQString(m_pEngine->GetProgramPath() + "Icons/128.png")));
    // The start lights, and the calls other threads wait for on this thread.
    m_pStartSequence = std::make_unique<CQtStartSequence>(this, GetDlgItem(IDC_EVENT_TITLE));
    CStartSequenceSeam::Install(m_pStartSequence.get());
    // Splash windows (the high-score list's waving flag) stand over this window.
    m_pSplashScreen = std::make_unique<CQtSplashScreen>(this);
    CSplashScreenSeam::Install(m_pSplashScreen.get());
    m_pEngine->GuiCalls().SetWaker([this] {
        QMetaObject::invokeMethod(this, [this] { m_pEngine->GuiCalls().Pump(); }, Qt::QueuedConnection);
    });
}

CBrexovantDlg::~CBrexovantDlg()
{
    // The version check's worker is called off and joined before anything
    // it reaches (trace ring, inbox) can go.
    m_pLogic->StopVersionCheck();
    // No lap is taken in from here on.
    TakeLapsOnArrival(false);
    // A thread waiting for this thread is released; nothing more is queued here.
    m_pEngine->GuiCalls().Shutdown();
    CStartSequenceSeam::RemoveInstalled();
    CSplashScreenSeam::RemoveInstalled();
    m_pServices->SetSimulationButton(nullptr);
    m_pServices->SetRaceSetupDialog(nullptr);
    // No tick after this point.
    m_tickTimer.SetHandler(nullptr);
    // No hot key after this point.
    m_pHotKeys.reset();
    if (m_pTick->GetTimerHandle()) m_tickTimer.KillTimer(m_pTick->GetTimerHandle());
    m_pLogic->SetTick(nullptr);
    // The window is gone: leave the track power as the relays expect, stop
    // the link, then the core's wiring deletes every service.
    m_pLogic->PostNcDestroy();
    // The board goes before the handlers it calls.
    m_pServices->CloseScoreBoard();
    m_pServices->SetScoreBoardMainDlg(nullptr);
    m_pScoreBoardHandlers.reset();
    m_pServices->DeletePublisher();
    m_pLogic.reset();
    m_pEngine = nullptr;
    m_pCore.reset();
}

void CBrexovantDlg::CheckForNewVersion()
{
    m_pLogic->CheckForNewVersion();
}

bool CBrexovantDlg::OnInitDialog()
{
    TRACE_ENTER();
    CResizableDlg::OnInitDialog();
    ShowSizeGrip(true);
    m_pLogic->InitDialog();
    // The scoreboard window made at start-up takes the race hot keys too.
    if (CScoreBoardDlg* pBoard = CScoreBoardDlg::GetInstance()) m_pHotKeys->AddOwner(pBoard);
    // The whole window scales with its size, fonts included.
    ResetScaleReference();
    AddTableScaled();
    ReadAndSetWindowConfig(m_pEngine->GetIniFileName(), "BrexovantDlg");
    AddTooltips();
    // The race commands, then the first tick.
    auto onClick = [this](int nId, void (CMainTick::*pfnCommand)()) {
        if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(nId)))
            connect(pButton, &QAbstractButton::clicked, this, [this, pfnCommand] { (m_pTick.get()->*pfnCommand)(); });
    };
    if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_START)))
        connect(pButton, &QAbstractButton::clicked, this, [this] { m_pCommands->OnButtonStart(); });
    onClick(IDC_PAUSE, &CMainTick::OnButtonPause);
    onClick(IDC_RESET, &CMainTick::OnButtonResetAll);
    // The simulation settings ("*").
    if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_SIM_SETTINGS)))
        connect(pButton, &QAbstractButton::clicked, this, [this] { RunSimEditDialog(this); });
    if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_RACE_SETUP)))
        connect(pButton, &QAbstractButton::clicked, this, [this] { OptionsActualWork(false, std::string()); });
    if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_ENTRY)))
        connect(pButton, &QAbstractButton::clicked, this, &CBrexovantDlg::OnButtonEntrylist);
    // The heat and class fields open the race setup while the format lets them.
    for (int nId : {IDC_HEAT, IDC_CLASS})
        if (CLargeField* pField = Field(nId))
            connect(pField, &CLargeField::clicked, this, [this] {
                if (m_pLogic->m_bHeatAndClassButtons) OptionsActualWork(false, std::string());
            });
    auto onClickDo = [this](int nId, std::function<void()> fnCommand) {
        if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(nId)))
            connect(pButton, &QAbstractButton::clicked, this, [fnCommand] { fnCommand(); });
    };
    onClickDo(IDC_WARMUP, [this] { m_pCommands->OnButtonwarmup(false); });
    onClickDo(IDC_WARMUP_SOUND, [this] { m_pCommands->OnButtonwarmup(true); });
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        onClickDo(MainLaneIds(i).nCancelBest, [this, i] { m_pLogic->CancelBestTime(i); });
        onClickDo(MainLaneIds(i).nEraseRecord, [this, i] { m_pLogic->EraseTrackRecord(i); });
    }
    onClickDo(IDC_ERASE_ALL_RECORDS, [this] { m_pLogic->EraseAllTrackRecords(); });
    onClickDo(IDC_MANUAL_LAP_CORRECTION, [this] { OnButtonCorrection(); });
    // The result list and the lap-record list.
    onClickDo(IDC_RESULT, [] { ResultDlgOpener().OnButtonResultExecute(0, false, false); });
    onClickDo(IDC_TRACK_RECORD, [] { ResultDlgOpener().OnBnClickedButtonTrackRecordExecute(false, false); });
    // Zone correction, bye round, track test, the simulation, help and the pages.
    onClickDo(IDC_ZONE_CORRECTION, [this] { m_pCommands->OnBnClickedButtonZoneCorrection(); });
    onClickDo(IDC_BYE_ROUND, [this] { m_pCommands->OnBnClickedButtonbyeround(); });
    onClickDo(IDC_TRACK_TEST, [this] { m_pCommands->OnBnClickedButtonTrackTest(); });
    onClickDo(IDC_SIM_ON, [this] { m_pCommands->OnBnClickedButtonSimTest(); });
    onClickDo(IDC_TRACK, [this] { m_pCommands->OnBnClickedButtonSimTrack(); });
    for (int i = 0; i < MAIN_DLG_LANES; ++i)
        onClickDo(MainLaneIds(i).nSimulation, [this, i] { m_pCommands->OnButtonSim(i); });
    onClickDo(IDC_HELP_BUTTON, [this] { m_pCommands->OnBnClickedButtonhelp(); });
    onClickDo(IDC_RACE_HISTORY, [this] { m_pCommands->OnBnClickedButtonRaceHistory(); });
    onClickDo(IDC_FACEBOOK, [this] { m_pCommands->OnBnClickedButtonFacebook(); });
    m_pServices->SetSimulationButton([this] { m_pCommands->OnBnClickedButtonSimTest(); });
    m_pServices->SetRaceSetupDialog([this](bool bLocked, bool bRemote, const std::string& strText, int& nChangeImpact) {
        return ::RunRaceSetupDialog(this, bLocked, bRemote, strText, nChangeImpact, m_pRaceSetupOpeners) == IDOK;
    });
    m_pCommands->EnableHotKeys(true);
    m_pTick->StartTimer();
    TakeLapsOnArrival(true);
    return true;
}

void CBrexovantDlg::TakeLapsOnArrival(bool bOn)
{
    m_bTakeLaps = bOn;
    if (!bOn) {
        m_pEngine->SetLapWaker(nullptr);
        return;
    }
    // The reader thread only posts a call; the lap is taken in here.
    m_pEngine->SetLapWaker([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_bTakeLaps) m_pTick->OnLapsArrived();
            },
            Qt::QueuedConnection);
    });
}

void CBrexovantDlg::OptionsActualWork(bool bRemote, const std::string& strRemoteSetupText)
{
    TRACE_ENTER();
    int nChangeImpact = 0;
    m_bRaceSetupOpen = true;
    const bool bOk = m_pServices->RunRaceSetupDialog(m_pLogic->m_bRaceLocked, bRemote, strRemoteSetupText, nChangeImpact);
    m_bRaceSetupOpen = false;
    if (!bOk) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pLogic->ApplyRaceSetup(nChangeImpact);
    QApplication::restoreOverrideCursor();
}

void CBrexovantDlg::OnRemoteRaceSetup(const std::string& strText)
{
    TRACE_ENTER();
    if (g_pSettings->RaceInProgress.Get() || m_bRaceSetupOpen) {
        TraceLine("Remote race setup dropped: a race is in progress or the race setup is open");
        return;
    }
    OptionsActualWork(true, strText);
}

void CBrexovantDlg::OnRemoteEntrylist(const std::string& strText)
{
    TRACE_ENTER();
    if (g_pSettings->RaceInProgress.Get() || m_bEntryDialogOpen) {
        TraceLine("Remote entry list dropped: a race is in progress or the entry list is open");
        return;
    }
    // The dialog loads the text and ends at once; the write-back follows.
    CQtEntryDialogFactory factory(this);
    CTickEntryDlgCommands commands(*m_pTick);
    EntrylistActualWork(*m_pEngine, *m_pTickView, factory, commands, true, strText);
}

void CBrexovantDlg::OnButtonEntrylist()
{
    TRACE_ENTER();
    CQtEntryDialogFactory factory(this);
    CTickEntryDlgCommands commands(*m_pTick);
    m_bEntryDialogOpen = true;
    EntrylistActualWork(*m_pEngine, *m_pTickView, factory, commands, false, std::string());
    m_bEntryDialogOpen = false;
}

void CBrexovantDlg::OnButtonCorrection()
{
    TRACE_ENTER();
    CCorrectionDlg dlg(*m_pLogic, *m_pCommands, m_pHotKeys.get(), this);
    // It opens off the lane rows in use, so every click's effect stays in sight.
    QRect rcRows, rcCounters;
    const int nLanes = std::clamp(static_cast<int>(g_pSettings->NumberOfLanes.Get()), 1, static_cast<int>(MAIN_DLG_LANES));
    for (int i = 0; i < nLanes; ++i) {
        const structMainLaneIds& ids = MainLaneIds(i);
        auto add = [this](QRect& rc, int nId) {
            if (QWidget* p = GetDlgItem(nId); p && p->isVisible()) rc |= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        };
        add(rcRows, ids.nRow);
        for (int nId : {ids.nNumber, ids.nName, ids.nPosition, ids.nLaps, ids.nTotal}) add(rcCounters, nId);
    }
    dlg.PlaceOffLanes(rcRows, rcCounters);
    dlg.DoModal();
}

void CBrexovantDlg::reject()
{
    TRACE_ENTER();
    if (!m_pLogic->ConfirmExit()) return;
    CloseWithoutQuestion();
}

void CBrexovantDlg::CloseWithoutQuestion()
{
    TRACE_ENTER();
    WriteWindowConfig(m_pEngine->GetIniFileName(), "BrexovantDlg");
    m_pServices->CloseScoreBoard();
    CResizableDlg::reject();
}

void CBrexovantDlg::ReadAndSetWindowConfig(const std::string& strFile, const std::string& strSection)
{
    TRACE_ENTER();
    winId();
    const structWindowPlacement current = CurrentPlacement();
    const structWindowPlacement stored = ReadWindowPlacement(PlacementStore(), strFile, strSection, current);
    const QSize sizeMin = MinTrackSize();
    ApplyResolvedPlacement(ResolveMainWindowPlacement(stored, current, sizeMin.width(), sizeMin.height(), Monitors()),
                           current);
}

void CBrexovantDlg::WriteWindowConfig(const std::string& strFile, const std::string& strSection)
{
    SaveWindowPlacement(strFile, strSection);
}

void CBrexovantDlg::AddTooltips()
{
    CDictionary* pDict = CDictionary::GetInstance();
    auto tip = [this, pDict](int nId, int nText) {
        if (QWidget* p = GetDlgItem(nId)) p->setToolTip(ToQString(pDict->Get(nText)));
    };
    tip(IDC_TRACK_RECORD, 380);
    tip(IDC_CLASS, 383);
    tip(IDC_HEAT, 384);
    tip(IDC_ERASE_ALL_RECORDS, 381);
    for (int i = 0; i < MAIN_DLG_LANES; ++i) {
        tip(MainLaneIds(i).nEraseRecord, 382);
        tip(MainLaneIds(i).nCancelBest, 563);
    }
}

CLargeField* CBrexovantDlg::Field(int nId) const { return Controls().ItemAs<CLargeField>(nId); }

bool CBrexovantDlg::IsControlVisible(int nId) const
{
    QWidget* p = GetDlgItem(nId);
    return p && !p->isHidden();
}

void CBrexovantDlg::SetText(int nId, const std::string& strText) { Controls().SetCaption(nId, ToQString(strText)); }

std::string CBrexovantDlg::GetText(int nId) const
{
    QWidget* p = GetDlgItem(nId);
    if (auto* pField = qobject_cast<CLargeField*>(p)) return pField->GetText().toStdString();
    if (auto* pButton = qobject_cast<QAbstractButton*>(p)) return pButton->text().toStdString();
    return std::string();
}

void CBrexovantDlg::SetTextAnimated(int nId, const std::string& strText)
{
    if (CLargeField* p = Field(nId)) p->SetTextAnimated(ToQString(strText));
    else SetText(nId, strText);
}

void CBrexovantDlg::SetBkColor(int nId, COLORREF clr)
{
    // Display fields take it as their background, coloured buttons as their face.
    if (CLargeField* p = Field(nId)) p->SetBkColor(clr);
    else if (auto* pButton = Controls().ItemAs<CColorButton>(nId)) pButton->SetColor(pButton->TextColor(), clr);
}

void CBrexovantDlg::SetTextColor(int nId, COLORREF clr)
{
    if (CLargeField* p = Field(nId)) p->SetTextColor(clr);
}

void CBrexovantDlg::SetSizing(int nId, int nRows, int nFitChars)
{
    if (CLargeField* p = Field(nId)) p->SetSizing(nRows, nFitChars);
}

void CBrexovantDlg::SetSmallerSubLines(int nId, bool b)
{
    if (CLargeField* p = Field(nId)) p->SetSmallerSubLines(b);
}

void CBrexovantDlg::SetVerticalCentre(int nId, bool b)
{
    if (CLargeField* p = Field(nId)) p->SetVerticalCentre(b);
}

void CBrexovantDlg::SetBold(int nId, bool b)
{
    if (CLargeField* p = Field(nId)) p->SetBold(b);
}

void CBrexovantDlg::SetItalic(int nId, bool b)
{
    if (CLargeField* p = Field(nId)) p->SetItalic(b);
}

void CBrexovantDlg::SetDefaultFontName(const std::string& strName) { CLargeField::SetDefaultFontName(ToQString(strName)); }

void CBrexovantDlg::SetButtonColors(int nId, COLORREF clrText, COLORREF clrFace)
{
    if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetColor(clrText, clrFace);
}

void CBrexovantDlg::SetDefaultButtonColors(int nId)
{
    if (auto* p = Controls().ItemAs<CColorButton>(nId)) p->SetDefaultColors();
}

structRect CBrexovantDlg::GetControlRect(int nId) const
{
    QWidget* p = GetDlgItem(nId);
    if (!p) return structRect();
    const QRect rc = p->geometry();
    return structRect{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
}

void CBrexovantDlg::MoveControl(int nId, const structRect& rc)
{
    if (QWidget* p = GetDlgItem(nId)) {
        p->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
        p->update();
    }
}

void CBrexovantDlg::ShrinkWindowHeight(int nPixels) { resize(width(), height() - nPixels); }

int CBrexovantDlg::GetListRowCount() const
{
    auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST);
    return p ? p->GetItemCount() : 0;
}

int CBrexovantDlg::GetListColumnCount() const
{
    auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST);
    return p ? p->GetColumnCount() : 0;
}

std::string CBrexovantDlg::GetListText(int nRow, int nColumn) const
{
    auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST);
    return p ? p->GetItemText(nRow, nColumn) : std::string();
}

void CBrexovantDlg::SetListText(int nRow, int nColumn, const std::string& strText)
{
    if (auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST)) p->SetItemText(nRow, nColumn, strText);
}

void CBrexovantDlg::ClearList()
{
    if (auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST)) {
        p->Clear();
        p->SetFullRowSelect(true);
        p->SetGridLines(true);
    }
}

void CBrexovantDlg::AddListColumn(const std::string& strHeading)
{
    if (auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST)) p->InsertColumnAutoWidth(strHeading, p->GetColumnCount());
}

void CBrexovantDlg::AddListRow()
{
    if (auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST)) p->InsertItem(p->GetItemCount(), std::string());
}

std::string CBrexovantDlg::GetListHeading(int nColumn) const
{
    auto* p = Controls().ItemAs<CListCtrlEx>(IDC_MAIN_LIST);
    return p && nColumn >= 0 && nColumn < p->GetColumnCount() ? p->GetColumn(nColumn).strHeading : std::string();
}

void CBrexovantDlg::SetWindowTitle(const std::string& strTitle) { setWindowTitle(ToQString(strTitle)); }

std::string CBrexovantDlg::GetWindowTitle() const { return windowTitle().toStdString(); }
