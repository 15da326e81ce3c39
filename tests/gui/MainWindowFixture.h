// The program's main window for the window tests: over a data folder of its
// own, the plain format defaults (or the formats a test gives) and a
// recording prompt.
#pragma once

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "RaceManagers/RaceManagerBase.h"
#include "TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMainWindowFixture : public testing::Test
{
protected:
    // The formats the engine makes: the plain format defaults, those of
    // fnFormats, or with an empty function the program's own.
    explicit CMainWindowFixture(CRaceFormatFactoryHook::Function fnFormats = [](int) { return new CRaceManagerBase(); })
    {
        if (fnFormats) m_formats.emplace(std::move(fnFormats));
    }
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

    std::optional<CScopedHook<CRaceFormatFactoryHook>> m_formats;
    CTempDir m_data;
    // The runtime folder of this test, put back when it ends.
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    std::unique_ptr<CBrexovantDlg> m_pDlg;
};
