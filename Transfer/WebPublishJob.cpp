/*
 * Runs one publishing task at a time on a worker thread, over its own copy of the record. Status
 * lines and the end of the job go back through m_post. The three public starters share Start and
 * differ only in the function run on the worker. Hand wraps each hand-off so that it first checks
 * the shared alive flag; the destructor clears that flag and then joins the worker.
 */
#include "Transfer/WebPublishJob.h"

#include "CoreCode/Desktop/ExternalProgram.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Platform/TimeAndThreads/ThreadName.h"
#include "Transfer/PcWebSync.h"
#include "Transfer/Publish.h"

CWebPublishJob::CWebPublishJob(Post post) : m_post(std::move(post))
{
    // With no engine, posted work is dropped.
    if (!m_post)
        m_post = [](Work work) {
            if (g_pEngine) g_pEngine->Inbox().Post(std::move(work));
        };
}

CWebPublishJob::~CWebPublishJob()
{
    TRACE_ENTER();
    // Cleared before the join, so anything handed off from now on, or still queued, does nothing.
    m_pAlive->store(false);
    if (m_worker.joinable()) m_worker.join();
}

bool CWebPublishJob::StartWizard(const WebPublishParams& params, StatusFn fnStatus, DoneFn fnDone)
{
    TRACE_ENTER();
    return Start(params, [](WebPublishParams& record) { CPublish::WebPublishWizard(record); }, std::move(fnStatus),
                 std::move(fnDone));
}

bool CWebPublishJob::StartSync(const WebPublishParams& params, StatusFn fnStatus, DoneFn fnDone)
{
    TRACE_ENTER();
    return Start(
        params,
        [this](WebPublishParams& record) {
            CPcWebSync sync;
            // Run gets this job as its status line, so the sync's lines go through SetStatusLine.
            sync.Run(record, this);
        },
        std::move(fnStatus), std::move(fnDone));
}

bool CWebPublishJob::StartEmbedCodeUpdate(const WebPublishParams& params, bool bChat, DoneFn fnDone)
{
    TRACE_ENTER();
    // Embed-code updates run with an empty status function, so SetStatusLine drops their lines.
    return Start(
        params,
        [bChat](WebPublishParams& record) {
            if (bChat)
                CPublish::WebPublishUpdateChatEmbedCode(record);
            else
                CPublish::WebPublishUpdateLiveStreamEmbedCode(record);
        },
        StatusFn(), std::move(fnDone));
}

bool CWebPublishJob::Start(const WebPublishParams& params, std::function<void(WebPublishParams&)> fnJob,
                           StatusFn fnStatus, DoneFn fnDone)
{
    if (m_bRunning.load()) return false;
    // A finished worker is joined before m_worker is assigned again; assigning over a joinable
    // std::thread would terminate the program.
    if (m_worker.joinable()) m_worker.join();
    m_fnStatus = std::move(fnStatus);
    // Made here, on the GUI thread, before the worker may need it.
    CExternalProgram::GetInstance();
    m_bRunning = true;
    // The record is captured by value, so the caller's params may change or go away while the job
    // runs.
    m_worker = std::thread([this, record = params, fnJob = std::move(fnJob), fnDone = std::move(fnDone)]() mutable {
        NameThisThread("web publish");
        fnJob(record);
        // Cleared before the done hand-off is posted, so fnDone on the GUI thread already sees
        // IsRunning false and may start the next job.
        m_bRunning = false;
        Hand([fnDone = std::move(fnDone), record] {
            if (fnDone) fnDone(record);
        });
    });
    return true;
}

void CWebPublishJob::SetStatusLine(const std::string& strText)
{
    if (!m_fnStatus) return;
    // The status function is copied into the hand-off, so the GUI thread calls it as it was when
    // the line was sent.
    Hand([fnStatus = m_fnStatus, strText] { fnStatus(strText); });
}

void CWebPublishJob::Hand(Work work)
{
    // The shared_ptr copy keeps the flag alive after the job object is gone, so queued work can
    // still test it.
    m_post([pAlive = m_pAlive, work = std::move(work)] {
        if (pAlive->load()) work();
    });
}
