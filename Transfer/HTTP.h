// A small HTTP session over libcurl: fetches one document by GET, follows
// at most one redirect by hand and returns the HTTP status of the last
// response. Each GetWebFile opens, uses and closes a session of its own;
// the object only carries the stop flag and the time limits.
//
// Cancel may be called from any thread: a running GetWebFile ends within
// a few milliseconds with 99 (the progress callback and the wait between
// polls read the flag), and a later one returns 99 at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

class CHTTP
{
public:
    // The status when no usable response was obtained.
    enum { eNoResponse = 99 };

    struct structLimits
    {
        int nConnectMilliseconds = 30000;  // one attempt to connect
        int nConnectRetries = 1;           // further attempts after a failed connect
        int nBackOffMilliseconds = 1000;   // pause before each further attempt
        int nStallSeconds = 30;            // a response without progress
        size_t nMaxBodyBytes = 1024 * 1024;
    };

    CHTTP();
    explicit CHTTP(const structLimits& limits);
    virtual ~CHTTP();
    CHTTP(const CHTTP&) = delete;
    CHTTP& operator=(const CHTTP&) = delete;

    // Fetches strObject from strHost ("name[:port]", port 80 when none) and
    // returns the status: the body (each chunk as received, cut at its first
    // NUL) is kept only for 200. 301, 302 and 303 are followed once to the
    // server and port of "Location: ", always as plain HTTP and without the
    // User-Agent header. 99 for no usable response: no connection, a
    // redirect without target or with a target that is not a URL, a body
    // over the limit, a cancelled fetch.
    int GetWebFile(std::string& strBody, const std::string& strHost, const std::string& strObject);

    void Cancel();
    bool IsCancelled() const { return m_bCancel.load(); }

    // The address a redirect's raw response headers lead to: the first
    // "Location: " up to its line end, taken apart into server, port (the
    // scheme's own when none is given) and object, and put together again
    // as plain HTTP. False without "Location: " or for a target that is
    // not a URL.
    static bool RedirectTarget(const std::string& strHeaders, std::string& strUrl);

protected:
    // Status texts of the session (none are produced here; the texts were
    // only ever discarded).
    virtual void OnStatusText(const std::string& strText);

private:
    struct structExchange;
    // One GET with connect retries; false when no response came.
    bool Request(const std::string& strUrl, bool bUserAgent, structExchange& exchange);
    bool RunOnce(const std::string& strUrl, bool bUserAgent, structExchange& exchange, bool& bConnected);
    // Waits the back-off; false when cancelled meanwhile.
    bool BackOff();

    structLimits m_limits;
    std::atomic<bool> m_bCancel{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
};
