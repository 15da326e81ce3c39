// Texts of the QR scanner come through the QR socket into queued practice:
// whatever messages a scanner sends, every text that is not empty once its
// line ends are gone reaches the race format once, in order, as the first
// 256 bytes the scanner sent, in UTF-8; the queue in the entry list takes
// only names without control characters or outer blanks, each waiting once,
// and its file reads back as the same list.
//
// Input: messages, each a length byte (0-255, and 255 means 300) and its bytes.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Singletons/EntryList.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"
#include "Platform/Sockets/QrSocket.h"
#include "RaceManagers/Formats/RaceManagerQueuedPractice.h"
#include "RaceManagers/RaceFormatFactory.h"
#include "ServiceWiring/CoreWiring.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string> g_received;

// Queued practice that keeps what reaches it.
class CKeepingQueuedPractice : public CRaceManagerQueuedPractice
{
public:
    void OnQRCodeScanned(const std::string& strText) override
    {
        g_received.push_back(strText);
        CRaceManagerQueuedPractice::OnQRCodeScanned(strText);
    }
};

struct structFuzzBed
{
    structFuzzBed()
    {
        strDir = FuzzTempDir("fuzz_qr_texts");
        ::setenv("XDG_RUNTIME_DIR", strDir.c_str(), 1);
        pWiring = new CCoreWiring(std::vector<std::string>{"brexovant", "path=" + strDir});
        pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeQueuedPractice);
    }
    // The engine's formats: queued practice that keeps what reaches it.
    CScopedHook<CRaceFormatFactoryHook> formats{[](int nType) -> CRaceManagerBase* {
        if (nType == eRaceTypeQueuedPractice) return new CKeepingQueuedPractice();
        return new CRaceManagerBase();
    }};
    std::string strDir;
    CCoreWiring* pWiring = nullptr;
    CEngine* pEngine = nullptr;
};

void Check(bool bOk)
{
    if (!bOk) std::abort();
}

bool IsQueueName(const std::string& strName)
{
    if (strName.empty() || strName.front() == ' ' || strName.back() == ' ' || !IsValidUtf8(strName)) return false;
    for (unsigned char c : strName)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static structFuzzBed* s_pBed = new structFuzzBed();
    CEntryList* pEntries = CEntryList::GetInstance();
    pEntries->RemoveAll();
    g_received.clear();

    std::vector<std::string> messages, expected;
    for (size_t n = 0; n < size;) {
        const size_t nLength = data[n] == 255 ? 300 : data[n];
        ++n;
        const size_t nTake = nLength < size - n ? nLength : size - n;
        messages.emplace_back(reinterpret_cast<const char*>(data + n), nTake);
        n += nTake;
        const std::string strText = StripLineEnds(messages.back().substr(0, CQrSocketServer::eMaxMessage));
        if (!strText.empty()) expected.push_back(CUtil::Utf8ToAnsi(strText));
    }

    // The scanner: one connection, its messages, then it goes.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    Check(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string strSocket = CQrSocketServer::SocketPath(s_pBed->strDir);
    std::memcpy(addr.sun_path, strSocket.c_str(), strSocket.size() + 1);
    Check(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    for (const std::string& strMessage : messages)
        Check(::send(fd, strMessage.data(), strMessage.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(strMessage.size()));
    ::close(fd);

    // Every text reaches the format on this thread, through the engine's inbox.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        if (s_pBed->pEngine->Inbox().Drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Nothing more may come.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_pBed->pEngine->Inbox().Drain();
    Check(g_received == expected);

    std::set<std::string> waiting;
    std::vector<std::string> drivers;
    for (int i = 0; i < pEntries->GetCount(); ++i) {
        drivers.push_back(pEntries->GetDriver(i));
        Check(IsQueueName(drivers.back()));
        Check(waiting.insert(drivers.back()).second);
    }
    Check(pEntries->GetCount() <= CEntryList::eMaxEntries);
    CEntryList::DestroyInstance();
    IniForgetCache();
    pEntries = CEntryList::GetInstance();
    Check(pEntries->GetCount() == static_cast<int>(drivers.size()));
    for (int i = 0; i < pEntries->GetCount(); ++i) Check(pEntries->GetDriver(i) == drivers[static_cast<size_t>(i)]);
    return 0;
}
