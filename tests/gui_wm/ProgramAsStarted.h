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
    // The data folder (ends with '/').
    const std::string& DataPath() const { return m_data.Path(); }

private:
    CTempDir m_data;
    CRuntimeDir m_runtime;
    CScopedHook<CRaceFormatFactoryHook> m_baseFormat{[](int) { return new CRaceManagerBase(); }};
    CProgramWiring m_wiring{std::string()};
};
