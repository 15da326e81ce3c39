#include "Transfer/FTPProcessor.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Foundation/Reports/UserPrompt.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Settings/ProgramSettings.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/PathUtil.h"
#include "Platform/Processes/PublishingLibraries.h"
#include "Platform/TimeAndThreads/ThreadName.h"
#include "Transfer/FileTransferFactory.h"
#include "Transfer/KeptPages.h"
#include "Transfer/Publish.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<CFTPProcessor*> CFTPProcessor::s_pInstance{nullptr};

namespace {
std::mutex g_ftpProcessorInstanceLock;

const int kWaitMs = 2000;
const int kReadyStepMs = 500;
const int kRetryPauseMs = 500;
const int kAttempts = 4;
// The list of kept pages is written at most this often while units fail one
// after another (and whenever the worker has nothing else to do).
const int kKeptSaveMs = 2000;
}  // namespace

std::unique_lock<std::recursive_mutex> LockEngineIfRunning()
{
    if (g_pEngine) return std::unique_lock<std::recursive_mutex>(g_pEngine->Lock());
    return {};
}

CFTPProcessor* CFTPProcessor::GetInstance()
{
    std::lock_guard<std::mutex> lock(g_ftpProcessorInstanceLock);
    if (!s_pInstance.load()) {
        CFTPProcessor* pProcessor = new CFTPProcessor();
        pProcessor->StartWorker();
        s_pInstance.store(pProcessor);
    }
    return s_pInstance.load();
}

void CFTPProcessor::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_ftpProcessorInstanceLock);
    delete s_pInstance.exchange(nullptr);
}

CFTPProcessor::CFTPProcessor()
{
    RefreshSettings();
    m_bTransportSFTP = Settings().bSFTP;
    pTransfer = CreateFileTransfer(m_bTransportSFTP);
    // Trace and data-connection mode are read once, for every transport
    // this queue builds.
    if (g_pSettings) {
        m_bTrace = g_pSettings->FTPTrace.Get();
        m_bPassive = g_pSettings->FTPPassive.Get();
    }
    pTransfer->SetTrace(m_bTrace);
    pTransfer->SetPassive(m_bPassive);
    m_nProbeWaitMs = m_nProbeFirstMs.load();
    // The pages kept when the program last closed go out first.
    for (_ftpWorkUnit& unit : CKeptPages::Load(Settings().strHomePath)) m_queue.push_back(std::move(unit));
    m_bKeptOnDisk = !m_queue.empty();
}

CFTPProcessor::~CFTPProcessor()
{
    Stop();
    delete pTransfer;
}

std::string CFTPProcessor::ScratchPath()
{
    return AppContext().GetDataPath() + "MultiMedia/TempFTPTransfer.htm";
}

void CFTPProcessor::StartWorker()
{
    m_worker = std::thread([this] { WorkerThread(); });
}

void CFTPProcessor::RefreshSettings()
{
    if (!g_pSettings) return;
    structUploadSettings settings;
    settings.strServer = g_pSettings->FTPServer.Get();
    settings.strUser = g_pSettings->FTPUserid.Get();
    settings.strPassword = g_pSettings->FTPPassword.Get();
    settings.strKeyFile = g_pSettings->SFTP_PrivateKeyFile.Get();
    settings.bEnable = g_pSettings->FTPEnable.Get();
    settings.bAutoDisable = g_pSettings->FTPAutoDisable.Get();
    settings.bSFTP = g_pSettings->SFTP.Get();
    settings.strHomePath = g_pSettings->FTPHomePath.Get();
    SetSettings(settings);
}

