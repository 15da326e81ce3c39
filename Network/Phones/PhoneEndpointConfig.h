// The phone server's WebSocket endpoint config and the types it names: the
// library's log in the program's words, each channel summed up; a handshake
// request that refuses every upgrade but version 13; a handshake response
// that makes every refusal a 400 or 426 naming version 13. websocketpp does
// not compile as C++20: only the phone server's C++17 files include this
// header (CMakeLists.txt, the phone server).
#pragma once

#include <websocketpp/config/asio_no_tls.hpp>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// The library's log lines go to the program's trace (standard error) in the
// program's words, each channel summed up: the first line of a second is
// written, the rest are counted and their number written with the next line
// written (or when the server goes). A crowd of bad handshakes, or of phones
// that drop while laps are sent, cannot flood the trace.
class CPhoneLibraryLog
{
public:
    using level = websocketpp::log::level;

    explicit CPhoneLibraryLog(
        websocketpp::log::channel_type_hint::value eHint = websocketpp::log::channel_type_hint::access)
        : CPhoneLibraryLog(0xffffffff, eHint)
    {
    }
    CPhoneLibraryLog(level nStatic, websocketpp::log::channel_type_hint::value eHint) : m_nStatic(nStatic)
    {
        (void)eHint;
    }
    ~CPhoneLibraryLog();

    void set_channels(level nChannels)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nDynamic |= (nChannels & m_nStatic);
    }
    void clear_channels(level nChannels)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nDynamic &= ~nChannels;
    }
    void write(level nChannel, const std::string& strMessage) { write(nChannel, strMessage.c_str()); }
    void write(level nChannel, const char* pszMessage);
    bool static_test(level nChannel) const { return (nChannel & m_nStatic) != 0; }
    bool dynamic_test(level nChannel) const { return (nChannel & m_nDynamic) != 0; }

private:
    struct structSum
    {
        bool bStarted = false;
        std::chrono::steady_clock::time_point since;
        unsigned long nCount = 0;
    };
    static void WriteSum(const structSum& sum);

    const level m_nStatic;
    level m_nDynamic = 0;
    std::mutex m_lock;
    std::map<level, structSum> m_sums;
};

// A handshake request that refuses, as soon as its head is read, every
// upgrade that is not the standard protocol exactly (a version other than
// "13", or none: the pre-standard handshake). The library then answers 426
// and never picks one of its older protocols, one of which answers a
// missing key with 500.
class CPhoneHandshakeRequest : public websocketpp::http::parser::request
{
public:
    size_t consume(const char* pBuffer, size_t nLength);
};

// Every refusal the WebSocket port sends is a 400 or a 426 that names the
// one version spoken (the library would answer some with 500, 431 or a list
// of the versions it knows), with its reason text.
class CPhoneHandshakeResponse : public websocketpp::http::parser::response
{
public:
    std::string raw() const;
};

struct structPhoneEndpointConfig : public websocketpp::config::asio
{
    using type = structPhoneEndpointConfig;
    using base = websocketpp::config::asio;
    using request_type = CPhoneHandshakeRequest;
    using response_type = CPhoneHandshakeResponse;
    using alog_type = CPhoneLibraryLog;
    using elog_type = CPhoneLibraryLog;

    struct transport_config : public base::transport_config
    {
        using alog_type = type::alog_type;
        using elog_type = type::elog_type;
        using request_type = type::request_type;
        using response_type = type::response_type;
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};
