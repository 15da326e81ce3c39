/*
 * Drives chromedriver over its local HTTP port with libcurl and JSON bodies. Start() checks the
 * binaries, makes a private folder, launches the driver with its environment pointed there, polls
 * /status until it is ready and opens a headless Chromium session. Every later call puts that
 * session's id in its path. Open, Execute, WaitFor and SaveScreenshot each send one request and
 * parse the answer without exceptions. The destructor deletes the session, stops the driver and
 * removes the folder, in that order.
 */
#include "WebDriverClient.h"

#include "TestSupport.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
// curl's write callback: returning the whole count tells curl all bytes were taken, while a
// smaller number would make it abort the transfer.
size_t Collect(char* p, size_t size, size_t n, void* pOut)
{
    static_cast<std::string*>(pOut)->append(p, size * n);
    return size * n;
}

// Each character of the alphabet adds six bits, and once eight or more are held the top eight
// leave as one byte. Four characters give 24 bits and so three bytes; characters outside the
// alphabet, such as padding and line breaks, are skipped.
std::string Base64Decode(const std::string& strIn)
{
    static const std::string kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    int nBits = 0, nValue = 0;
    for (char c : strIn) {
        const auto pos = kChars.find(c);
        if (pos == std::string::npos) continue;
        nValue = (nValue << 6) | static_cast<int>(pos);
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            strOut += static_cast<char>((nValue >> nBits) & 0xFF);
        }
    }
    return strOut;
}
}  // namespace

CWebDriverClient::~CWebDriverClient()
{
    // The session is deleted while the driver still runs, so the driver closes the browser. The
    // folder is removed only after the driver has been stopped.
    if (!m_strSession.empty()) Request("DELETE", "/session/" + m_strSession, "");
    m_driver.Stop();
    if (!m_strProfile.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strProfile, ec);
    }
}

std::string CWebDriverClient::Request(const std::string& strMethod, const std::string& strPath,
                                      const std::string& strBody)
{
    CURL* pCurl = curl_easy_init();
    if (!pCurl) return std::string();
    std::string strAnswer;
    const std::string strUrl = "http://127.0.0.1:" + std::to_string(m_port.Port()) + strPath;
    curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, strMethod.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    // No proxy for any host, so proxy variables in the environment cannot reroute the loopback
    // requests.
    curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
    // Only POST carries a body; GET and DELETE are sent without one.
    if (strMethod == "POST") curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strAnswer);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 60L);
    // The result of the transfer is not looked at: the text that arrived, often nothing, is
    // returned, and the callers' parsing turns bad text into a discarded value.
    curl_easy_perform(pCurl);
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    return strAnswer;
}

bool CWebDriverClient::Start(std::string& strWhyNot)
{
    if (::access("/usr/bin/chromedriver", X_OK) != 0 || ::access("/usr/bin/chromium", X_OK) != 0) {
        strWhyNot = "chromedriver or chromium is not installed";
        return false;
    }
    // The browser's profile, its scratch files (the driver's and the
    // browser's temp folder) and its home lie in one folder of the test's,
    // removed with it, so nothing goes to the user's own configuration. The
    // folder is made in /tmp itself, not in the run's temp folder: the
    // browser's socket lies below its temp folder, and a socket's path ends
    // at 108 bytes (a run's folder inside a long TMPDIR passed that, and the
    // browser did not start).
    std::string strFolder = "/tmp/bxchrome-XXXXXX";
    if (!::mkdtemp(strFolder.data())) {
        strWhyNot = "no profile folder in /tmp";
        return false;
    }
    m_strProfile = strFolder;
    std::error_code ec;
    for (const char* pszSub : {"/tmp", "/home", "/home/.config", "/home/.cache"})
        std::filesystem::create_directory(m_strProfile + pszSub, ec);
    m_driver.SetEnvironment({"TMPDIR=" + m_strProfile + "/tmp", "HOME=" + m_strProfile + "/home",
                             "XDG_CONFIG_HOME=" + m_strProfile + "/home/.config",
                             "XDG_CACHE_HOME=" + m_strProfile + "/home/.cache"});
    // The lambda builds the driver's command line for whichever port it is handed.
    if (!m_driver.StartListening(m_port, [](int nPort) {
            return std::vector<std::string>{"/usr/bin/chromedriver", "--port=" + std::to_string(nPort),
                                            "--allowed-ips=127.0.0.1", "--log-level=OFF"};
        })) {
        strWhyNot = "chromedriver does not start: " + m_driver.WhyNot();
        return false;
    }
    // Polled every 100 ms until /status reports ready, for at most kListenBoundMs.
    if (!WaitUntil([&] { return Request("GET", "/status", "").find("\"ready\":true") != std::string::npos; },
                   CServerProcess::kListenBoundMs,
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); })) {
        strWhyNot = "chromedriver does not answer";
        return false;
    }
    const nlohmann::json args = {"--headless",
                                 "--no-sandbox",
                                 "--disable-gpu",
                                 "--disable-quic",
                                 "--no-first-run",
                                 "--disable-background-networking",
                                 "--disable-component-update",
                                 "--disable-sync",
                                 "--window-size=480,800",
                                 "--user-data-dir=" + m_strProfile + "/profile"};
    const nlohmann::json caps = {
        {"capabilities", {{"alwaysMatch", {{"goog:chromeOptions", {{"binary", "/usr/bin/chromium"}, {"args", args}}}}}}}};
    const std::string strAnswer = Request("POST", "/session", caps.dump());
    // Parsed without exceptions: text that is not JSON gives a discarded value instead of
    // throwing.
    const auto j = nlohmann::json::parse(strAnswer, nullptr, false);
    if (j.is_discarded() || !j.contains("value") || !j["value"].contains("sessionId")) {
        // Only the first 300 characters of the answer go into the reason.
        strWhyNot = "no browser session: " + strAnswer.substr(0, 300);
        return false;
    }
    m_strSession = j["value"]["sessionId"].get<std::string>();
    return true;
}

bool CWebDriverClient::Open(const std::string& strUrl)
{
    const auto j = nlohmann::json::parse(
        Request("POST", "/session/" + m_strSession + "/url", nlohmann::json{{"url", strUrl}}.dump()), nullptr, false);
    // A navigation that succeeded answers with a null value.
    return !j.is_discarded() && j.contains("value") && j["value"].is_null();
}

std::string CWebDriverClient::Execute(const std::string& strScript)
{
    const auto j = nlohmann::json::parse(
        Request("POST", "/session/" + m_strSession + "/execute/sync",
                nlohmann::json{{"script", strScript}, {"args", nlohmann::json::array()}}.dump()),
        nullptr, false);
    // The value comes back as JSON text. A script returning the string ok gives "ok" with its
    // quotes, so WaitFor's expected text must take that form. An error answer gives the text of
    // its error object.
    if (j.is_discarded() || !j.contains("value")) return "null";
    return j["value"].dump();
}

bool CWebDriverClient::WaitFor(const std::string& strScript, const std::string& strExpected, int nTimeoutMs)
{
    return WaitUntil([&] { return Execute(strScript) == strExpected; }, nTimeoutMs,
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
}

bool CWebDriverClient::SaveScreenshot(const std::string& strPath)
{
    const auto j = nlohmann::json::parse(Request("GET", "/session/" + m_strSession + "/screenshot", ""), nullptr, false);
    if (j.is_discarded() || !j.contains("value") || !j["value"].is_string()) return false;
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    // The value holds the PNG in base64; the parent folders are made before the file is written.
    std::ofstream(strPath, std::ios::binary) << Base64Decode(j["value"].get<std::string>());
    return true;
}
