// BrexovantRecords.ini can be edited or damaged, and its values go on into
// lap processing, the main window, the lap-record page and its speeds:
// whatever the file holds, every record time read is a positive number of
// single precision (a text that is no time holds no record; one too large
// for single precision is beaten by every lap), a speed shown
// for it is a number, and a record set by a lap reads back as its own time
// text without touching the records of other lanes and places.
//
// Input: a byte choosing the number of lanes and the record mode, the race
// class up to the first NUL, then the file.
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/SpeedDisplay.h"
#include "CoreCode/Records/TrackRecord.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "FuzzTempDir.h"
#include "Platform/Files/IniFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
bool IsSpeedText(const std::string& strText)
{
    if (strText.empty() || strText == "inf") return true;
    const size_t nFirst = strText.find_first_not_of(' ');
    if (nFirst == std::string::npos) return false;
    const size_t nPoint = strText.find('.', nFirst);
    if (nPoint == std::string::npos || nPoint == nFirst || strText.size() - nPoint != 4) return false;
    for (size_t i = nFirst; i < strText.size(); ++i)
        if (i != nPoint && (strText[i] < '0' || strText[i] > '9')) return false;
    return true;
}

struct structPlace
{
    double dTime;
    std::string strText;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDefaultAppContext* s_pContext = [] {
        CDefaultAppContext* pContext = new CDefaultAppContext(FuzzTempDir("fuzz_track_records"));
        CAppContextSeam::Install(pContext);
        g_pSettings = new CProgramSettings(pContext->GetIniFileName());
        g_pSettings->ShowVelocity.Set(true);
        g_pSettings->TrackLength.Set(3200);
        return pContext;
    }();
    if (size < 1) return 0;
    const std::string strRest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nNul = strRest.find('\0');
    if (nNul == std::string::npos) return 0;
    const int nLanes = data[0] % 8 + 1;
    g_pSettings->NumberOfLanes.Set(nLanes);
    g_pSettings->RecordsDuringQual.Set((data[0] & 8) != 0);
    // The class as the program holds it: UTF-8, as every text it reads.
    g_pSettings->RaceClass.Set(CUtil::Utf8ToAnsi(strRest.substr(0, std::min<size_t>(nNul, 40))));
    const std::string strFile = strRest.substr(nNul + 1);
    CTrackRecord::DestroyInstance();
    const std::string strPath = s_pContext->GetDataPath() + "BrexovantRecords.ini";
    if (FILE* f = std::fopen(strPath.c_str(), "wb")) {
        std::fwrite(strFile.data(), 1, strFile.size(), f);
        std::fclose(f);
    }
    IniForgetCache();
    CTrackRecord* pRecords = CTrackRecord::GetInstance();
    pRecords->Load();

    structPlace before[CTrackRecord::eLanes][CTrackRecord::ePlaces];
    for (int nLane = 0; nLane < nLanes; ++nLane) {
        for (int nPlace = 0; nPlace < CTrackRecord::ePlaces; ++nPlace) {
            const double dTime = pRecords->GetTime(nLane, nPlace);
            if (!(dTime > 0) || dTime != static_cast<float>(dTime)) std::abort();
            const std::string strText = pRecords->GetTimeText(nLane, nPlace);
            if (!IsSpeedText(CSpeedDisplay::GetInstance()->FormatSpeed(CUtil::ConvertCsTimeToNumber(strText))))
                std::abort();
            before[nLane][nPlace] = {dTime, strText};
        }
    }

    // A lap sets a record on a lane and place the input chooses.
    const int nLane = static_cast<int>(strFile.size() % nLanes);
    const int nPlace = static_cast<int>(strFile.size() / 8 % CTrackRecord::ePlaces);
    const double dLap = 1.0 + static_cast<double>(strFile.size() % 9973) / 1000.0;
    pRecords->InsertRecord(nLane, nPlace, dLap, "Driver");
    IniForgetCache();
    pRecords->Load();
    for (int l = 0; l < nLanes; ++l) {
        for (int p = 0; p < CTrackRecord::ePlaces; ++p) {
            if (l == nLane && p >= nPlace) continue;
            // The lane of the new record is written again whole: a text of a
            // damaged file is stored in the INI layer's form (line breaks as
            // blanks, cut at a NUL) but keeps its time.
            if (l == nLane) {
                if (pRecords->GetTime(l, p) != before[l][p].dTime) std::abort();
            } else if (pRecords->GetTimeText(l, p) != before[l][p].strText) {
                std::abort();
            }
        }
    }
    const std::string strLapText = pRecords->GetTimeText(nLane, nPlace);
    if (strLapText != CUtil::FormatC("%5.3f", dLap)) std::abort();
    if (pRecords->GetTime(nLane, nPlace) != static_cast<float>(CUtil::ConvertCsTimeToNumber(strLapText))) std::abort();
    if (pRecords->GetName(nLane, nPlace) != "Driver") std::abort();
    return 0;
}
