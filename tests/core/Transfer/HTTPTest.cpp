/*
 * Tests CHTTP against local test servers. The main table drives GetWebFile through a first server,
 * which may redirect to a second one. For each case it checks the status returned, the body kept,
 * the version notice drawn from that body, and the exact requests each server received. Later
 * tests cover a refused port retried after a back-off, a fetch cancelled from another thread, the
 * body size limit, and how RedirectTarget reads a Location header on its own.
 */
#include "Transfer/HTTP.h"

#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"
#include "HeldPort.h"
#include "TestHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace HTTPTests {

namespace {
using Clock = std::chrono::steady_clock;
// The exact Accept line both the first and the redirected request must carry; the checks look for
// it after a "\r\n", so it must be a whole header line of its own.
const std::string s_strAccept =
    "Accept: audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    "image/png, image/mng, image/bmp, text/plain, text/html, text/htm\r\n";

// The version a page announces to a program of version 2.15.6; empty: none.
std::string Notice(const std::string& strBody)
{
    std::string strVersion;
    // A page without a readable version gives no notice at all, as for the "no key" and "empty
    // version" cases.
    if (!CBrexovantDlgLogic::ExtractPublishedVersion(strBody, strVersion)) return std::string();
    // Only a version newer than 2.15.6 is a notice; the table expects "2.15.10" to count as newer
    // and "2.4.0" not, so the comparison cannot be plain text order.
    return CBrexovantDlgLogic::IsNewerVersion(strVersion, "2.15.6") ? strVersion : std::string();
}

// The writes go out in order; nPause is the wait between them, which the NUL case needs so that
// its two writes arrive as two chunks.
CTestHttpServer::structReply Reply(std::vector<std::string> vecWrites, int nPause = 0)
{
    CTestHttpServer::structReply reply;
    reply.vecWrites = std::move(vecWrites);
    reply.nPauseMilliseconds = nPause;
    return reply;
}

std::string Page(const std::string& strBody) { return CTestHttpServer::Response("200 OK", strBody); }
}  // namespace

