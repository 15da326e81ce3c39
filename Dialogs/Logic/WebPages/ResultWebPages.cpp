#include "Dialogs/Logic/WebPages/ResultWebPages.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/ColorRef.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/Util.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "CoreCode/Singletons/Watch.h"
#include "Dialogs/Logic/Common/ColManager.h"
#include "Dialogs/Logic/Common/ReportList.h"
#include "Dialogs/Logic/WebPages/FTPPromptDlgLogic.h"
#include "Dialogs/Logic/WebPages/FTPPromptRunner.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/TimeAndThreads/Calendar.h"
#include "Platform/TimeAndThreads/RandomSource.h"
#include "RaceManagers/RaceManagerBase.h"
#include "Transfer/FTPProcessor.h"
#include "Transfer/Publish.h"

#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {
constexpr const char* kTemplateFolder = "MultiMedia/";
constexpr const char* kFactoryFolder = "MultiMedia/Factory/";
constexpr const char* kBackLink =
    "<div align=\"center\">\n<a href=\"../../BrexovantResultLink.htm\">\n"
    "<img src=\"../../BackArrow.png\" border=\"0\" alt=\"Return to Results\">\n</a>\n</div>\n";

// A snippet file of the user's (empty when missing), its non-ASCII characters
// as references (the statistics pages take theirs as it is).
std::string EscapedSnippet(const char* pszName) { return CUtil::HtmlEscape(CPublish::ReadSnippet(pszName)); }

bool IsQualifyingRace() { return g_pEngine && (g_pEngine->GetRaceType() == 4 || g_pEngine->GetRaceType() == 15); }

std::string Escaped(const std::string& strText) { return CUtil::HtmlEscapeText(strText); }

// The escaped text with every "/" as a line break.
std::string Split(const std::string& strText)
{
    std::string strOut = Escaped(strText);
    CUtil::ReplaceAll(strOut, "/", "<br />");
    return strOut;
}

// One number from 1 to 20 for a page, from the source seeded with the race clock.
std::string RandomText()
{
    RandomSource().Seed(CWatch::PeekTime());
    return std::to_string(RandomSource().Next() % 20 + 1);
}

// Today as the windows show a date.
std::string DateText()
{
    const structLocalTime now = GetLocalTimeNow();
    return CUtil::FormatDate(now.nYear, now.nMonth, now.nDay);
}

// A lane's colour as the pages write it.
std::string LaneHtmlColour(int nLane) { return HtmlColour(static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(nLane))); }

// The class, track and event of the settings, escaped.
std::string SettingText(CPersistCString CProgramSettings::*pItem)
{
    return g_pSettings ? Escaped((g_pSettings->*pItem).Get()) : std::string();
}

