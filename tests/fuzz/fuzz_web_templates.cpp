// Web page templates and their markers are files the user edits, and the
// values put into them come from users, settings and linked copies. Whatever
// the templates and values hold:
// - the live-timing page and the track-record page: every value shows only
//   as text (a page holds exactly the markup of its templates, plus one line
//   break for each '/' of a name put into it), and the page is ASCII;
// - the result index: the link text adds no markup, every insertion mark
//   stays, and the page's group blocks stay balanced; a page without the
//   mark is published unchanged;
// - the live-stream loader page: only the text between its marks changes,
//   and it becomes the embed code with the sizes the page asks for.
//
// Input: a byte choosing the page (and options), then parts separated by NUL.
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/LinkMessages/ScoreboardRecord.h"
#include "CoreCode/Records/TrackRecordStore.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/Results/ResultDlgLogic.h"
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"
#include "Dialogs/Logic/WebPages/ResultWebPages.h"
#include "FuzzTempDir.h"
#include "ServiceWiring/CoreWiring.h"
#include "Transfer/Publish.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
void Check(bool bOk)
{
    if (!bOk) std::abort();
}

size_t Count(const std::string& strText, const std::string& strPart)
{
    size_t n = 0;
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + strPart.size())) ++n;
    return n;
}

size_t Markup(const std::string& strText) { return Count(strText, "<"); }

bool IsAscii(const std::string& strText)
{
    for (unsigned char c : strText)
        if (c >= 0x80) return false;
    return true;
}

// Writes the file; returns its text as the program reads it (a file that is
// not UTF-8 is read as UTF-16 or Windows-1252).
std::string Put(const std::string& strPath, const std::string& strBytes)
{
    fs::create_directories(fs::path(strPath).parent_path());
    if (FILE* f = std::fopen(strPath.c_str(), "wb")) {
        std::fwrite(strBytes.data(), 1, strBytes.size(), f);
        std::fclose(f);
    }
    return ReadWholeTextFile(strPath);
}

// The records of the lap-record page, from the input.
class CFuzzRecords : public ITrackRecordStore
{
public:
    void Load() override {}
    std::string GetTimeText(int nLane, int) override { return Part(3 * nLane); }
    std::string GetName(int nLane, int) override { return Part(3 * nLane + 1); }
    std::string GetDate(int nLane, int nPlace) override { return nPlace == 0 ? "d" + Part(3 * nLane + 2) : ""; }
    std::string Part(size_t n) const { return n < parts.size() ? parts[n] : std::string(); }
    std::vector<std::string> parts;
};

struct structFuzzBed
{
    structFuzzBed()
    {
        strDir = FuzzTempDir("fuzz_web_templates");
        ::setenv("XDG_RUNTIME_DIR", strDir.c_str(), 1);
        pWiring = new CCoreWiring(std::vector<std::string>{"brexovant", "path=" + strDir});
        pEngine = &pWiring->Engine();
        pEngine->SetRaceType(eRaceTypeHeatRace);
        pBoard = new CScoreBoardDlgLogic(*pEngine);
        pEngine->m_pScoreboard = pBoard;
        CTrackRecordStoreSeam::Install(&records);
        g_pSettings->NumberOfLanes.Set(2);
        g_pSettings->FTPHomePath.Set("site/");
    }
    std::string strDir;
    CCoreWiring* pWiring = nullptr;
    CEngine* pEngine = nullptr;
    CScoreBoardDlgLogic* pBoard = nullptr;
    CFuzzRecords records;
};

std::vector<std::string> SplitParts(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    return parts;
}

std::string PartOf(const std::vector<std::string>& parts, size_t n)
{
    return n < parts.size() ? parts[n] : std::string();
}

// A value as the program holds it: every text it reads becomes UTF-8.
std::string ValueOf(const std::vector<std::string>& parts, size_t n)
{
    return CUtil::Utf8ToAnsi(PartOf(parts, n));
}