void CFTPProcessor::SetSettings(const structUploadSettings& settings)
{
    bool bLogonChanged = false;
    std::string strOldHome;
    bool bHomeChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        if (m_bSettingsSet) {
            bLogonChanged = settings.bEnable != m_settings.bEnable || settings.bSFTP != m_settings.bSFTP || settings.strServer != m_settings.strServer ||
                            settings.strUser != m_settings.strUser || settings.strPassword != m_settings.strPassword ||
                            settings.strKeyFile != m_settings.strKeyFile;
            bHomeChanged = settings.strHomePath != m_settings.strHomePath;
            strOldHome = m_settings.strHomePath;
        }
        m_settings = settings;
        m_bSettingsSet = true;
    }
    if (bHomeChanged) {
        // Units still waiting were meant for the site's home: they follow it.
        // (Done here, before any unit for the new home can be added.)
        auto rebase = [&](std::deque<_ftpWorkUnit>& units) {
            for (_ftpWorkUnit& unit : units)
                if (unit.strRemoteHome.compare(0, strOldHome.size(), strOldHome) == 0)
                    unit.strRemoteHome = settings.strHomePath + unit.strRemoteHome.substr(strOldHome.size());
        };
        std::lock_guard<std::mutex> lock(m_queueLock);
        rebase(m_queue);
        rebase(m_held);
        bLogonChanged = true;
    }
    if (bLogonChanged) {
        m_bLogonChanged = true;
        hEvent.Set();
    }
}

void CFTPProcessor::Restart()
{
    bSuspended = false;
    m_bRestart = true;
    hEvent.Set();
}

size_t CFTPProcessor::HeldCount()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_held.size();
}

void CFTPProcessor::SetProbeIntervals(int nFirstMs, int nLongestMs)
{
    m_nProbeFirstMs = nFirstMs;
    m_nProbeLongestMs = std::max(nFirstMs, nLongestMs);
}

structUploadSettings CFTPProcessor::Settings()
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_settings;
}

namespace {
bool SamePage(const _ftpWorkUnit& a, const _ftpWorkUnit& b)
{
    return a.strRemoteHome == b.strRemoteHome && a.strRemoteName == b.strRemoteName;
}

// An older version of a page that a newer one replaces; a local file that was
// to go after its upload goes now, unless the newer version sends it.
void Supersede(const _ftpWorkUnit& older, const _ftpWorkUnit& newer)
{
    if (older.bFreeText && !older.strLocalName.empty() &&
        older.strLocalDir + older.strLocalName != newer.strLocalDir + newer.strLocalName)
        ::unlink((older.strLocalDir + older.strLocalName).c_str());
}

// Removes the waiting version of the unit's page from the units.
void RemoveOlderVersion(std::deque<_ftpWorkUnit>& units, const _ftpWorkUnit& unit)
{
    for (auto it = units.begin(); it != units.end(); ++it) {
        if (SamePage(*it, unit)) {
            Supersede(*it, unit);
            units.erase(it);
            return;
        }
    }
}

std::string PageName(const _ftpWorkUnit& unit) { return unit.strRemoteHome + unit.strRemoteName; }
}  // namespace

size_t CFTPProcessor::WaitingCount()
{
    const std::string strMirror = CPublish::GetLocalWebMirrorPath(), strHome = Settings().strHomePath;
    std::lock_guard<std::mutex> lock(m_queueLock);
    std::deque<_ftpWorkUnit> units = UnitsToKeep();
    // The unit in progress is a page not sent yet too, unless a newer version
    // of it waits.
    if (m_bBusy && std::none_of(units.begin(), units.end(),
                                [&](const _ftpWorkUnit& unit) { return SamePage(unit, m_inProgress); }))
        units.push_back(m_inProgress);
    return static_cast<size_t>(std::count_if(units.begin(), units.end(), [&](const _ftpWorkUnit& unit) {
        return CKeptPages::IsListed(unit, strMirror, strHome);
    }));
}

void CFTPProcessor::AddWorkUnit(_ftpWorkUnit unit)
{
    RefreshSettings();
    {
        // A page queued again goes out once, in its newest version, after
        // what was queued before it.
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (unit.nKind == 0 || unit.nKind == 1) RemoveOlderVersion(m_queue, unit);
        m_queue.push_back(std::move(unit));
    }
    hEvent.Set();
}

bool CFTPProcessor::IsIdle()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.empty() && !m_bBusy;
}

void CFTPProcessor::DisconnectIfIdle()
{
    if (!IsIdle()) return;
    m_bIdleDisconnectRequest = true;
    hEvent.Set();
}

