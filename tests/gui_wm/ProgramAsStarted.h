// The program's main window and scoreboard as main() makes them (the
// program's wiring), over a data folder of their own with no lap timer and
// the plain race format.
#pragma once

#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Dialogs/MainWindow/ProgramWiring.h"
#include "Platform/Processes/ScopedHook.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>

class CProgramAsStarted
{
public:
    // The main window, made as the program starts it (not shown yet).
    std::unique_ptr<CBrexovantDlg> CreateMainWindow()
    {
        WriteBytes(m_data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
        std::unique_ptr<CBrexovantDlg> pMain = m_wiring.CreateMainWindow({"brexovant", "path=" + m_data.Path()});
        m_showAgain.Watch(pMain.get(), m_wiring.MainDlgServices().GetScoreBoardDlg());
        return pMain;
    }
    // Runs the event loop until the scoreboard stands again after the main
    // window's first paint: the program maps a shown scoreboard once more
    // then, so that the window manager keeps it in front of the main window.
    // Done at once when the board was not shown at that paint; false when it
    // took longer than nTimeoutMs.
    bool WaitScoreBoardShownAgain(int nTimeoutMs = 10000)
    {
        return WaitUntil([&] { return m_showAgain.Done(); }, nTimeoutMs, PumpEvents);
    }
    CProgramWiring& Wiring() { return m_wiring; }
    // Runs fnBody while the shown main window runs as main() runs it, by
    // exec(): Qt then takes it for a modal dialog (isModal()), though it
    // blocks no other window. The window is closed once fnBody returns.
    static void RunAsTheProgram(CBrexovantDlg& main, const std::function<void()>& fnBody)
    {
        QTimer::singleShot(0, &main, [&main, &fnBody] {
            fnBody();
            main.CloseWithoutQuestion();
        });
        main.exec();
    }
    // The data folder (ends with '/').
    const std::string& DataPath() const { return m_data.Path(); }

private:
    // Follows the main window's first paint, the scoreboard's hide that the
    // program makes of it and the board's next exposure, which comes once
    // the window manager has mapped it again. Installed after the program's
    // own watch, it sees the paint first.
    class CShowAgainWatch : public QObject
    {
    public:
        void Watch(QWidget* pMain, QWidget* pBoard)
        {
            m_pMain = pMain;
            m_pBoard = pBoard;
            if (!pMain || !pBoard) {
                m_eStep = eDone;
                return;
            }
            pMain->installEventFilter(this);
            pBoard->installEventFilter(this);
            pBoard->winId();
            if (QWindow* pWindow = pBoard->windowHandle()) pWindow->installEventFilter(this);
        }
        bool Done() const { return m_eStep == eDone; }

    protected:
        bool eventFilter(QObject* pObject, QEvent* pEvent) override
        {
            if (m_eStep == eBeforePaint && pObject == m_pMain && pEvent->type() == QEvent::Paint)
                m_eStep = m_pBoard->isVisible() && !m_pBoard->isMinimized() ? eBeforeHide : eDone;
            else if (m_eStep == eBeforeHide && pObject == m_pBoard && pEvent->type() == QEvent::Hide)
                m_eStep = eBeforeExpose;
            else if (m_eStep == eBeforeExpose && pEvent->type() == QEvent::Expose && m_pBoard->windowHandle() &&
                     pObject == m_pBoard->windowHandle() && m_pBoard->windowHandle()->isExposed())
                m_eStep = eDone;
            return false;
        }

    private:
        enum EStep { eBeforePaint, eBeforeHide, eBeforeExpose, eDone };
        EStep m_eStep = eBeforePaint;
        QWidget* m_pMain = nullptr;
        QWidget* m_pBoard = nullptr;
    };

    CTempDir m_data;
    CRuntimeDir m_runtime;
    CScopedHook<CRaceFormatFactoryHook> m_baseFormat{[](int) { return new CRaceManagerBase(); }};
    CProgramWiring m_wiring{std::string()};
    CShowAgainWatch m_showAgain;
};
