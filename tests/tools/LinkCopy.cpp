// One copy of the program as far as the instance link goes, without windows,
// for the tests that link several processes:
//   brexovant_link_copy role=server|client port=N password=TEXT name=TEXT
//                       [servers=LIST] [scale=F] [mode=N]
// The server listens on 127.0.0.1 and every other local address at port N;
// the client starts as the connection window starts it (on the helper
// thread) against the ';'-separated LIST at port N. scale multiplies every
// time limit of the link; mode is the coordination mode (default 1).
//
// Every 50 ms it runs what the scoreboard tick and the connection window
// do: the hand-off drained, each queued message to the client, the server
// and a recorder standing for the local dispatch, then the link's per-tick
// call (sign-on deadline, housekeeping, watchdog).
//
// Line commands on standard input (the end of the input is a quit):
//   chat TEXT | row DRIVER | ready | notready | ping | start
//   cstring N TEXT | mode N | raw HEX | quit
// "raw" posts the bytes as they are, as a faulty or hostile copy would send them.
// "start" is the main window's start button (BroadcastRemoteStart).
//
// Output, one line each: "ready" once set up; "mode set N" once a mode
// command has taken effect; "log1 TEXT" and "log2 TEXT"
// for the link log's level-1 and level-2 lines; "dispatch cmd=C origin=O
// len=L ..." for every message the recorder gets; "obeyed WHAT" or
// "ignored WHAT" (WHAT: entrylist, racesetup, start, resetall) for such a
// text command from a linked copy, an ignored one followed by "chatline
// TEXT", the line the chat window shows; "client started" or "client start
// failed" when the client's start has its outcome.
#include "CoreCode/LinkMessages/LinkHandOver.h"
#include "CoreCode/LinkMessages/LinkLogSeam.h"
#include "CoreCode/LinkMessages/LinkMessage.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRole.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/LinkMessages/SyncState.h"
#include "CoreCode/RaceModel/InboxWindowHandOff.h"
#include "CoreCode/RaceModel/WindowHandOff.h"
#include "Network/Link/ChatLog.h"
#include "Network/Link/LinkClient.h"
#include "Network/Link/LinkLog.h"
#include "Network/Link/LinkPlugIn.h"
#include "Network/Link/LinkRules.h"
#include "Network/Link/LinkServer.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex g_outputLock;

void Say(const std::string& strLine)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::fwrite(strLine.data(), 1, strLine.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Level-1 and level-2 lines, from whichever thread writes them.
class CPrintingLinkLog : public ILinkLog
{
public:
    void Add(const std::string& strText, int nLevel) override
    {
        if (nLevel == 1 || nLevel == 2) Say("log" + std::to_string(nLevel) + " " + strText);
    }
};

class CCopySettings : public ILinkSettings
{
public:
    long GetCoordinationMode() override { return nMode.load(); }
    bool GetConvertToPoints() override { return false; }
    long GetRemoteTrackNumber() override { return 1; }
    std::atomic<long> nMode{1};
};

// The lines typed on standard input, read by a thread of their own.
class CInput
{
public:
    void Start()
    {
        std::thread([this] {
            std::string strLine;
            while (std::getline(std::cin, strLine)) Push(strLine);
            Push("quit");
        }).detach();
    }
    bool Pop(std::string& strLine)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_lines.empty()) return false;
        strLine = std::move(m_lines.front());
        m_lines.pop_front();
        return true;
    }

private:
    void Push(const std::string& strLine)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(strLine);
    }
    std::mutex m_lock;
    std::deque<std::string> m_lines;
};

// FNV-1a of a text: the tests compare long texts by it.
std::uint32_t TextHash(const std::string& strText)
{
    std::uint32_t nHash = 2166136261u;
    for (unsigned char c : strText) nHash = (nHash ^ c) * 16777619u;
    return nHash;
}

