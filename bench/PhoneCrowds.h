// Strangers on the club network for the phone benchmark: connections to the
// phone page's port that trickle their request a byte a second from
// loopback addresses of their own (127.0.0.N), and the phones' page loads
// timed beside them.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

// nConnections spread over 127.0.0.nFirstHost and the nHosts after it, each
// sending a whole request one byte a second, on a thread of its own; each
// is reopened as soon as the server closes it.
class CHttpTricklers
{
public:
    CHttpTricklers(unsigned short nPort, int nConnections, int nFirstHost, int nHosts);
    ~CHttpTricklers();
    CHttpTricklers(const CHttpTricklers&) = delete;
    CHttpTricklers& operator=(const CHttpTricklers&) = delete;

    // Connections opened so far (reopened ones counted again).
    std::atomic<int> nOpened{0};

private:
    void Run(unsigned short nPort, int nConnections, int nFirstHost, int nHosts);
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// nLoads page loads, one begun every nEveryMs on a thread of its own, each
// sending its whole request at once; every second one from 127.0.0.nCrowdHost
// (a phone of a crowd's own address), the others from addresses of their own
// (127.0.0.200 on). The time of each from its connect to the end of the
// page, in milliseconds; negative for one not answered with the page within
// 15 s.
std::vector<double> TimePageLoads(unsigned short nPort, int nLoads, int nEveryMs, int nCrowdHost);
