// The live-timing page: built from five templates and the scoreboard's rows,
// queued for upload on demand and, at the interval of ScoreBoard/FTPUpdate,
// from the scoreboard's tick.
#include "Dialogs/Logic/Results/ScoreBoardDlgLogic.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Lanes/MultiTrackConfiguration.h"
#include "CoreCode/LinkMessages/LinkOutbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/EntryList.h"
#include "CoreCode/Singletons/Watch.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/Publish.h"
#include "Transfer/UploadQueue.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
const char* const kTemplateNames[] = {"ScoreBoardHeader.htm", "ScoreBoardHeaderWEBCam.htm", "ScoreBoardLine.htm",
                                      "ScoreBoardLineEven.htm", "ScoreBoardFoot.htm"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

long WebCamMode() { return g_pSettings ? g_pSettings->WEBCam.Get() : 0; }

std::string Heading(int nText) { return CUtil::Trim(AppContext().GetText(nText)); }

// The lane colour as "rrggbb"; a row without a lane alternates two greys, and
// a lane number outside 1 to 8 gets the grey of a lane above 7.
std::string LaneColorText(const std::string& strLane, int nRow)
{
    const long nLane = std::strtol(strLane.c_str(), nullptr, 10);
    if (nLane == 0) return nRow % 2 == 0 ? "999999" : "888888";
    const int nIndex = nLane >= 1 && nLane <= CLaneColours::eLaneCount ? static_cast<int>(nLane) - 1
                                                                       : CLaneColours::eLaneCount;
    return HtmlColour(static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(nIndex))).substr(1);
}
// The track a row comes from, whole: the row's record carries the name cut to
// its field, so the whole name is taken from this copy's setting (a row of
// its own) or from the track configuration a linked copy sent, when it begins
// with the cut one.
std::string LocationText(const std::string& strCut, const std::string& strSource)
{
    if (strCut.empty()) return strCut;
    const long nOrigin = std::strtol(strSource.c_str(), nullptr, 10);
    std::string strWhole;
    if (nOrigin == 0) {
        if (g_pSettings) strWhole = g_pSettings->RacewayName.Get();
    } else {
        for (const auto& track : CMultiTrackConfiguration::GetInstance()->GetRecords())
            if (track.nOrigin == nOrigin) strWhole = track.strTrackName;
    }
    return strWhole.starts_with(strCut) ? strWhole : strCut;
}
}  // namespace

void CScoreBoardDlgLogic::LoadTemplates()
{
    TRACE_ENTER();
    for (int i = 0; i < eTemplates; ++i) {
        m_arrTemplates[i].clear();
        LoadTemplate(m_arrTemplates[i], "MultiMedia/", kTemplateNames[i], "MultiMedia/Factory/");
    }
}

