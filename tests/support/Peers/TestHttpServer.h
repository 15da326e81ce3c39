// A scripted HTTP server for the tests on 127.0.0.1 (asio, its own thread):
// each connection's request head is recorded and answered by the reply the
// test's function chooses: its writes in order with a pause between them,
// then the connection closes. A reply may also never answer (the connection
// is held open until the server stops).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTestHttpServer
{
public:
    struct structReply
    {
        std::vector<std::string> vecWrites;
        int nPauseMilliseconds = 0;  // between two writes
        bool bNeverAnswer = false;
    };
    using ReplyFunction = std::function<structReply(const std::string& strRequest)>;

    explicit CTestHttpServer(ReplyFunction fnReply);
    ~CTestHttpServer();
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    unsigned short Port() const;
    // "127.0.0.1:port"
    std::string Host() const;
    // The request heads received so far, oldest first.
    std::vector<std::string> Requests() const;

    // A whole response: status line, the extra header lines and the body.
    static std::string Response(const std::string& strStatus, const std::string& strBody,
                                const std::string& strHeaders = std::string());

private:
    struct structImpl;
    std::unique_ptr<structImpl> m_pImpl;
};
