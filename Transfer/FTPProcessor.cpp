#include "Transfer/FTPProcessor.h"

#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/AppContext.h"
#include "CoreCode/Foundation/ProgramSettings.h"
#include "CoreCode/Foundation/TextFile.h"
#include "CoreCode/Foundation/UserPrompt.h"
#include "Platform/AtomicFile.h"
#include "Platform/PathUtil.h"
#include "Transfer/FileTransfer.h"
#include "Transfer/Publish.h"

#include <cerrno>
#include <chrono>
#include <cstring>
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

class CNoUploadQueue : public IUploadQueue
{
public:
    void AddWorkUnit(_ftpWorkUnit) override {}
    void DisconnectIfIdle() override {}
    void Disconnect() override {}
    void SetUploadFlags(bool, bool) override {}
};

}  // namespace

std::unique_lock<std::recursive_mutex> LockEngineIfRunning()
{
    if (g_pEngine) return std::unique_lock<std::recursive_mutex>(g_pEngine->Lock());
    return {};
}

IUploadQueue& CUploadQueueSeam::DefaultForm()
{
    static CNoUploadQueue s_none;
    if (CFTPProcessor* pProcessor = CFTPProcessor::PeekInstance()) return *pProcessor;
    return s_none;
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
    pTransfer = CreateFileTransfer();
    if (g_pSettings) {
        pTransfer->SetTrace(g_pSettings->FTPTrace.Get());
        pTransfer->SetPassive(g_pSettings->FTPPassive.Get());
    }
    RefreshSettings();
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
    SetSettings(settings);
}

void CFTPProcessor::SetSettings(const structUploadSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_settings = settings;
}

structUploadSettings CFTPProcessor::Settings()
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_settings;
}

void CFTPProcessor::AddWorkUnit(_ftpWorkUnit unit)
{
    RefreshSettings();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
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
        if (pTransfer) pTransfer->Cancel();
        std::unique_lock<std::mutex> done(m_doneLock);
        m_doneChanged.wait_for(done, std::chrono::milliseconds(20), [this] { return m_bWorkerDone.load(); });
    }
    if (m_worker.joinable()) m_worker.join();
    nState = 2;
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
    // Below normal priority where the system allows it.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);

    hEvent.Wait(kWaitMs);
    hEvent.Reset();
    while (nState.load() == 0) {
        CarryOutDisconnectRequests();
        while (nState.load() == 0 && !QueueEmpty()) {
            while (!bReady.load() && PauseUnlessStopping(kReadyStepMs)) {
            }
            if (nState.load() != 0) break;
            _ftpWorkUnit unit;
            if (!TakeUnit(unit)) break;
            if (unit.nKind == 0 || unit.nKind == 1) TransferWorkUnit(unit, unit.nKind == 1);
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                m_bBusy = false;
            }
            CarryOutDisconnectRequests();
        }
        if (nState.load() != 0) break;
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
            (void)::stat(strLocal.c_str(), &st);
        }
    }

    // 2. Nothing goes out while suspended or switched off.
    const structUploadSettings settings = Settings();
    if (!bSuspended.load() && settings.bEnable) {
        // 3. The name it is sent under.
        const std::string strSendName = bReplace ? "Upload" + unit.strRemoteName : unit.strRemoteName;
        // 4. Up to four attempts, each after the first from a fresh session.
        bool bOk = false;
        int nAttempt = 0;
        for (; nAttempt < kAttempts && nState.load() == 0; ++nAttempt) {
            bOk = EnsureLoggedOn(unit.strRemoteHome) && pTransfer->SendFile(strLocal, strSendName);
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
        // 5. A unit that keeps failing suspends uploading when asked to, and
        // says so once; the worker never waits for the user.
        if (!bOk && nAttempt >= kAttempts && Settings().bAutoDisable && !bSuspended.exchange(true))
            BxNonModalMessage(AppContext().GetText(686));
    }

    // 6. A file unit's local file goes, sent or not.
    if (bDeleteAfter) ::unlink(strLocal.c_str());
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
