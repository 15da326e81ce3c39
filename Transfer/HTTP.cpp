/*
 * Fetches one web document over plain HTTP through libcurl. GetWebFile calls Request, which
 * repeats RunOnce only while no connection could be made. RunOnce drives a fresh easy handle
 * through a multi handle in short polls, so the stop flag m_bCancel is seen between polls and in
 * the progress callback. The structExchange callbacks keep the last response's headers and a 200
 * body within the limits, and RedirectTarget turns a Location header into the address of a single
 * second request.
 */
#include "Transfer/HTTP.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/Processes/PublishingLibraries.h"
#include "Transfer/CurlGlobal.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace {
const char* const s_szAcceptHeader =
    "Accept: audio/x-aiff, audio/basic, audio/midi, audio/mpeg, audio/wav, image/jpeg, image/gif, image/jpg, "
    "image/png, image/mng, image/bmp, text/plain, text/html, text/htm";
const char* const s_szUserAgentHeader = "User-Agent: GetWebFile/1.0";
// The raw headers of one response are small; more is not a web server.
const size_t s_nMaxHeaderBytes = 64 * 1024;
// How often a waiting transfer looks at the stop flag.
const int s_nPollMilliseconds = 50;

struct structCurlUrlDeleter
{
    void operator()(CURLU* p) const { Publishing().curl_url_cleanup(p); }
};

// One part of a parsed address; empty when it has none.
std::string UrlPart(CURLU* pUrl, CURLUPart ePart, unsigned nFlags = 0)
{
    char* pText = nullptr;
    // curl allocates the text; it is copied into the result and then released with curl_free, and
    // a failed lookup or a null text gives an empty string.
    if (Publishing().curl_url_get(pUrl, ePart, &pText, nFlags) != CURLUE_OK || !pText) return std::string();
    std::string strText(pText);
    Publishing().curl_free(pText);
    return strText;
}
}  // namespace

// The state of one request, reached by all three callbacks through their user pointer; RunOnce
// resets it before each attempt, so a retry starts with empty headers and body.
struct CHTTP::structExchange
{
    CHTTP* pOwner = nullptr;
    CURL* pCurl = nullptr;
    long nStatus = 0;
    std::string strHeaders;  // the raw headers of the last response, as sent
    std::string strBody;
    size_t nReceived = 0;
    bool bBodySkipped = false;  // a response other than 200 brings no body of interest
    // Set by either callback when the headers or the body pass their bound; RunOnce then reports
    // no response.
    bool bOverLimit = false;

    // Returning anything but nBytes makes curl end the transfer with an error. Example: 65,000
    // bytes are kept and a 600-byte line arrives; 65,600 > 65,536, so the transfer stops.
    static size_t Header(char* pData, size_t nSize, size_t nCount, void* pUser)
    {
        auto* p = static_cast<structExchange*>(pUser);
        const size_t nBytes = nSize * nCount;
        // A new status line starts the headers of the next response.
        if (nBytes >= 5 && std::memcmp(pData, "HTTP/", 5) == 0) p->strHeaders.clear();
        if (p->strHeaders.size() + nBytes > s_nMaxHeaderBytes) {
            p->bOverLimit = true;
            return 0;
        }
        p->strHeaders.append(pData, nBytes);
        return nBytes;
    }

    // A non-200 status returns 0, which ends the transfer with CURLE_WRITE_ERROR; RunOnce accepts
    // that error when bBodySkipped is set.
    static size_t Write(char* pData, size_t nSize, size_t nCount, void* pUser)
    {
        auto* p = static_cast<structExchange*>(pUser);
        const size_t nBytes = nSize * nCount;
        long nStatus = 0;
        Publishing().curl_easy_getinfo(p->pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
        if (nStatus != 200) {
            p->bBodySkipped = true;
            return 0;
        }
        // The bound counts every byte received, also those cut off at a NUL: with 1 MiB and 16 KiB
        // chunks, chunk 64 reaches exactly 1,048,576 and passes, and chunk 65 stops the transfer.
        p->nReceived += nBytes;
        if (p->nReceived > p->pOwner->m_limits.nMaxBodyBytes) {
            p->bOverLimit = true;
            return 0;
        }
        // Each chunk counts up to its first NUL byte.
        const void* pNul = std::memchr(pData, 0, nBytes);
        p->strBody.append(pData, pNul ? static_cast<const char*>(pNul) - pData : nBytes);
        return nBytes;
    }

    static int Progress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<structExchange*>(pUser)->pOwner->m_bCancel.load() ? 1 : 0;
    }
};