// Parts: five templates, class, event, track name, then drivers and comments.
void LivePage(structFuzzBed& bed, uint8_t nOptions, const std::vector<std::string>& parts)
{
    const char* const names[] = {"ScoreBoardHeader.htm", "ScoreBoardHeaderWEBCam.htm", "ScoreBoardLine.htm",
                                 "ScoreBoardLineEven.htm", "ScoreBoardFoot.htm"};
    std::string templates[5];
    for (int i = 0; i < 5; ++i) templates[i] = Put(bed.strDir + "MultiMedia/" + names[i], PartOf(parts, i));
    g_pSettings->WEBCam.Set(nOptions & 1);
    g_pSettings->RaceClass.Set(ValueOf(parts, 5));
    g_pSettings->Event.Set(ValueOf(parts, 6));
    g_pSettings->RacewayName.Set(ValueOf(parts, 7));
    CScoreBoardDlgLogic& board = *bed.pBoard;
    board.LoadTemplates();
    board.DeleteAllRows();
    for (size_t n = 8, nLane = 1; n < parts.size() && nLane <= 8; n += 2, ++nLane) {
        structScoreboardRecord record;
        record.strDriver = std::to_string(nLane) + ValueOf(parts, n);
        record.strComment = ValueOf(parts, n + 1);
        record.strTrack = ValueOf(parts, n + 1);
        record.nLane = static_cast<int32_t>(nLane);
        record.dScore = static_cast<double>(nLane);
        CLinkOutbox::GetInstance()->PostScoreboardRecord(record);
    }
    board.ScoreboardTimerTick();
    const std::string strPage = board.BuildScoreboardInHTML();
    Check(IsAscii(strPage));
    const std::string& strOdd = templates[2];
    const std::string& strEven = templates[3].empty() ? strOdd : templates[3];
    size_t nExpected = Markup(templates[(nOptions & 1) ? 1 : 0]) + Markup(templates[4]);
    for (int r = 0; r < board.GetRowCount(); ++r) {
        const std::string& strLine = r % 2 == 0 ? strOdd : strEven;
        nExpected += Markup(strLine) + Count(board.GetCell(r, eSBColDriver), "/") * Count(strLine, "[NAME]");
    }
    Check(Markup(strPage) == nExpected);
}

// Parts: the index page, the link text.
void ResultIndex(structFuzzBed& bed, uint8_t nOptions, const std::vector<std::string>& parts)
{
    const std::string strPath = bed.strDir + "WebMirror/BrexovantResultLink.htm";
    const std::string strPage = Put(strPath, PartOf(parts, 0));
    CPublish::ResetRunState();
    const int nSpacing = static_cast<int>(nOptions % 3) - 1;
    const std::string strMark = "<!--INSERTPOINT-DO NOT DELETE-->";
    auto balance = [](const std::string& s) {
        return static_cast<long>(Count(s, "<div")) - static_cast<long>(Count(s, "</div>"));
    };
    std::string strBefore = strPage;
    for (int nLink = 0; nLink < 2; ++nLink) {
        const std::string strText = ValueOf(parts, 1 + static_cast<size_t>(nLink));
        CPublish::AddToIndex("site/Statistics/2024/R" + std::to_string(nLink) + ".htm", strText, "result", false,
                             nSpacing);
        const std::string strAfter = ReadWholeTextFile(strPath);
        const size_t nMarks = Count(strBefore, strMark);
        if (nMarks == 0) {
            Check(strAfter == strBefore);
            continue;
        }
        Check(Count(strAfter, strMark) == nMarks);
        Check(balance(strAfter) == balance(strBefore));
        Check(Count(strAfter, ">" + CUtil::HtmlEscapeText(strText) + "</a>") >= nMarks);
        strBefore = strAfter;
    }
}

