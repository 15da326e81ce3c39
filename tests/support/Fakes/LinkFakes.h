// Fakes of the link seams for tests: a link whose running sides the test
// sets, a link log that records its lines, and link settings the test sets.
#pragma once

#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"

#include <string>
#include <utility>
#include <vector>

class CFakeLinkRuntime : public ILinkRuntime
{
public:
    bool IsServerRunning() override { return bServer; }
    bool IsClientRunning() override { return bClient; }
    int GetClientSocket() override { return nClientSocket; }
    std::string GetClientName() override { return strClientName; }
    std::string GetServerName() override { return strServerName; }

    bool bServer = false;
    bool bClient = false;
    int nClientSocket = 0;
    std::string strClientName;
    std::string strServerName;
};

class CRecordingLinkLog : public ILinkLog
{
public:
    void Add(const std::string& strText, int nLevel) override { lines.emplace_back(strText, nLevel); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : lines) texts.push_back(line.first);
        return texts;
    }
    std::vector<std::pair<std::string, int>> lines;
};

class CFakeLinkSettings : public ILinkSettings
{
public:
    long GetCoordinationMode() override { return nCoordinationMode; }
    bool GetConvertToPoints() override { return bConvertToPoints; }
    long GetRemoteTrackNumber() override { return nRemoteTrackNumber; }

    long nCoordinationMode = 2;
    bool bConvertToPoints = false;
    long nRemoteTrackNumber = 1;
};

// A copy that runs the server, named "test".
inline CFakeLinkRuntime ServerRuntime()
{
    CFakeLinkRuntime runtime;
    runtime.bServer = true;
    runtime.strServerName = "test";
    return runtime;
}

// Coordination mode 1: one race over several places, a shared scoreboard.
inline CFakeLinkSettings ModeOne()
{
    CFakeLinkSettings settings;
    settings.nCoordinationMode = 1;
    return settings;
}

// Installs the three fakes for one test and removes them afterwards.
class CLinkFakesFixture
{
public:
    CFakeLinkRuntime m_runtime;
    CScopedService<CLinkRuntimeSeam> m_linkRuntimeInstalled{&m_runtime};
    CRecordingLinkLog m_log;
    CScopedService<CLinkLogSeam> m_linkLogInstalled{&m_log};
    CFakeLinkSettings m_settings;
    CScopedService<CLinkSettingsSeam> m_linkSettingsInstalled{&m_settings};
};