std::string Hex8(std::uint32_t n)
{
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", n);
    return buffer;
}

// The local dispatch: what the scoreboard would apply, printed.
void Record(const std::uint8_t* pMessage, std::uint32_t nLength)
{
    structLinkMessage header;
    if (!DecodeLinkMessage(pMessage, nLength, header)) return;
    std::string strLine = "dispatch cmd=" + std::to_string(header.eCmd) + " origin=" + std::to_string(header.nOrigin) +
                          " len=" + std::to_string(header.nLength);
    switch (header.eCmd) {
    case eCMD_CLOSE_SERVER:
    case eCMD_CLOSE_CLIENT:
        ApplyLinkCloseCommand(header.eCmd, header.nOrigin);
        break;
    case eCMD_SCOREBOARD_DATA:
    case eCMD_SCOREBOARD_RESET:
    case eCMD_SCOREBOARD_RESET_nENTRY: {
        structScoreboardRecord record;
        if (structScoreboardRecord::Decode(pMessage, nLength, record)) strLine += " driver=" + record.strDriver;
        break;
    }
    case eCMD_CHAT: {
        structChatMessage chat;
        if (DecodeChatMessage(pMessage, nLength, chat)) strLine += " chat=" + chat.strText;
        break;
    }
    case eCMD_CSTRING: {
        structRemoteCommand command;
        if (!DecodeRemoteCommand(pMessage, nLength, command)) break;
        strLine += " sub=" + std::to_string(command.nSubCommand) +
                   " textlen=" + std::to_string(command.strText.size()) + " hash=" + Hex8(TextHash(command.strText));
        Say(strLine);
        // The text commands a linked copy may or may not obey, decided and
        // reported as the scoreboard's dispatch decides them.
        static const std::map<std::int32_t, std::string> kObeyed = {
            {eREMOTE_COMMAND_DRIVER_ENTRY_DATA, "entrylist"},
            {eREMOTE_COMMAND_RACE_SETUP_DATA, "racesetup"},
            {eREMOTE_COMMAND_START, "start"},
            {eREMOTE_COMMAND_RESET_ALL, "resetall"},
        };
        const auto it = kObeyed.find(command.nSubCommand);
        if (header.nOrigin != 0 && it != kObeyed.end()) {
            const bool bObeyed = AcceptRemoteCommand(command.nSubCommand, header.nOrigin);
            Say((bObeyed ? "obeyed " : "ignored ") + it->second);
            if (!bObeyed) Say("chatline " + CChatLog::GetInstance()->GetLastLines(1));
        }
        return;
    }
    default:
        break;
    }
    Say(strLine);
}

