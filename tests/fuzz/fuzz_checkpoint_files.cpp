// Checkpoint files from outside (a slot's files can be edited or cut short):
// a first byte 'S' makes the rest a scoreboard file, anything else a header.
// A header read never fails on its content, stores no negative position and
// its description, when it is a whole header, names the file's own values;
// every scoreboard line becomes a record whose texts fit their fields, and
// that record survives the link message's encoding unchanged.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Records/CheckPoint.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"
#include "Platform/Files/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
void CheckScoreBoardText(const std::string& strText)
{
    // The text as the file reader hands it over.
    for (const structScoreboardRecord& r : CScoreBoardDlgLogic::ParseScoreBoardText(DecodeFileText(strText), 3)) {
        if (r.strDriver.size() > 39 || r.strComment.size() > 19 || r.strTrack.size() > 14) std::abort();
        if (r.eCmd != 80 || r.nOrigin != 0 || r.nHeat != 3 || r.bFinal != 0) std::abort();
        const auto bytes = r.Encode();
        structScoreboardRecord back;
        if (!structScoreboardRecord::Decode(bytes.data(), bytes.size(), back)) std::abort();
        if (back.strDriver != r.strDriver || back.strComment != r.strComment || back.strTrack != r.strTrack) std::abort();
    }
}

void CheckHeader(const std::string& strText)
{
    CCheckPoint* pCheckPoint = CCheckPoint::GetInstance();
    pCheckPoint->SetSlot(1);
    if (FILE* f = std::fopen(pCheckPoint->GetHeaderPath().c_str(), "wb")) {
        std::fwrite(strText.data(), 1, strText.size(), f);
        std::fclose(f);
    }
    const std::string strDescription = pCheckPoint->GetDescription(1);
    // A header that is no whole header is never offered.
    const bool bWhole = CCheckPoint::DamageOf(CCheckPoint::eSlotHeader, pCheckPoint->GetHeaderPath()).empty();
    if (strDescription !=
        (bWhole ? CCheckPoint::DescribeHeader(ReadWholeTextFile(pCheckPoint->GetHeaderPath())) : std::string()))
        std::abort();
    if (!strDescription.empty() && strDescription.compare(0, 7, "RaceId=") != 0) std::abort();
    if (!pCheckPoint->ReadHeader()) std::abort();
    if (g_pSettings->Round.Get() < 0 || g_pSettings->Heat.Get() < 0 || g_pSettings->Stint.Get() < 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDefaultAppContext* s_pContext = [] {
        CDefaultAppContext* pContext = new CDefaultAppContext(FuzzTempDir("fuzz_checkpoint"));
        CAppContextSeam::Install(pContext);
        g_pSettings = new CProgramSettings(pContext->GetIniFileName());
        g_pSettings->CheckPointLatest.Set(1);
        return pContext;
    }();
    (void)s_pContext;
    if (size == 0) return 0;
    const std::string strText(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 'S') CheckScoreBoardText(strText);
    else CheckHeader(strText);
    return 0;
}