// A template of the template folder, its missing copy made from the factory
// folder. The name comes from the dictionary, so it is kept a plain name.
bool LoadNamedTemplate(std::string& strText, const std::string& strName)
{
    const std::string strPlain = PlainFileName(strName);
    if (strPlain.empty()) {
        BxMessageBox(AppContext().GetText(806) + " " + strName + " " + AppContext().GetText(807) + " " + kTemplateFolder + " " + AppContext().GetText(808),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    return LoadTemplate(strText, kTemplateFolder, strPlain, kFactoryFolder);
}
}  // namespace

// ---------------------------------------------------------------- the result page

std::string CResultWebPage::Prefix()
{
    if (m_dlg.GetReportType() == eReportTrackRecords) {
        std::string strPrefix = AppContext().GetText(24);
        for (char& c : strPrefix)
            if (c == ' ') c = '_';
        return strPrefix;
    }
    return AppContext().GetText(IsQualifyingRace() ? 401 : 27);
}

std::string CResultWebPage::FilePrefix()
{
    // The prefix is a dictionary text: a separator in a translation never
    // leads the page out of its folder.
    std::string strPrefix = Prefix();
    for (char& c : strPrefix)
        if (c == '/' || c == '\\') c = '_';
    return strPrefix;
}

std::string CResultWebPage::IndexClass() { return IsQualifyingRace() ? "qualify" : "result"; }

std::string CResultWebPage::GenerateFileName()
{
    TRACE_ENTER();
    const long nRace = g_pSettings ? g_pSettings->RaceNumber.Get() : 0;
    const int nRound = g_pEngine ? g_pEngine->GetRound() : 0;
    const std::string strName =
        CUtil::FormatC("%s%05d_R%d.htm", FilePrefix().c_str(), static_cast<int>(nRace), nRound);
    return CPublish::IsAutoPublishOn() ? strName : "_" + strName;
}

std::string CResultWebPage::GenerateIndexName()
{
    TRACE_ENTER();
    // 1. The race time stamp, its date as the windows show one.
    const std::time_t nStamp = g_pEngine ? static_cast<std::time_t>(g_pEngine->m_nStartTime) : 0;
    const std::string strTime = CUtil::FormatDateAndTime(nStamp);
    // 2. The round part from the second round on.
    std::string strRound;
    if (g_pSettings && g_pSettings->Round.Get() > 1)
        strRound = CUtil::FormatC("%s %d", AppContext().GetText(197).c_str(), g_pEngine ? g_pEngine->GetRound() : 0);
    // 3. The line; a part that is empty is left out with its separator.
    const std::string strEvent = g_pSettings ? g_pSettings->Event.Get() : std::string();
    const std::string strClass = g_pSettings ? g_pSettings->RaceClass.Get() : std::string();
    const std::string strRaceType = g_pEngine ? g_pEngine->GetRaceTypeAndDurationXlateText() : std::string();
    return Prefix() + ": " + CUtil::JoinNonEmpty({strTime, strEvent, strRound, strClass, strRaceType}, " - ");
}

std::string CResultWebPage::GridToHTML(const std::string& strFileName, const std::string& strHeading,
                                       const std::string& strFooter)
{
    TRACE_ENTER();
    const int nColumns = m_dlg.GetHighestColumn() + 1;
    std::vector<int> arrWidths(nColumns);
    for (int c = 0; c < nColumns; ++c) arrWidths[c] = c < m_list.GetColumnCount() ? m_list.GetColumn(c).nWidth : 0;
    // The column of names: the one right after the positions.
    const int nPosColumn = m_dlg.GetColManager().GetPhysCol(eResultPos, true);
    const int nNameColumn = nPosColumn + 1;
    CRaceManagerBase* pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;

    std::string strButton = EscapedSnippet("facebookButtonResults.txt");
    CUtil::ReplaceAll(strButton, "[FILENAMEONLY]", strFileName);
    std::string strEpilog = EscapedSnippet("facebookEpilog.txt");
    if (strEpilog.empty()) strEpilog = kBackLink;

    std::string strPage;
    strPage.reserve(static_cast<size_t>(m_list.GetItemCount() + 1) * nColumns * 110 + 1024);
    strPage += "<html>\r\n<head>\r\n</head>\r\n<body bgColor=\"#cccccc\">\r\n";
    strPage += EscapedSnippet("facebookScript.txt");
    strPage += "\r\n<table align=\"center\">\r\n<tbody>\r\n<center><img src=\"../../YourLogo.png\" border=\"0\">\r\n<p>\r\n";
    strPage += strButton;
    strPage += "\r\n</p>\r\n";
    if (!strHeading.empty()) strPage += "<b><p>" + Escaped(strHeading) + "</p></b><br />\r\n";
    strPage += "</center>\r\n";
    strPage += "<tr bgColor=\"#666666\">\r\n";
    char szCell[64];
    for (int c = 0; c < nColumns; ++c) {
        std::snprintf(szCell, sizeof(szCell), "<td width=\"%d\"> <div align=\"center\">", arrWidths[c]);
        strPage += szCell;
        strPage += " <font face=\"Verdana\" color=\"#ffffff\">";
        strPage += Escaped(m_dlg.GetHeading(c));
        strPage += "</font></div></td>\r\n";
    }
    strPage += "</tr>\r\n";
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        // A row without a name ("-") is shown in the dialog but not published.
        if (m_list.ItemTextRef(r, nNameColumn) == "-") continue;
        strPage += pFormat ? pFormat->GetHtmlRowTag(r) : std::string("<tr>\r\n");
        for (int c = 0; c < nColumns; ++c) {
            std::snprintf(szCell, sizeof(szCell), "<td width=\"%d\"> <div align=\"center\">", arrWidths[c]);
            strPage += szCell;
            strPage += " <font face=\"Verdana\" size=\"5\" color=\"#000000\">";
            // Team members stand on lines of their own.
            strPage += c == nNameColumn ? Split(m_list.ItemTextRef(r, c)) : Escaped(m_list.ItemTextRef(r, c));
            strPage += "</font></div></td>\r\n";
        }
        strPage += "</tr>\r\n";
    }
    strPage += "</tbody>\r\n</table>\r\n";
    strPage += Escaped(strFooter);
    strPage += "</br>\r\n";
    strPage += strEpilog;
    strPage += "\r\n</body>\r\n</html>\r\n";
    // Cells and snippets came escaped, and our markup is ASCII: the page is
    // whole ASCII without a pass over it.
    return strPage;
}