void CFTPProcessor::SetUploadFlags(bool bKeep, bool bClose)
{
    bUploadKeep = bKeep;
    bUploadClose = bClose;
}

void CFTPProcessor::Disconnect()
{
    m_bDisconnectRequest = true;
    hEvent.Set();
}

void CFTPProcessor::Stop()
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    if (nState.load() == 2) return;
    nState = 1;
    hEvent.Set();
    // A transfer in progress gives up; the worker then sees the stop. A
    // logon clears a cancel, so it is repeated until the worker has ended.
    while (m_worker.joinable() && !m_bWorkerDone.load()) {
        {
            std::lock_guard<std::mutex> transport(m_transportLock);
            if (pTransfer) pTransfer->Cancel();
        }
        std::unique_lock<std::mutex> done(m_doneLock);
        m_doneChanged.wait_for(done, std::chrono::milliseconds(20), [this] { return m_bWorkerDone.load(); });
    }
    if (m_worker.joinable()) m_worker.join();
    nState = 2;
    // What did not go out is listed for the next start.
    SaveKeptPages(eKeptClosing);
}

bool CFTPProcessor::QueueEmpty()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.empty();
}

bool CFTPProcessor::TakeUnit(_ftpWorkUnit& unit)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty()) return false;
    unit = std::move(m_queue.front());
    m_queue.pop_front();
    m_bBusy = true;
    m_inProgress = unit;
    return true;
}