// One typed command; false for quit.
bool RunCommand(const std::string& strLine, CCopySettings& settings)
{
    const size_t nBlank = strLine.find(' ');
    const std::string strName = strLine.substr(0, nBlank);
    const std::string strArg = nBlank == std::string::npos ? std::string() : strLine.substr(nBlank + 1);
    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    if (strName == "quit") return false;
    if (strName == "chat") {
        const std::vector<std::uint8_t> chat = EncodeChatMessage(strArg);
        pOutbox->PostMessage(chat.data(), static_cast<std::uint32_t>(chat.size()));
    } else if (strName == "row") {
        structScoreboardRecord record;
        record.eCmd = eCMD_SCOREBOARD_DATA;
        record.strDriver = strArg;
        record.nLane = 1;
        pOutbox->PostScoreboardRecord(record);
    } else if (strName == "ready") {
        CSyncState::GetInstance()->SetReady();
    } else if (strName == "notready") {
        CSyncState::GetInstance()->Reset();
    } else if (strName == "ping") {
        if (CLinkClient* pClient = CLinkClient::PeekInstance(); pClient && pClient->IsRunning())
            pClient->SendPing(false);
        if (CLinkServer* pServer = CLinkServer::PeekInstance(); pServer && pServer->IsRunning())
            pServer->PingAll(false);
    } else if (strName == "start") {
        BroadcastRemoteStart();
    } else if (strName == "cstring") {
        const size_t nSep = strArg.find(' ');
        const int nSub = std::atoi(strArg.substr(0, nSep).c_str());
        pOutbox->PostRemoteCommand(nSub, nSep == std::string::npos ? std::string() : strArg.substr(nSep + 1));
    } else if (strName == "raw") {
        std::vector<std::uint8_t> bytes;
        for (size_t i = 0; i + 1 < strArg.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(strArg.substr(i, 2), nullptr, 16)));
        pOutbox->PostMessage(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } else if (strName == "mode") {
        settings.nMode.store(std::atol(strArg.c_str()));
        Say("mode set " + strArg);
    } else {
        Say("unknown command " + strName);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    ::signal(SIGPIPE, SIG_IGN);
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const size_t nEq = strArg.find('=');
        if (nEq == std::string::npos) {
            Say("bad argument " + strArg);
            return 1;
        }
        args[strArg.substr(0, nEq)] = strArg.substr(nEq + 1);
    }
    const std::string strRole = args["role"];
    const int nPort = std::atoi(args["port"].c_str());
    const double dScale = args.count("scale") ? std::atof(args["scale"].c_str()) : 1.0;
    if ((strRole != "server" && strRole != "client") || nPort <= 0 || dScale <= 0) {
        Say("usage: role=server|client port=N password=TEXT name=TEXT [servers=LIST] [scale=F] [mode=N]");
        return 1;
    }

    CPrintingLinkLog log;
    CCopySettings settings;
    if (args.count("mode")) settings.nMode.store(std::atol(args["mode"].c_str()));
    CInboxWindowHandOff handOff;
    CScopedService<CLinkLogSeam> linkLogInstalled(&log);
    CScopedService<CLinkSettingsSeam> linkSettingsInstalled(&settings);
    CScopedService<CWindowHandOffSeam> windowHandOffInstalled(&handOff);
    CLinkPlugIn::Install();
    const structLinkTimeLimits limits = structLinkTimeLimits().Scaled(dScale);
    CQueue* pQueue = CLinkOutbox::GetInstance()->GetQueue();

    if (strRole == "server") {
        CLinkServer* pServer = CLinkServer::GetInstance();
        pServer->SetTimeLimits(limits);
        if (!pServer->Start(pQueue, args["name"], args["password"], nPort)) return 1;
    } else {
        CLinkClient* pClient = CLinkClient::GetInstance();
        pClient->SetTimeLimits(limits);
        const structLinkClientStart start{pQueue, args["name"], args["password"], args["servers"], nPort};
        pClient->StartInBackground(start, [](bool bConnected) {
            Say(bConnected ? "client started" : "client start failed");
        });
    }
    CInput input;
    input.Start();
    Say("ready");

    // The ticks.
    auto next = std::chrono::steady_clock::now();
    bool bRunning = true;
    while (bRunning) {
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        handOff.Drain();
        std::string strLine;
        while (bRunning && input.Pop(strLine)) bRunning = RunCommand(strLine, settings);
        CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
        std::uint32_t nLength = 0;
        while (std::uint8_t* pMessage = pOutbox->PopMessage(&nLength)) {
            HandMessageToLink(pMessage, nLength);
            Record(pMessage, nLength);
            pOutbox->FreeMessage(pMessage);
        }
        LinkHandOver().OnScoreboardTick();
    }

    // Both sides stop and join their threads before the process ends (the
    // input thread may still wait in its read: the process ends without
    // running the destructors of what it shares).
    if (CLinkClient* pClient = CLinkClient::PeekInstance()) pClient->Stop();
    if (CLinkServer* pServer = CLinkServer::PeekInstance()) pServer->Stop();
    CLinkPlugIn::Remove();
    Say("bye");
    ::_exit(0);
}