CHTTP::CHTTP() = default;

CHTTP::CHTTP(const structLimits& limits) : m_limits(limits) {}

CHTTP::~CHTTP() = default;

void CHTTP::OnStatusText(const std::string&) {}

// The flag is set under m_lock so a BackOff that has just checked it cannot start waiting and miss
// the notify.
void CHTTP::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bCancel.store(true);
    }
    m_wake.notify_all();
}

// wait_for with a predicate returns the predicate's value: true when cancelled, false after the
// full pause. The result is true only when the pause ran out without a Cancel.
bool CHTTP::BackOff()
{
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_limits.nBackOffMilliseconds),
                            [this] { return m_bCancel.load(); });
}

// Each attempt gets new easy and multi handles, freed by their unique_ptr on every return; the
// multi interface lets the loop look at the stop flag between polls of at most 50 ms instead of
// blocking in curl.
bool CHTTP::RunOnce(const std::string& strUrl, bool bUserAgent, structExchange& exchange, bool& bConnected)
{
    bConnected = false;
    std::unique_ptr<CURL, void (*)(CURL*)> pCurl(Publishing().curl_easy_init(), Publishing().curl_easy_cleanup);
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> pMulti(Publishing().curl_multi_init(),
                                                         Publishing().curl_multi_cleanup);
    if (!pCurl || !pMulti) return false;
    CURL* h = pCurl.get();
    exchange = structExchange();
    exchange.pOwner = this;
    exchange.pCurl = h;

    struct curl_slist* pHeaders = Publishing().curl_slist_append(nullptr, s_szAcceptHeader);
    if (bUserAgent && pHeaders) pHeaders = Publishing().curl_slist_append(pHeaders, s_szUserAgentHeader);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(pHeaders, Publishing().curl_slist_free_all);
    if (!headers) return false;

    Publishing().curl_easy_setopt(h, CURLOPT_URL, strUrl.c_str());
    // Plain HTTP only, and a redirect is never followed by curl itself.
    Publishing().curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    Publishing().curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    Publishing().curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    Publishing().curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Publishing().curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.nConnectMilliseconds));
    Publishing().curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Publishing().curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_limits.nStallSeconds));
    Publishing().curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &structExchange::Header);
    Publishing().curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    Publishing().curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &structExchange::Write);
    Publishing().curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    Publishing().curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Publishing().curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &structExchange::Progress);
    Publishing().curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);

    if (Publishing().curl_multi_add_handle(pMulti.get(), h) != CURLM_OK) return false;
    CURLcode eResult = CURLE_OK;
    // Ends when curl reports the transfer done, no handle is running, the multi call fails or
    // Cancel is seen.
    for (bool bDone = false; !bDone && !m_bCancel.load();) {
        int nRunning = 0;
        if (Publishing().curl_multi_perform(pMulti.get(), &nRunning) != CURLM_OK) {
            eResult = CURLE_FAILED_INIT;
            break;
        }
        int nLeft = 0;
        while (CURLMsg* pMessage = Publishing().curl_multi_info_read(pMulti.get(), &nLeft)) {
            if (pMessage->msg != CURLMSG_DONE) continue;
            eResult = pMessage->data.result;
            bDone = true;
        }
        if (bDone || nRunning == 0) break;
        Publishing().curl_multi_poll(pMulti.get(), nullptr, 0, s_nPollMilliseconds, nullptr);
    }
    curl_off_t nConnectTime = 0;
    Publishing().curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &nConnectTime);
    // A connect time above 0 means a connection was made; Request then does not try again.
    bConnected = nConnectTime > 0 && eResult != CURLE_COULDNT_CONNECT;
    Publishing().curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &exchange.nStatus);
    Publishing().curl_multi_remove_handle(pMulti.get(), h);
    // A status of 0 means no status line arrived, so nothing usable came back.
    if (m_bCancel.load() || exchange.bOverLimit || exchange.nStatus <= 0) return false;
    // CURLE_WRITE_ERROR after a skipped body is the deliberate stop in Write, so a 404, for
    // example, still counts as a response.
    return eResult == CURLE_OK || (eResult == CURLE_WRITE_ERROR && exchange.bBodySkipped);
}