bool CFTPProcessor::PauseUnlessStopping(int nMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (nState.load() == 0) {
        if (std::chrono::steady_clock::now() >= end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void CFTPProcessor::CloseSession()
{
    if (pTransfer->IsConnected()) pTransfer->Disconnect();
    strHomeDir.clear();
}

void CFTPProcessor::CarryOutDisconnectRequests()
{
    if (m_bDisconnectRequest.exchange(false)) {
        m_bIdleDisconnectRequest = false;
        CloseSession();
    }
    if (m_bIdleDisconnectRequest.exchange(false) && QueueEmpty()) CloseSession();
}

void CFTPProcessor::WorkerThread()
{
    NameThisThread("uploads");
    // Below normal priority where the system allows it.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);

    hEvent.Wait(kWaitMs);
    hEvent.Reset();
    while (nState.load() == 0) {
        CarryOutDisconnectRequests();
        ApplySettingsChange();
        if (m_bRestart.exchange(false)) {
            // The director restarted: the kept units go out now, and a new
            // failure is told again.
            m_bToldSuspended = false;
            m_bToldResumed = false;
            ReleaseHeld();
        }
        while (nState.load() == 0 && !QueueEmpty()) {
            while (!bReady.load() && PauseUnlessStopping(kReadyStepMs)) {
            }
            if (nState.load() != 0) break;
            ApplySettingsChange();
            _ftpWorkUnit unit;
            if (!TakeUnit(unit)) break;
            if (unit.nKind == 0 || unit.nKind == 1) TransferWorkUnit(unit, unit.nKind == 1);
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                m_bBusy = false;
            }
            SaveKeptPages(eKeptBetweenUnits);
            CarryOutDisconnectRequests();
        }
        if (nState.load() != 0) break;
        SaveKeptPages(eKeptIdle);
        ProbeIfDue();
        if (!QueueEmpty() || m_bRestart.load()) continue;
        hEvent.Wait(kWaitMs);
        hEvent.Reset();
    }
    CloseSession();
    nState = 2;
    {
        std::lock_guard<std::mutex> done(m_doneLock);
        m_bWorkerDone = true;
    }
    m_doneChanged.notify_all();
}

void CFTPProcessor::TransferWorkUnit(const _ftpWorkUnit& unit, bool bReplace)
{
    // 1. The local step, under the engine lock: the page goes to the scratch
    // file whole, or the local file is looked at.
    std::string strLocal;
    bool bDeleteAfter = false;
    bool bLocalMissing = false;
    {
        auto engineLock = LockEngineIfRunning();
        if (unit.pText && !unit.pText->empty() && unit.strLocalName.empty()) {
            strLocal = ScratchPath();
            ::mkdir(FolderOf(strLocal).c_str(), 0755);
            if (!ReplaceFileWhole(strLocal, *unit.pText)) {
                BxNonModalMessage(WorkFileErrorText(strLocal, errno));
            }
        } else {
            strLocal = unit.strLocalDir + unit.strLocalName;
            bDeleteAfter = unit.bFreeText;
            struct stat st;
            bLocalMissing = ::stat(strLocal.c_str(), &st) != 0;
        }
    }
    // The mirror's copy needs no lock: the page is in hand.
    if (unit.pText && !unit.strMirrorCopy.empty() && !ReplaceFileWhole(unit.strMirrorCopy, *unit.pText))
        ReportUnwritableFile(unit.strMirrorCopy, errno);

    // 2. Nothing goes out while switched off; while suspended the unit is
    // kept for later.
    const structUploadSettings settings = Settings();
    if (settings.bEnable && bSuspended.load()) {
        if (!bLocalMissing) {
            Hold(unit, false);
            return;
        }
    } else if (settings.bEnable) {
        // 3. The name it is sent under.
        const std::string strSendName = bReplace ? "Upload" + unit.strRemoteName : unit.strRemoteName;
        // 4. Up to four attempts, each after the first from a fresh session.
        bool bOk = false;
        bool bLoggedOn = false;
        int nAttempt = 0;
        for (; nAttempt < kAttempts && nState.load() == 0; ++nAttempt) {
            bLoggedOn = EnsureLoggedOn(unit.strRemoteHome);
            bOk = bLoggedOn && pTransfer->SendFile(strLocal, strSendName);
            if (bOk && bReplace) {
                pTransfer->DeleteFile(unit.strRemoteName);
                bOk = pTransfer->RenameFile(strSendName, unit.strRemoteName);
            }
            const bool bKeep = bOk && bUploadKeep.load() && !bUploadClose.load();
            if (!bKeep) CloseSession();
            if (bOk) break;
            // A suspension set by the logon ends the unit at once.
            if (bSuspended.load()) break;
            if (nAttempt + 1 < kAttempts) {
                if (!PauseUnlessStopping(kRetryPauseMs)) break;
                CloseSession();
            }
        }
        if (bOk) {
            // A page went out: a later failure is told again.
            m_bToldSuspended = false;
            m_bToldRefused = false;
        } else {
            // 5. A unit that keeps failing suspends uploading when asked to,
            // and says so once; the worker never waits for the user. The unit
            // is kept: it goes out when the server answers again.
            const bool bSuspending =
                nAttempt >= kAttempts && Settings().bAutoDisable && !bSuspended.exchange(true);
            if (!bLocalMissing) Hold(unit, bLoggedOn);
            if (bSuspending && !m_bToldSuspended) {
                m_bToldSuspended = true;
                m_bToldResumed = false;
                BxNonModalMessage(SuspendedText(HeldCount(), PublishingModuleError()));
            }
            if (!bLocalMissing) return;
        }
    }

    // 6. A file unit's local file goes, sent or not (a kept unit keeps it).
    if (bDeleteAfter) ::unlink(strLocal.c_str());
}

std::string CFTPProcessor::SuspendedText(size_t nKept, const std::string& strModuleFault)
{
    const std::string strKept = "No page is lost: the " + std::to_string(nKept) + (nKept == 1 ? " page" : " pages") +
                                " waiting (and every page published meanwhile) are kept";
    // Without its module the program reaches no server: the install is mended, not the logon.
    if (!strModuleFault.empty())
        return "Uploading has been suspended: no web server was contacted.\n" + strModuleFault + "\n\n" + strKept +
               " on this PC and go out once the program has been installed again and started anew.";
    return AppContext().GetText(686) + "\n\n" + strKept +
           " and go out by themselves as soon as the server answers again, or when you press '" +
           AppContext().GetText(687) + "'.";
}

std::string CFTPProcessor::ResumedText(size_t nKept)
{
    return "The web server answers again: uploading has resumed.\n" + std::to_string(nKept) +
           (nKept == 1 ? " page" : " pages") + " kept while it did not answer " + (nKept == 1 ? "is" : "are") +
           " being sent now.";
}

std::string CFTPProcessor::RefusedText(const std::string& strPage, const std::string& strLocal)
{
    return "The web server would not take the page '" + strPage + "' (tried " + std::to_string(kMaxRefusals) +
           " times), so it is no longer sent.\nIt stays on this PC (" + strLocal +
           "); 'PC-Web Sync' in the WEB Publish window sends it once the server takes it.";
}

void CFTPProcessor::Hold(_ftpWorkUnit unit, bool bRefused)
{
    if (bRefused && ++unit.nRefusals >= kMaxRefusals) {
        TraceLine("Upload queue: the server refused " + PageName(unit) + "; given up");
        // A page sent as text (the live page) is sent anew by its next update.
        if (unit.strLocalName.empty()) return;
        // Told once until a page goes out again: a server that refuses
        // every page would otherwise open a window per page.
        if (!m_bToldRefused) {
            m_bToldRefused = true;
            BxNonModalMessage(RefusedText(PageName(unit), unit.strLocalDir + unit.strLocalName));
        }
        if (unit.bFreeText) ::unlink((unit.strLocalDir + unit.strLocalName).c_str());
        return;
    }
    std::optional<_ftpWorkUnit> dropped;
    m_bKeptChanged = true;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        RemoveOlderVersion(m_held, unit);
        m_held.push_back(std::move(unit));
        if (m_held.size() > kMaxHeld) {
            dropped = std::move(m_held.front());
            m_held.pop_front();
        }
    }
    if (dropped) {
        TraceLine("Upload queue: more than " + std::to_string(kMaxHeld) + " pages kept; the oldest, " +
                  PageName(*dropped) + ", is left to PC-Web Sync");
        if (dropped->bFreeText && !dropped->strLocalName.empty())
            ::unlink((dropped->strLocalDir + dropped->strLocalName).c_str());
    }
    ScheduleProbe(false);
}

size_t CFTPProcessor::ReleaseHeld()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    const size_t nCount = m_held.size();
    // Kept units were published before anything queued now; a page queued
    // again since keeps only its newer version.
    while (!m_held.empty()) {
        _ftpWorkUnit unit = std::move(m_held.back());
        m_held.pop_back();
        const auto newer =
            std::find_if(m_queue.begin(), m_queue.end(), [&](const _ftpWorkUnit& q) { return SamePage(q, unit); });
        if (newer != m_queue.end()) {
            Supersede(unit, *newer);
            continue;
        }
        m_queue.push_front(std::move(unit));
    }
    m_bProbeScheduled = false;
    return nCount;
}

