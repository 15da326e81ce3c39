#include "PrivateDesktop.h"

#include "TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {
// The program's absolute path from PATH; empty when it is not installed.
std::string FindProgram(const std::string& strName)
{
    const char* pszPath = std::getenv("PATH");
    std::istringstream dirs(pszPath ? pszPath : "/usr/bin:/bin");
    std::string strDir;
    while (std::getline(dirs, strDir, ':')) {
        const std::string strFile = (strDir.empty() ? std::string(".") : strDir) + "/" + strName;
        if (strFile[0] == '/' && ::access(strFile.c_str(), X_OK) == 0) return strFile;
    }
    return std::string();
}

// The display number Xvfb wrote (a line of digits) into its output.
std::string DisplayNumber(const std::string& strOutput)
{
    std::istringstream lines(strOutput);
    std::string strLine;
    while (std::getline(lines, strLine))
        if (!strLine.empty() && strLine.find_first_not_of("0123456789") == std::string::npos) return strLine;
    return std::string();
}
}  // namespace

bool CPrivateDesktop::Start(int nWidth, int nHeight)
{
    const std::string strXvfb = FindProgram("Xvfb");
    if (strXvfb.empty()) {
        m_strProblem = "no X server can be started here: Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // Xvfb chooses a free display itself and writes its number to standard
    // output once clients may connect.
    const std::string strScreen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
    if (!m_server.StartUntilOutput({strXvfb, "-displayfd", "1", "-screen", "0", strScreen, "-nolisten", "tcp"}, "")) {
        m_strProblem = "no X server can be started here: Xvfb did not run";
        return false;
    }
    std::string strDisplay;
    WaitUntil([&] { return !(strDisplay = DisplayNumber(m_server.Output())).empty() || !m_server.IsRunning(); },
              20000);
    if (strDisplay.empty()) {
        m_strProblem = "no X server could be started here: Xvfb gave no display\n" + m_server.Output();
        return false;
    }
    ::setenv("DISPLAY", (":" + strDisplay).c_str(), 1);
    m_bNoXServer = false;

    const std::string strOpenbox = FindProgram("openbox");
    if (strOpenbox.empty()) {
        m_strProblem = "openbox is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // The start-up command runs once openbox manages the screen.
    if (!m_windowManager.StartUntilOutput({strOpenbox, "--sm-disable", "--startup", "echo window-manager-ready"},
                                          "window-manager-ready", 0, 20000)) {
        m_strProblem = "openbox did not start on display :" + strDisplay + "\n" + m_windowManager.Output();
        return false;
    }
    m_bRunning = true;
    return true;
}

void CPrivateDesktop::Stop()
{
    m_windowManager.Stop();
    m_server.Stop();
    m_bRunning = false;
}

CPrivateDesktop& Desktop()
{
    static CPrivateDesktop s_desktop;
    return s_desktop;
}
