// Other programs seen from the windows: waiting for one keeps the event loop
// (and so the race tick) running, and the first start shows the install page
// in the configured browser.
#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Desktop/WaitPump.h"
#include "CoreCode/Engine/Engine.h"
#include "Dialogs/Common/QtWaitPump.h"
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace ExternalProgramWindowTests {

namespace {
class ExternalProgramWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("BXREC_FILE", m_tools.File("record.txt").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* psz : {"BXREC_FILE", "BXREC_SLEEP_MS", "BXREC_REWRITE"}) ::unsetenv(psz);
        CExternalProgram::DestroyInstance();
    }
    CTempDir m_data, m_tools;
    CRuntimeDir m_runtime;
    CRecordingPrompt m_prompt;
    CScopedService<CUserPromptSeam> m_userPromptInstalled{&m_prompt};
    CQtWaitPump m_pump;
    CScopedService<CWaitPumpSeam> m_waitPumpInstalled{&m_pump};
};
}  // namespace

TEST_F(ExternalProgramWindowTest, WaitingForAProgramKeepsTheEventLoopRunning)
{
    const std::string strFile = m_data.File("entries.txt");
    WriteBytes(strFile, "old");
    ::setenv("BXREC_SLEEP_MS", "600", 1);
    ::setenv("BXREC_REWRITE", "new", 1);
    int nTicks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&nTicks] { ++nTicks; });
    timer.start(50);
    CExternalProgram::GetInstance()->OpenWith(BREXOVANT_ARG_RECORDER, strFile, false);
    timer.stop();
    EXPECT_EQ(ReadBytes(strFile), "new");
    // 600 ms of the program plus the settling: the 50 ms timer fired all along.
    EXPECT_GE(nTicks, 8);
    EXPECT_EQ(m_prompt.Count(), 1u);  // ended within a second: the race director confirms
}

TEST_F(ExternalProgramWindowTest, FirstStartShowsTheInstallPageInTheConfiguredBrowser)
{
    const std::string strBrowser = m_tools.File("browser");
    std::filesystem::copy_file(BREXOVANT_ARG_RECORDER, strBrowser);
    WriteBytes(m_data.File("Brexovant.ini"),
               "[PgmSetup]\r\nCOM_A=(None)\r\n[Programs]\r\nBrowser=" + strBrowser + "\r\n");
    {
        CBrexovantDlg dlg(std::vector<std::string>{"brexovant", "path=" + m_data.Path()});
        dlg.OnInitDialog();
        WaitUntil([&] { return ReadBytes(m_tools.File("record.txt")).find("end\n") != std::string::npos; }, 2000,
                  PumpEvents);
        EXPECT_NE(ReadBytes(m_tools.File("record.txt"))
                      .find("arg=" + dlg.Engine().GetProgramPath() + "BrexovantHelp/BrexovantHelp_Install.htm\n"),
                  std::string::npos);
    }
}

}  // namespace ExternalProgramWindowTests
