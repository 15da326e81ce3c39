// Strangers on the club network for the flood benchmark: crowds of link
// connections from loopback addresses of their own (127.0.0.N), each on a
// thread of its own, and the honest track that signs on beside them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A crowd of connections spread over the addresses 127.0.0.nFirstHost and
// the nHosts after it, each reopened as soon as the server closes it. With
// nBytesPerSecond 0 they send nothing; else each sends that many bytes a
// second of a sign-on with a wrong password, from its beginning. With
// nFirstBytes, each sends that many bytes of a sign-on as soon as it is
// connected, and then nothing (half a sign-on).
class CLinkCrowd
{
public:
    CLinkCrowd(int nPort, int nConnections, int nFirstHost, int nHosts, int nBytesPerSecond, int nFirstBytes = 0);
    ~CLinkCrowd();
    CLinkCrowd(const CLinkCrowd&) = delete;
    CLinkCrowd& operator=(const CLinkCrowd&) = delete;

    // Connections opened so far (reopened ones counted again).
    std::atomic<std::uint64_t> nOpened{0};

private:
    void Run(int nPort, int nConnections, int nFirstHost, int nHosts, int nBytesPerSecond, int nFirstBytes);
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// Peers that connect, send sign-ons with a wrong password back to back,
// and connect again whenever they are closed; one per address from
// 127.0.0.nFirstHost on.
class CSignOnFlooders
{
public:
    CSignOnFlooders(int nPort, int nFlooders, int nFirstHost);
    ~CSignOnFlooders();
    CSignOnFlooders(const CSignOnFlooders&) = delete;
    CSignOnFlooders& operator=(const CSignOnFlooders&) = delete;

    std::atomic<std::uint64_t> nConnections{0};
    std::atomic<std::uint64_t> nSignOns{0};

private:
    void Run(int nPort, int nHost);
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_threads;
};

// Every thread of the benchmark's peers carries this name, so the copy's
// own threads and CPU time can be told from theirs.
constexpr const char* kPeerThreadName = "bench peer";
void NameThisPeerThread();

// A track that signs on as the program's client does (connect, sign-on,
// wait for the answer) from 127.0.0.nHost, again and again on a thread of
// its own, a try every nEveryMs, each connection closed after its answer.
// With nLateMs its sign-on's bytes come that long after its connect.
class CHonestTrack
{
public:
    CHonestTrack(int nPort, const std::string& strPassword, int nTries, int nEveryMs, int nHost = 1, int nLateMs = 0,
                 const std::string& strName = "Honest track");
    ~CHonestTrack();
    CHonestTrack(const CHonestTrack&) = delete;
    CHonestTrack& operator=(const CHonestTrack&) = delete;

    // Every try has ended.
    bool IsDone() const { return m_bDone.load(); }
    // Waits for the tries to end; the time each took from its connect to the
    // answer of its sign-on in milliseconds (the late track's pause between
    // the two not counted), negative for one refused or not answered within
    // 5 s.
    std::vector<double> Results();
    // The time each try's connect took, in milliseconds (after Results).
    const std::vector<double>& ConnectTimes() const { return m_connects; }

private:
    std::atomic<bool> m_bDone{false};
    void Run(int nPort, const std::string& strPassword, int nTries, int nEveryMs, int nHost, int nLateMs,
             const std::string& strName);
    std::vector<double> m_results;
    std::vector<double> m_connects;
    std::thread m_thread;
};