// The maker's server (first) and the server a redirect names (second), as
// one table: the status, the body kept, the notice it gives, and what each
// server received.
TEST(HTTPGetWebFile, StatusesRedirectsAndChunks)
{
    struct Case
    {
        const char* name;
        // The first server's reply; "{2}" stands for the second server's port.
        std::vector<std::string> first;
        int nPause;
        std::vector<std::string> second;  // empty: the second server is not asked
        // 99 is what the table expects when there is no usable answer: a redirect without a usable
        // Location, or a reply that is not HTTP.
        int nStatus;
        std::string strNotice;
        std::string strSecondPath;  // the object the second server is asked for
        // Null leaves the body unchecked; "" checks that the preset text was cleared, as in the
        // 404 case, where the server did send a body.
        const char* pszBody = nullptr;  // the body kept, when checked
    };
    // No length header, so whatever is written after it is the body.
    const std::string strHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::vector<Case> cases = {
        {"newer", {Page("<p>BrexovantVersion=2.16.0\r\n</p>")}, 0, {}, 200, "2.16.0", "", "<p>BrexovantVersion=2.16.0\r\n</p>"},
        {"same", {Page("BrexovantVersion=2.15.6\n")}, 0, {}, 200, "", ""},
        {"older though greater as text", {Page("BrexovantVersion=2.4.0\n")}, 0, {}, 200, "", ""},
        {"newer though smaller as text", {Page("BrexovantVersion=2.15.10\n")}, 0, {}, 200, "2.15.10", ""},
        {"empty version", {Page("BrexovantVersion=\r\n")}, 0, {}, 200, "", ""},
        {"no key", {Page("Brexovant 2.16.0")}, 0, {}, 200, "", ""},
        {"not found", {CTestHttpServer::Response("404 Not Found", "BrexovantVersion=9.0")}, 0, {}, 404, "", "", ""},
        {"server error", {CTestHttpServer::Response("500 Oops", "")}, 0, {}, 500, "", ""},
        {"302 followed without User-Agent",
         {CTestHttpServer::Response("302 Found", "", "Location: http://127.0.0.1:{2}/moved/v.htm?x=1\r\n")}, 0,
         {Page("BrexovantVersion=2.16.0\r\n")}, 200, "2.16.0", "/moved/v.htm?x=1"},
        {"301 followed", {CTestHttpServer::Response("301 Moved", "", "Location: http://127.0.0.1:{2}/a.htm\r\n")}, 0,
         {Page("BrexovantVersion=3.0\r\n")}, 200, "3.0", "/a.htm"},
        {"303 followed", {CTestHttpServer::Response("303 See Other", "", "Location: http://127.0.0.1:{2}/b.htm\r\n")}, 0,
         {Page("BrexovantVersion=2.15.7\r\n")}, 200, "2.15.7", "/b.htm"},
        {"second redirect not followed",
         {CTestHttpServer::Response("302 Found", "", "Location: http://127.0.0.1:{2}/c.htm\r\n")}, 0,
         {CTestHttpServer::Response("302 Found", "BrexovantVersion=9.0", "Location: http://127.0.0.1:1/d.htm\r\n")}, 302,
         "", "/c.htm", ""},
        {"redirect without Location", {CTestHttpServer::Response("302 Found", "")}, 0, {}, 99, "", ""},
        {"redirect to no URL", {CTestHttpServer::Response("302 Found", "", "Location: /relative.htm\r\n")}, 0, {}, 99, "", ""},
        {"https target fetched as plain HTTP at its port",
         {CTestHttpServer::Response("302 Found", "", "Location: https://127.0.0.1:{2}/secure.htm\r\n")}, 0,
         {Page("BrexovantVersion=2.16.0\r\n")}, 200, "2.16.0", "/secure.htm"},
        // Two writes with a pause arrive as two chunks: the NUL cuts the
        // first, the second still counts.
        {"NUL cuts its chunk only", {strHead + "xx BrexovantVers" + std::string(1, '\0') + "junk", "ion=2.16.0\r\n"}, 300, {},
         200, "2.16.0", "", "xx BrexovantVersion=2.16.0\r\n"},
        {"not HTTP at all", {"hello there\r\n\r\n"}, 0, {}, 99, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second server is built first because the first server's Location must carry its
        // port; its handler is there even when c.second is empty and it is never asked.
        CTestHttpServer second([&](const std::string&) { return Reply(c.second); });
        std::vector<std::string> vecFirst = c.first;
        for (std::string& strWrite : vecFirst) {
            // Only the first "{2}" in each write is replaced; each table entry holds at most one.
            const size_t nAt = strWrite.find("{2}");
            if (nAt != std::string::npos) strWrite.replace(nAt, 3, std::to_string(second.Port()));
        }
        CTestHttpServer first([&](const std::string&) { return Reply(vecFirst, c.nPause); });

        CHTTP http;
        // Preset so that a fetch which leaves the body alone would show up against pszBody.
        std::string strBody = "left over";
        EXPECT_EQ(http.GetWebFile(strBody, first.Host(), "BrexovantVersion.htm"), c.nStatus);
        if (c.pszBody) {
            EXPECT_EQ(strBody, c.pszBody);
        }
        EXPECT_EQ(Notice(strBody), c.strNotice);

        const std::vector<std::string> vecAsked = first.Requests();
        // Exactly one request to the first server, even when the fetch fails or is redirected.
        ASSERT_EQ(vecAsked.size(), 1u);
        EXPECT_EQ(vecAsked[0].rfind("GET /BrexovantVersion.htm HTTP/1.1\r\n", 0), 0u) << vecAsked[0];
        EXPECT_NE(vecAsked[0].find("\r\nUser-Agent: GetWebFile/1.0\r\n"), std::string::npos) << vecAsked[0];
        EXPECT_NE(vecAsked[0].find("\r\n" + s_strAccept), std::string::npos) << vecAsked[0];
        const std::vector<std::string> vecRedirected = second.Requests();
        // A redirect whose Location is missing or relative asks nobody. In "second redirect not
        // followed", the second server's own redirect points at port 1, which must never be tried.
        ASSERT_EQ(vecRedirected.size(), c.second.empty() ? 0u : 1u);
        if (!vecRedirected.empty()) {
            EXPECT_EQ(vecRedirected[0].rfind("GET " + c.strSecondPath + " HTTP/1.1\r\n", 0), 0u) << vecRedirected[0];
            // The redirected request carries no User-Agent, but it still carries the Accept line
            // checked next.
            EXPECT_EQ(vecRedirected[0].find("User-Agent"), std::string::npos) << vecRedirected[0];
            EXPECT_NE(vecRedirected[0].find("\r\n" + s_strAccept), std::string::npos) << vecRedirected[0];
        }
    }
}

// Refused: one more try after the back-off, then 99. A server that accepts
// and never answers holds the fetch until it is cancelled from another
// thread, which ends it at once; a cancelled session fetches nothing more.
TEST(HTTPGetWebFile, RefusedAndCancelled)
{
    // A port held by the test: nothing listens there, and nobody else can.
    const CHeldPort port;
    const int nPort = port.Port();
    CHTTP::structLimits limits;
    // The back-off is lowered to 300 ms so the retry can be timed; the lower bound on the time
    // taken then shows that a second try waited.
    limits.nBackOffMilliseconds = 300;
    CHTTP refused(limits);
    std::string strBody;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(refused.GetWebFile(strBody, "127.0.0.1:" + std::to_string(nPort), "BrexovantVersion.htm"), 99);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));  // the retry waited
    // The upper bound shows the refused fetch does not run into a long timeout.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    CTestHttpServer silent([](const std::string&) {
        CTestHttpServer::structReply reply;
        reply.bNeverAnswer = true;
        return reply;
    });
    CHTTP http;
    int nStatus = 0;
    std::thread fetch([&] { nStatus = http.GetWebFile(strBody, silent.Host(), "BrexovantVersion.htm"); });
    // Waiting until the request has arrived ensures Cancel hits a fetch that is already connected,
    // not one that has not started.
    WaitUntil([&] { return !silent.Requests().empty(); });
    ASSERT_EQ(silent.Requests().size(), 1u);
    // Gives the fetch time to settle into waiting for the reply before it is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    start = Clock::now();
    http.Cancel();
    fetch.join();
    // Not cancelled, the fetch would wait 30 s for progress.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(nStatus, 99);
    // The same cancelled object answers 99 at once; the unchanged request count below shows it did
    // not even connect.
    EXPECT_EQ(http.GetWebFile(strBody, silent.Host(), "BrexovantVersion.htm"), 99);
    EXPECT_EQ(silent.Requests().size(), 1u);
}