void CResultWebPage::GridToWEB(const std::string& /*strHomePath*/, const std::string& strFileName,
                               const std::string& strHeading, const std::string& strFooter, bool bUpload)
{
    TRACE_ENTER();
    CPublish::PublishRawData(GridToHTML(strFileName, strHeading, strFooter), CPublish::GetLocalStatisticsYearPath(),
                             strFileName, CPublish::GetRemoteStatisticsYearPath(), bUpload);
}

void CResultWebPage::AddIndexEntry(const std::string& strFileName, const std::string& strIndexText)
{
    // The publisher escapes the link text itself: it goes as it stands.
    CPublish::AddToIndex(CPublish::GetRemoteStatisticsYearPath() + strFileName, strIndexText, IndexClass(), true, 0);
}

void CResultWebPage::OnBnClickedWeb()
{
    TRACE_ENTER();
    // 1. The prompt's fields from the settings and the generated names.
    structFTPPromptData data = structFTPPromptData::FromSettings();
    data.subPath = CPublish::GetRemoteStatisticsYearPath();
    data.fileName = GenerateFileName();
    data.autoIndex = GenerateIndexName();
    const bool bRecordPage = m_dlg.GetReportType() == eReportTrackRecords;
    // 2. The page, queued for upload when asked; false when nothing was
    // published.
    auto publish = [&](const std::string& strFile, const std::string& strIndex, bool bUpload) {
        if (bRecordPage) return RecordToWEB(std::string(), strFile, bUpload);
        GridToWEB(std::string(), strFile, strIndex, std::string(), bUpload);
        return true;
    };
    // 3. The unattended run: no prompt; the page goes out and gets its index
    // line when automatic publishing is on (the line only when the opener did
    // not ask for none; the track-record page does not ask).
    if (m_dlg.m_bAutomaticRun) {
        if (publish(data.fileName, data.autoIndex, CPublish::IsAutoPublishOn()) && CPublish::IsAutoPublishOn() &&
            (bRecordPage || !m_dlg.m_bNoIndex))
            AddIndexEntry(data.fileName, data.autoIndex);
        return;
    }
    // 4. By hand: the prompt; Cancel changes nothing. The logon is kept and
    // the page published and sent, whatever automatic publishing says: the
    // director asked for it, and the index line added for a non-empty index
    // text links it.
    if (!FTPPromptRunner().RunFTPPrompt(data)) return;
    // The page is written under the typed name: it must stay a plain name
    // inside the statistics folder.
    if (!data.CheckTypedFileName()) return;
    FTPPromptRunner().BusyWhile([&] {
        data.StoreLogon();
        if (CFTPProcessor* pQueue = CFTPProcessor::PeekInstance()) pQueue->RefreshSettings();
        if (publish(data.fileName, data.autoIndex, true) && !data.autoIndex.empty())
            AddIndexEntry(data.fileName, data.autoIndex);
    });
}

