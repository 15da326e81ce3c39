/*
 * Adapts the WebSocket library's logging and handshake handling for the phone endpoint. The log
 * writes at most one line per enabled channel each second to the trace, counting the rest and
 * reporting that count before the next written line or on destruction. The request throws a 426
 * once a finished handshake head names a version other than 13; the response rewrites every other
 * refusal.
 */
#include "Network/Phones/PhoneEndpointConfig.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Network/Phones/PhoneMessages.h"

#include <websocketpp/processors/processor.hpp>

CPhoneLibraryLog::~CPhoneLibraryLog()
{
    for (auto& [nChannel, sum] : m_sums) WriteSum(sum);
}

void CPhoneLibraryLog::write(level nChannel, const char* pszMessage)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!dynamic_test(nChannel)) return;
    const auto now = std::chrono::steady_clock::now();
    structSum& sum = m_sums[nChannel];
    // Within a second of the channel's last written line, a line is only counted: five lines in
    // 0.3 s write one and count four.
    if (sum.bStarted && now - sum.since < std::chrono::seconds(1)) {
        ++sum.nCount;
        return;
    }
    WriteSum(sum);
    TraceLine("Phone server: " + PhoneLibraryLine(pszMessage));
    sum = structSum{true, now, 0};
}

void CPhoneLibraryLog::WriteSum(const structSum& sum)
{
    if (sum.nCount > 0)
        TraceLine("Phone server: " + std::to_string(sum.nCount) + " more lines like the last within 1 s");
}

size_t CPhoneHandshakeRequest::consume(const char* pBuffer, size_t nLength)
{
    const size_t nUsed = request::consume(pBuffer, nLength);
    if (ready() && websocketpp::processor::is_websocket_handshake(*this) && get_header("Sec-WebSocket-Version") != "13")
        throw websocketpp::http::exception("not the standard handshake",
                                           websocketpp::http::status_code::upgrade_required);
    return nUsed;
}

std::string CPhoneHandshakeResponse::raw() const
{
    namespace status = websocketpp::http::status_code;
    const status::value eStatus = get_status_code();
    // A 101 or a status never set is sent unchanged; any other status is rebuilt from a copy.
    if (eStatus == status::switching_protocols || eStatus == status::uninitialized) return response::raw();
    response refusal(*this);
    refusal.set_status(eStatus == status::upgrade_required ? status::upgrade_required : status::bad_request);
    if (eStatus == status::upgrade_required) refusal.replace_header("Upgrade", "websocket");
    refusal.replace_header("Sec-WebSocket-Version", "13");
    return refusal.raw();
}
