// The set-up wizard and the PC-to-web synchronisation as a job on a worker
// thread, so that the race window's tick never waits for the network or for
// another program. The job works on its own copy of the publishing window's
// record (with the settings copied on the GUI thread, WebPublishParams::
// FromSettings); its boxes go through the user-prompt service, and its status
// lines and its end are handed to the GUI thread (the engine's inbox unless
// the owner gives another hand-off), never after the job object is gone.
#pragma once

#include "Transfer/WebPublishParams.h"
#include "Transfer/WebStatusLine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CWebPublishJob : public IWebStatusLine
{
public:
    using Work = std::function<void()>;
    using Post = std::function<void(Work)>;
    using StatusFn = std::function<void(const std::string&)>;
    using DoneFn = std::function<void(const WebPublishParams&)>;

    // post: how work reaches the GUI thread; empty: the engine's inbox.
    explicit CWebPublishJob(Post post = {});
    // Waits for a running job: its transfers end within the transports' time
    // limits. Hand-offs still queued are dropped.
    ~CWebPublishJob() override;
    CWebPublishJob(const CWebPublishJob&) = delete;
    CWebPublishJob& operator=(const CWebPublishJob&) = delete;

    // Start the wizard or the synchronisation with a copy of the record.
    // fnStatus gets each status line; fnDone gets the record (changed by the
    // wizard only) when the job has ended. False when a job is running.
    bool StartWizard(const WebPublishParams& params, StatusFn fnStatus, DoneFn fnDone);
    bool StartSync(const WebPublishParams& params, StatusFn fnStatus, DoneFn fnDone);
    // The live-stream (bChat false) or chat embed-code update of the site.
    bool StartEmbedCodeUpdate(const WebPublishParams& params, bool bChat, DoneFn fnDone);
    bool IsRunning() const { return m_bRunning.load(); }

    // The worker's status lines.
    void SetStatusLine(const std::string& strText) override;

private:
    bool Start(const WebPublishParams& params, std::function<void(WebPublishParams&)> fnJob, StatusFn fnStatus,
               DoneFn fnDone);
    void Hand(Work work);

    Post m_post;
    StatusFn m_fnStatus;
    std::atomic<bool> m_bRunning{false};
    std::thread m_worker;
    // Cleared when the job object goes: hand-offs still queued then do nothing.
    std::shared_ptr<std::atomic<bool>> m_pAlive = std::make_shared<std::atomic<bool>>(true);
};
