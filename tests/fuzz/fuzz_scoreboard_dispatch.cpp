// What linked copies send, as the scoreboard's tick dispatches it: a first
// byte chooses the link's running sides, the coordination mode and whether
// the checkpoint's tick runs; then messages, each a 16-bit little-endian
// length and that many bytes, go into the link message queue. After the
// ticks the queue is empty, every row has a driver of its own and every
// text of the board is UTF-8.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/LinkRuntime.h"
#include "CoreCode/LinkMessages/LinkSettings.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "FuzzTempDir.h"
#include "Platform/Files/TextCodec.h"
#include "ServiceWiring/CoreWiring.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool bOk)
{
    if (!bOk) std::abort();
}

class CFuzzLink : public ILinkRuntime, public ILinkSettings
{
public:
    bool IsServerRunning() override { return bServer; }
    bool IsClientRunning() override { return bClient; }
    int GetClientSocket() override { return 1; }
    std::string GetClientName() override { return "client"; }
    std::string GetServerName() override { return "server"; }
    long GetCoordinationMode() override { return nMode; }
    bool GetConvertToPoints() override { return true; }
    long GetRemoteTrackNumber() override { return 1; }
    bool bServer = false, bClient = false;
    long nMode = 2;
};

struct structFuzzBed
{
    structFuzzBed()
    {
        const std::string strDir = FuzzTempDir("fuzz_scoreboard");
        ::setenv("XDG_RUNTIME_DIR", strDir.c_str(), 1);
        pWiring = new CCoreWiring(std::vector<std::string>{"brexovant", "path=" + strDir});
        pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeHeatRace);
        pBoard = new CScoreBoardDlgLogic(*pEngine, &mainDlg);
        pEngine->m_pScoreboard = pBoard;
        CLinkRuntimeSeam::Install(&link);
        CLinkSettingsSeam::Install(&link);
        // The list of linked tracks logs without pausing.
    }
    CCoreWiring* pWiring = nullptr;
    CEngine* pEngine = nullptr;
    CScoreBoardDlgLogic* pBoard = nullptr;
    IScoreBoardMainDlg mainDlg;
    CFuzzLink link;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static structFuzzBed* s_pBed = new structFuzzBed();
    if (size == 0) return 0;
    CScoreBoardDlgLogic& board = *s_pBed->pBoard;
    board.DeleteAllRows();
    s_pBed->link.bClient = data[0] & 1;
    s_pBed->link.bServer = data[0] & 2;
    s_pBed->link.nMode = (data[0] >> 2) & 3;
    board.SetScoreMode((data[0] >> 5) % 5);
    const bool bCheckPoint = data[0] & 0x80;

    CLinkOutbox* pOutbox = CLinkOutbox::GetInstance();
    size_t nPos = 1;
    while (nPos + 2 <= size) {
        const size_t nLength = data[nPos] | (static_cast<size_t>(data[nPos + 1]) << 8);
        nPos += 2;
        const size_t nTake = nLength < size - nPos ? nLength : size - nPos;
        // A private copy of exactly these bytes, so reading past them is seen.
        std::vector<std::uint8_t> message(data + nPos, data + nPos + nTake);
        if (!message.empty()) pOutbox->PostMessage(message.data(), static_cast<std::uint32_t>(message.size()));
        nPos += nTake;
    }
    if (bCheckPoint) board.CheckPointTimerTick();
    board.ScoreboardTimerTick();
    Check(pOutbox->IsEmpty());

    std::set<std::string> drivers;
    for (int i = 0; i < board.GetRowCount(); ++i) {
        Check(drivers.insert(board.GetCell(i, eSBColDriver)).second);
        for (int c = 0; c < eScoreBoardColumns; ++c) Check(IsValidUtf8(board.GetCell(i, c)));
    }
    for (int nLane = 1; nLane <= 8; ++nLane) Check(IsValidUtf8(board.GetLaneStandingText(nLane)));
    return 0;
}
