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

#include <QTimer>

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
        return m_wiring.CreateMainWindow({"brexovant", "path=" + m_data.Path()});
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
    CTempDir m_data;
    CRuntimeDir m_runtime;
    CScopedHook<CRaceFormatFactoryHook> m_baseFormat{[](int) { return new CRaceManagerBase(); }};
    CProgramWiring m_wiring{std::string()};
};
