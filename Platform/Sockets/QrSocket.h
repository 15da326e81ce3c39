// The QR hand-over socket: the companion scanner sends one scanned text per
// message to a Unix socket "QRPipe" of type SOCK_SEQPACKET (message mode, as
// a message pipe). Only the same user may connect.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class CQrSocketServer
{
public:
    using TextHandler = std::function<void(const std::string&)>;

    CQrSocketServer() = default;
    ~CQrSocketServer() { Stop(); }
    CQrSocketServer(const CQrSocketServer&) = delete;
    CQrSocketServer& operator=(const CQrSocketServer&) = delete;

    // The folder of the socket: $XDG_RUNTIME_DIR when set, else the data folder.
    static std::string SocketPath(const std::string& strDataPath);

    // Creates the socket and starts the thread; false (and nothing runs) when
    // the socket cannot be made. Each text, trailing CR/LF removed and not
    // empty, is handed to the handler on the socket's thread.
    bool Start(const std::string& strPath, TextHandler handler);
    // Ends the thread promptly and removes the socket file.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    // Connections refused because they came from another user.
    int RefusedCount() const { return m_nRefused.load(); }

    enum { eMaxMessage = 256 };

private:
    void Run();
    void ServeClient(int fd);

    int m_listen = -1;
    int m_wake = -1;  // eventfd that ends the thread
    std::string m_strPath;
    TextHandler m_handler;
    std::thread m_thread;
    std::atomic<int> m_nRefused{0};
};

// Strips trailing carriage returns and line feeds.
std::string StripLineEnds(const std::string& strText);