// A body over the limit is no usable answer.
TEST(HTTPGetWebFile, OversizedBodyIsRefused)
{
    CHTTP::structLimits limits;
    // With a limit of 1000, a body of 1001 bytes is refused and leaves the body empty, while
    // exactly 1000 bytes is accepted: the limit is inclusive.
    limits.nMaxBodyBytes = 1000;
    CTestHttpServer server([](const std::string&) { return Reply({Page(std::string(1001, 'x'))}); });
    CHTTP http(limits);
    std::string strBody;
    EXPECT_EQ(http.GetWebFile(strBody, server.Host(), "BrexovantVersion.htm"), 99);
    EXPECT_TRUE(strBody.empty());
    CTestHttpServer fits([](const std::string&) { return Reply({Page(std::string(1000, 'x'))}); });
    // The object that refused the large body still serves the next fetch.
    EXPECT_EQ(http.GetWebFile(strBody, fits.Host(), "BrexovantVersion.htm"), 200);
    EXPECT_EQ(strBody.size(), 1000u);
}

TEST(HTTPGetWebFile, RedirectTargetsAreFetchedAsPlainHttp)
{
    struct Case { const char* headers; const char* url; };
    // In each URL RedirectTarget builds, the scheme is always http and the port is always written
    // out: 80 for http, 443 for https, and a given port kept as is. An empty path becomes "/".
    // Lines ending in a bare "\n" are read too, and an IPv6 host keeps its brackets. A lower-case
    // "location", a relative target, an empty value and a host with a space are all rejected.
    const Case cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://web.example/v.htm\r\n\r\n", "http://web.example:80/v.htm"},
        {"HTTP/1.1 302 Found\r\nLocation: https://web.example/v.htm?a=1\r\n", "http://web.example:443/v.htm?a=1"},
        {"HTTP/1.1 301 Moved\r\nLocation: ftp://web.example:2121\r\n", "http://web.example:2121/"},
        {"HTTP/1.1 302 Found\nLocation: http://[::1]:8080/x\n", "http://[::1]:8080/x"},
        {"HTTP/1.1 302 Found\r\nlocation: http://web.example/\r\n", nullptr},  // the name as written
        {"HTTP/1.1 302 Found\r\nLocation: /relative.htm\r\n", nullptr},
        {"HTTP/1.1 302 Found\r\nLocation: \r\n", nullptr},
        {"HTTP/1.1 302 Found\r\nLocation: http://web example/\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        std::string strUrl;
        EXPECT_EQ(CHTTP::RedirectTarget(c.headers, strUrl), c.url != nullptr);
        // On rejection the URL is left empty, not partly filled.
        EXPECT_EQ(strUrl, c.url ? c.url : "");
    }
}

}  // namespace HTTPTests