std::deque<_ftpWorkUnit> CFTPProcessor::UnitsToKeep() const
{
    std::deque<_ftpWorkUnit> units;
    for (const _ftpWorkUnit& unit : m_held)
        if (std::none_of(m_queue.begin(), m_queue.end(), [&](const _ftpWorkUnit& q) { return SamePage(q, unit); }))
            units.push_back(unit);
    units.insert(units.end(), m_queue.begin(), m_queue.end());
    return units;
}

void CFTPProcessor::SaveKeptPages(EKeptSave eWhen)
{
    std::deque<_ftpWorkUnit> units;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        const bool bNothing = m_held.empty() && m_queue.empty();
        bool bWrite = false;
        if (eWhen == eKeptClosing) {
            // Whatever did not go out, kept or queued.
            bWrite = !bNothing || m_bKeptOnDisk;
        } else if (bNothing) {
            // Everything went out: the list goes.
            bWrite = m_bKeptOnDisk;
        } else {
            // A list that only shrank may stay as it is (a page sent twice
            // does no harm); new kept pages are written, between failing
            // units no more often than every kKeptSaveMs.
            bWrite = m_bKeptChanged &&
                     (eWhen == eKeptIdle || std::chrono::steady_clock::now() - m_lastKeptSave >=
                                                std::chrono::milliseconds(kKeptSaveMs));
        }
        if (!bWrite) return;
        units = UnitsToKeep();
    }
    m_bKeptChanged = false;
    m_lastKeptSave = std::chrono::steady_clock::now();
    CKeptPages::Save(units, Settings().strHomePath);
    m_bKeptOnDisk = !units.empty();
}