// ---------------------------------------------------------------- placeholders

std::string CResultWebPage::CellText(int nRow, int nLogical)
{
    const int nPhysical = m_dlg.GetColManager().GetPhysCol(nLogical, true);
    return nPhysical < 0 ? std::string() : m_list.GetItemText(nRow, nPhysical);
}

void CResultWebPage::Substitute(std::string& strText, const std::string& strPlaceholder, int nRow, int nLogical)
{
    CUtil::ReplaceAll(strText, strPlaceholder, Escaped(CellText(nRow, nLogical)));
}

void CResultWebPage::SubstituteWithSplit(std::string& strText, const std::string& strPlaceholder, int nRow,
                                         int nLogical)
{
    CUtil::ReplaceAll(strText, strPlaceholder, Split(CellText(nRow, nLogical)));
}

// ---------------------------------------------------------------- the track-record page

bool CResultWebPage::RecordToHTML(std::string& strPage)
{
    TRACE_ENTER();
    strPage.clear();
    BX_ASSERT(m_dlg.GetReportType() == eReportTrackRecords, "ReportType not TrackRecord");
    if (m_dlg.GetReportType() != eReportTrackRecords) return false;
    auto load = [](std::string& strText, const char* pszName) {
        if (LoadNamedTemplate(strText, pszName)) return true;
        BxMessageBox(std::string("Unable to load HTML model:") + pszName, MB_OK);
        return false;
    };
    std::string strHeader, strLine, strFoot;
    if (!load(strHeader, "RecordHeader.htm") || !load(strLine, "RecordLine.htm")) return false;
    std::string strBody = strHeader;
    // One line per lane: the record itself, the first place.
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        std::string strCopy = strLine;
        Substitute(strCopy, "[LANE]", r, 1);
        SubstituteWithSplit(strCopy, "[NAME]", r, 2);
        Substitute(strCopy, "[RECORDTIME]", r, 3);
        Substitute(strCopy, "[RECORDDATE]", r, 5);
        CUtil::ReplaceAll(strCopy, "[COLORREF]", LaneHtmlColour(r));
        strBody += strCopy;
    }
    const std::string strEpilog = EscapedSnippet("facebookEpilog.txt");
    strBody += strEpilog.empty() ? std::string("</table><p>") + kBackLink : strEpilog;
    if (!load(strFoot, "RecordFoot.htm")) return false;
    strPage = strBody + strFoot;
    return true;
}

bool CResultWebPage::RecordToWEB(const std::string& /*strHomePath*/, const std::string& strFileName, bool bUpload)
{
    TRACE_ENTER();
    std::string strPage;
    // A page that could not be made would replace the one on the site with
    // an empty one: nothing is published.
    if (!RecordToHTML(strPage)) return false;
    const std::pair<const char*, std::string> values[] = {
        {"[RANDOM]", RandomText()},
        {"[DATE]", DateText()},
        {"[CLASS]", SettingText(&CProgramSettings::RaceClass)},
        {"[TRACK]", SettingText(&CProgramSettings::RacewayName)},
        {"[EVENT]", SettingText(&CProgramSettings::Event)},
        {"[COMMENT]", std::string()},
    };
    for (const auto& value : values) CUtil::ReplacePart(strPage, value.first, value.second);
    CPublish::PublishRawData(CUtil::HtmlEscape(strPage), CPublish::GetLocalStatisticsYearPath(), strFileName,
                             CPublish::GetRemoteStatisticsYearPath(), bUpload);
    return true;
}

// ---------------------------------------------------------------- diplomas

std::string CResultWebPage::DiplomaFile() { return AppContext().GetDataPath() + "MultiMedia/TempDiploma.htm"; }

void CResultWebPage::ShowDiploma(const std::string& strText)
{
    const std::string strPath = DiplomaFile();
    // The writer tells when the file cannot be written; the browser then
    // stays shut, or it would show the diploma made before, of someone else.
    if (!WriteTextFile(strPath, CUtil::HtmlEscape(strText), false)) return;
    CExternalProgram::GetInstance()->OpenInBrowser(strPath);
}