std::string CScoreBoardDlgLogic::BuildScoreboardInHTML()
{
    TRACE_ENTER();
    CProgramSettings* pSettings = g_pSettings;
    const long nWebCam = WebCamMode();
    // 1. The head of the camera mode.
    std::string strPage = m_arrTemplates[nWebCam == 1 ? eTplHeaderWEBCam : eTplHeader];
    // 2. One row template per row, the even one falling back to the odd one.
    const std::string& strOdd = m_arrTemplates[eTplLine];
    const std::string& strEven = m_arrTemplates[eTplLineEven].empty() ? strOdd : m_arrTemplates[eTplLineEven];
    for (int nRow = 0; nRow < GetRowCount(); ++nRow) {
        const auto& cells = m_rows[static_cast<size_t>(nRow)].cells;
        // Cells come from users and linked copies: they show as text.
        auto cell = [&](int nColumn) { return CUtil::HtmlEscapeText(cells[static_cast<size_t>(nColumn)]); };
        std::string strName = cell(eSBColDriver);
        CUtil::ReplaceAll(strName, "/", "<br>&nbsp;&nbsp;");
        std::string strLine = nRow % 2 == 0 ? strOdd : strEven;
        const std::pair<const char*, std::string> rowValues[] = {
            {"[POS]", cell(eSBColPosition)},
            {"[POINTS]", cell(eSBColScore)},
            {"[LAPS]", cell(eSBColTotalLaps)},
            {"[HEATLAPS]", cell(eSBColLaps)},
            {"[GAP]", cell(eSBColDelta)},
            {"[NAME]", strName},
            {"[DRIVERCOMMENT]", cell(eSBColComment)},
            {"[STARTHEAT]", cell(eSBColStartHeat)},
            {"[STARTLANE]", cell(eSBColStartLane)},
            {"[LOCATION]", CUtil::HtmlEscapeText(LocationText(cells[eSBColTrack], cells[eSBColSource]))},
            {"[LAPTIME]", cell(eSBColTime)},
            {"[BESTTIME]", cell(eSBColBestTime)},
            {"[LANE]", cell(eSBColLane)},
            {"[LANECOLOR]", LaneColorText(cells[eSBColLane], nRow)},
        };
        for (const auto& value : rowValues) CUtil::ReplaceAll(strLine, value.first, value.second);
        strPage += strLine;
    }
    // 3. The foot.
    strPage += m_arrTemplates[eTplFoot];
    // 4. The page's own values.
    const uint32_t nNow = CWatch::PeekTime();
    RandomSource().Seed(nNow);
    if (++m_nPictureCounter > 5) m_nPictureCounter = 0;
    const structLocalTime now = GetLocalTimeNow();
    char szDate[64], szTime[64];
    std::snprintf(szDate, sizeof(szDate), "%02d %s %04d", now.nDay,
                  kMonths[now.nMonth >= 1 && now.nMonth <= 12 ? now.nMonth - 1 : 0], now.nYear);
    if (pSettings && pSettings->Key12HourClock.Get())
        std::snprintf(szTime, sizeof(szTime), now.nHour < 12 ? "%02d:%02d:%02d am" : "%02d:%02d:%02d pm",
                      now.nHour > 12 ? now.nHour - 12 : now.nHour, now.nMinute, now.nSecond);
    else
        std::snprintf(szTime, sizeof(szTime), "%02d:%02d:%02d", now.nHour, now.nMinute, now.nSecond);
    const long nUpdate = pSettings ? pSettings->FTPUpdate.Get() : 0;
    const std::string strRefresh = nUpdate == 0 ? "3600" : nUpdate > 59999 ? "60" : std::to_string(nUpdate / 1000);
    // The rows to expect, for the page's font scale.
    long nEntries = CEntryList::GetInstance()->GetCount();
    std::shared_ptr<CRaceManagerBase> pFormat = m_engine.GetRaceManagerShared();
    if (pFormat && !pFormat->AccumulatesRounds()) nEntries *= pSettings ? pSettings->Round.Get() : 1;
    const char* pszFontScale = nWebCam == 1 ? (nEntries < 17 ? "100" : nEntries < 25 ? "75" : "50")
                                            : (nEntries <= 21 ? "100" : nEntries <= 31 ? "75" : "50");
    auto text = [](const std::string& s) { return CUtil::HtmlEscapeText(s); };
    CWatch* pWatch = CWatch::PeekInstance();
    const std::pair<const char*, std::string> pageValues[] = {
        {"[RANDOM]", std::to_string(RandomSource().Next() % 20 + 1)},
        {"[DATE]", szDate},
        {"[LOCALTIME]", szTime},
        {"[VERSION]", AppContext().GetText(536) + " " + CEngine::GetVersion()},
        {"[WEBCAM]", "WebCam" + std::to_string(m_nPictureCounter) + ".jpg?" + std::to_string(nNow)},
        {"[CLASS]", text(pSettings ? pSettings->RaceClass.Get() : std::string())},
        {"[TRACK]", text(pSettings ? pSettings->RacewayName.Get() : std::string())},
        {"[EVENT]", text(pSettings ? pSettings->Event.Get() : std::string())},
        {"[TIME]", pWatch ? pWatch->GetClockText() : std::string()},
        {"[ROUND]", std::to_string(pSettings ? pSettings->Round.Get() : 0)},
        {"[HEAT]", std::to_string(pSettings ? pSettings->Heat.Get() : 0)},
        {"[STINT]", std::to_string(pSettings ? pSettings->Stint.Get() : 0)},
        {"[RACETYPE]", text(m_engine.GetRaceTypeAndDurationXlateText())},
        {"[RACESTATE]", text(m_engine.GetRaceStateText())},
        {"[COMMENT]", std::string()},
        {"[H_POS]", Heading(49)},
        {"[H_NAME]", Heading(50)},
        {"[H_COMMENT]", Heading(627)},
        {"[H_ESTIMATE]", Heading(561)},
        {"[H_DELTA]", Heading(763)},
        {"[H_TOTAL]", Heading(20)},
        {"[H_LAPS]", Heading(86)},
        {"[H_TIME]", Heading(92)},
        {"[H_BEST]", Heading(23)},
        {"[H_LANE]", Heading(16)},
        {"[REFRESH]", strRefresh},
        {"[FONTSCALE]", pszFontScale},
    };
    for (const auto& value : pageValues) CUtil::ReplacePart(strPage, value.first, value.second);
    // 5. Every character outside printable ASCII as a numeric reference.
    return CUtil::HtmlEscape(strPage);
}

