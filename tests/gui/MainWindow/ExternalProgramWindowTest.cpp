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

#include <chrono>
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
        for (const char* psz : {"BXREC_FILE", "BXREC_SLEEP_MS", "BXREC_REWRITE", "BXREC_WAIT_FOR"}) ::unsetenv(psz);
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
    // The program ends only once a timer of the event loop has fired while
    // it is waited for: a wait that blocked the loop would leave it waiting
    // (it gives up after a minute and says so).
    const std::string strTicked = m_tools.File("ticked");
    ::setenv("BXREC_WAIT_FOR", strTicked.c_str(), 1);
    ::setenv("BXREC_REWRITE", "new", 1);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&strTicked] { WriteBytes(strTicked, "tick"); });
    timer.start(50);
    const auto start = std::chrono::steady_clock::now();
    CExternalProgram::GetInstance()->OpenWith(BREXOVANT_ARG_RECORDER, strFile, false);
    const auto waited = std::chrono::steady_clock::now() - start;
    timer.stop();
    EXPECT_NE(ReadBytes(m_tools.File("record.txt")).find("end\nsaw it\n"), std::string::npos)
        << ReadBytes(m_tools.File("record.txt"));
    EXPECT_EQ(ReadBytes(strFile), "new");
    // Ended within the program's second of a quick end: the race director
    // confirms. Only a call that took that long itself may have judged it
    // otherwise.
    if (waited < std::chrono::seconds(1)) EXPECT_EQ(m_prompt.Count(), 1u);
    else EXPECT_LE(m_prompt.Count(), 1u);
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
        WaitUntil([&] { return ReadBytes(m_tools.File("record.txt")).find("end\n") != std::string::npos; }, 30000,
                  PumpEvents);
        EXPECT_NE(ReadBytes(m_tools.File("record.txt"))
                      .find("arg=" + dlg.Engine().GetProgramPath() + "BrexovantHelp/BrexovantHelp_Install.htm\n"),
                  std::string::npos);
    }
}

}  // namespace ExternalProgramWindowTests