// Tries at most 1 + nConnectRetries times. With the defaults: attempt 0 cannot connect, BackOff
// waits 1000 ms, attempt 1 cannot connect either, and 1 >= 1 returns false.
bool CHTTP::Request(const std::string& strUrl, bool bUserAgent, structExchange& exchange)
{
    for (int nAttempt = 0;; ++nAttempt) {
        bool bConnected = false;
        if (RunOnce(strUrl, bUserAgent, exchange, bConnected)) return true;
        // Only a connection that could not be made is tried again.
        if (bConnected || m_bCancel.load() || nAttempt >= m_limits.nConnectRetries || !BackOff()) return false;
    }
}

// Static, so it opens the library itself rather than relying on GetWebFile having done so.
bool CHTTP::RedirectTarget(const std::string& strHeaders, std::string& strUrl)
{
    strUrl.clear();
    if (!InitCurlOnce()) return false;
    static const std::string s_strLocation = "Location: ";
    const size_t nKey = strHeaders.find(s_strLocation);
    if (nKey == std::string::npos) return false;
    const size_t nStart = nKey + s_strLocation.size();
    const size_t nEnd = strHeaders.find_first_of("\r\n", nStart);
    const std::string strTarget = strHeaders.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);

    // Server, port and object of the target; the request is plain HTTP
    // whatever its scheme says.
    std::unique_ptr<CURLU, structCurlUrlDeleter> pUrl(Publishing().curl_url());
    if (!pUrl ||
        Publishing().curl_url_set(pUrl.get(), CURLUPART_URL, strTarget.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    const std::string strServer = UrlPart(pUrl.get(), CURLUPART_HOST);
    if (strServer.empty()) return false;
    std::string strPort = UrlPart(pUrl.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (strPort.empty()) strPort = "80";
    std::string strObject = UrlPart(pUrl.get(), CURLUPART_PATH);
    if (strObject.empty()) strObject = "/";
    const std::string strQuery = UrlPart(pUrl.get(), CURLUPART_QUERY);
    if (!strQuery.empty()) strObject += "?" + strQuery;
    strUrl = "http://" + strServer + ":" + strPort + strObject;
    return true;
}

int CHTTP::GetWebFile(std::string& strBody, const std::string& strHost, const std::string& strObject)
{
    TRACE_ENTER();
    strBody.clear();
    // Called off before it began: the library is not even opened.
    if (IsCancelled()) return eNoResponse;
    if (!InitCurlOnce()) {
        TraceLine("CHTTP::GetWebFile: " + PublishingModuleError());
        return eNoResponse;
    }
    structExchange first;
    // A leading '/' is added when missing: "pics/a.htm" becomes "/pics/a.htm", and an empty object
    // gives "/".
    const std::string strPath = !strObject.empty() && strObject[0] == '/' ? strObject : "/" + strObject;
    if (!Request("http://" + strHost + strPath, true, first)) return eNoResponse;
    if (first.nStatus == 200) {
        strBody = std::move(first.strBody);
        return 200;
    }
    if (first.nStatus != 301 && first.nStatus != 302 && first.nStatus != 303) return static_cast<int>(first.nStatus);

    // One redirect, by hand.
    std::string strTarget;
    if (!RedirectTarget(first.strHeaders, strTarget)) return eNoResponse;
    structExchange second;
    if (!Request(strTarget, false, second)) return eNoResponse;
    // The second status is returned as it is, a further redirect included; no third request is
    // made.
    if (second.nStatus == 200) strBody = std::move(second.strBody);
    return static_cast<int>(second.nStatus);
}