void CScoreBoardDlgLogic::ScoreBoardToWEB(const std::string& strRemoteFolder, const std::string& strRemoteName,
                                          bool bKeepConnection, bool bCloseAfterTransfer)
{
    TRACE_ENTER();
    m_bKeepConnection = bKeepConnection;
    m_bCloseAfterTransfer = bCloseAfterTransfer;
    UploadQueue().SetUploadFlags(bKeepConnection, bCloseAfterTransfer);
    SendScoreboardToFTPProcessor(BuildScoreboardInHTML(), strRemoteFolder, strRemoteName);
}

void CScoreBoardDlgLogic::SendScoreboardToFTPProcessor(const std::string& strPage, const std::string& strRemoteFolder,
                                                       const std::string& strRemoteName)
{
    TRACE_ENTER();
    IUploadQueue& queue = UploadQueue();
    // 1. The camera's picture under the counter's name; the local one stays.
    if (WebCamMode() == 1) {
        _ftpWorkUnit picture;
        picture.nKind = 1;
        picture.strLocalDir = AppContext().GetDataPath() + "MultiMedia/";
        picture.strLocalName = "WebCam.jpg";
        picture.strRemoteHome = strRemoteFolder;
        picture.strRemoteName = "WebCam" + std::to_string(m_nPictureCounter) + ".jpg";
        picture.bFreeText = false;
        queue.AddWorkUnit(std::move(picture));
    }
    // 2. The page, through the queue's scratch file.
    _ftpWorkUnit page;
    page.nKind = 1;
    page.pText = std::make_shared<const std::string>(strPage);
    page.strRemoteHome = strRemoteFolder;
    page.strRemoteName = strRemoteName;
    page.bFreeText = true;
    // The site's live page also stays in the local mirror (written by the
    // upload worker), so that PC-Web Sync can give a new site its copy.
    if (strRemoteName == "ZeruRudado.htm" && g_pSettings && strRemoteFolder == g_pSettings->FTPHomePath.Get())
        page.strMirrorCopy = CPublish::GetLocalWebMirrorPath() + strRemoteName;
    queue.AddWorkUnit(std::move(page));
    // 3. A unit that is not to keep the session starts from a fresh one.
    if (!m_bKeepConnection || m_bCloseAfterTransfer) queue.Disconnect();
}

void CScoreBoardDlgLogic::TimedUpload()
{
    const long nInterval = g_pSettings ? g_pSettings->FTPUpdate.Get() : 0;
    // 1. Timed upload off.
    if (nInterval <= 0) return;
    // 2. The rows this tick is about to apply come first.
    if (!CLinkOutbox::GetInstance()->IsEmpty()) {
        ++m_nUploadChanges;
        return;
    }
    // 3. Once the interval has passed: the page when something changed or a
    // camera is used, else the idle session closes.
    const uint32_t nNow = CWatch::PeekTime();
    if (static_cast<uint32_t>(nNow - m_nLastTimedUpload) <= static_cast<uint32_t>(nInterval)) return;
    m_nLastTimedUpload = nNow;
    if (m_nUploadChanges <= 0 && WebCamMode() <= 0) {
        UploadQueue().DisconnectIfIdle();
        return;
    }
    ScoreBoardToWEB(g_pSettings->FTPHomePath.Get(), "ZeruRudado.htm", true, false);
    m_nUploadChanges = 0;
}