// Parts: the loader page, the embed code.
void EmbedCode(structFuzzBed& bed, uint8_t nOptions, const std::vector<std::string>& parts)
{
    const bool bChat = nOptions & 1;
    const std::string strStart = bChat ? "<!-- ChatStartMark -->" : "<!-- LiveStreamStartMark -->";
    const std::string strEnd = bChat ? "<!-- ChatEndMark -->" : "<!-- LiveStreamEndMark -->";
    const std::string strPath = bed.strDir + "MultiMedia/ZeruRudadoLoaderUStream.htm";
    const std::string strPage = Put(strPath, PartOf(parts, 0));
    const size_t nStart = strPage.find(strStart);
    const size_t nEnd = strPage.find(strEnd);
    // Without both marks the user is sent to the text editor: not here.
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart + strStart.size()) return;
    WebPublishParams params;
    std::string& strCode = bChat ? params.chatEmbedCode : params.liveStreamEmbedCode;
    strCode = ValueOf(parts, 1);
    if (bChat) CPublish::UpdateZeruRudadoLoaderUStreamWithChat(params);
    else CPublish::UpdateZeruRudadoLoaderUStreamWithLiveStream(params);
    const std::string strAfter = ReadWholeTextFile(strPath);
    const std::string strHead = strPage.substr(0, nStart + strStart.size());
    const std::string strTail = strPage.substr(nEnd);
    Check(strAfter == strHead + "\r\n" + strCode + "\r\n" + strTail);
    const std::string strWidth = CPublish::GetArgument(strPage, bChat ? "chat width=" : "video width=");
    Check(strWidth.find_first_of(" ,") == std::string::npos);
    if (!strWidth.empty() && ValueOf(parts, 1).find(" width=") != std::string::npos)
        Check(strCode.find(" width=" + strWidth) != std::string::npos);
}

// Parts: header, line and foot templates, class, event, track name, then a
// time, a name and a date for each of two lanes.
void RecordPage(structFuzzBed& bed, const std::vector<std::string>& parts)
{
    const std::string strHeader = Put(bed.strDir + "MultiMedia/RecordHeader.htm", PartOf(parts, 0));
    const std::string strLine = Put(bed.strDir + "MultiMedia/RecordLine.htm", PartOf(parts, 1));
    const std::string strFoot = Put(bed.strDir + "MultiMedia/RecordFoot.htm", PartOf(parts, 2));
    g_pSettings->RaceClass.Set(ValueOf(parts, 3));
    g_pSettings->Event.Set(ValueOf(parts, 4));
    g_pSettings->RacewayName.Set(ValueOf(parts, 5));
    bed.records.parts.clear();
    for (size_t n = 6; n < parts.size(); ++n) bed.records.parts.push_back(ValueOf(parts, n));
    CResultDlgLogic logic;
    CReportList list;
    logic.BuildLapRecordDataPage();
    logic.FillList(list);
    CResultWebPage web(logic, list);
    std::string strPage;
    Check(web.RecordToHTML(strPage));
    const std::string strEpilog = ReadWholeTextFile(bed.strDir + "MultiMedia/facebookEpilog.txt");
    size_t nExpected = Markup(strHeader) + Markup(strFoot) + 7;  // "</table><p>" and the back link
    for (int r = 0; r < list.GetItemCount(); ++r)
        nExpected += Markup(strLine) + Count(bed.records.GetName(r, 0), "/") * Count(strLine, "[NAME]");
    Check(strEpilog.empty());
    Check(Markup(strPage) == nExpected);
    Check(web.RecordToWEB(std::string(), "Record.htm", false));
    const std::string strPublished = ReadWholeTextFile(CPublish::GetLocalStatisticsYearPath() + "Record.htm");
    Check(IsAscii(strPublished));
    Check(Markup(strPublished) == nExpected);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static structFuzzBed* s_pBed = new structFuzzBed();
    if (size == 0) return 0;
    const std::vector<std::string> parts = SplitParts(data + 1, size - 1);
    const uint8_t nOptions = static_cast<uint8_t>(data[0] >> 2);
    switch (data[0] % 4) {
    case 0: LivePage(*s_pBed, nOptions, parts); break;
    case 1: ResultIndex(*s_pBed, nOptions, parts); break;
    case 2: EmbedCode(*s_pBed, nOptions, parts); break;
    default: RecordPage(*s_pBed, parts); break;
    }
    return 0;
}
