// The program's main window for the window tests: over a data folder of its
// own, the plain format defaults and a recording prompt.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CMainWindowFixture : public testing::Test
{
protected:
    void TearDown() override { m_pDlg.reset(); }
    // The main window over the settings file strIni, initialised and shown.
    CBrexovantDlg& Open(const std::string& strIni = "[PgmSetup]\r\nCOM_A=(None)\r\n",
                        CMainDlgServices* pServices = nullptr)
    {
        WriteBytes(m_data.File("Brexovant.ini"), strIni);
        m_pDlg = std::make_unique<CBrexovantDlg>(std::vector<std::string>{"brexovant", "path=" + m_data.Path()},
                                                 pServices);
        m_pDlg->OnInitDialog();
        m_pDlg->show();
        QApplication::processEvents();
        return *m_pDlg;
    }

    // The window's own display over the plain format defaults.
    CScopedHook<CRaceFormatFactoryHook> m_formats{[](int) { return new CRaceManagerBase(); }};
    CTempDir m_data;
    // The runtime folder of this test, put back when it ends.
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    std::unique_ptr<CBrexovantDlg> m_pDlg;
};
