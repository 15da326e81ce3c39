// The process-wide background upload queue. Producers on the GUI thread hand
// it work units; one worker thread of below-normal priority carries them out
// oldest first over one long-lived transport, logging on only when needed.
//
// The worker takes the engine lock only for the local step of a unit
// (writing the scratch page, checking the local file); every logon, folder
// walk, send, retry and pause runs without it, so a slow server never holds
// up the GUI thread. Pages are put in place whole (ReplaceFileWhole), so a
// send always reads one complete version. The GUI thread never touches the
// transport: a disconnect is a request that the worker carries out between
// units, never in the middle of one.
//
// No page is lost to a server that does not answer: a unit that fails all
// its attempts, and every unit taken while uploading is suspended, is kept
// (the newest version of each page, at most kMaxHeld pages). The kept units
// go out again, oldest first and before anything queued later, when the
// publishing window restarts the queue or when the worker, asking the server
// again now and then, finds that it answers. A change of the transport
// (FTP or SFTP) or of the logon data takes effect between two units: the
// worker closes its session, builds the transport anew when the kind
// changed, and asks the server at once.
#pragma once

#include "Platform/TimeAndThreads/BxEvent.h"
#include "Transfer/UploadQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class IFileTransfer;

// What the worker reads of the settings: a copy the GUI thread refreshes.
struct structUploadSettings
{
    std::string strServer, strUser, strPassword, strKeyFile;
    bool bEnable = true;
    bool bAutoDisable = true;
    bool bSFTP = false;       // the transport the worker uses
    std::string strHomePath;  // ScoreBoard/FTPHomePath: where the queued units were meant to go
};

// The engine lock while an engine runs; nothing otherwise.
std::unique_lock<std::recursive_mutex> LockEngineIfRunning();

class CFTPProcessor : public IUploadQueue
{
public:
    static CFTPProcessor* GetInstance();
    // The queue when it exists, else null (never creates it).
    static CFTPProcessor* PeekInstance() { return s_pInstance.load(); }
    static void DestroyInstance();
    virtual ~CFTPProcessor();

    // GUI thread.
    void AddWorkUnit(_ftpWorkUnit unit) override;
    void DisconnectIfIdle() override;
    void Disconnect() override;
    void SetUploadFlags(bool bKeep, bool bClose) override;
    // Nothing queued and no unit in progress.
    bool IsIdle();
    // Ends the worker: stop requested, a transfer in progress cancelled, the
    // worker joined. Only after it returns may the processor be deleted.
    void Stop();
    // Copies the upload settings from the settings store (GUI thread). A
    // changed transport or logon takes effect before the next unit; units
    // waiting for the old home folder are moved below the new one.
    void RefreshSettings();
    void SetSettings(const structUploadSettings& settings);

    // The publishing window's restart: the suspension is lifted and the kept
    // units go out again at once.
    void Restart();
    // Units kept for a server that did not answer (or while suspended).
    size_t HeldCount();
    // The pages that would not reach the server if the program closed now:
    // every page not sent yet, kept, queued or in progress (a server that
    // stalls keeps the queue trying), as the list on disk holds them at the
    // close; they go out first at the next start.
    size_t WaitingCount();
    // The worker asks a server that did not answer again after nFirstMs,
    // doubling the wait after each further refusal up to nLongestMs (10 s and
    // 60 s unless set).
    void SetProbeIntervals(int nFirstMs, int nLongestMs);

    static constexpr size_t kMaxHeld = 1000;
    // A page the server took the logon for but refused this often is given up
    // (it stays in the local mirror, and the director is told).
    static constexpr int kMaxRefusals = 3;

    // The scratch file every text unit is written to before its upload.
    static std::string ScratchPath();
    // What the director is told: uploading suspended (with the kept pages;
    // when the publishing module could not be loaded, with its line instead
    // of the logon's advice, as no server was contacted), resumed by itself,
    // and a page the server would not take.
    static std::string SuspendedText(size_t nKept, const std::string& strModuleFault = std::string());
    static std::string ResumedText(size_t nKept);
    static std::string RefusedText(const std::string& strPage, const std::string& strLocal);