void CFTPProcessor::ScheduleProbe(bool bNow)
{
    if (bNow) {
        m_nProbeWaitMs = m_nProbeFirstMs.load();
        m_nextProbe = std::chrono::steady_clock::now();
        m_bProbeScheduled = true;
        return;
    }
    if (m_bProbeScheduled) return;
    m_nextProbe = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nProbeWaitMs);
    m_bProbeScheduled = true;
}

void CFTPProcessor::ProbeIfDue()
{
    std::string strHome;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_held.empty()) {
            m_bProbeScheduled = false;
            return;
        }
        strHome = m_held.front().strRemoteHome;
    }
    if (!m_bProbeScheduled) ScheduleProbe(false);
    if (nState.load() != 0 || std::chrono::steady_clock::now() < m_nextProbe) return;
    const structUploadSettings settings = Settings();
    // Nothing to ask with: the settings' change asks at once.
    bool bAnswers = false;
    if (settings.bEnable && !settings.strServer.empty() && !settings.strUser.empty()) {
        CloseSession();
        bAnswers = EnsureLoggedOn(strHome);
        if (!bAnswers || !bUploadKeep.load() || bUploadClose.load()) CloseSession();
    }
    if (!bAnswers) {
        m_nProbeWaitMs = std::min(m_nProbeWaitMs * 2, m_nProbeLongestMs.load());
        m_nextProbe = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nProbeWaitMs);
        return;
    }
    m_nProbeWaitMs = m_nProbeFirstMs.load();
    const bool bWasSuspended = bSuspended.exchange(false);
    const size_t nKept = ReleaseHeld();
    TraceLine("Upload queue: the server answers again; " + std::to_string(nKept) + " kept pages go out");
    if (bWasSuspended && m_bToldSuspended && !m_bToldResumed) {
        m_bToldResumed = true;
        BxNonModalMessage(ResumedText(nKept));
    }
}

void CFTPProcessor::ApplySettingsChange()
{
    if (!m_bLogonChanged.exchange(false)) return;
    const structUploadSettings settings = Settings();
    // The open session belongs to the old server or account.
    CloseSession();
    if (settings.bSFTP != m_bTransportSFTP) {
        IFileTransfer* pNew = CreateFileTransfer(settings.bSFTP);
        pNew->SetTrace(m_bTrace);
        pNew->SetPassive(m_bPassive);
        IFileTransfer* pOld = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_transportLock);
            pOld = pTransfer;
            pTransfer = pNew;
        }
        delete pOld;
        m_bTransportSFTP = settings.bSFTP;
        TraceLine(std::string("Upload queue: uploads now go by ") + (settings.bSFTP ? "SFTP" : "FTP"));
    }
    // Kept units are tried with the new settings at once.
    ScheduleProbe(true);
}

bool CFTPProcessor::EnsureLoggedOn(const std::string& strRemoteHome, bool bRetry)
{
    const structUploadSettings settings = Settings();
    if (settings.strServer.empty() || settings.strUser.empty()) {
        bSuspended = true;
        return false;
    }
    if (strRemoteHome != strHomeDir) CloseSession();
    if (pTransfer->IsConnected()) {
        std::string strDir;
        if (pTransfer->GetCurrentDir(strDir)) return true;
        CloseSession();
        return bRetry ? EnsureLoggedOn(strRemoteHome, false) : false;
    }
    if (nState.load() != 0) return false;
    if (!pTransfer->Logon(settings.strServer, settings.strUser, settings.strPassword, settings.strKeyFile))
        return false;
    if (!strRemoteHome.empty() && !CPublish::BuildRecursiveFTPDirectory(pTransfer, strRemoteHome, true)) return false;
    strHomeDir = strRemoteHome;
    return true;
}
