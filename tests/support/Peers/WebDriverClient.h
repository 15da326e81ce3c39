// A small WebDriver client for the tests: starts chromedriver on 127.0.0.1,
// opens headless Chromium through it, loads pages, runs scripts and takes
// screenshots. Only loopback addresses are ever used.
#pragma once

#include "HeldPort.h"
#include "ServerProcess.h"

#include <string>

class CWebDriverClient
{
public:
    CWebDriverClient() = default;
    ~CWebDriverClient();
    CWebDriverClient(const CWebDriverClient&) = delete;
    CWebDriverClient& operator=(const CWebDriverClient&) = delete;

    // False (with the reason) when chromedriver or Chromium is missing or does not start.
    bool Start(std::string& strWhyNot);
    bool Open(const std::string& strUrl);
    // The script's return value as JSON text ("null" when it fails).
    std::string Execute(const std::string& strScript);
    // Polls the script until it returns the JSON text expected, at most nTimeoutMs.
    bool WaitFor(const std::string& strScript, const std::string& strExpected, int nTimeoutMs = 10000);
    // Saves a PNG screenshot of the page.
    bool SaveScreenshot(const std::string& strPath);

private:
    std::string Request(const std::string& strMethod, const std::string& strPath, const std::string& strBody);
    CHeldPort m_port;
    CServerProcess m_driver;
    std::string m_strSession;
    std::string m_strProfile;
};
