// The main window's title and the check for a newer version: the title set
// at once, the maker's web server asked on a worker thread, and the notice
// added when the published version is newer.
#include "Dialogs/Logic/MainWindow/BrexovantDlgLogic.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/ProgramStart.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/RaceModel/EngineInbox.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/TimeAndThreads/ThreadName.h"
#include "Transfer/HTTP.h"

#include <chrono>

namespace {
// How long the main window stands before the version check begins.
constexpr std::chrono::milliseconds kVersionCheckSettle{2000};
}  // namespace

void CBrexovantDlgLogic::SetProgramTitel()
{
    TRACE_ENTER();
    ++m_nTitleNumber;
    m_surface.SetWindowTitle(DictionaryText(742) + " " + CEngine::GetVersion() + " - " +
                             g_pSettings->RacewayName.Get());
    CheckForNewVersion();
}

void CBrexovantDlgLogic::CheckForNewVersion()
{
    TRACE_ENTER();
    const std::string strHost = m_services.VersionCheckHost();
    if (strHost.empty() || m_bVersionCheckStopped) return;
    if (m_versionCheck.joinable()) {
        // This title's check follows when the running one ends.
        m_bVersionCheckAgain = true;
        return;
    }
    m_bVersionCheckAgain = false;
    m_pVersionHttp = std::make_unique<CHTTP>();
    // The worker has its own copies and the session; it only posts its answer.
    CHTTP* pHttp = m_pVersionHttp.get();
    CEngineInbox* pInbox = &m_engine.Inbox();
    std::weak_ptr<int> token = m_pVersionToken;
    const unsigned nTitleNumber = m_nTitleNumber;
    std::string strTitle = m_surface.GetWindowTitle();
    m_versionCheck = std::thread([this, pHttp, pInbox, token, nTitleNumber, strHost, strTitle = std::move(strTitle)] {
        NameThisThread("version check");
        // Asked once the main window has stood a moment (the web library is
        // opened then): a check called off before it began (the program
        // closing right after its start) is dropped, the library never opened.
        ProgramStart().WaitUntilSettled([pHttp] { return pHttp->IsCancelled(); }, kVersionCheckSettle);
        if (pHttp->IsCancelled()) return;
        std::string strBody;
        const int nStatus = pHttp->GetWebFile(strBody, strHost, "BrexovantVersion.htm");
        if (pHttp->IsCancelled()) return;
        pInbox->Post([this, token, nTitleNumber, strTitle, nStatus, strBody = std::move(strBody)] {
            if (token.lock()) OnVersionFetched(nTitleNumber, strTitle, nStatus, strBody);
        });
    });
}

void CBrexovantDlgLogic::OnVersionFetched(unsigned nTitleNumber, const std::string& strTitle, int nStatus,
                                          const std::string& strBody)
{
    TRACE_ENTER();
    // The worker posted this as its last step.
    if (m_versionCheck.joinable()) m_versionCheck.join();
    m_pVersionHttp.reset();
    // An answer for an older title is stale; the notice goes only onto the
    // title the check was started for.
    std::string strVersion;
    if (nStatus == 200 && nTitleNumber == m_nTitleNumber && m_surface.GetWindowTitle() == strTitle &&
        ExtractPublishedVersion(strBody, strVersion) && IsNewerVersion(strVersion, CEngine::GetVersion()))
        m_surface.SetWindowTitle(strTitle + DictionaryText(423) + " (" + strVersion + ")");
    if (m_bVersionCheckAgain) CheckForNewVersion();
}

void CBrexovantDlgLogic::StopVersionCheck()
{
    TRACE_ENTER();
    m_bVersionCheckStopped = true;
    m_bVersionCheckAgain = false;
    if (m_pVersionHttp) m_pVersionHttp->Cancel();
    ProgramStart().Nudge();
    if (m_versionCheck.joinable()) m_versionCheck.join();
    m_pVersionHttp.reset();
}

bool CBrexovantDlgLogic::ExtractPublishedVersion(const std::string& strBody, std::string& strVersion)
{
    static const std::string s_strMarker = "BrexovantVersion=";
    strVersion.clear();
    const size_t nPos = strBody.find(s_strMarker);
    if (nPos == std::string::npos) return false;
    const size_t nStart = nPos + s_strMarker.size();
    size_t nEnd = nStart;
    while (nEnd < strBody.size() && static_cast<signed char>(strBody[nEnd]) > 32) ++nEnd;
    strVersion = strBody.substr(nStart, nEnd - nStart);
    return true;
}

bool CBrexovantDlgLogic::IsNewerVersion(const std::string& strPublished, const std::string& strOwn)
{
    // One part's value: its leading digits, however many, compared without
    // overflow as digit strings with the leading zeros dropped.
    auto partValue = [](const std::string& strText, size_t& nPos) {
        const size_t nEnd = strText.find('.', nPos);
        const std::string strPart = strText.substr(nPos, nEnd == std::string::npos ? std::string::npos : nEnd - nPos);
        nPos = nEnd == std::string::npos ? strText.size() + 1 : nEnd + 1;
        size_t nDigits = 0;
        while (nDigits < strPart.size() && strPart[nDigits] >= '0' && strPart[nDigits] <= '9') ++nDigits;
        std::string strValue = strPart.substr(0, nDigits);
        const size_t nFirst = strValue.find_first_not_of('0');
        return nFirst == std::string::npos ? std::string() : strValue.substr(nFirst);
    };
    size_t nPublished = 0, nOwn = 0;
    while (nPublished <= strPublished.size() || nOwn <= strOwn.size()) {
        const std::string a = nPublished <= strPublished.size() ? partValue(strPublished, nPublished) : std::string();
        const std::string b = nOwn <= strOwn.size() ? partValue(strOwn, nOwn) : std::string();
        if (a.size() != b.size()) return a.size() > b.size();
        if (a != b) return a > b;
    }
    return false;
}