    std::atomic<bool> bReady{true};
    std::atomic<bool> bSuspended{false};
    std::atomic<int> nState{0};  // 0 running, 1 stop requested, 2 stopped
    // The live scoreboard's upload flags: the session is kept after a
    // successful unit when the first is set and the second clear.
    std::atomic<bool> bUploadKeep{false};
    std::atomic<bool> bUploadClose{false};

protected:
    CFTPProcessor();

private:
    void StartWorker();
    void WorkerThread();
    // Keeps a unit that could not go (bRefused: the server answered but would
    // not take it); its older version goes.
    void Hold(_ftpWorkUnit unit, bool bRefused);
    // The kept units back at the front of the queue, in their order; how many.
    size_t ReleaseHeld();
    // While units are kept: asks the server once its wait has passed; when it
    // answers, the suspension ends and the kept units go out.
    void ProbeIfDue();
    void ScheduleProbe(bool bNow);
    // A changed transport or logon, between units (worker).
    void ApplySettingsChange();
    // The kept and queued units as the list on disk holds them: oldest
    // first, each page once in its newest version (under m_queueLock).
    std::deque<_ftpWorkUnit> UnitsToKeep() const;
    // The list on disk follows the kept units: between two units, when the
    // worker has nothing to do, and at the close (worker; Stop after the
    // join).
    enum EKeptSave { eKeptBetweenUnits, eKeptIdle, eKeptClosing };
    void SaveKeptPages(EKeptSave eWhen);
    bool TakeUnit(_ftpWorkUnit& unit);
    bool QueueEmpty();
    void TransferWorkUnit(const _ftpWorkUnit& unit, bool bReplace);
    bool EnsureLoggedOn(const std::string& strRemoteHome, bool bRetry = true);
    void CloseSession();
    void CarryOutDisconnectRequests();
    structUploadSettings Settings();
    bool PauseUnlessStopping(int nMs);

    static std::atomic<CFTPProcessor*> s_pInstance;

    IFileTransfer* pTransfer = nullptr;  // replaced by the worker only, under m_transportLock
    std::mutex m_transportLock;           // the pointer against Stop's Cancel
    bool m_bTransportSFTP = false;        // worker
    bool m_bTrace = false, m_bPassive = true;
    CBxEvent hEvent{CBxEvent::eManualReset, false};
    std::mutex m_queueLock;
    std::deque<_ftpWorkUnit> m_queue;  // in at the back, out at the front
    std::deque<_ftpWorkUnit> m_held;   // kept units, oldest first (under m_queueLock)
    bool m_bBusy = false;              // a unit is in progress (under m_queueLock)
    _ftpWorkUnit m_inProgress;         // that unit (under m_queueLock)
    std::string strHomeDir;            // worker only
    std::atomic<bool> m_bDisconnectRequest{false};
    std::atomic<bool> m_bIdleDisconnectRequest{false};
    std::mutex m_settingsLock;
    structUploadSettings m_settings;
    bool m_bSettingsSet = false;
    std::atomic<bool> m_bLogonChanged{false};
    std::atomic<bool> m_bRestart{false};
    // The next question to a server that did not answer (worker).
    bool m_bProbeScheduled = false;
    std::chrono::steady_clock::time_point m_nextProbe;
    int m_nProbeWaitMs = 0;
    std::atomic<int> m_nProbeFirstMs{10000};
    std::atomic<int> m_nProbeLongestMs{60000};
    // The director was told of the suspension, and of the resumption (worker).
    bool m_bToldSuspended = false;
    bool m_bToldRefused = false;  // a page given up was told; cleared when a page goes out
    bool m_bToldResumed = false;
    // The list of kept pages on disk holds units, and the kept units changed
    // since it was written (worker; the constructor and Stop after the join).
    bool m_bKeptOnDisk = false;
    bool m_bKeptChanged = false;
    std::chrono::steady_clock::time_point m_lastKeptSave;
    std::mutex m_stopLock;
    std::atomic<bool> m_bWorkerDone{false};
    std::mutex m_doneLock;
    std::condition_variable m_doneChanged;
    std::thread m_worker;
};