void CResultWebPage::MakeDiploma(int nPosition)
{
    TRACE_ENTER();
    // 1. A row of the list as shown.
    if (nPosition < 1 || nPosition > m_list.GetItemCount()) return;
    const int r = nPosition - 1;
    // A driver without a result has no position to be honoured for.
    if (m_dlg.GetReportType() == eReportResultPage && !m_dlg.HasResult(m_list, r)) return;
    // 2. The template of the first three places, or the common one.
    const std::string strName = nPosition <= 3 ? CUtil::FormatC("%s%d.htm", AppContext().GetText(238).c_str(), nPosition)
                                               : AppContext().GetText(238) + ".htm";
    std::string strText;
    if (!LoadNamedTemplate(strText, strName)) return;
    // 3. The result: per round (combined with several rounds), or the
    // current round's column of a format counting per heat.
    int nLapsColumn = -1;
    CRaceManagerBase* pFormat = g_pEngine ? g_pEngine->GetRaceManager() : nullptr;
    if (pFormat && pFormat->HasResultsPerRound()) {
        nLapsColumn = pFormat->GetNumberOfRounds() > 1 ? eResultCombined : eResultRaceResult;
    } else {
        const int nRound = g_pEngine ? g_pEngine->GetRound() : 0;
        if (nRound >= 1 && nRound <= 16) nLapsColumn = eResultLeadLaps + nRound;
    }
    SubstituteWithSplit(strText, "[NAME]", r, eResultDriver);
    Substitute(strText, "[DRIVERCOMMENT]", r, eResultComment);
    Substitute(strText, "[BESTTIME]", r, eResultBestTime);
    Substitute(strText, "[BESTLANE]", r, eResultBestLane);
    CUtil::ReplacePart(strText, "[CLASS]", SettingText(&CProgramSettings::RaceClass));
    CUtil::ReplacePart(strText, "[TRACK]", SettingText(&CProgramSettings::RacewayName));
    CUtil::ReplacePart(strText, "[EVENT]", SettingText(&CProgramSettings::Event));
    CUtil::ReplaceAll(strText, "[POS]", std::to_string(nPosition));
    Substitute(strText, "[QTIME]", r, eResultQualResult);
    if (nLapsColumn >= 0) Substitute(strText, "[LAPS]", r, nLapsColumn);
    else CUtil::ReplaceAll(strText, "[LAPS]", std::string());
    CUtil::ReplaceAll(strText, "[RANDOM]", RandomText());
    CUtil::ReplaceAll(strText, "[DATE]", DateText());
    // 4. Written and shown.
    ShowDiploma(strText);
}

void CResultWebPage::MakeTrackRecordDiploma(int nLane)
{
    TRACE_ENTER();
    const long nLanes = g_pSettings ? g_pSettings->NumberOfLanes.Get() : 0;
    if (nLane < 1 || nLane > nLanes) return;
    const int r = nLane - 1;
    std::string strText;
    if (!LoadNamedTemplate(strText, AppContext().GetText(243) + ".htm")) return;
    SubstituteWithSplit(strText, "[NAME]", r, 2);
    Substitute(strText, "[LANE]", r, 1);
    Substitute(strText, "[RECORDTIME]", r, 3);
    CUtil::ReplacePart(strText, "[CLASS]", SettingText(&CProgramSettings::RaceClass));
    CUtil::ReplacePart(strText, "[TRACK]", SettingText(&CProgramSettings::RacewayName));
    CUtil::ReplacePart(strText, "[EVENT]", SettingText(&CProgramSettings::Event));
    CUtil::ReplaceAll(strText, "[COLORREF]", LaneHtmlColour(r));
    CUtil::ReplaceAll(strText, "[RANDOM]", RandomText());
    CUtil::ReplaceAll(strText, "[DATE]", DateText());
    ShowDiploma(strText);
}
