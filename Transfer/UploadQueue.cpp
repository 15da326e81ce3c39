/*
 * DefaultForm returns the upload processor when one exists, else a static queue whose every call
 * does nothing.
 */
#include "Transfer/UploadQueue.h"

#include "Transfer/FTPProcessor.h"

namespace {
class CNoUploadQueue : public IUploadQueue
{
public:
    void AddWorkUnit(_ftpWorkUnit) override {}
    void DisconnectIfIdle() override {}
    void Disconnect() override {}
    void SetUploadFlags(bool, bool) override {}
};
}  // namespace

IUploadQueue& CUploadQueueSeam::DefaultForm()
{
    static CNoUploadQueue s_none;
    // Looked up on each call, so a processor created later is used from then on.
    if (CFTPProcessor* pProcessor = CFTPProcessor::PeekInstance()) return *pProcessor;
    return s_none;
}
